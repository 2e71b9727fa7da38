"""quilvane-convert installed from a build directory into a temporary prefix:
its options, the checks it makes before any work (with their messages and
status), the ranges file checks, WOFF, WOFF2 and collections, the summary and
the JSON report, batches, and the options it passes on to quilvane and the
proof sheet (seen through stand-ins for both). Exits with 77 when a tool or
file it needs is missing.

    convert_test.py BUILD_DIRECTORY
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTCollection, TTFont
from script_support import build_directory

UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
FONTS = "/usr/share/fonts/truetype"
LIBERATION = f"{FONTS}/liberation2/LiberationSans-Regular.ttf"
DEJAVU_SERIF = f"{FONTS}/dejavu/DejaVuSerif.ttf"
DEJAVU_SANS = f"{FONTS}/dejavu/DejaVuSans.ttf"
NEEDED = [UNICODE_DATA, "/usr/share/aglfn/glyphlist.txt", LIBERATION, DEJAVU_SERIF, "/usr/bin/hb-shape",
          "/usr/bin/groff"]
STATUS_ERROR = 255
# Stands in for quilvane: prints its environment's settings, or the lines
# FAKE_LINES gives, and writes the input as the output.
FAKE_QUILVANE = """#!/bin/sh
if [ -n "$FAKE_LINES" ]; then
  printf '%s\\n' "$FAKE_LINES"
else
  for name in QUILVANE_LAYOUT QUILVANE_LAYOUT_TABLES QUILVANE_PLACEMENT QUILVANE_KERN_TABLE; do
    eval "echo $name=\\${$name-unset}"
  done
fi
cp "$1" "$2"
"""
FAKE_PROOF = """#!/usr/bin/python3
import sys
print(*sys.argv[4:])
"""


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def cff_font(path):
    """A font with PostScript outlines: one square glyph."""
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "A"])
    builder.setupCharacterMap({0x41: "A"})
    pen = T2CharStringPen(500, None)
    pen.moveTo((0, 0)), pen.lineTo((0, 500)), pen.lineTo((500, 500)), pen.closePath()
    square = pen.getCharString()
    builder.setupCFF("Square", {"FullName": "Square"}, {".notdef": square, "A": square}, {})
    builder.setupHorizontalMetrics({".notdef": (500, 0), "A": (500, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Square", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(path)


def cmap_of(path):
    return TTFont(path).getBestCmap()


class ConvertTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        prefix = os.path.join(cls.work, "prefix")
        result = run(["cmake", "--install", BUILD, "--prefix", prefix])
        assert result.returncode == 0, result.stdout + result.stderr
        cls.command = os.path.join(prefix, "bin", "quilvane-convert")
        cls.strip = os.path.join(prefix, "share", "quilvane", "strip-precomposed.py")
        cls.fonts = os.path.join(cls.work, "fonts")
        os.makedirs(cls.fonts)
        cls.input = cls.stripped(LIBERATION, "Liberation.ttf")
        cls.expected = os.path.join(cls.work, "expected.ttf")
        cls.convert_ok([cls.input, "-o", cls.expected])
        # The same tree with stand-ins for quilvane and the proof sheet.
        cls.fake = os.path.join(cls.work, "fake")
        shutil.copytree(prefix, cls.fake, symlinks=True)
        for path, text in (("bin/quilvane", FAKE_QUILVANE), ("share/quilvane/proof-sheet.py", FAKE_PROOF)):
            with open(os.path.join(cls.fake, path), "w") as stand_in:
                stand_in.write(text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    @classmethod
    def stripped(cls, font, name):
        path = os.path.join(cls.fonts, name)
        subprocess.run(["/usr/bin/python3", cls.strip, font, path, UNICODE_DATA], check=True, capture_output=True)
        return path

    @classmethod
    def convert_ok(cls, arguments, **options):
        result = run([cls.command] + arguments, **options)
        assert result.returncode == 0, result.stdout + result.stderr
        return result

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as file:
            file.write(text)
        return self.path(name)

    def assert_fails(self, arguments, message, **options):
        """One error on standard error, nothing on standard output, status 255."""
        result = run([self.command] + arguments, cwd=self.work, **options)
        self.assertEqual((result.stdout, result.stderr, result.returncode),
                         ("", f"quilvane-convert: {message}\n", STATUS_ERROR))

    def test_help_and_version(self):
        for option in ("-h", "--help"):
            with self.subTest(option=option):
                result = run([self.command, option])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                for name in ("--output", "--layout {classic,full}", "--tables {keep,extend}",
                             "--placement {shaped,designed}", "--kern-table {keep,build}", "--ranges FILE",
                             "--proof SHEET", "--reference ORIGINAL", "--report FILE.json", "--quiet",
                             "--font-index N", "--force", "--jobs N", "--version"):
                    self.assertIn(name, result.stdout)
        result = run([self.command, "--version", "x.ttf"])
        self.assertEqual((result.stdout, result.returncode), ("quilvane-convert 0.1\n", 0))

    def test_manual_page_documents_every_option(self):
        page = os.path.join(self.work, "prefix", "share", "man", "man1", "quilvane-convert.1.gz")
        source = run(["zcat", page]).stdout
        rendered = run(["groff", "-man", "-Tutf8", "-ww", "-P-c", "-P-b", "-P-u"], input=source)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
        text = " ".join(rendered.stdout.replace("\u2010", "-").split())
        options = [word.strip(",") for line in run([self.command, "--help"]).stdout.splitlines()
                   for word in line.split()[:4] if word.startswith("-")]
        self.assertGreater(len(options), 15)
        for option in options:
            self.assertIn(option, text)

    def test_errors_before_any_work(self):
        cff = self.path("Square.otf")
        cff_font(cff)
        collection = self.path("Pair.ttc")
        pair = TTCollection()
        pair.fonts = [TTFont(LIBERATION), TTFont(DEJAVU_SERIF)]
        pair.save(collection)
        self.write("notes.txt", "hello\n")
        missing_ranges = "no-such-ranges.txt"
        cases = [
            ([], "the following arguments are required: INPUT\nTry 'quilvane-convert --help'."),
            (["in.ttf"], "Error: no output given: add -o OUTPUT.ttf, or -o DIRECTORY/ for several fonts."),
            (["--layout", "modern", "in.ttf"],
             "argument --layout: invalid choice: 'modern' (choose from 'classic', 'full')\n"
             "Try 'quilvane-convert --help'."),
            (["-j", "0", "in.ttf"], "argument -j/--jobs: '0' is not a positive whole number\n"
                                    "Try 'quilvane-convert --help'."),
            (["missing.ttf", "-o", "out/"], "Error: missing.ttf: no such file."),
            (["fonts", "-o", "out.ttf"], "Error: fonts is a directory, not a font; give the font files in it."),
            (["notes.txt", "-o", "out.ttf"], "Error: notes.txt is not a font: it does not begin like a TrueType, "
                                             "OpenType, WOFF, WOFF2 or collection file."),
            (["Square.otf", "-o", "out.ttf"],
             "Error: Square.otf has PostScript (CFF) outlines; quilvane builds TrueType composites and needs "
             "TrueType (glyf) outlines: convert the outlines first (for example fontmake's or fontTools' cu2qu) "
             "and give the TrueType font."),
            (["Pair.ttc", "-o", "out.ttf"],
             "Error: Pair.ttc is a collection of 2 fonts (0: Liberation Sans; 1: DejaVu Serif Book); pick one with "
             "--font-index N."),
            (["Pair.ttc", "--font-index", "2", "-o", "out.ttf"],
             "Error: Pair.ttc holds fonts 0 to 1 (0: Liberation Sans; 1: DejaVu Serif Book), not 2."),
            ([self.input, "--font-index", "0", "-o", "out.ttf"],
             f"Error: {self.input} is a single font, not a collection; --font-index applies to collections (.ttc)."),
            ([self.input, "-o", "out.otf"], "Error: out.otf: quilvane writes TrueType fonts; name the output .ttf "
                                            "(or .woff, .woff2 to have it compressed), or give --force to keep the "
                                            "name."),
            ([self.input, self.expected, "-o", "notes.txt"],
             "Error: notes.txt is a file; several inputs need -o DIRECTORY."),
            ([self.input, "-o", "absent/more/"],
             "Error: absent/more: the folder absent for the output directory does not exist; create it first."),
            ([self.input, "-o", "absent/out.ttf"],
             "Error: absent/out.ttf: the folder absent for the output font does not exist; create it first."),
            ([self.input, "-o", "notes.txt/out.ttf"],
             "Error: notes.txt/out.ttf: the folder notes.txt for the output font does not exist; create it first."),
            ([self.input, "-o", "/proc/out.ttf"],
             "Error: /proc/out.ttf: cannot write the output font into /proc (No such file or directory)."),
            ([self.input, "-o", "out.ttf", "--proof", "absent/proof.png"],
             "Error: absent/proof.png: the folder absent for the proof sheet does not exist; create it first."),
            ([self.input, "-o", "out.ttf", "--reference", self.input],
             "Error: --reference applies to the proof sheet: give --proof SHEET too."),
            ([self.input, self.expected, "-o", "out", "--proof", "proof.png"],
             "Error: --proof draws the sheet of one font: give one input."),
            ([self.input, "-o", "out.ttf", "--report", "absent/report.json"],
             "Error: absent/report.json: the folder absent for the report does not exist; create it first."),
            ([self.input, "-o", "out.ttf", "--ranges", missing_ranges], f"Error: {missing_ranges}: no such ranges "
                                                                       f"file."),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assert_fails(arguments, message)
        self.assertFalse(os.path.exists(self.path("out.ttf")))
        self.assertFalse(os.path.exists(self.path("out")))

    def test_ranges_file_errors(self):
        """Line numbers and the user's file name; quilvane would misread each."""
        cases = [
            ("0080-00FF latn DFLT mark\n04FG latn DFLT mark\n",
             "line 2: '04FG' is not a code point or range in hexadecimal (0041 or 0080-00FF)."),
            ("# comment\n\n0100 latn\n", "line 3: the range 0100 needs a script and a language system (latn DFLT) or "
                                         "a // comment."),
            ("0100-00FF latn DFLT\n", "line 1: the range 0100-00FF ends before it begins."),
            ("0100 latn DFLT marks\n", "line 1: 'marks' is not an OpenType tag (one to four characters, the first a "
                                       "letter or digit, one separator between tags)."),
            ("0100-017F latn DFLT mark\n0080-00FF latn DFLT mark\n",
             "line 2: the range 0080-00FF comes before the range 0100-017F of line 1; quilvane needs the ranges in "
             "ascending order, without overlaps."),
            ("0080-00FF latn DFLT mark\n00F0-017F latn DFLT mark\n",
             "line 2: the range 00F0-017F overlaps the range 0080-00FF of line 1; quilvane needs the ranges in "
             "ascending order, without overlaps."),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.write("ranges.txt", text)
                self.assert_fails([self.input, "-o", "out.ttf", "--ranges", "ranges.txt"], f"Error: ranges.txt, "
                                                                                          f"{message}")

    def test_ranges_file_warnings_and_final_line_feed(self):
        """Scripts and features the font lacks are warned about with the
        closest name it has; a last line without a line feed is read."""
        self.write("ranges.txt", "0000-007F //\n0080-00FF latn DFLT ccmp mrak\n0100-017F latm DFLT mark")
        result = run([self.command, self.input, "-o", "out.ttf", "--ranges", "ranges.txt", "-q"], cwd=self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(lines[:2], [
            "quilvane-convert: Warning: ranges.txt, line 2: feature 'mrak' is not in this font's GPOS or GSUB; did you "
            "mean 'mark'?",
            "quilvane-convert: Warning: ranges.txt, line 3: script 'latm' is not in this font's GPOS or GSUB; did you "
            "mean 'latn'?"])
        self.assertRegex(lines[2], r"^quilvane-convert: \S+ -> out.ttf: [1-9]\d* characters added, 0 already mapped")
        built = set(cmap_of(self.path("out.ttf"))) - set(cmap_of(self.input))
        self.assertTrue(any(0x100 <= code <= 0x17F for code in built))

    def test_summary_and_report(self):
        """DejaVu Serif lacks U+0342 and U+0345: 94 Greek characters are not
        built, each listed with what it lacks; the added ones with their
        components as the output's glyf holds them."""
        serif = self.stripped(DEJAVU_SERIF, "DejaVuSerif.ttf")
        result = self.convert_ok([serif, "-o", self.path("serif") + "/", "--report", self.path("serif/report.json"),
                                  "-q"])
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertRegex(lines[0], rf"^quilvane-convert: {serif} -> {self.path('serif')}/DejaVuSerif.ttf: \d+ "
                                   r"characters added, 0 already mapped, 94 not built, 0 warnings\.$")
        self.assertEqual(sorted(lines[1:]), [
            "  not built, the font lacks U+0342 COMBINING GREEK PERISPOMENI: 45 characters",
            "  not built, the font lacks U+0345 COMBINING GREEK YPOGEGRAMMENI: 64 characters"])
        with open(self.path("serif/report.json")) as file:
            report = json.load(file)
        [font] = report["fonts"]
        self.assertEqual((report["converted"], report["failed"], font["status"]), (1, 0, 0))
        not_built = [each for each in font["characters"] if each["result"] == "not built"]
        self.assertEqual(len(not_built), 94)
        self.assertEqual({reason for each in not_built for reason in each["lacking"]},
                         {"U+0342 COMBINING GREEK PERISPOMENI", "U+0345 COMBINING GREEK YPOGEGRAMMENI"})
        added = {int(each["code_point"][2:], 16): each for each in font["characters"] if each["result"] == "added"}
        output = TTFont(f"{self.path('serif')}/DejaVuSerif.ttf")
        self.assertEqual(set(added), set(output.getBestCmap()) - set(cmap_of(serif)))
        self.assertEqual(font["counts"], {"added": len(added), "already mapped": 0, "not built": 94})
        ring = added[0xC5]
        self.assertEqual(ring["glyph"], output.getBestCmap()[0xC5])
        self.assertEqual([component["glyph"] for component in ring["components"]], ["A", "uni030A"])
        glyph = output["glyf"][ring["glyph"]]
        self.assertEqual([(each["x"], each["y"]) for each in ring["components"]],
                         [(component.x, component.y) for component in glyph.components])

    def test_already_mapped_and_warnings_counted(self):
        """A font that maps every character already: quilvane's lines pass
        through and are counted; classic mode's warnings are counted by kind
        even when --quiet leaves them unprinted, with a word on full mode."""
        result = self.convert_ok([LIBERATION, "-o", self.path("mapped.ttf")])
        mapped = result.stdout.count("\nMapping for U+")
        self.assertGreater(mapped, 100)
        self.assertIn(f": 0 characters added, {mapped} already mapped, 0 not built, 0 warnings.", result.stderr)
        sans = self.stripped(DEJAVU_SANS, "DejaVuSans.ttf")
        result = self.convert_ok([sans, "-o", self.path("classic.ttf"), "--layout", "classic", "-q"])
        self.assertEqual(result.stdout, "")
        classic = run(["env", "QUILVANE_LAYOUT=classic", self.command, sans, "-o", self.path("classic.ttf")])
        warnings = classic.stdout.count("Warning: ")
        self.assertGreater(warnings, 0)
        lines = result.stderr.splitlines()
        self.assertIn(f", {warnings} warnings.", lines[0])
        kinds = [line for line in lines if " × warning: " in line]
        self.assertEqual(sum(int(line.split()[0]) for line in kinds), warnings)
        self.assertEqual(lines[-1], "  --layout full reads lookups that classic mode warns about and leaves out.")

    def test_refusals_group_what_was_not_built(self):
        """A warning that names a character the font could draw but quilvane
        did not build is its reason, grouped by kind."""
        fake = os.path.join(self.fake, "bin", "quilvane-convert")
        refusal = 'Warning: Font "{}", U+{:04X}: not built, the glyphs are fixed-pitch ({} units)'
        lines = [refusal.format(self.input, code, 1229 + code) for code in (0xC0, 0xC1)]
        ranges = self.write("grave-acute.txt", "00C0-00C1 latn DFLT mark\n")
        result = run([fake, self.input, "-o", self.path("refused.ttf"), "--report", self.path("refused.json"),
                      "--ranges", ranges],
                     env=dict(os.environ, FAKE_LINES="\n".join(lines)))
        self.assertEqual((result.returncode, result.stdout), (0, "".join(line + "\n" for line in lines)))
        kind = "U+N: not built, the glyphs are fixed-pitch (N units)"
        self.assertEqual(result.stderr.splitlines()[1:], [f"  not built, refused: {kind}: 2 characters",
                                                          f"  2 × warning: {kind}"])
        with open(self.path("refused.json")) as file:
            [font] = json.load(file)["fonts"]
        refused = {each["code_point"]: each.get("refused") for each in font["characters"]}
        self.assertEqual((refused["U+00C0"], refused["U+00C1"]), (kind, kind))
        self.assertEqual(font["warnings"], [{"kind": kind, "count": 2, "first": lines[0]}])

    def test_compressed_and_collection_inputs_and_outputs(self):
        """WOFF and WOFF2 in and out, and a collection's font: the same
        characters as the TrueType conversion."""
        for flavor in ("woff", "woff2"):
            font = TTFont(self.input)
            font.flavor = flavor
            font.save(self.path(f"input.{flavor}"))
        pair = TTCollection()
        pair.fonts = [TTFont(DEJAVU_SERIF), TTFont(self.input)]
        pair.save(self.path("pair.ttc"))
        expected = cmap_of(self.expected)
        cases = [(["input.woff", "-o", "from-woff.ttf"], "from-woff.ttf", b"\0\1\0\0"),
                 (["input.woff2", "-o", "from-woff2.ttf"], "from-woff2.ttf", b"\0\1\0\0"),
                 (["pair.ttc", "--font-index", "1", "-o", "from-ttc.ttf"], "from-ttc.ttf", b"\0\1\0\0"),
                 ([self.input, "-o", "out.woff"], "out.woff", b"wOFF"),
                 ([self.input, "-o", "out.woff2"], "out.woff2", b"wOF2"),
                 (["input.woff2", "-o", "directory/"], "directory/input.woff2", b"wOF2"),
                 ([self.input, "-o", "out.otf", "--force"], "out.otf", b"\0\1\0\0")]
        for arguments, output, signature in cases:
            with self.subTest(arguments=arguments):
                result = self.convert_ok(arguments, cwd=self.work)
                self.assertIn(f"\nLegacy OpenType font successfully written to {os.path.abspath(self.path(output))}."
                              if arguments[0] == self.input else "\nLegacy OpenType font successfully written to ",
                              result.stdout)
                self.assertNotIn(tempfile.gettempdir() + "/tmp", result.stdout.replace(self.work, "WORK"))
                with open(self.path(output), "rb") as written:
                    self.assertEqual(written.read(4), signature)
                self.assertEqual(cmap_of(self.path(output)), expected)

    def test_batch(self):
        """Several fonts into a directory in parallel, a line each and a
        total; one font quilvane cannot read makes the status 255, and the
        others are converted still."""
        with open(self.input, "rb") as font:
            head = font.read(4096)
        broken = self.path("batch-in/Broken.ttf")
        os.makedirs(os.path.dirname(broken))
        with open(broken, "wb") as cut:
            cut.write(head)
        serif = self.stripped(DEJAVU_SERIF, "Serif.ttf")
        inputs = [self.input, broken, serif]
        result = run([self.command, *inputs, "-o", self.path("batch"), "-j", "3", "-q",
                      "--report", self.path("batch.json")])
        self.assertEqual(result.returncode, STATUS_ERROR)
        lines = result.stderr.splitlines()
        self.assertRegex(lines[0], rf"^quilvane-convert: {self.input} -> {self.path('batch')}/Liberation.ttf: \d+ "
                                   r"characters added, ")
        self.assertEqual(lines[1], f"quilvane-convert: {broken}: not converted (status 255).")
        self.assertRegex(lines[2], rf"^quilvane-convert: {serif} -> {self.path('batch')}/Serif.ttf: \d+ characters "
                                   r"added, 0 already mapped, 94 not built")
        added = sum(len(cmap_of(self.path(f"batch/{name}"))) - len(cmap_of(source))
                    for name, source in (("Liberation.ttf", self.input), ("Serif.ttf", serif)))
        self.assertEqual(lines[3:], [f"quilvane-convert: 2 of 3 fonts converted, {added} characters added."])
        self.assertRegex(result.stdout, r"^Error: Font \"[^\"]*Broken.ttf\", reading from file: ")
        self.assertEqual(sorted(os.listdir(self.path("batch"))), ["Liberation.ttf", "Serif.ttf"])
        with open(self.path("batch.json")) as file:
            report = json.load(file)
        self.assertEqual([font["converted"] for font in report["fonts"]], [True, False, True])
        self.assertTrue(report["fonts"][1]["error"].startswith("Error: Font "))
        self.assert_fails([self.input, self.path("batch-in/../fonts/Liberation.ttf"), "-o", "twice"],
                          f"Error: {self.input} and {self.path('batch-in/../fonts/Liberation.ttf')} would both be "
                          f"written to twice/Liberation.ttf.")

    def test_options_pass_through(self):
        """The layout options set quilvane's variables (default full, or the
        environment's QUILVANE_LAYOUT); --reference reaches the proof sheet."""
        fake = os.path.join(self.fake, "bin", "quilvane-convert")
        cases = [
            ([], {}, ["full", "unset", "unset", "unset"]),
            ([], {"QUILVANE_LAYOUT": "classic"}, ["classic", "unset", "unset", "unset"]),
            (["--layout", "classic", "--tables", "extend", "--placement", "designed", "--kern-table", "build"],
             {"QUILVANE_LAYOUT": "full"}, ["classic", "extend", "designed", "build"]),
            (["--tables", "keep", "--placement", "shaped", "--kern-table", "keep"], {},
             ["full", "keep", "shaped", "keep"]),
        ]
        names = ["QUILVANE_LAYOUT", "QUILVANE_LAYOUT_TABLES", "QUILVANE_PLACEMENT", "QUILVANE_KERN_TABLE"]
        for options, variables, values in cases:
            with self.subTest(options=options, variables=variables):
                environment = {key: value for key, value in os.environ.items() if key not in names}
                result = run([fake, self.input, "-o", self.path("fake.ttf"), *options],
                             env=dict(environment, **variables))
                self.assertEqual((result.returncode, result.stdout),
                                 (0, "".join(f"{name}={value}\n" for name, value in zip(names, values))))
        for option, value, choices in (("--tables", "grow", "'keep', 'extend'"),
                                       ("--placement", "moved", "'shaped', 'designed'"),
                                       ("--kern-table", "drop", "'keep', 'build'")):
            with self.subTest(option=option):
                self.assert_fails([self.input, "-o", "out.ttf", option, value],
                                  f"argument {option}: invalid choice: '{value}' (choose from {choices})\n"
                                  f"Try 'quilvane-convert --help'.")
        result = run([fake, self.input, "-o", self.path("fake.ttf"), "--proof", self.path("p.png"), "--reference",
                      LIBERATION, "-q"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith(f" --reference {LIBERATION}\n"), result.stdout)

    def test_proof_into_a_closed_pipe(self):
        """| head: no traceback, the sheet drawn, the status of the work."""
        result = run(["bash", "-c", f'"{self.command}" "{self.input}" -o out.ttf --proof p.png | head -1; '
                                    'echo "status ${PIPESTATUS[0]}" >&2'], cwd=self.work)
        self.assertNotIn("Traceback", result.stderr)
        self.assertTrue(result.stderr.endswith("status 0\n"), result.stderr)
        self.assertEqual(result.stdout.count("\n"), 1)
        with open(self.path("p.png"), "rb") as sheet:
            self.assertEqual(sheet.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    BUILD = build_directory(NEEDED, ("cmake", "zcat"))
    unittest.main(argv=sys.argv[:1])
