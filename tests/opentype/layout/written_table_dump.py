"""Prints what fontTools reads from one table's bytes, for the tests of the
table writers: a table that fontTools cannot decode fails the script.

usage: written_table_dump.py TAG TABLE_FILE GLYPH_COUNT

Output lines for 'GSUB' and 'GPOS' (lookup records as sequence:lookup):
  langsys <script> <language> <required feature> <feature>...
  feature <index> <tag> <lookup>...
  lookup <index> <type> <subtable count>
  records <lookup index> <record>...     per context subtable, extensions followed
  sequence <lookup index> <glyph> <substitute>...   per glyph of a multiple substitution
  variation <record> <feature index> <lookup>...
for 'GDEF':
  class <glyph>:<class>...                the glyph class definition
  kept <field>...                        the other parts present
for 'kern':
  subtable <coverage> <left>:<right>:<value>...
"""
import sys

from fontTools.ttLib import TTFont, newTable

CONTEXT_TYPES = {"GSUB": (5, 6, 7), "GPOS": (7, 8, 9)}


def records_of(subtable, tag, chaining):
    """Every lookup record of a context subtable, in file order."""
    kind = "Sub" if tag == "GSUB" else "Pos"
    records = "SubstLookupRecord" if tag == "GSUB" else "PosLookupRecord"
    if subtable.Format == 3:
        return getattr(subtable, records)
    base = ("Chain" if chaining else "") + kind
    sets, rules = (base + "RuleSet", base + "Rule") if subtable.Format == 1 else (base + "ClassSet", base + "ClassRule")
    found = []
    for rule_set in getattr(subtable, sets):
        for rule in getattr(rule_set, rules) if rule_set else []:
            found += getattr(rule, records)
    return found


def glyph_number(name):
    return 0 if name == ".notdef" else int(name[1:])


def dump_layout(tag, table):
    context, chaining, extension = CONTEXT_TYPES[tag]
    for record in table.ScriptList.ScriptRecord if table.ScriptList else []:
        script = record.Script
        systems = ([("DFLT", script.DefaultLangSys)] if script.DefaultLangSys else []) + [
            (r.LangSysTag, r.LangSys) for r in script.LangSysRecord]
        for language, langsys in systems:
            print("langsys", record.ScriptTag, language, langsys.ReqFeatureIndex, *langsys.FeatureIndex)
    for index, record in enumerate(table.FeatureList.FeatureRecord if table.FeatureList else []):
        print("feature", index, record.FeatureTag, *record.Feature.LookupListIndex)
    for index, lookup in enumerate(table.LookupList.Lookup if table.LookupList else []):
        print("lookup", index, lookup.LookupType, len(lookup.SubTable))
        for subtable in lookup.SubTable:
            kind = lookup.LookupType
            if kind == extension:
                kind, subtable = subtable.ExtensionLookupType, subtable.ExtSubTable
            if kind in (context, chaining):
                print("records", index, *("%d:%d" % (r.SequenceIndex, r.LookupListIndex) for r in records_of(subtable, tag, kind == chaining)))
            if tag == "GSUB" and kind == 2:
                for glyph, sequence in sorted(subtable.mapping.items(), key=lambda item: glyph_number(item[0])):
                    print("sequence", index, glyph_number(glyph), *map(glyph_number, sequence))
    variations = getattr(table, "FeatureVariations", None)
    for number, record in enumerate(variations.FeatureVariationRecord if variations else []):
        for substitution in record.FeatureTableSubstitution.SubstitutionRecord:
            print("variation", number, substitution.FeatureIndex, *substitution.Feature.LookupListIndex)


def dump_gdef(table, glyph_order):
    classes = table.GlyphClassDef.classDefs if table.GlyphClassDef else {}
    print("class", *("%d:%d" % (glyph_order.index(g), c) for g, c in sorted(classes.items(), key=lambda i: glyph_order.index(i[0]))))
    kept = [name for name in ("AttachList", "LigCaretList", "MarkAttachClassDef", "MarkGlyphSetsDef", "VarStore")
            if getattr(table, name, None) is not None]
    print("kept", *kept)


def dump_kern(table, glyph_order):
    for subtable in table.kernTables:
        pairs = sorted(subtable.kernTable.items(), key=lambda p: (glyph_order.index(p[0][0]), glyph_order.index(p[0][1])))
        print("subtable", subtable.coverage,
              *("%d:%d:%d" % (glyph_order.index(a), glyph_order.index(b), v) for (a, b), v in pairs))


def main():
    tag, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    font = TTFont()
    glyph_order = [".notdef"] + ["g%d" % i for i in range(1, count)]
    font.setGlyphOrder(glyph_order)
    table = newTable(tag)
    with open(path, "rb") as data:
        table.decompile(data.read(), font)
    if tag == "GDEF":
        dump_gdef(table.table, glyph_order)
    elif tag == "kern":
        dump_kern(table, glyph_order)
    else:
        dump_layout(tag, table.table)


if __name__ == "__main__":
    main()
