"""The tables sized by the glyph count on a real font.

make: adds 'vhea' and 'vmtx', 'hdmx', 'LTSH', 'fvar' with 'gvar', 'HVAR'
(without an advance mapping) and 'VVAR' (with one), 'sbix' and a signed
'DSIG' to a font that has none of them. Every per-glyph value depends on the
glyph index, so that an entry copied from the wrong glyph shows.

check: checks quilvane's output of such a font against its input: every table
is still there with one entry per glyph, the old glyphs keep their entries,
each new glyph has the entries its base glyph (the component with
USE_MY_METRICS, else the first component) gives it, and the signature is
empty. Prints one line per problem and exits with status 1 when there is any.

usage: glyph_count_tables.py make <font> <output>
       glyph_count_tables.py check <input> <output>
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.D_S_I_G_ import SignatureRecord
from fontTools.ttLib.tables.sbixGlyph import Glyph as BitmapGlyph
from fontTools.ttLib.tables.sbixStrike import Strike
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.varLib import builder

USE_MY_METRICS = 0x0200
PIXEL_SIZES = (9, 12, 17)
WEIGHT_PEAK = {"wght": (0.0, 1.0, 1.0)}
VERTICAL_DELTA_SETS = 3
TAGS = ("vhea", "vmtx", "hdmx", "LTSH", "fvar", "gvar", "HVAR", "VVAR", "sbix", "DSIG")
# Glyphs of the input that vary with the weight and have a bitmap.
VARYING = ("A", "a", "O", "acutecomb")

problems = []


def problem(text):
    if len(problems) < 50:
        print(text)
    problems.append(text)


def y_max(glyf, name):
    glyph = glyf[name]
    return glyph.yMax if glyph.numberOfContours != 0 else 0


def scaled(advance, size, units_per_em):
    return (advance * size * 2 + units_per_em) // (units_per_em * 2)


def add_vertical_metrics(font, order):
    glyf, ascender = font["glyf"], font["hhea"].ascent
    vmtx = font["vmtx"] = newTable("vmtx")
    vmtx.metrics = {name: (2000 + gid % 7, ascender + gid % 5 - y_max(glyf, name)) for gid, name in enumerate(order)}
    vhea = font["vhea"] = newTable("vhea")
    vhea.tableVersion = 0x00011000
    vhea.ascent, vhea.descent, vhea.lineGap = 1024, -1024, 0
    vhea.caretSlopeRise, vhea.caretSlopeRun, vhea.caretOffset = 0, 1, 0
    vhea.reserved1 = vhea.reserved2 = vhea.reserved3 = vhea.reserved4 = 0
    vhea.metricDataFormat = 0
    vhea.numberOfVMetrics = len(order)
    vhea.advanceHeightMax = vhea.minTopSideBearing = vhea.minBottomSideBearing = vhea.yMaxExtent = 0


def add_device_metrics(font, order):
    units_per_em, hmtx = font["head"].unitsPerEm, font["hmtx"]
    hdmx = font["hdmx"] = newTable("hdmx")
    # One more than the scaled advance for odd glyphs: a width taken from the
    # base glyph and one scaled anew then differ.
    hdmx.hdmx = {
        size: {name: min(255, scaled(hmtx[name][0], size, units_per_em) + gid % 2) for gid, name in enumerate(order)}
        for size in PIXEL_SIZES
    }
    ltsh = font["LTSH"] = newTable("LTSH")
    ltsh.yPels = {name: 1 + gid % 50 for gid, name in enumerate(order)}


def variation_store(delta_sets):
    regions = builder.buildVarRegionList([WEIGHT_PEAK], ["wght"])
    return builder.buildVarStore(regions, [builder.buildVarData([0], [[delta] for delta in delta_sets], False)])


def add_variations(font, order):
    builder_font = FontBuilder(font=font)
    builder_font.setupFvar([("wght", 400, 400, 700, "Weight")], [])
    glyf = font["glyf"]
    variations = {name: [] for name in order}
    for name in VARYING:
        points = len(glyf[name].getCoordinates(glyf)[0]) + 4
        variations[name] = [TupleVariation(WEIGHT_PEAK, [(10, 0)] * points)]
    builder_font.setupGvar(variations)

    hvar = otTables.HVAR()
    hvar.Version = 0x00010000
    hvar.VarStore = variation_store([gid % 13 for gid in range(len(order))])
    hvar.AdvWidthMap = hvar.LsbMap = hvar.RsbMap = None
    font["HVAR"] = newTable("HVAR")
    font["HVAR"].table = hvar

    vvar = otTables.VVAR()
    vvar.Version = 0x00010000
    vvar.VarStore = variation_store(range(VERTICAL_DELTA_SETS))
    vvar.AdvHeightMap = builder.buildVarIdxMap([gid % VERTICAL_DELTA_SETS for gid in range(len(order))], order)
    vvar.TsbMap = vvar.BsbMap = vvar.VOrgMap = None
    font["VVAR"] = newTable("VVAR")
    font["VVAR"].table = vvar


def add_bitmaps_and_signature(font):
    strike = Strike(ppem=20, resolution=72)
    for name in VARYING:
        strike.glyphs[name] = BitmapGlyph(glyphName=name, graphicType="png ", imageData=b"\x89PNG" + name.encode())
    sbix = font["sbix"] = newTable("sbix")
    sbix.strikes = {strike.ppem: strike}

    record = SignatureRecord()
    record.ulFormat, record.usReserved1, record.usReserved2 = 1, 0, 0
    record.pkcs7 = b"not a real signature"
    dsig = font["DSIG"] = newTable("DSIG")
    dsig.ulVersion, dsig.usNumSigs, dsig.usFlag = 1, 1, 0
    dsig.signatureRecords = [record]


def make(source, target):
    font = TTFont(source)
    order = font.getGlyphOrder()
    add_vertical_metrics(font, order)
    add_device_metrics(font, order)
    add_variations(font, order)
    add_bitmaps_and_signature(font)
    font.save(target)


def base_of(glyph):
    for component in glyph.components:
        if component.flags & USE_MY_METRICS:
            return component.glyphName
    return glyph.components[0].glyphName


def advance_index(table, mapping, name, gid):
    return mapping[name] if mapping is not None else gid


def check_counts(after):
    count = after["maxp"].numGlyphs
    counts = {
        "vmtx": len(after["vmtx"].metrics),
        "LTSH": len(after["LTSH"].yPels),
        "gvar": after["gvar"].glyphCount,
        "HVAR": len(after["HVAR"].table.AdvWidthMap.mapping),
        "VVAR": len(after["VVAR"].table.AdvHeightMap.mapping),
    }
    counts.update({f"hdmx {size}": len(widths) for size, widths in after["hdmx"].hdmx.items()})
    counts.update({f"sbix {size}": len(strike.glyphs) for size, strike in after["sbix"].strikes.items()})
    for what, entries in counts.items():
        if entries != count:
            problem(f"{what}: {entries} entries for {count} glyphs")


def check_old_glyphs(before, after, old):
    for gid, name in enumerate(old):
        if before["vmtx"][name] != after["vmtx"][name]:
            problem(f"{name}: vertical metric {before['vmtx'][name]} became {after['vmtx'][name]}")
        for size in PIXEL_SIZES:
            if before["hdmx"].hdmx[size][name] != after["hdmx"].hdmx[size][name]:
                problem(f"{name}: width at {size} changed")
        if before["LTSH"].yPels[name] != after["LTSH"].yPels[name]:
            problem(f"{name}: linear threshold changed")
        if before["gvar"].variations[name] != after["gvar"].variations[name]:
            problem(f"{name}: variations changed")
        if after["HVAR"].table.AdvWidthMap.mapping[name] != gid:
            problem(f"{name}: advance delta set changed")
        if after["VVAR"].table.AdvHeightMap.mapping[name] != before["VVAR"].table.AdvHeightMap.mapping[name]:
            problem(f"{name}: vertical advance delta set changed")
        if before["sbix"].strikes[20].glyphs[name].imageData != after["sbix"].strikes[20].glyphs[name].imageData:
            problem(f"{name}: bitmap changed")


def check_new_glyph(before, after, name):
    glyf, units_per_em = after["glyf"], after["head"].unitsPerEm
    glyph = glyf[name]
    if not glyph.isComposite():
        problem(f"{name}: not a composite")
        return
    base = base_of(glyph)
    advance, top = after["vmtx"][base]
    expected = (advance, top + y_max(glyf, base) - y_max(glyf, name))
    if after["vmtx"][name] != expected:
        problem(f"{name}: vertical metric {after['vmtx'][name]}, expected {expected} from {base}")
    width = after["hmtx"][name][0]
    for size in PIXEL_SIZES:
        widths = after["hdmx"].hdmx[size]
        wanted = widths[base] if width == after["hmtx"][base][0] else scaled(width, size, units_per_em)
        if widths[name] != wanted:
            problem(f"{name}: width {widths[name]} at {size}, expected {wanted}")
    threshold = max(after["LTSH"].yPels[component.glyphName] for component in glyph.components)
    if after["LTSH"].yPels[name] != threshold:
        problem(f"{name}: linear threshold {after['LTSH'].yPels[name]}, expected {threshold}")
    if after["gvar"].variations[name]:
        problem(f"{name}: has variations")
    for tag, field in (("HVAR", "AdvWidthMap"), ("VVAR", "AdvHeightMap")):
        mapping = getattr(after[tag].table, field).mapping
        if mapping[name] != mapping[base]:
            problem(f"{name}: {tag} delta set {mapping[name]} is not that of {base}, {mapping[base]}")
    if after["sbix"].strikes[20].glyphs[name].imageData:
        problem(f"{name}: has a bitmap")


def check(source, result):
    before, after = TTFont(source), TTFont(result)
    missing = [tag for tag in TAGS if tag not in after]
    if missing:
        problem(f"tables left out: {missing}")
        return
    old, new = before.getGlyphOrder(), after.getGlyphOrder()
    if len(new) <= len(old):
        problem("no glyph was added")
        return
    check_counts(after)
    check_old_glyphs(before, after, old)
    for name in new[len(old):]:
        check_new_glyph(before, after, name)
    dsig = after["DSIG"]
    if (dsig.ulVersion, dsig.usNumSigs, dsig.usFlag) != (1, 0, 0):
        problem(f"signature not emptied: {dsig.ulVersion}, {dsig.usNumSigs}, {dsig.usFlag}")


def main():
    action, source, target = sys.argv[1:4]
    if action == "make":
        make(source, target)
        return 0
    check(source, target)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
