#!/usr/bin/python3
"""The reference figure for bench/ufo_load_bench.cpp: ufoLib2 reading, whole and
eagerly, the UFOs that source-sans-3-roman's designspace names.

Usage: /usr/bin/python3 bench/ufolib2_load.py [corpus folder] [runs]
"""
import statistics
import sys
import time
from pathlib import Path

import ufoLib2
from fontTools.designspaceLib import DesignSpaceDocument

corpus = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / ".." / "shared" / "corpus"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
path = corpus / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace"

times = []
for _ in range(runs):
    start = time.perf_counter()
    doc = DesignSpaceDocument.fromfile(path)
    fonts = [ufoLib2.Font.open(s.path, lazy=False) for s in doc.sources]
    times.append(time.perf_counter() - start)
glyphs = len(set().union(*(f.keys() for f in fonts)))
print(f"ufoLib2 {ufoLib2.__version__}: {glyphs} glyphs, "
      f"median {statistics.median(times) * 1000:.0f} ms, min {min(times) * 1000:.0f} ms over {runs} runs")
