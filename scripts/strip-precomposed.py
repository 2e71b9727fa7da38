#!/usr/bin/python3
"""Makes a quilvane test input from a TrueType font.

Removes from every 'cmap' subtable the characters that have a Unicode
decomposition, so that the font maps only base letters and combining marks,
and keeps everything else byte for byte (tables other than 'cmap' are copied
as read).

    strip-precomposed.py INPUT.ttf OUTPUT.ttf [UnicodeData.txt]

Decompositions come from the given UnicodeData.txt (the file quilvane itself
reads), or from Python's own Unicode database when none is given.
"""
import sys
import unicodedata

from fontTools.ttLib import TTFont

# Installed, the scripts live in the package's directory: no byte-code cache there.
sys.dont_write_bytecode = True
from decompositions import read_decompositions  # noqa: E402


def is_decomposable_by_python(code):
    decomposition = unicodedata.decomposition(chr(code))
    return bool(decomposition) and (not decomposition.startswith("<") or decomposition.startswith("<compat>"))


def main(arguments):
    if len(arguments) not in (2, 3):
        sys.exit(__doc__)
    source, target = arguments[0], arguments[1]
    if len(arguments) == 3:
        decomposable = read_decompositions(arguments[2]).__contains__
    else:
        decomposable = is_decomposable_by_python
    font = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    removed = set()
    for subtable in font["cmap"].tables:
        if not hasattr(subtable, "cmap") or not subtable.isUnicode():
            continue
        for code in [code for code in subtable.cmap if decomposable(code)]:
            del subtable.cmap[code]
            removed.add(code)
    font.save(target)
    print(f"{target}: removed the mappings of {len(removed)} decomposable characters")


if __name__ == "__main__":
    main(sys.argv[1:])
