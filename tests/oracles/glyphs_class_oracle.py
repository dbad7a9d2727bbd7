#!/usr/bin/python3
"""The glyph class glyphsLib's build gives a glyph with an attaching anchor.

    glyphs_class_oracle.py NAME[:HEX,HEX…]…   the names given, with their code points
    glyphs_class_oracle.py --data             every name of the glyph data, and each
                                              with a ".case" and a ".alt" suffix
    glyphs_class_oracle.py --gdef FILE        the classes of a Glyphs file's build, from
                                              the GDEF block glyphsLib writes for its
                                              first master
    glyphs_class_oracle.py --font FILE        the classes of a compiled font's GDEF table
                                              (none without one)

Prints one line per glyph: the name, a space, and "base", "ligature" or "mark",
by glyphsLib's own glyph data lookup and its GDEF rule.
"""
import os
import re
import sys

from glyphsLib import glyphdata


def glyph_class(name, unicodes):
    info = glyphdata.get_glyph(name, unicodes=unicodes)
    if info.subCategory == "Ligature":
        return "ligature"
    if info.category == "Mark" and info.subCategory in ("Nonspacing", "Spacing Combining"):
        return "mark"
    return "base"


def open_font(path):
    """A Glyphs file, or a package read as the one file it stands for."""
    import glyphsLib
    from glyphsLib.parser import Parser

    if path.endswith(".glyphs"):
        return glyphsLib.GSFont(path)
    import openstep_plist

    def load(name):
        with open(os.path.join(path, name), encoding="utf-8") as f:
            return openstep_plist.load(f, use_numbers=True)

    data = load("fontinfo.plist")
    glyphs = [load(os.path.join("glyphs", n)) for n in sorted(os.listdir(os.path.join(path, "glyphs")))]
    order = load("order.plist") if os.path.exists(os.path.join(path, "order.plist")) else []
    rank = {n: i for i, n in enumerate(order)}
    data["glyphs"] = sorted(glyphs, key=lambda g: rank.get(g["glyphname"], len(rank)))
    font = glyphsLib.GSFont()
    Parser().parse_into_object(font, data)
    for master in font.masters:
        master.font = font
    return font


def main(args):
    out = []
    if len(args) == 2 and args[0] == "--gdef":
        import glyphsLib

        designspace = glyphsLib.to_designspace(open_font(args[1]), generate_GDEF=True)
        text = designspace.sources[0].font.features.text
        block = re.search(r"GlyphClassDef\s*(.*?);", text, flags=re.DOTALL).group(1)
        words = ["base", "ligature", "mark", "component"]
        index = 0
        for item in re.finditer(r"\[([^\]]*)\]\s*,?|,", block):
            if item.group(1) is not None:
                out += [f"{n} {words[index]}" for n in item.group(1).split()]
            index += 1
    elif len(args) == 2 and args[0] == "--font":
        from fontTools.ttLib import TTFont

        font = TTFont(args[1])
        gdef = font["GDEF"].table if "GDEF" in font else None
        classes = gdef.GlyphClassDef.classDefs if gdef is not None and gdef.GlyphClassDef else {}
        words = {1: "base", 2: "ligature", 3: "mark", 4: "component"}
        out += [f"{n} {words[c]}" for n, c in sorted(classes.items()) if c in words]
    elif args == ["--data"]:
        glyphdata.get_glyph("a")
        for name in sorted(glyphdata.GLYPHDATA.names):
            if name.startswith("uni"):  # the ideographs
                continue
            for n in (name, name + ".case", name + ".alt"):
                out.append(f"{n} {glyph_class(n, None)}")
    else:
        for arg in args:
            name, _, hexes = arg.partition(":")
            unicodes = [h.upper().rjust(4, "0") for h in hexes.split(",")] if hexes else None
            out.append(f"{name} {glyph_class(name, unicodes)}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
