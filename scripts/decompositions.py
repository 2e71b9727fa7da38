"""The decompositions quilvane builds composites from, and HarfBuzz's shaping of
them: the data files read as quilvane reads them, and hb-shape run with a
range's script, language system and features only, every other feature off.
"""
import json
import os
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


def read_ranges(path):
    """(first, last, script, language, features) of the ranges with a script."""
    ranges = []
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            codes, rest = line.split(maxsplit=1)
            if rest.startswith("/"):
                continue
            first, _, last = codes.partition("-")
            script, language, *features = rest.split()
            ranges.append((int(first, 16), int(last or first, 16), script, language, tuple(features)))
    return ranges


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
