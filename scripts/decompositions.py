"""The decompositions quilvane builds composites from, and HarfBuzz's shaping of
them: the data files read as quilvane reads them, and hb-shape run with a
range's script, language system and features only, every other feature off.
"""
import json
import os
import re
import subprocess
import tempfile


def read_decompositions(path):
    """Code point to decomposition (canonical or <compat>) and name."""
    characters = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            parts = fields[5].split()
            if parts and parts[0] == "<compat>":
                parts = parts[1:]
            if parts and not parts[0].startswith("<"):
                characters[int(fields[0], 16)] = ([int(part, 16) for part in parts], fields[1])
    return characters


def expand(code, characters):
    if code not in characters:
        return [code]
    return [each for part in characters[code][0] for each in expand(part, characters)]


class RangesError(Exception):
    """A line of a ranges file that quilvane would misread or reject."""


RANGE_CODES = re.compile(r"([0-9A-Fa-f]{1,8})(?:-([0-9A-Fa-f]{1,8}))?$")
SEPARATOR = r"[\s;,]"
TAG = re.compile(r"[A-Za-z0-9][\x20-\x7E]{0,3}$")


def parse_range_line(line):
    """(first, last, script, language, features) of one line, script None for
    a range written without one; RangesError when quilvane would read it
    otherwise than it looks (a code field that is not hexadecimal reads as 0)."""
    codes, rest = (re.split(SEPARATOR, line, maxsplit=1) + [""])[:2]
    match = RANGE_CODES.match(codes)
    if not match:
        raise RangesError(f"'{codes}' is not a code point or range in hexadecimal (0041 or 0080-00FF)")
    first, last = int(match[1], 16), int(match[2] or match[1], 16)
    if last < first:
        raise RangesError(f"the range {codes} ends before it begins")
    if rest.startswith("/"):
        return first, last, None, None, ()
    fields = re.split(SEPARATOR, rest) if rest else []
    if len(fields) < 2:
        raise RangesError(f"the range {codes} needs a script and a language system (latn DFLT) or a // comment")
    for field in fields:
        if not TAG.match(field):
            raise RangesError(f"'{field}' is not an OpenType tag (one to four characters, the first a letter or "
                              f"digit, one separator between tags)")
    return first, last, fields[0], fields[1], tuple(fields[2:])


def check_ranges(path, name=None):
    """The ranges of a file, each with its line number; RangesError naming the
    file (as name, the user's spelling) and line of the first problem: syntax,
    ranges out of order or overlapping, which quilvane would skip silently."""
    name = name or path
    ranges = []
    with open(path, encoding="utf-8", newline="") as data:
        for number, line in enumerate(data.read().splitlines(), 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                first, last, *settings = parse_range_line(line)
            except RangesError as error:
                raise RangesError(f"{name}, line {number}: {error}.") from None
            if ranges and first <= ranges[-1][2]:
                earlier = ranges[-1]
                problem = "overlaps" if first >= earlier[1] else "comes before"
                raise RangesError(f"{name}, line {number}: the range {first:04X}-{last:04X} {problem} the range "
                                  f"{earlier[1]:04X}-{earlier[2]:04X} of line {earlier[0]}; quilvane needs the "
                                  f"ranges in ascending order, without overlaps.")
            ranges.append((number, first, last, *settings))
    return ranges


def read_ranges(path):
    """(first, last, script, language, features) of the ranges with a script."""
    return [tuple(each[1:]) for each in check_ranges(path) if each[3] is not None]


def font_features(font):
    tags = set()
    for tag in ("GSUB", "GPOS"):
        if tag in font:
            tags.update(record.FeatureTag for record in font[tag].table.FeatureList.FeatureRecord)
    return {tag for tag in tags if tag.isalnum()}


def feature_setting(font, wanted):
    """Only the wanted features; the legacy 'kern' table is off as well."""
    off = sorted((font_features(font) | {"kern"}) - set(wanted))
    return ",".join([f"-{tag}" for tag in off] + [f"+{tag}" for tag in wanted])


def shape(font_path, font, script, language, features, texts, variations=None):
    """HarfBuzz's glyph records for each text, one hb-shape run for all.
    Without a script HarfBuzz guesses it from the text. variations: axis tag
    to design coordinate, for a variable font's instance there."""
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as text_file:
        text_file.write("".join(text + "\n" for text in texts))
        text_file.flush()
        command = ["hb-shape", "--output-format=json", "--no-glyph-names", "--direction=ltr",
                   f"--features={feature_setting(font, features)}",
                   f"--text-file={text_file.name}", font_path]
        if script:
            command.insert(1, f"--script={script}")
        if variations:
            command.insert(1, "--variations=" + ",".join(f"{tag}={value}" for tag, value in variations.items()))
        if language != "DFLT":
            command.insert(1, f"--language=x-hbot{language}")
        lines = subprocess.run(command, check=True, capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C")).stdout.splitlines()
    if len(lines) != len(texts):
        raise SystemExit(f"hb-shape gave {len(lines)} lines for {len(texts)} texts")
    return [json.loads(line) for line in lines]
