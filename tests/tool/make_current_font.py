"""Makes from an installed font one as current build tools of variable fonts
write them, for the conversion tests of full layout mode.

usage: make_current_font.py <input> <output>

The output differs from the input in what the older tools never wrote:
- a 'wght' axis ('fvar', 400 to 700, default 400) and 'GSUB' version 1.1 with
  FeatureVariations: from wght 550 on, 'ccmp' also turns the combining acute
  into the combining grave (never at the default instance, so a reader that
  applied it would misplace every acute);
- 'GPOS' version 1.1, without FeatureVariations;
- in the first mark-to-base subtable, one mark listed twice (with a copy of
  its mark record), its coverage written as format 2: two ranges then share
  that glyph, as in fonts whose coverage lists a glyph twice;
- the sfnt version 'true'.
Prints the touching ranges.
"""

import copy
import sys

from fontTools.fontBuilder import addFvar
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables
from fontTools.varLib.featureVars import addFeatureVariations

write_coverage = otTables.Coverage.preWrite


def ranges_of(glyph_ids):
    """Runs of consecutive glyphs; a glyph repeated starts a new run."""
    ranges = []
    for glyph_id in glyph_ids:
        if ranges and glyph_id == ranges[-1][1] + 1:
            ranges[-1][1] = glyph_id
        else:
            ranges.append([glyph_id, glyph_id])
    return ranges


def write_ranges(self, font):
    """preWrite of a coverage marked as ranges: format 2 whatever its size."""
    raw = write_coverage(self, font)
    if not getattr(self, "as_ranges", False):
        return raw
    records, index = [], 0
    for start, end in ranges_of(font.getGlyphIDMany(self.glyphs)):
        record = otTables.RangeRecord()
        record.Start, record.End = font.getGlyphName(start), font.getGlyphName(end)
        record.StartCoverageIndex = index
        records.append(record)
        index += end - start + 1
    self.Format = 2
    return {"RangeRecord": records}


def repeat_a_mark(subtable, font):
    """Lists the middle glyph of the longest run of marks twice, with a copy
    of its mark record, so that two ranges share it."""
    coverage = subtable.MarkCoverage
    ranges = ranges_of(font.getGlyphIDMany(coverage.glyphs))
    start, end = max(ranges, key=lambda run: run[1] - run[0])
    middle = (start + end) // 2
    position = coverage.glyphs.index(font.getGlyphName(middle))
    coverage.glyphs.insert(position, coverage.glyphs[position])
    records = subtable.MarkArray.MarkRecord
    records.insert(position, copy.deepcopy(records[position]))
    subtable.MarkArray.MarkCount = len(records)
    coverage.as_ranges = True
    print(f"touching ranges {start} to {middle} and {middle} to {end}")


def main(source, target):
    font = TTFont(source)
    addFvar(font, [("wght", 400, 400, 700, "Weight")], [])
    grave = font.getBestCmap()[0x0300]
    acute = font.getBestCmap()[0x0301]
    addFeatureVariations(font, [([{"wght": (0.5, 1.0)}], {acute: grave})], featureTag="ccmp")
    gpos = font["GPOS"].table
    gpos.Version = 0x00010001
    gpos.FeatureVariations = None
    mark_base = next(lookup for lookup in gpos.LookupList.Lookup if lookup.LookupType == 4)
    repeat_a_mark(mark_base.SubTable[0], font)
    otTables.Coverage.preWrite = write_ranges
    font.sfntVersion = "true"
    font.save(target)


if __name__ == "__main__":
    main(*sys.argv[1:])
