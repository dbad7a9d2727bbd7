#!/usr/bin/python3
"""What fontTools reads in a compiled font, printed as plain lines for the C++ tests.

    fonttools_oracle.py facts FONT                  units per em, glyph names, feature tags, axes
    fonttools_oracle.py outlines FONT [TAG=VALUE…]  every glyph's outline at a user location
    fonttools_oracle.py advances FONT TEXT [TAG=VALUE…]  nominal glyph and advance of each character

Locations are normalised the way the shaper does it (fvar, then avar, then 2.14
fixed point), so that outlines can be compared to 0.01 unit. An avar of version 2,
which this fontTools cannot read, is evaluated here from its raw bytes with
fontTools' own variation-store code. Cubic glyf points (flag 0x80), which this
fontTools reads as quadratic, are taken from the raw flags.
"""
import math
import struct
import sys

from fontTools.misc.fixedTools import floatToFixedToFloat
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.varLib.models import normalizeValue, piecewiseLinearMap


def num(v):
    return repr(float(v))


def raw_avar(font):
    """avar as (segment maps, version-2 tail or None), read from the raw bytes."""
    data = font.avar_bytes
    if data is None or len(data) < 8:
        return None, None
    major, _minor, _reserved, count = struct.unpack(">HHHH", data[:8])
    pos, maps = 8, []
    for _ in range(count):
        (n,) = struct.unpack(">H", data[pos:pos + 2])
        pos += 2
        pairs = []
        for _ in range(n):
            a, b = struct.unpack(">hh", data[pos:pos + 4])
            pairs.append((a / 16384, b / 16384))
            pos += 4
        maps.append(dict(pairs))
    tail = None
    if major == 2:
        idx_off, store_off = struct.unpack(">II", data[pos:pos + 8])
        tail = (data, idx_off, store_off)
    return maps, tail


def half_away(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


def apply_avar2(font, tail, coords):
    from fontTools.ttLib.tables import otTables
    from fontTools.ttLib.tables.otBase import OTTableReader
    from fontTools.varLib.varStore import VarStoreInstancer

    data, idx_off, store_off = tail
    store = otTables.VarStore()
    store.decompile(OTTableReader(data, offset=store_off), font)
    mapping = None
    if idx_off:
        index_map = otTables.DeltaSetIndexMap()
        index_map.decompile(OTTableReader(data, offset=idx_off), font)
        mapping = index_map.mapping
    axes = font["fvar"].axes
    inst = VarStoreInstancer(store, axes, {a.axisTag: c for a, c in zip(axes, coords)})
    out = []
    for i, c in enumerate(coords):
        if mapping is None:
            varidx = i
        else:
            varidx = mapping[i] if i < len(mapping) else mapping[-1]
        v = half_away(c * 16384) + half_away(inst[varidx])
        out.append(max(-16384, min(16384, v)) / 16384)
    return out


def normalized_location(font, settings):
    axes = font["fvar"].axes
    coords = []
    for a in axes:
        v = settings.get(a.axisTag, a.defaultValue)
        coords.append(normalizeValue(v, (a.minValue, a.defaultValue, a.maxValue)))
    maps, tail = raw_avar(font)
    if maps:
        coords = [piecewiseLinearMap(c, m) if i < len(maps) else c for i, (c, m) in
                  enumerate(zip(coords, maps + [{}] * len(coords)))]
    coords = [floatToFixedToFloat(c, 14) for c in coords]
    if tail:
        coords = apply_avar2(font, tail, coords)
    return {a.axisTag: c for a, c in zip(axes, coords)}


def parse_settings(args):
    settings = {}
    for arg in args:
        tag, value = arg.split("=")
        settings[tag] = float(value)
    return settings


def open_font(path):
    font = TTFont(path)
    # This fontTools refuses avar 2 when it normalises a location: raw_avar reads it instead.
    font.avar_bytes = font.reader["avar"] if "avar" in font.reader else None
    if font.avar_bytes:
        del font["avar"]
    return font


class Recorder(BasePen):
    def __init__(self, glyph_set, out):
        super().__init__(glyph_set)
        self.out = out

    def _moveTo(self, p):
        self.out.append("M %s %s" % (num(p[0]), num(p[1])))

    def _lineTo(self, p):
        self.out.append("L %s %s" % (num(p[0]), num(p[1])))

    def _qCurveToOne(self, c, p):
        self.out.append("Q %s %s %s %s" % (num(c[0]), num(c[1]), num(p[0]), num(p[1])))

    def _curveToOne(self, c1, c2, p):
        self.out.append("C %s %s %s %s %s %s" % tuple(num(v) for v in (*c1, *c2, *p)))

    def _closePath(self):
        self.out.append("Z")

    def _endPath(self):
        self.out.append("Z")


def cubic_flags(font, name):
    """The raw flags of a simple glyph, or None for other glyphs."""
    glyf_raw = font.reader["glyf"]
    loca = font["loca"]
    gid = font.getGlyphID(name)
    data = glyf_raw[loca[gid]:loca[gid + 1]]
    if len(data) < 10:
        return None
    (nc,) = struct.unpack(">h", data[:2])
    if nc <= 0:
        return None
    ends = struct.unpack(">%dH" % nc, data[10:10 + 2 * nc])
    (il,) = struct.unpack(">H", data[10 + 2 * nc:12 + 2 * nc])
    pos = 12 + 2 * nc + il
    flags = []
    while len(flags) < ends[-1] + 1:
        f = data[pos]
        pos += 1
        flags.append(f)
        if f & 8:
            flags += [f] * data[pos]
            pos += 1
    return ends, flags


def draw_cubic(points, ends, flags, out):
    """Cubic glyf contours, built here from the points and their raw flags."""
    start = 0
    for end in ends:
        pts = points[start:end + 1]
        kinds = ["on" if f & 1 else ("cubic" if f & 0x80 else "quad") for f in flags[start:end + 1]]
        start = end + 1
        n = len(pts)
        ons = [i for i in range(n) if kinds[i] == "on"]
        mid = lambda a, b: ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        if ons:
            first = ons[0]
            order = [(first + k) % n for k in range(1, n)]
            origin = pts[first]
        else:
            order = list(range(n))
            origin = mid(pts[-1], pts[0])
        out.append("M %s %s" % (num(origin[0]), num(origin[1])))
        pending = []

        def flush(q):
            if not pending:
                out.append("L %s %s" % (num(q[0]), num(q[1])))
            elif len(pending) == 1:
                c = pending[0][0]
                out.append("Q %s %s %s %s" % (num(c[0]), num(c[1]), num(q[0]), num(q[1])))
            else:
                c1, c2 = pending[0][0], pending[1][0]
                out.append("C %s %s %s %s %s %s" % tuple(num(v) for v in (*c1, *c2, *q)))
            pending.clear()

        for i in order:
            if kinds[i] == "on":
                flush(pts[i])
                continue
            pairs = kinds[i] == "cubic" and len(pending) == 1 and pending[0][1] == "cubic"
            if pending and not pairs:
                flush(mid(pending[-1][0], pts[i]))
            pending.append((pts[i], kinds[i]))
        flush(origin)
        out.append("Z")


def glyph_set(font, args):
    settings = parse_settings(args)
    if settings and "fvar" in font:
        return font.getGlyphSet(location=normalized_location(font, settings), normalized=True)
    return font.getGlyphSet()


def outlines(path, args):
    font = open_font(path)
    gs = glyph_set(font, args)
    out = []
    for gid, name in enumerate(font.getGlyphOrder()):
        out.append("glyph %d" % gid)
        glyph = gs[name]
        raw = cubic_flags(font, name) if "glyf" in font else None
        if raw and any(f & 0x80 and not f & 1 for f in raw[1]):
            g = glyph._getGlyphInstance() if gs.location and gs.gvarTable is not None else font["glyf"][name]
            draw_cubic(list(g.coordinates), raw[0], raw[1], out)
        else:
            glyph.draw(Recorder(gs, out))
    print("\n".join(out))


def facts(path):
    font = open_font(path)
    print("upem %d" % font["head"].unitsPerEm)
    order = font.getGlyphOrder()
    print("glyphs %d" % font["maxp"].numGlyphs)
    post = font["post"]
    if post.formatType in (1.0, 2.0):
        mapping = getattr(post, "mapping", {})
        names = [mapping.get(n, n) for n in order]
    elif "CFF " in font:
        names = order
    else:
        names = ["gid%d" % i for i in range(len(order))]
    for gid, name in enumerate(names):
        print("name %d %s" % (gid, name))
    tags = set()
    for tag in ("GSUB", "GPOS"):
        if tag in font and font[tag].table.FeatureList:
            tags.update(r.FeatureTag for r in font[tag].table.FeatureList.FeatureRecord)
    for tag in sorted(tags):
        print("feature %s" % tag)
    if "fvar" in font:
        for a in font["fvar"].axes:
            print("axis %s %s %s %s" % (a.axisTag, num(a.minValue), num(a.defaultValue), num(a.maxValue)))


def advances(path, text, args):
    font = open_font(path)
    gs = glyph_set(font, args)
    cmap = font.getBestCmap()
    for ch in text:
        name = cmap[ord(ch)]
        print("%s %s" % (name, num(gs[name].width)))


def main():
    command, path, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    if command == "facts":
        facts(path)
    elif command == "outlines":
        outlines(path, rest)
    elif command == "advances":
        advances(path, rest[0], rest[1:])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
