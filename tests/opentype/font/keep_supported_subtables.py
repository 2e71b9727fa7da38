"""Writes a copy of a font whose GSUB and GPOS lookups keep only the subtables
that quilvane builds, so that HarfBuzz shaping the copy runs the very lookups
that quilvane runs on the original.

    keep_supported_subtables.py INPUT.ttf OUTPUT.ttf

Extension lookups (GSUB 7, GPOS 9) lose all their subtables, as quilvane
follows none of them. Lookups stay in place, possibly empty, so that lookup
indices and features keep their meaning.
"""
import sys

from fontTools.ttLib import TTFont

SUPPORTED = {
    "GSUB": {(1, 1), (1, 2), (2, 1), (3, 1), (4, 1), (5, 3), (6, 3)},
    "GPOS": {(1, 1), (1, 2), (2, 1), (2, 2), (4, 1), (5, 1), (6, 1), (7, 3), (8, 3)},
}


def main(source, target):
    font = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    for tag, supported in SUPPORTED.items():
        if tag not in font or font[tag].table.LookupList is None:
            continue
        for lookup in font[tag].table.LookupList.Lookup:
            lookup.SubTable = [
                subtable for subtable in lookup.SubTable
                if (lookup.LookupType, getattr(subtable, "Format", 1)) in supported
            ]
            lookup.SubTableCount = len(lookup.SubTable)
    font.save(target)


if __name__ == "__main__":
    main(*sys.argv[1:])
