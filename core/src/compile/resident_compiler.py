# The resident compiler: one long-lived Python process per open source, which builds what
# fontmake builds, byte for byte, from a build folder the program writes anew for every save.
#
# It runs fontmake's own command line in this process, so that every option, default, check
# and error text is fontmake's, and keeps between builds what an unchanged input gives again:
# - the parsed glyphs of every UFO, by the digest of their .glif file;
# - each glyph's outline preprocessing (cubic to quadratic in every master together,
#   decomposition), by the digests of the glyphs it is made of;
# - each master's layout tables (GSUB, GPOS, GDEF, BASE and OS/2.usMaxContext), by
#   everything the feature writers and feaLib read;
# - each contour-only glyph's TrueType glyph and each composite's bounds, by the key of its
#   preprocessing.
# What it cannot keep exactly (custom filters, MTI feature files, a feature file that
# changes other tables, an unknown toolchain) is built whole, as fontmake builds it, or
# refused at start so that the program runs fontmake itself.
#
# Protocol: one JSON object a line (the program's side, resident_compiler.cpp, says the same).
# Requests on standard input:
#   {"id": N, "folder": PATH, "argv": [fontmake's arguments], "files": {RELATIVE: DIGEST},
#    "plugins": [modules the source's libs name]}
# answers on descriptor 3:
#   {"ready": true, "version": V} or {"ready": false, "why": TEXT, "toolchain": BOOL} first,
#   then for each request {"id": N, "code": STATUS, "log": TEXT, "own": BOOL, "why": TEXT};
#   "own" marks a fault of this program rather than of the build (the program then runs
#   fontmake instead); any other answer is fontmake's own outcome, its failures included.
# A cancel is {"cancel": N} on standard input, then SIGINT: request N is dropped when it is
# read, or its build ends ({"code": -2}); the process stays ready for the next.

import copy
import gc
import hashlib
import importlib
import importlib.machinery
import io
import json
import logging
import os
import re
import select
import signal
import sys
import time
import traceback

import fontTools.cu2qu.ufo  # noqa: F401  (loaded before the first build's key, as all below)
import fontTools.varLib
import fontmake.__main__
import ufo2ft
import ufo2ft.featureWriters  # noqa: F401
import ufo2ft.util
import ufoLib2
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import BaseTTXConverter, OTLOffsetOverflowError, OTTableWriter
from fontTools.ttLib.tables._g_l_y_f import Glyph
from fontTools.ufoLib.glifLib import writeGlyphToString
from fontmake import font_project
from fontmake.errors import FontmakeError
from ufo2ft.featureCompiler import FeatureCompiler
from ufo2ft.filters.cubicToQuadratic import CubicToQuadraticFilter
from ufo2ft.filters.decomposeComponents import DecomposeComponentsFilter
from ufo2ft.outlineCompiler import EMPTY_BOUNDING_BOX, BoundingBox, OutlineTTFCompiler
from ufo2ft.preProcessor import TTFInterpolatablePreProcessor, TTFPreProcessor
from ufo2ft.util import _GlyphSet

VERSION = "vellumar resident compiler 1"

# The toolchain whose output this program was checked against, byte for byte.
CHECKED = {
    "fontmake": "2.4.1",
    "fonttools": "4.38.0",
    "ufo2ft": "2.30.0",
    "ufoLib2": "0.14.0",
}

CURVE_TYPE_LIB_KEY = "com.github.googlei18n.cu2qu.curve_type"


class OwnFault(Exception):
    """A fault of this program's own keeping, not of the build."""


class Cancelled(BaseException):
    """The build under way was cancelled."""


def own_fault_of(error):
    """The OwnFault that `error` is, or that it was raised from: fontmake wraps what fails
    inside its build ("Compiling UFO failed") and ends on that with SystemExit."""
    seen = set()
    while error is not None and id(error) not in seen:
        if isinstance(error, OwnFault):
            return error
        seen.add(id(error))
        error = error.__cause__ or error.__context__
    return None


def versions():
    from importlib import metadata

    found = {}
    for name in CHECKED:
        try:
            found[name] = metadata.version(name)
        except Exception:
            found[name] = None
    return found


class ContentDigest:
    """A digest of values put one after another, each by its text and its length."""

    def __init__(self):
        self.h = hashlib.blake2b(digest_size=32)

    def put(self, value):
        data = repr(value).encode("utf-8", "surrogatepass")
        self.h.update(len(data).to_bytes(8, "little"))
        self.h.update(data)

    def digest(self):
        return self.h.digest()


def content_digest(*parts):
    d = ContentDigest()
    for part in parts:
        d.put(part)
    return d.digest()


class PreprocessCache:
    def __init__(self):
        self.setting = None
        # glyph name -> (signature, its outputs in each master, content key)
        self.entries = {}


class LayoutKeeping:
    """How the masters' layout is kept for this source. Its bytes are kept while they can
    be compiled at all, and while compiling them costs less than what they spare: the
    building of every other master's layout when one master's changes (without them, the
    masters' layout is still kept by its key, and built again only for a merge). None is
    kept while a merge fails, so that its error is fontmake's own."""

    def __init__(self):
        self.bytes_kept = True
        self.merge_failed = False
        self.begin()

    def begin(self):
        # CPU seconds of this build's layout built afresh, and of compiling it to bytes
        self.built = self.compiled = 0.0

    def weigh(self, built, compiled, done):
        self.built += built
        self.compiled += compiled
        if not done:
            self.bytes_kept = False

    def weigh_merge(self, masters):
        if self.compiled > self.built * max(masters - 1, 1):
            self.bytes_kept = False


class State:
    """What is kept between builds."""

    def __init__(self):
        self.folder = None
        self.files = {}
        # UFO path inside the folder -> {(layer, glyph): (digest, Glyph)}
        self.glyphs = {}
        self.preprocess = PreprocessCache()
        # master layout key -> tables
        self.features = {}
        # (preprocessing key, master) of a contour-only glyph -> its TrueType glyph
        self.outlines = {}
        self.outlines_used = {}
        # (preprocessing key, master) of a composite -> its bounds
        self.bounds = {}
        self.bounds_used = {}
        # all masters' layout keys -> the variable font's GSUB, GPOS and GDEF as fontmake's
        # save wrote them: {"wanted": tags, "tables": {tag: bytes}}
        self.merged = {}
        self.merged_used = {}
        self.layout = LayoutKeeping()
        # feature text and glyph order -> the feature writers' temporary GSUB
        self.gsub = {}
        self.gsub_used = {}
        # (font, feature compiler) of the masters whose layout waits for a merge, and of
        # those whose layout is held as bytes
        self.deferred = []
        self.held = []
        # the digest of the source text of the plugins this build's source names
        self.plugins = None

    def begin(self, request):
        self.layout.begin()
        self.folder = os.path.abspath(request["folder"])
        self.files = request.get("files") or {}
        self.outlines_used = {}
        self.bounds_used = {}
        self.merged_used = {}
        self.gsub_used = {}
        self.deferred = []
        self.held = []

    def end(self, code, own):
        """What this build made is what the next one may take again; what a failed build made
        stays beside what was kept (all of it is keyed by its inputs), within bounds."""
        if own:
            self.preprocess = PreprocessCache()
        if code == 0:
            self.outlines, self.bounds, self.gsub = self.outlines_used, self.bounds_used, self.gsub_used
            self.merged = self.merged_used
            self.layout.merge_failed = False
        else:
            self.outlines = joined(self.outlines, self.outlines_used)
            self.bounds = joined(self.bounds, self.bounds_used)
            self.gsub = joined(self.gsub, self.gsub_used)
        self.outlines_used, self.bounds_used, self.gsub_used, self.merged_used = {}, {}, {}, {}
        self.deferred = []
        self.held = []


def joined(kept, used):
    """Both, or only what was used where both would hold more than twice as much."""
    if len(kept) + len(used) > 2 * max(len(used), 1):
        return used
    return {**kept, **used}


STATE = State()


def relative_to_folder(path):
    return os.path.relpath(os.path.abspath(path), STATE.folder).replace(os.sep, "/")


# -- UFOs, with the glyphs of unchanged files kept --------------------------------------------


def open_ufo(project, path):
    try:
        return read_ufo(path, project.validate_ufo)
    except OwnFault:
        raise
    except Exception as e:
        raise FontmakeError("Reading UFO source failed", path) from e


def read_ufo(path, validate):
    font = ufoLib2.Font.open(path, lazy=True, validate=validate)
    inside = relative_to_folder(path)
    kept = STATE.glyphs.get(inside, {})
    now = {}
    for layer_name in font.layers.layerOrder:
        layer = font.layers[layer_name]
        glyph_set = layer._glyphSet
        if glyph_set is None:
            continue
        folder = inside + "/" + glyph_set.dirName + "/"
        for name in list(layer.keys()):
            file_name = glyph_set.contents.get(name)
            digest = STATE.files.get(folder + file_name) if file_name is not None else None
            old = kept.get((layer_name, name))
            if digest is not None and old is not None and old[0] == digest:
                glyph = old[1]
                layer._glyphs[name] = glyph
            else:
                glyph = layer[name]
            if digest is not None:
                now[(layer_name, name)] = (digest, glyph)
    font.unlazify()
    font.close()
    font._reader = None
    STATE.glyphs[inside] = now
    return font


def glyph_digests(ufo, layer):
    """Each glyph of a layer by the digest of what it was read from: its .glif file, or, for a
    glyph that is not the one read from its file, its text as a .glif file would hold it."""
    kept = STATE.glyphs.get(relative_to_folder(ufo.path), {}) if ufo.path is not None else {}
    digests = {}
    for name in layer.keys():
        glyph = layer[name]
        read = kept.get((layer.name, name))
        if read is not None and read[1] is glyph:
            digests[name] = read[0]
        else:
            digests[name] = content_digest(writeGlyphToString(name, glyph, glyph.drawPoints)).hex()
    return digests


# -- Outline preprocessing, glyph by glyph ----------------------------------------------------


def glyph_closure(layers, name, seen):
    """The names a glyph is made of, itself first, in every master."""
    stack = [name]
    while stack:
        n = stack.pop()
        if n in seen:
            continue
        seen.add(n)
        for layer in layers:
            glyph = layer.get(n)
            if glyph is not None:
                for component in glyph.components:
                    if component.baseGlyph not in seen:
                        stack.append(component.baseGlyph)
    return seen


def is_default_filter(f):
    return isinstance(f, (DecomposeComponentsFilter, CubicToQuadraticFilter))


class SubLayer:
    """The glyphs of a layer in `wanted`, in the layer's order."""

    def __init__(self, layer, wanted):
        self.layer = layer
        self.names = [n for n in layer.keys() if n in wanted]
        self.name = layer.name
        self.lib = layer.lib

    def __iter__(self):
        for n in self.names:
            yield self.layer[n]

    def __len__(self):
        return len(self.names)

    def __contains__(self, name):
        return name in self.names

    def __getitem__(self, name):
        return self.layer[name]

    def keys(self):
        return list(self.names)

    def get(self, name, default=None):
        return self.layer[name] if name in self.names else default


class FontView:
    """A font whose default layer is a `SubLayer` (none: no glyph), for
    `_GlyphSet.from_layer`."""

    def __init__(self, font, sub):
        if sub is None:
            sub = SubLayer(font.layers.defaultLayer, ())
        self._font = font
        self.layers = _Layers(sub)
        self.info = font.info
        self.lib = font.lib

    def __iter__(self):
        return iter(self.layers.defaultLayer)


class _Layers:
    def __init__(self, sub):
        self.defaultLayer = sub

    def __getitem__(self, name):
        return self.defaultLayer


class ResidentPreProcessing:
    """The preprocessing of fontmake's options, each glyph processed again only when a glyph
    it is made of changed. Mixed into the toolchain's preprocessors, which are built on views
    of the fonts with no glyph: the glyphs are copied only where they are processed again.
    The class it is mixed into sets `interpolatable`, `ufos_and_layers` and, after `setup`,
    the real fonts."""

    def setup(self, inplace, skip, arguments):
        self.given_inplace = inplace
        self.skip = skip
        self.arguments = dict(arguments)

    def custom_work(self):
        if self.interpolatable:
            filters = [f for fs in self.preFilters + self.postFilters for f in fs]
            defaults = [f for fs in self.defaultFilters for f in fs]
        else:
            filters = self.preFilters + self.postFilters
            defaults = self.defaultFilters
        return filters, defaults

    def process(self):
        try:
            plan = self.plan()
        except OwnFault:
            raise
        except Exception as e:
            raise OwnFault("preprocessing plan: %r" % e) from e
        if plan is None:
            return self.whole()
        return self.incremental(*plan)

    def whole(self):
        ufos, layer_names = self.ufos_and_layers()
        glyph_sets = [
            _GlyphSet.from_layer(ufo, name, copy=True, skipExportGlyphs=self.skip)
            for ufo, name in zip(ufos, layer_names)
        ]
        if self.interpolatable:
            self.glyphSets = glyph_sets
        else:
            self.glyphSet = glyph_sets[0]
        result = super().process()
        self.remember_curve_type()
        return result

    def remember_curve_type(self):
        # fontmake compiles in place: the converted fonts are marked quadratic.
        if not (self.given_inplace and self.arguments.get("rememberCurveType", True)):
            return
        ufos, _ = self.ufos_and_layers()
        for ufo in ufos:
            ufo.lib[CURVE_TYPE_LIB_KEY] = "quadratic"

    def plan(self):
        ufos, layer_names = self.ufos_and_layers()
        filters, defaults = self.custom_work()
        if filters or any(not is_default_filter(f) for f in defaults):
            return None
        for ufo in ufos:
            if "public.colorPalettes" in ufo.lib:
                raise OwnFault("colour layers")
            if CURVE_TYPE_LIB_KEY in ufo.lib:
                return None
        layers = []
        for ufo, layer_name in zip(ufos, layer_names):
            layer = ufo.layers[layer_name] if layer_name is not None else ufo.layers.defaultLayer
            if CURVE_TYPE_LIB_KEY in layer.lib:
                return None
            layers.append(layer)
        skip = frozenset(self.skip or ())
        setting = (
            type(self).__name__,
            tuple(layer_names),
            tuple(str(ufo.info.unitsPerEm) for ufo in ufos),
            tuple(sorted(skip)),
            repr(sorted((k, repr(v)) for k, v in self.arguments.items())),
        )
        cache = STATE.preprocess
        if cache.setting != setting:
            cache.setting = setting
            cache.entries = {}
        digests = [glyph_digests(ufo, layer) for ufo, layer in zip(ufos, layers)]
        return layers, skip, digests

    def incremental(self, layers, skip, digests):
        cache = STATE.preprocess
        names = []
        seen = set()
        for layer in layers:
            for name in layer.keys():
                if name not in seen:
                    seen.add(name)
                    names.append(name)
        changed = []
        signatures = {}
        for name in names:
            if name in skip:
                continue
            closure = sorted(glyph_closure(layers, name, set()))
            signature = tuple((n, tuple(d.get(n) for d in digests)) for n in closure)
            signatures[name] = signature
            entry = cache.entries.get(name)
            if entry is None or entry[0] != signature:
                changed.append(name)
        if changed:
            wanted = set()
            for name in changed:
                glyph_closure(layers, name, wanted)
            outputs = self.run_on(layers, wanted)
            for name in changed:
                signature = signatures[name]
                cache.entries[name] = (
                    signature,
                    tuple(out.get(name) for out in outputs),
                    content_digest(cache.setting, signature),
                )
        for name in list(cache.entries):
            if name not in signatures:
                del cache.entries[name]
        glyph_sets = []
        _, layer_names = self.ufos_and_layers()
        for index, layer in enumerate(layers):
            glyph_set = _GlyphSet()
            # What each glyph's outline and bounds are kept under.
            glyph_set.resident_keys = {}
            for name in layer.keys():
                if name in skip:
                    continue
                entry = cache.entries[name]
                glyph = entry[1][index]
                if glyph is not None:
                    glyph_set[name] = glyph
                    glyph_set.resident_keys[name] = (entry[2], index)
            glyph_set.lib = copy.deepcopy(layer.lib)
            glyph_set.name = layer_names[index]
            glyph_sets.append(glyph_set)
        self.remember_curve_type()
        if self.interpolatable:
            self.glyphSets = glyph_sets
            return glyph_sets
        self.glyphSet = glyph_sets[0]
        return glyph_sets[0]

    def run_on(self, layers, wanted):
        """The whole preprocessing over only these glyphs (and the glyphs they are made of,
        all in `wanted`), in the order of their layers."""
        subsets = [SubLayer(layer, wanted) for layer in layers]
        ufos, layer_names = self.ufos_and_layers()
        skip = self.skip
        if self.interpolatable:
            saved = self.glyphSets
            self.glyphSets = [
                _GlyphSet.from_layer(FontView(ufo, sub), None, copy=True, skipExportGlyphs=skip)
                for ufo, sub in zip(ufos, subsets)
            ]
            for glyph_set, name in zip(self.glyphSets, layer_names):
                glyph_set.name = name
            result = super().process()
            self.glyphSets = saved
            return result
        saved = self.glyphSet
        self.glyphSet = _GlyphSet.from_layer(FontView(ufos[0], subsets[0]), None, copy=True, skipExportGlyphs=skip)
        self.glyphSet.name = layer_names[0]
        result = super().process()
        self.glyphSet = saved
        return [result]


class ResidentInterpolatablePreProcessor(ResidentPreProcessing, TTFInterpolatablePreProcessor):
    interpolatable = True

    def __init__(
        self,
        ufos,
        inplace=False,
        flattenComponents=False,
        conversionError=None,
        reverseDirection=True,
        rememberCurveType=True,
        layerNames=None,
        skipExportGlyphs=None,
        filters=None,
    ):
        arguments = dict(
            flattenComponents=flattenComponents,
            conversionError=conversionError,
            reverseDirection=reverseDirection,
            rememberCurveType=rememberCurveType,
            filters=filters,
        )
        self.setup(inplace, skipExportGlyphs, arguments)
        TTFInterpolatablePreProcessor.__init__(
            self,
            [FontView(ufo, None) for ufo in ufos],
            inplace=False,
            layerNames=None,
            skipExportGlyphs=skipExportGlyphs,
            **arguments,
        )
        self.ufos = list(ufos)
        self.layerNames = list(layerNames) if layerNames is not None else [None] * len(ufos)
        self.inplace = inplace

    def ufos_and_layers(self):
        return list(self.ufos), list(self.layerNames)


class ResidentPreProcessor(ResidentPreProcessing, TTFPreProcessor):
    interpolatable = False

    def __init__(self, ufo, inplace=False, layerName=None, skipExportGlyphs=None, filters=None, **kwargs):
        arguments = dict(kwargs, filters=filters)
        self.setup(inplace, skipExportGlyphs, arguments)
        TTFPreProcessor.__init__(
            self, FontView(ufo, None), inplace=False, layerName=None, skipExportGlyphs=skipExportGlyphs, **arguments
        )
        self.ufo = ufo
        self.layerName = layerName
        self.inplace = inplace

    def ufos_and_layers(self):
        return [self.ufo], [self.layerName]


# -- Layout tables, kept per master ------------------------------------------------------------

LAYOUT_TAGS = ("GSUB", "GPOS", "GDEF", "BASE")

# Feature code that reaches past the layout tables (the name, OS/2, head… blocks, names of
# features): its tables are built every time. Code never reaches into other files here: the
# program takes every included file into the feature file it writes, whose digest is in the
# master's key.
REACHES_FURTHER = re.compile(
    r"\btable\s+(head|hhea|vhea|name|OS/2|STAT|vmtx)\b|\b(featureNames|cvParameters|sizemenuname)\b"
)


class HeldTables:
    """Tables a font holds as the bytes a build wrote, decompiled only when something reads
    them: the protocol of fontTools' reader of a font file, which a font saved unread
    writes out as they are."""

    def __init__(self):
        self.tables = {}

    def __contains__(self, tag):
        return tag in self.tables

    def __getitem__(self, tag):
        return self.tables[tag]

    def __delitem__(self, tag):
        del self.tables[tag]

    def keys(self):
        return list(self.tables)

    def close(self):
        pass


class KeptLayoutFont(TTFont):
    """A font of this build whose layout tables are kept as bytes: the tables it holds as
    bytes are written as they are (one that something read after it was put there would be
    compiled anew, no longer the bytes kept, and is a fault), and the bytes its save
    compiles of the tables in `resident_capture` are taken for the next build."""

    def save(self, file, reorderTables=True):
        if self.__dict__.get("resident_deferred"):
            raise OwnFault("a font saved before its layout was built")
        return TTFont.save(self, file, reorderTables)

    def getTableData(self, tag):
        if tag in self.__dict__.get("resident_held", ()) and self.isLoaded(tag):
            raise OwnFault("the kept %s was read before the save" % tag)
        data = TTFont.getTableData(self, tag)
        capture = self.__dict__.get("resident_capture")
        if capture is not None and tag in capture["wanted"]:
            capture["tables"][tag] = data
        return data


def hold_as_bytes(font, tables):
    """`tables` (tag -> bytes) in place of the font's own, read only when something asks."""
    for tag in tables:
        if tag in font:
            del font[tag]
    if font.reader is None:
        font.reader = HeldTables()
        # What fontTools' reading of a table asks of a font read from a file.
        font._tableCache = None
    elif not isinstance(font.reader, HeldTables):
        raise OwnFault("a font read from a file")
    font.reader.tables.update(tables)
    font.__class__ = KeptLayoutFont
    font.resident_held = set(tables)


def compiled_once(font, tags):
    """The tables' bytes, as a save would compile them, or None where one overflows an
    offset: fontTools then rewrites the table itself to fit (each try a whole compile), which
    would change what fontmake merges; such a master's layout is not kept."""
    tables = {}
    for tag in tags:
        table = font[tag]
        if not isinstance(table, BaseTTXConverter):
            tables[tag] = table.compile(font)
            continue
        writer = OTTableWriter(tableTag=tag)
        try:
            table.table.compile(writer, font)
            tables[tag] = writer.getAllData()
        except OTLOffsetOverflowError:
            return None
    return tables


def ufo_file_digests(ufo):
    inside = relative_to_folder(ufo.path) + "/"
    picked = []
    for relative, digest in STATE.files.items():
        if not relative.startswith(inside):
            continue
        rest = relative[len(inside):]
        if rest.startswith("glyphs") or rest.startswith("images/"):
            continue
        picked.append((rest, digest))
    picked.sort()
    return picked


def feature_key(compiler, writers):
    d = ContentDigest()
    put = d.put

    ufo = compiler.ufo
    put(VERSION)
    put(ufo_file_digests(ufo))
    put(writers)
    put(STATE.plugins)
    put(compiler.feaIncludeDir)
    font = compiler.ttFont
    put(font.getGlyphOrder())
    put(sorted(font.keys()))
    for name, glyph in compiler.glyphSet.items():
        put(
            (
                name,
                tuple(glyph.unicodes),
                tuple((a.name, a.x, a.y) for a in glyph.anchors),
                tuple((c.baseGlyph, tuple(c.transformation)) for c in glyph.components),
            )
        )
    return d.digest()


class ResidentFeatureCompiler(FeatureCompiler):
    """The feature compiler, each master's layout kept under everything the feature writers
    and feaLib read. A master built afresh keeps fontmake's own tables for the merge and the
    save; a kept one holds the bytes they compiled to, which only a merge of other masters'
    layout reads, or, where they could not be kept, is built again when a merge needs it."""

    # Whether a master whose layout is kept without its bytes waits for the merge: only
    # where the font is merged, never saved.
    defers = False

    def compile(self):
        ufo = self.ufo
        if any(fn.startswith("com.github.googlei18n.ufo2ft.mtiFeatures") for fn in ufo.data.fileNames):
            raise OwnFault("MTI feature files")
        font = self.ttFont
        font.resident_layout_key = None
        if STATE.layout.merge_failed:
            return super().compile()
        try:
            writers = [
                (type(w).__module__, type(w).__qualname__, sorted(vars(getattr(w, "options", object())).items()))
                for w in self.featureWriters
            ]
            key = feature_key(self, writers)
        except Exception as e:
            raise OwnFault("feature key: %r" % e) from e
        kept = STATE.features.get(key)
        if kept is not None:
            if kept["tables"] is not None and STATE.layout.bytes_kept:
                hold_layout(font, self, kept["tables"])
            else:
                self.build_later(kept["tags"])
            if "OS/2" in font and kept["max_context"] is not None:
                font["OS/2"].usMaxContext = kept["max_context"]
            font.resident_layout_key = key
            return font
        started = time.process_time()
        super().compile()
        built = time.process_time() - started
        text = getattr(self, "features", None)
        if text is None or REACHES_FURTHER.search(text):
            return font
        tags = [tag for tag in LAYOUT_TAGS if tag in font]
        tables = None
        if STATE.layout.bytes_kept:
            started = time.process_time()
            tables = compiled_once(font, tags)
            STATE.layout.weigh(built, time.process_time() - started, tables is not None)
            if tables is None:
                # Compiling writes into the tables (formats, orders): fontmake's own are built
                # again.
                super().compile()
            else:
                hold_layout(font, self, tables)
            if not STATE.layout.bytes_kept:
                release_held_layout()
        STATE.features[key] = {
            "tags": tags,
            "tables": tables,
            "max_context": getattr(font["OS/2"], "usMaxContext", None) if "OS/2" in font else None,
        }
        font.resident_layout_key = key
        # The oldest go first: a key is put in only where it was missing.
        while len(STATE.features) > 64:
            del STATE.features[next(iter(STATE.features))]
        return font


    def build_later(self, tags):
        """The layout kept without its bytes: built now, or, for a master of a variable font
        whose layout has no table but what the merge reads, when a merge needs it."""
        if not (self.defers and set(tags) <= set(MERGED_TAGS)):
            FeatureCompiler.compile(self)
            return
        font = self.ttFont
        font.__class__ = KeptLayoutFont
        font.resident_deferred = True
        STATE.deferred.append((font, self))


class ResidentMasterFeatureCompiler(ResidentFeatureCompiler):
    """The feature compiler of the masters of a variable font."""

    defers = True


def hold_layout(font, compiler, tables):
    hold_as_bytes(font, tables)
    STATE.held.append((font, compiler))


def release_held_layout():
    """Every master of this build whose layout is held as bytes gets fontmake's own tables
    instead (now, or when a merge needs them): the masters of one merge are all read back
    from bytes or none is, never some."""
    while STATE.held:
        font, compiler = STATE.held.pop(0)
        tags = list(font.reader.tables)
        for tag in tags:
            del font[tag]
        font.resident_held = set()
        compiler.build_later(tags)


def build_deferred_layout():
    """The layout of every master that waits for a merge, built as fontmake builds it."""
    while STATE.deferred:
        font, compiler = STATE.deferred.pop(0)
        FeatureCompiler.compile(compiler)
        font.resident_deferred = False


# -- The feature writers' temporary GSUB, kept by its inputs --------------------------------------


def kept_gsub(feature_file, glyph_order):
    """ufo2ft's compileGSUB (writers compile the feature file's substitutions to see which
    glyphs a rule can make), answered from the last builds' tables of the same feature text
    and glyph order."""
    key = content_digest(feature_file.asFea(), list(glyph_order))
    table = STATE.gsub.get(key)
    if table is None:
        table = PLAIN_COMPILE_GSUB(feature_file, glyph_order)
    STATE.gsub_used[key] = table
    return table


# -- The variable font's layout, kept under every master's -------------------------------------

MERGED_TAGS = ("GSUB", "GPOS", "GDEF")


def merged_layout_key(designspace, exclude):
    parts = [VERSION, sorted(exclude)]
    parts.append(sorted((p, d) for p, d in STATE.files.items() if p.endswith(".designspace")))
    for source in designspace.sources:
        key = getattr(source.font, "resident_layout_key", None)
        if key is None and source.layerName is not None:
            # A sparse master has no layout of its own: only where it stands counts.
            if any(tag in source.font for tag in MERGED_TAGS):
                return None
            key = "sparse"
        if key is None:
            return None
        parts.append((source.name, source.layerName, sorted(source.location.items()), key))
    return content_digest(parts)


def build_variable_font(designspace, master_finder=lambda s: s, exclude=[], optimize=True, colr_layer_reuse=True):
    """fontTools.varLib.build, with the merged layout of the same masters' layout kept as the
    bytes fontmake's save wrote of it."""
    if STATE.layout.bytes_kept:
        STATE.layout.weigh_merge(len(designspace.sources))
        if not STATE.layout.bytes_kept:
            release_held_layout()
    try:
        key = merged_layout_key(designspace, exclude)
    except Exception as e:
        raise OwnFault("merged layout key: %r" % e) from e
    layout = not any(tag in exclude for tag in MERGED_TAGS)
    kept = STATE.merged.get(key) if key is not None and layout else None
    if kept is not None and set(kept["tables"]) != kept["wanted"]:
        kept = None
    if kept is None:
        if mixes_held_and_fresh_layout(designspace):
            release_held_layout()
        build_deferred_layout()
        result = PLAIN_VARLIB_BUILD(
            designspace, master_finder, exclude=exclude, optimize=optimize, colr_layer_reuse=colr_layer_reuse
        )
        vf = result[0]
        vf.__class__ = KeptLayoutFont
        vf.resident_held = set()
        vf.resident_deferred = False
        vf.resident_capture = None
        if key is not None and layout:
            vf.resident_capture = {"wanted": {tag for tag in MERGED_TAGS if tag in vf}, "tables": {}}
            STATE.merged_used[key] = vf.resident_capture
        return result
    # No layout merge: the tables of the same masters' layout, as bytes.
    result = PLAIN_VARLIB_BUILD(
        designspace,
        master_finder,
        exclude=list(exclude) + list(MERGED_TAGS),
        optimize=optimize,
        colr_layer_reuse=colr_layer_reuse,
    )
    vf = result[0]
    hold_as_bytes(vf, kept["tables"])
    vf.resident_deferred = False
    vf.resident_capture = None
    STATE.merged_used[key] = kept
    return result


def mixes_held_and_fresh_layout(designspace):
    """Whether some masters to merge hold their layout as bytes while others have theirs
    built afresh (feature code that reaches past the layout tables is built every time):
    tables read back and tables fresh from feaLib do not merge alike."""
    held = [
        bool(getattr(source.font, "resident_held", None))
        for source in designspace.sources
        if source.layerName is None
    ]
    return any(held) and not all(held)


def merge_layout(font, model, master_fonts, axis_tags):
    """fontTools.varLib's merge of the masters' layout tables, whose failure keeps nothing of
    the layout until a merge succeeds again, so that its error is fontmake's own."""
    try:
        PLAIN_MERGE_LAYOUT(font, model, master_fonts, axis_tags)
    except Exception:
        STATE.layout.merge_failed = True
        if any(getattr(m, "resident_held", None) for m in master_fonts):
            # Tables read back from bytes may fail to merge in other words than fontmake's
            # own: fontmake says what fails.
            raise OwnFault("a merge of kept layout tables failed")
        raise


# -- Outlines, kept per glyph -------------------------------------------------------------------


class KeptGlyph(Glyph):
    """A TrueType glyph that works its bounds out once, and its bytes too when it is drawn
    from contours alone (nothing it is made of can change then)."""

    def recalcBounds(self, glyfTable):
        bounds = self.__dict__.get("_kept_bounds")
        if bounds is None:
            Glyph.recalcBounds(self, glyfTable)
            self._kept_bounds = (self.xMin, self.yMin, self.xMax, self.yMax)
        else:
            self.xMin, self.yMin, self.xMax, self.yMax = bounds

    def compile(self, glyfTable, recalcBBoxes=True):
        if not self.__dict__.get("_kept_simple"):
            return Glyph.compile(self, glyfTable, recalcBBoxes)
        data = self.__dict__.get("_kept_data")
        if data is None:
            data = self._kept_data = Glyph.compile(self, glyfTable, recalcBBoxes)
        return data


class ResidentOutlineCompiler(OutlineTTFCompiler):
    """The outline compiler, each contour-only glyph drawn again and each composite's bounds
    worked out again only when its preprocessing is another. The keys come with the glyph
    set of an incremental preprocessing; a glyph set without them is compiled whole."""

    def compileGlyphs(self):
        keys = getattr(self.allGlyphs, "resident_keys", {})
        all_glyphs = self.allGlyphs
        simple = {}
        drawn = {}
        for name in self.glyphOrder:
            key = keys.get(name)
            if key is None or all_glyphs[name].components != []:
                continue
            simple[name] = key
            glyph = STATE.outlines.get(key)
            if glyph is not None:
                drawn[name] = glyph
        missing = [name for name in self.glyphOrder if name not in drawn]
        if not drawn:
            compiled = super().compileGlyphs()
        else:
            saved = self.glyphOrder
            self.glyphOrder = missing
            try:
                compiled = super().compileGlyphs()
            finally:
                self.glyphOrder = saved
            compiled.update(drawn)
            compiled = {name: compiled[name] for name in self.glyphOrder}
        for name, key in simple.items():
            glyph = compiled[name]
            if type(glyph) is not KeptGlyph and not glyph.isComposite():
                glyph.__class__ = KeptGlyph
                glyph._kept_simple = True
            STATE.outlines_used[key] = glyph
        return compiled

    def makeGlyphsBoundingBoxes(self):
        keys = getattr(self.allGlyphs, "resident_keys", {})
        boxes = {}
        glyphs = self.getCompiledGlyphs()
        for name, glyph in glyphs.items():
            key = keys.get(name)
            if key is not None and glyph.isComposite() and type(glyph) is not KeptGlyph:
                # Its bounds follow the glyphs it is made of, which its key covers.
                glyph.__class__ = KeptGlyph
                bounds = STATE.bounds.get(key)
                if bounds is not None:
                    glyph._kept_bounds = bounds
                glyph.recalcBounds(glyphs)
                STATE.bounds_used[key] = glyph._kept_bounds
            else:
                glyph.recalcBounds(glyphs)
            bounds = BoundingBox(glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
            if bounds == EMPTY_BOUNDING_BOX:
                bounds = None
            boxes[name] = bounds
        return boxes


# What the resident compiler stands in for.
PLAIN_VARLIB_BUILD = fontTools.varLib.build
PLAIN_MERGE_LAYOUT = fontTools.varLib._merge_OTL
PLAIN_COMPILE_GSUB = ufo2ft.util.compileGSUB


# -- The requests ------------------------------------------------------------------------------


def install():
    font_project.FontProject.open_ufo = open_ufo
    for table in (ufo2ft.compileInterpolatableTTFs_args, ufo2ft.compileVariableTTF_args, ufo2ft.compileVariableTTFs_args):
        table["preProcessorClass"] = ResidentInterpolatablePreProcessor
    ufo2ft.compileTTF_args["preProcessorClass"] = ResidentPreProcessor
    for table in (ufo2ft.compileTTF_args, ufo2ft.compileInterpolatableTTFs_args):
        table["featureCompilerClass"] = ResidentFeatureCompiler
    for table in (ufo2ft.compileVariableTTF_args, ufo2ft.compileVariableTTFs_args):
        table["featureCompilerClass"] = ResidentMasterFeatureCompiler
    for table in (
        ufo2ft.compileTTF_args,
        ufo2ft.compileInterpolatableTTFs_args,
        ufo2ft.compileVariableTTF_args,
        ufo2ft.compileVariableTTFs_args,
    ):
        table["outlineCompilerClass"] = ResidentOutlineCompiler
    fontTools.varLib.build = build_variable_font
    fontTools.varLib._merge_OTL = merge_layout
    ufo2ft.util.compileGSUB = kept_gsub


# Whether a build runs: an interrupt outside one has nothing to end, and the cancel line that
# came before it marks the request it was meant for.
BUILDING = False


def on_interrupt(signum, frame):
    if BUILDING:
        raise Cancelled()


class Requests:
    """The requests on standard input, read as they come; the cancel lines among them mark
    the requests they name."""

    def __init__(self):
        self.buffer = b""
        self.waiting = []
        self.cancelled = set()

    def take(self, data):
        self.buffer += data
        *lines, self.buffer = self.buffer.split(b"\n")
        for line in lines:
            if line.strip():
                message = json.loads(line)
                if "cancel" in message:
                    self.cancelled.add(message["cancel"])
                else:
                    self.waiting.append(message)

    def next(self):
        """The next request; None once the input ends."""
        while not self.waiting:
            data = os.read(0, 1 << 20)
            if not data:
                return None
            self.take(data)
        return self.waiting.pop(0)

    def dropped(self, request):
        """Whether `request` was cancelled, by what the input holds now."""
        while select.select([0], [], [], 0)[0]:
            data = os.read(0, 1 << 20)
            if not data:
                break
            self.take(data)
        self.cancelled = {n for n in self.cancelled if n >= request.get("id")}
        return request.get("id") in self.cancelled


def forget_plugins(names):
    """The packages of the plugins a source's lib names (feature writers, filters) are
    imported afresh for each build: a plugin mended between two saves is the one that runs."""
    tops = {name.split(".")[0] for name in names} - TOOLCHAIN
    for name in list(sys.modules):
        if name.split(".")[0] in tops:
            del sys.modules[name]
    sys.meta_path[:] = [f for f in sys.meta_path if not isinstance(f, PluginsFromSource)]
    if tops:
        sys.meta_path.insert(0, PluginsFromSource(tops))
        # A module file added since the last build is found too.
        importlib.invalidate_caches()
    STATE.plugins = plugin_digest(tops)


def plugin_digest(tops):
    """The digest of the source text of the plugins' packages, found where Python would find
    them: what a feature writer writes is kept under it, so that a writer mended on disk (to
    the same length, within the same second) writes again."""
    parts = []
    for top in sorted(tops):
        spec = importlib.machinery.PathFinder.find_spec(top)
        if spec is None:
            parts.append((top, None))
            continue
        files = []
        if spec.submodule_search_locations:
            for folder in spec.submodule_search_locations:
                for here, dirs, names in os.walk(folder):
                    dirs[:] = sorted(d for d in dirs if d != "__pycache__")
                    files.extend(os.path.join(here, n) for n in sorted(names) if n.endswith(".py"))
        elif spec.origin:
            files.append(spec.origin)
        for path in files:
            try:
                with open(path, "rb") as f:
                    parts.append((top, path, hashlib.blake2b(f.read(), digest_size=32).hexdigest()))
            except OSError:
                parts.append((top, path, None))
    return content_digest(parts)


class PluginsFromSource:
    """Finds the plugins' modules as Python does, and compiles them from their source text:
    the cached bytecode beside them is trusted by the source's size and time in whole
    seconds, which a mend of the same length within one second leaves as they were."""

    def __init__(self, tops):
        self.tops = tops

    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] not in self.tops:
            return None
        spec = importlib.machinery.PathFinder.find_spec(name, path, target)
        if spec is not None and type(spec.loader) is importlib.machinery.SourceFileLoader:
            spec.loader = FromSourceLoader(spec.loader.name, spec.loader.path)
        return spec


class FromSourceLoader(importlib.machinery.SourceFileLoader):
    def path_stats(self, path):
        # Without the source's stats, the loader neither reads nor writes bytecode.
        raise OSError("compiled from source")


TOOLCHAIN = {"fontTools", "ufo2ft", "fontmake", "ufoLib2"}


def build(request):
    forget_plugins(request.get("plugins") or [])

    STATE.begin(request)
    log = io.StringIO()
    handler = logging.StreamHandler(log)
    handler.setFormatter(logging.Formatter(logging.BASIC_FORMAT))
    root = logging.getLogger()
    for old in list(root.handlers):
        root.removeHandler(old)
    root.addHandler(handler)
    root.setLevel(logging.INFO)
    saved_err, saved_out = sys.stderr, sys.stdout
    sys.stderr = sys.stdout = log
    code, fault = 0, None
    os.chdir(STATE.folder)
    try:
        try:
            result = fontmake.__main__.main(list(request["argv"]))
            code = 0 if result is None else int(result)
        except SystemExit as e:
            if e.code is None:
                code = 0
            elif isinstance(e.code, int):
                code = e.code
            else:
                print(e.code, file=log)
                code = 1
            fault = own_fault_of(e)
    except Cancelled:
        code = -2
    except Exception as e:
        fault = own_fault_of(e)
        if fault is None:
            # fontmake ended on an exception: its process would print the traceback and end
            # with status 1. That is the answer, as a plain run gives it.
            traceback.print_exc(file=log)
            code = 1
    finally:
        sys.stderr, sys.stdout = saved_err, saved_out
        root.removeHandler(handler)
        os.chdir("/")
    own = fault is not None
    if own:
        code = 1
        print("resident: %s" % fault, file=log)
    STATE.end(code, own)
    why = str(fault) if own else ""
    if own and os.environ.get("VELLUMAR_RESIDENT_STRICT") == "1":
        # For the tests: a fault of this program's keeping fails the build, where the
        # program would otherwise have fontmake build it unseen.
        own = False
    return {"id": request.get("id"), "code": code, "log": log.getvalue(), "own": own, "why": why}


def die_with_parent():
    """Killed when the program that started it ends, however it ends."""
    if "--parent" not in sys.argv:
        return
    parent = int(sys.argv[sys.argv.index("--parent") + 1])
    try:
        import ctypes

        ctypes.CDLL(None, use_errno=True).prctl(1, int(signal.SIGKILL))  # PR_SET_PDEATHSIG
    except Exception:
        pass
    if os.getppid() != parent:
        sys.exit(0)


def main():
    die_with_parent()
    answers = os.fdopen(3, "w", encoding="utf-8", buffering=1)

    def answer(value):
        answers.write(json.dumps(value) + "\n")
        answers.flush()

    global BUILDING
    found = versions()
    for name, version in CHECKED.items():
        if found.get(name) != version:
            why = "%s %s, checked against %s" % (name, found.get(name), version)
            answer({"ready": False, "why": why, "toolchain": True})
            return 0
    try:
        install()
    except Exception as e:
        answer({"ready": False, "why": "start: %r" % e})
        return 0
    # Installed once, before the first request: an interrupt is never dropped for want of a
    # handler; outside a build it ends nothing.
    signal.signal(signal.SIGINT, on_interrupt)
    requests = Requests()
    answer({"ready": True, "version": VERSION})
    while True:
        request = requests.next()
        if request is None:
            break
        # What this process keeps between builds is most of its heap, and the collector's
        # passes over it during a build cost as much as half the build: it is collected
        # once, after the answer, instead. The cycles one build leaves are a few megabytes.
        gc.disable()
        try:
            # From here an interrupt ends the build; one that came before it left its cancel
            # line in the input first.
            BUILDING = True
            if requests.dropped(request):
                raise Cancelled()
            result = build(request)
        except Cancelled:
            result = {"id": request.get("id"), "code": -2, "log": "", "own": False}
        finally:
            BUILDING = False
        answer(result)
        gc.enable()
        gc.collect()
    return 0


if __name__ == "__main__":
    sys.exit(main())
