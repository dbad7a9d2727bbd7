# Writes a TrueType font of N glyphs with a square each, for the application frame benchmark.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

path, count = sys.argv[1], int(sys.argv[2])
names = [".notdef"] + ["g%05d" % i for i in range(count)]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({0x4E00 + i: "g%05d" % i for i in range(count)})
glyphs = {}
for name in names:
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0)); pen.lineTo((500, 0)); pen.lineTo((500, 500)); pen.lineTo((100, 500)); pen.closePath()
    glyphs[name] = pen.glyph()
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({name: (600, 100) for name in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Bench", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(path)
