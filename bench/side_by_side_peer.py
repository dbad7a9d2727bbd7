#!/usr/bin/python3
"""The peers of bench/side_by_side: prints the minimum milliseconds of RUNS runs of ROW.

Usage: /usr/bin/python3 bench/side_by_side_peer.py ROW RUNS CORPUS UFO_DIR

compiled_*: fontTools, lazy, reading the tables a review opening reads (head, maxp, hhea,
OS/2, name, post, cmap, fvar, the GSUB/GPOS feature lists, the glyph order);
compiled_droid_memory: the megabytes that font holds once read; designspace_source_sans and
ufo_*: ufoLib2 reading every glyph of every source; glyphs_great_vibes_first / _warm:
glyphsLib loading the file, the first load of the process or the best later one;
compiled_droid_first: the first open of the process, with the reader's module loaded.
"""
import sys
import time
from pathlib import Path

row, runs, corpus, ufo_dir = sys.argv[1], int(sys.argv[2]), Path(sys.argv[3]), Path(sys.argv[4])
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"


def compiled_path(name):
    if name == "compiled_harmattan":
        return corpus / "harmattan/compiled/v4.400/Harmattan-Regular.ttf"
    if name == "compiled_great_vibes":
        return corpus / "great-vibes/GreatVibes-Regular.ttf"
    return DROID


def open_compiled(path):
    from fontTools.ttLib import TTFont
    font = TTFont(path, lazy=True)
    for tag in ("head", "maxp", "hhea", "OS/2", "name", "post", "cmap", "fvar"):
        if tag in font:
            font[tag]
    font.getBestCmap()
    for tag in ("GSUB", "GPOS"):
        if tag in font and font[tag].table.FeatureList:
            [r.FeatureTag for r in font[tag].table.FeatureList.FeatureRecord]
    font.getGlyphOrder()
    return font


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096 / 1e6


def main():
    if row == "compiled_droid_memory":
        import fontTools.ttLib  # noqa: F401  (the module is not the font)
        before = resident_mb()
        font = open_compiled(DROID)
        print(f"{resident_mb() - before:.3f}")
        del font
        return
    if row.startswith("compiled_"):
        import fontTools.ttLib  # noqa: F401  (a first open counts the font, not the module)
        work = lambda: open_compiled(compiled_path(row))
    elif row == "designspace_source_sans":
        import ufoLib2
        from fontTools.designspaceLib import DesignSpaceDocument

        def work():
            doc = DesignSpaceDocument.fromfile(corpus / "source-sans-3-roman/SourceSans3VF-Roman.designspace")
            return [ufoLib2.Font.open(s.path, lazy=False) for s in doc.sources]
    elif row.startswith("ufo_"):
        import ufoLib2
        work = lambda: ufoLib2.Font.open(ufo_dir / f"{row}.ufo", lazy=False)
    elif row.startswith("glyphs_great_vibes"):
        import glyphsLib
        work = lambda: glyphsLib.GSFont(str(corpus / "great-vibes/GreatVibes-Pro.glyphs"))
    else:
        sys.exit(f"no peer for {row}")
    if row.endswith("_first"):
        runs_here = 1
    else:
        runs_here = runs
        if row == "glyphs_great_vibes_warm":
            work()
    best = float("inf")
    for _ in range(runs_here):
        start = time.perf_counter()
        work()
        best = min(best, (time.perf_counter() - start) * 1000)
    print(f"{best:.4f}")


main()
