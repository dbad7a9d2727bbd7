#!/usr/bin/python3
"""Compiles feature code with fontTools' feaLib, for the C++ tests of the generated blocks.

    fea_compile.py CASES.json

CASES.json holds a list of {"glyphs": [names…], "fea": text}. Each case gets a
small font with exactly those glyphs (after .notdef) and its text compiled into
it. One line per case: "ok", or "error " and feaLib's message; feaLib's warnings
follow as lines beginning with "warning ".
"""
import json
import logging
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage().replace("\n", " "))


def compile_case(case, collect):
    glyphs = [".notdef"] + [g for g in dict.fromkeys(case["glyphs"]) if g != ".notdef"]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(glyphs)
    builder.setupCharacterMap({})
    builder.setupNameTable({"familyName": "Essai", "styleName": "Regular"})
    collect.messages = []
    try:
        addOpenTypeFeaturesFromString(builder.font, case["fea"])
        verdict = "ok"
    except Exception as error:  # any failure is the answer, not a crash of the oracle
        verdict = "error " + str(error).replace("\n", " ")
    return [verdict] + ["warning " + m for m in collect.messages]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    collect = Collect()
    logging.getLogger("fontTools").addHandler(collect)
    logging.getLogger("fontTools").propagate = False
    for case in cases:
        print("\n".join(compile_case(case, collect)))


main()
