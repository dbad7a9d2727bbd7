#!/usr/bin/python3
"""Times glyphsLib's load of one .glyphs file (GSFont(path), one run) and prints milliseconds.

Called once by glyphs_load_bench, so that both figures come out of one run; run it with
Debian's /usr/bin/python3, which sees the python3-glyphslib package.
"""
import sys
import time

import glyphsLib

start = time.perf_counter()
glyphsLib.GSFont(sys.argv[1])
print(f"{(time.perf_counter() - start) * 1000:.1f}")
