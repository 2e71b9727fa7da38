"""Prints the lookup type and subtable format of every subtable of a font's
GSUB table, one "<type> <format>" line each, in lookup and subtable order.
Extension subtables are listed as they stand (type 7), not resolved. fontTools
supplies the raw table bytes."""
import struct
import sys

from fontTools.ttLib import TTFont


def u16(data, offset):
    return struct.unpack_from(">H", data, offset)[0]


def main(path):
    data = TTFont(path).reader["GSUB"]
    lookup_list = u16(data, 8)
    for i in range(u16(data, lookup_list)):
        lookup = lookup_list + u16(data, lookup_list + 2 + 2 * i)
        for j in range(u16(data, lookup + 4)):
            print(u16(data, lookup), u16(data, lookup + u16(data, lookup + 6 + 2 * j)))


if __name__ == "__main__":
    main(sys.argv[1])
