# Writes a UFO of N glyphs with a square each (one .glif file per glyph), for the frame
# timings of a large source: python3 large_ufo.py OUT.ufo N
import os
import sys
from xml.sax.saxutils import escape

path, count = sys.argv[1], int(sys.argv[2])
glyphs = os.path.join(path, "glyphs")
os.makedirs(glyphs, exist_ok=True)


def plist(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n' + body + '</plist>\n')


def write(name, text):
    with open(name, "w", encoding="utf-8") as f:
        f.write(text)


write(os.path.join(path, "metainfo.plist"), plist(
    "<dict><key>creator</key><string>bench</string>"
    "<key>formatVersion</key><integer>3</integer></dict>\n"))
write(os.path.join(path, "fontinfo.plist"), plist(
    "<dict><key>familyName</key><string>Bench Large</string>"
    "<key>styleName</key><string>Regular</string>"
    "<key>unitsPerEm</key><integer>1000</integer>"
    "<key>ascender</key><integer>800</integer><key>descender</key><integer>-200</integer>"
    "<key>xHeight</key><integer>500</integer><key>capHeight</key><integer>700</integer></dict>\n"))
write(os.path.join(path, "layercontents.plist"), plist(
    "<array><array><string>public.default</string><string>glyphs</string></array></array>\n"))
entries = []
for i in range(count):
    name = "g%05d" % i
    file = name + ".glif"
    entries.append("<key>%s</key><string>%s</string>" % (escape(name), file))
    write(os.path.join(glyphs, file),
          '<?xml version="1.0" encoding="UTF-8"?>\n'
          '<glyph name="%s" format="2">\n'
          '  <advance width="600"/>\n'
          '  <unicode hex="%04X"/>\n'
          '  <outline>\n'
          '    <contour>\n'
          '      <point x="100" y="0" type="line"/>\n'
          '      <point x="500" y="0" type="line"/>\n'
          '      <point x="500" y="%d" type="line"/>\n'
          '      <point x="100" y="%d" type="line"/>\n'
          '    </contour>\n'
          '  </outline>\n'
          '</glyph>\n' % (name, 0x4E00 + i, 300 + i % 400, 300 + i % 400))
write(os.path.join(glyphs, "contents.plist"), plist("<dict>" + "".join(entries) + "</dict>\n"))
