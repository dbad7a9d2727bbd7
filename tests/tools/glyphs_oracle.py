#!/usr/bin/python3
"""Prints the rows of the corpus table of tests/core/glyphs_import_test.cpp, taken with glyphsLib.

Run with Debian's interpreter, from the corpus folder:
    /usr/bin/python3 tests/tools/glyphs_oracle.py glyphs-unit-test/GlyphsUnitTestSans.glyphs ...
glyphsLib parses the files (it cannot open packages, so they are put together here from
fontinfo.plist, order.plist and glyphs/*.glyph); the figures then follow the model's mapping:
master ids m01, m02... by file position, the default master first, axes only where the masters
differ, master layers by layer id, intermediate layers under their braced location (a later one
replaces an earlier one), an empty layer 0.6 em wide for a master without a drawing, quadratic
paths left out, groups public.kern1 (right group) and public.kern2 (left group).
"""
import glob
import os
import sys

import openstep_plist
from glyphsLib import classes
from glyphsLib.builder.axes import get_axis_definitions, get_regular_master
from glyphsLib.parser import Parser


def load(path):
    if not os.path.isdir(path):
        with open(path, encoding="utf-8") as f:
            raw = openstep_plist.load(f)
        return classes.GSFont(path), raw
    with open(os.path.join(path, "fontinfo.plist"), encoding="utf-8") as f:
        data = openstep_plist.load(f, use_numbers=True)
    with open(os.path.join(path, "fontinfo.plist"), encoding="utf-8") as f:
        raw = openstep_plist.load(f)
    glyphs = {}
    for file in sorted(glob.glob(os.path.join(path, "glyphs", "*.glyph"))):
        with open(file, encoding="utf-8") as f:
            g = openstep_plist.load(f, use_numbers=True)
        glyphs[str(g["glyphname"])] = g
    with open(os.path.join(path, "order.plist"), encoding="utf-8") as f:
        order = [n for n in openstep_plist.load(f) if n in glyphs]
    # Glyph files that order.plist leaves out come last, by file name, as our reader has them.
    order += [n for n in glyphs if n not in order]
    data["glyphs"] = [glyphs[n] for n in order]
    font = classes.GSFont()
    Parser().parse_into_object(font, data)
    for m in font.masters:
        m.font = font
    return font, raw


def propagated_anchors(font):
    """Anchor counts after glyphsLib's anchor propagation, by (glyph name, layer id).

    glyphsLib propagates in each master's default layer; an intermediate layer gets the same rule
    here, its components drawn from that layer where their glyph has it, else from its master.
    """
    import logging
    import ufoLib2
    from glyphsLib.builder import UFOBuilder
    from glyphsLib.builder.anchors import _propagate_glyph_anchors

    logging.disable(logging.WARNING)
    builder = UFOBuilder(font, ufo_module=ufoLib2, minimal=True)
    ufos = dict(zip([m.id for m in font.masters], builder.masters))
    counts = {}
    for g in font.glyphs:
        for layer in g.layers:
            assoc = layer.associatedMasterId
            if (assoc is None or assoc == layer.layerId) and layer.layerId in ufos:
                counts[(g.name, layer.layerId)] = len(ufos[layer.layerId][g.name].anchors)
            elif layer._is_brace_layer() and assoc in ufos and layer.name in ufos[assoc].layers:
                master, brace = ufos[assoc], ufos[assoc].layers[layer.name]
                glyphs = ufoLib2.Font()
                for name in master.keys():
                    glyphs.layers.defaultLayer.insertGlyph(brace[name] if name in brace else master[name], name)
                _propagate_glyph_anchors(builder, glyphs, glyphs[g.name], set())
                counts[(g.name, layer.layerId)] = len(glyphs[g.name].anchors)
    logging.disable(logging.NOTSET)
    return counts


def num(v):
    return f"{v:g}" if isinstance(v, float) else str(v)


def braced(loc):
    return "{" + ",".join(f"{t}={num(float(v))}" for t, v in sorted(loc.items())) + "}"


def row(path):
    font, raw = load(path)
    if font.format_version > 2:
        axes = [a.axisTag for a in font.axes]
    else:
        axes = [a.tag for a in get_axis_definitions(font)]
    masters = font.masters
    values = [[m._get_axis_value(i) if font.format_version == 2 else m.axes[i]
               for i in range(len(axes)) if font.format_version == 2 or i < len(m.axes)] for m in masters]
    live = []
    if len(masters) >= 2:
        for i, tag in enumerate(axes):
            vs = [v[i] for v in values if i < len(v)]
            if vs and max(vs) > min(vs):
                live.append(tag)
    ids = {m.id: "m%02d" % (k + 1) for k, m in enumerate(masters)}
    order = list(range(len(masters)))
    regular = get_regular_master(font)
    if len(masters) >= 2 and regular is not None:
        d = masters.index(regular)
        order = [d] + [k for k in order if k != d]
    upem = font.upm

    master_rows = []
    for k in order:
        m = masters[k]
        loc = {t: values[k][i] for i, t in enumerate(axes) if t in live and i < len(values[k])}
        kern = font.kerning.get(m.id, {})
        pairs = sum(len(v) for v in kern.values())
        total = sum(sum(v.values()) for v in kern.values())
        master_rows.append(" ".join([ids[m.id], m.name.replace(" ", "_"), braced(loc), num(m.ascender),
                                     num(m.descender), num(m.xHeight), num(m.capHeight), num(m.italicAngle),
                                     str(pairs), num(total)]))

    anchor_counts = propagated_anchors(font)
    layers = brace = contours = nodes = components = anchors = 0
    width_sum = coord_sum = 0.0
    brace_keys = []
    groups = {}
    unicodes = unicode_sum = unexported = 0
    for g in font.glyphs:
        unicodes += len(g.unicodes or [])
        unicode_sum += sum(int(u, 16) for u in (g.unicodes or []))
        unexported += 0 if g.export else 1
        if g.rightKerningGroup:
            groups.setdefault("public.kern1." + g.rightKerningGroup, []).append(g.name)
        if g.leftKerningGroup:
            groups.setdefault("public.kern2." + g.leftKerningGroup, []).append(g.name)
        by_key = {}
        for layer in g.layers:
            if layer._is_bracket_layer():
                continue
            assoc = layer.associatedMasterId
            if assoc is None or assoc == layer.layerId:
                if layer.layerId in ids:
                    by_key[ids[layer.layerId]] = layer
            elif layer._is_brace_layer():
                # Values the name leaves out are those of the layer's own master.
                coords = list(layer._brace_coordinates())
                own = next((k for k, m in enumerate(masters) if m.id == assoc), None)
                if own is not None:
                    coords += values[own][len(coords):]
                loc = {axes[i]: c for i, c in enumerate(coords) if i < len(axes) and axes[i] in live}
                if loc:
                    by_key[braced(loc)] = layer
        for key, layer in sorted(by_key.items()):
            if key.startswith("{"):
                brace += 1
                brace_keys.append(g.name + ":" + key)
            width_sum += layer.width
            for p in layer.paths:
                if any(n.type == "qcurve" for n in p.nodes):
                    continue
                contours += 1
                nodes += len(p.nodes)
                coord_sum += sum(n.position.x + n.position.y for n in p.nodes)
            components += len(layer.components)
            anchors += anchor_counts.get((g.name, layer.layerId), len(layer.anchors))
        missing = [i for i in ids.values() if i not in by_key]
        width_sum += 0.6 * upem * len(missing)
        layers += len(by_key) + len(missing)

    snippets = ["@" + c.name + ("!" if c.disabled else "") for c in font.classes]
    snippets += ["#" + (p.name or "") + ("!" if p.disabled else "") for p in font.featurePrefixes]
    snippets += [f.name + ("!" if f.disabled else "") for f in font.features]

    raw_instances = raw.get("instances", [])
    instances = [i.name for i, r in zip(font.instances, raw_instances)
                 if i.exports and getattr(i, "active", True) and r.get("type") != "variable"]

    family = font.familyName
    fields = [
        f'"{path}"', str(upem), f'"{family}"', f'"{",".join(live)}"', f'"{"; ".join(master_rows)}"',
        str(len(font.glyphs)), f'"{font.glyphs[0].name}"', f'"{font.glyphs[-1].name}"',
        str(unicodes), str(unicode_sum), str(unexported), str(layers), str(brace), str(contours), str(nodes),
        str(components), str(anchors), repr(width_sum), repr(coord_sum), str(len(groups)),
        str(sum(len(v) for v in groups.values())), f'"{" ".join(brace_keys)}"', f'"{" ".join(snippets)}"',
        f'"{"; ".join(instances)}"',
    ]
    return "    {" + ", ".join(fields) + "},"


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print(row(p))
