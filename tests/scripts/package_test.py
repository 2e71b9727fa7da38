"""The Debian package that cpack makes from a build directory: its control
fields, its files, its manual page, and quilvane-convert run from the
unpacked package in an unrelated directory on Liberation Sans stripped of its
precomposed mappings. Installs nothing. Exits with 77 when a tool or file it
needs is missing.

    package_test.py BUILD_DIRECTORY
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from script_support import build_directory

UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
GLYPH_LIST = "/usr/share/aglfn/glyphlist.txt"
FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
NEEDED = [UNICODE_DATA, GLYPH_LIST, FONT, "/usr/bin/dpkg-deb", "/usr/bin/groff", "/usr/bin/hb-shape",
          "/usr/bin/readelf"]

FILES = {
    "./usr/bin/quilvane": "-rwxr-xr-x",
    "./usr/bin/quilvane-convert": "-rwxr-xr-x",
    "./usr/share/quilvane/UnicodeRanges.txt": "-rw-r--r--",
    "./usr/share/quilvane/decompositions.py": "-rw-r--r--",
    "./usr/share/quilvane/proof-sheet.py": "-rwxr-xr-x",
    "./usr/share/quilvane/strip-precomposed.py": "-rwxr-xr-x",
    "./usr/share/man/man1/quilvane.1.gz": "-rw-r--r--",
    "./usr/share/man/man1/quilvane-convert.1.gz": "-rw-r--r--",
    "./usr/share/doc/quilvane/copyright": "-rw-r--r--",
}


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def output_of(command, **options):
    result = run(command, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command}: {result.stdout}{result.stderr}")
    return result.stdout


def added_characters(before, after):
    counts = output_of(["/usr/bin/python3", "-c", "import sys; from fontTools.ttLib import TTFont; "
                        "print(*(len(TTFont(path).getBestCmap()) for path in sys.argv[1:]))", before, after]).split()
    return int(counts[1]) - int(counts[0])


def take(path):
    """The bytes of a file, which is then removed; None without the file."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as written:
        content = written.read()
    os.remove(path)
    return content


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        output_of(["cpack", "-G", "DEB", "-B", os.path.join(cls.work, "cpack")], cwd=BUILD)
        [cls.package] = glob.glob(os.path.join(cls.work, "cpack", "quilvane_*.deb"))
        cls.root = os.path.join(cls.work, "root")
        output_of(["dpkg-deb", "-x", cls.package, cls.root])
        cls.bin = os.path.join(cls.root, "usr", "bin")
        cls.share = os.path.join(cls.root, "usr", "share", "quilvane")
        cls.input = os.path.join(cls.work, "fonts", "input.ttf")
        os.makedirs(os.path.dirname(cls.input))
        output_of(["/usr/bin/python3", os.path.join(cls.share, "strip-precomposed.py"), FONT, cls.input,
                   UNICODE_DATA])
        with open(os.path.join(cls.work, "latin-1.txt"), "w") as ranges:
            ranges.write("0000-007F //\n0080-00FF latn DFLT ccmp mark mkmk\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def directory(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path)
        return path

    def test_control_fields(self):
        field = {name: output_of(["dpkg-deb", "-f", self.package, name]).strip()
                 for name in ("Package", "Version", "Architecture", "Depends", "Recommends", "Maintainer")}
        self.assertEqual(field["Package"], "quilvane")
        self.assertEqual(field["Architecture"], output_of(["dpkg", "--print-architecture"]).strip())
        self.assertEqual(os.path.basename(self.package), f"quilvane_{field['Version']}_{field['Architecture']}.deb")
        depends = [each.split()[0] for each in field["Depends"].split(", ")]
        # The rest are the shared libraries that dpkg-shlibdeps finds: the C
        # library, and the C++ runtime where the build links it shared.
        self.assertEqual(depends[:4], ["unicode-data", "aglfn", "python3", "python3-fonttools"])
        self.assertIn("libc6", depends)
        self.assertTrue(all(name.startswith("lib") for name in depends[4:]), depends)
        self.assertEqual(field["Recommends"].split(", "), ["python3-brotli", "python3-cairo", "libharfbuzz-bin"])
        self.assertRegex(field["Maintainer"], r"^[^<]+ <[^>]+@[^>]+>$")

    def test_files(self):
        listed = {}
        for line in output_of(["dpkg-deb", "-c", self.package]).splitlines():
            mode, owner, _, _, _, path = line.split(maxsplit=5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                listed[path] = mode
        self.assertEqual(listed, FILES)
        # Stripped: no symbol table, no debugging information.
        sections = output_of(["readelf", "-S", "-W", os.path.join(self.bin, "quilvane")])
        self.assertIn(".text", sections)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug", sections)

    def test_manual_pages(self):
        pages = os.path.join(self.root, "usr", "share", "man", "man1")
        cases = [
            ("quilvane.1.gz", ("FILES",), ("quilvane input output", "UnicodeData.txt", "glyphlist.txt",
                                           "UnicodeRanges.txt", "Legacy OpenType font successfully written to",
                                           "QUILVANE_LAYOUT", "quilvane-convert(1)")),
            ("quilvane-convert.1.gz", ("OPTIONS",), ("quilvane-convert [options] input -o output", "--font-index",
                                                     "--report file.json", "QUILVANE_LAYOUT", "quilvane(1)")),
        ]
        for page, headings, texts in cases:
            with self.subTest(page=page):
                source = output_of(["zcat", os.path.join(pages, page)])
                rendered = run(["groff", "-man", "-Tutf8", "-ww", "-P-c", "-P-b", "-P-u"], input=source)
                self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
                for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OUTPUT", "EXIT STATUS", "ENVIRONMENT",
                                "EXAMPLES") + headings:
                    self.assertIn(f"\n{heading}\n", rendered.stdout)
                text = rendered.stdout.replace("\u2010", "-")
                for each in texts:
                    self.assertIn(each, text)

    def test_copyright(self):
        with open(os.path.join(self.root, "usr", "share", "doc", "quilvane", "copyright")) as copyright:
            lines = copyright.read().splitlines()
        self.assertEqual(lines[:2], ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                                     "Upstream-Name: quilvane"])
        self.assertIn("Files: *", lines)

    def direct_run(self, output, ranges, environment):
        """quilvane itself in a directory that holds the three data files."""
        data = tempfile.mkdtemp(dir=self.work)
        for path in (UNICODE_DATA, GLYPH_LIST):
            shutil.copy(path, data)
        shutil.copy(ranges, os.path.join(data, "UnicodeRanges.txt"))
        return run([os.path.join(self.bin, "quilvane"), self.input, output], cwd=data, env=environment)

    def test_convert_passes_quilvane_through(self):
        """From a directory without data files, relative paths; the same lines,
        status and font as quilvane run by hand, in full layout mode unless
        told otherwise."""
        latin1 = os.path.join(self.work, "latin-1.txt")
        default = os.path.join(self.share, "UnicodeRanges.txt")
        cases = [
            ({}, {"QUILVANE_LAYOUT": "full"}, default, []),
            ({"QUILVANE_LAYOUT": "bogus"}, {"QUILVANE_LAYOUT": "bogus"}, default, []),
            ({}, {"QUILVANE_LAYOUT": "classic"}, latin1, ["--ranges", "../latin-1.txt", "--layout", "classic"]),
        ]
        for number, (variables, direct_variables, ranges, options) in enumerate(cases):
            with self.subTest(variables=variables, options=options):
                elsewhere, temporary = self.directory(f"elsewhere-{number}"), self.directory(f"tmp-{number}")
                environment = dict(os.environ, **variables)
                output = os.path.join(elsewhere, "output.ttf")
                expected = self.direct_run(output, ranges, dict(os.environ, **direct_variables))
                expected_font = take(output)
                result = run([os.path.join(self.bin, "quilvane-convert"), "../fonts/input.ttf", "output.ttf"] +
                             options, cwd=elsewhere, env=dict(environment, TMPDIR=temporary))
                self.assertEqual((result.stdout, result.returncode), (expected.stdout, expected.returncode))
                self.assertTrue(take(output) == expected_font, "the fonts differ")
                self.assertEqual(os.listdir(temporary), [])

    def test_convert_writes_proof_sheet(self):
        elsewhere = self.directory("proof")
        result = run([os.path.join(self.bin, "quilvane-convert"), "../fonts/input.ttf", "output.ttf",
                      "--proof", "proof.png"], cwd=elsewhere)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        success = lines.index(f"Legacy OpenType font successfully written to {elsewhere}/output.ttf.")
        counts, pages = lines[success + 1].split(": ")
        added, alike, different = (int(part.split()[0]) for part in counts.split(", "))
        self.assertEqual(added, alike + different)
        self.assertEqual(lines[success + 2:], [line for line in lines[success + 2:] if line.startswith("different: ")])
        self.assertEqual(len(lines) - success - 2, different)
        self.assertEqual(added, added_characters(self.input, os.path.join(elsewhere, "output.ttf")))
        # Pages of 192 cells: the first under the given name, then -2, -3 ...
        expected_pages = [f"{elsewhere}/proof.png"] + [f"{elsewhere}/proof-{page}.png"
                                                      for page in range(2, (added + 191) // 192 + 1)]
        self.assertEqual(pages.split(", "), expected_pages)
        self.assertGreater(len(expected_pages), 1)
        for page in expected_pages:
            with open(page, "rb") as picture:
                self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertFalse(os.path.exists(os.path.join(self.share, "__pycache__")))

    def test_convert_in_place_proves_against_the_input(self):
        elsewhere = self.directory("in-place")
        font = os.path.join(elsewhere, "font.ttf")
        shutil.copy(self.input, font)
        result = run([os.path.join(self.bin, "quilvane-convert"), "font.ttf", "font.ttf", "--ranges", "../latin-1.txt",
                      "--proof", "proof.png"], cwd=elsewhere)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        added = added_characters(self.input, font)
        self.assertGreater(added, 0)
        self.assertIn(f"\n{added} characters added, ", result.stdout)

    def test_convert_errors(self):
        """One line on standard error and status 255 for each; a missing
        Debian data file names the package to install."""
        edited = os.path.join(self.work, "edited")
        shutil.copytree(self.root, edited, symlinks=True)
        script = os.path.join(edited, "usr", "bin", "quilvane-convert")
        with open(script) as original:
            text = original.read()
        retry = "\nTry 'quilvane-convert --help'."
        no_output = "Error: no output given: add -o OUTPUT.ttf, or -o DIRECTORY/ for several fonts."
        cases = [
            (text, [], "the following arguments are required: INPUT" + retry),
            (text, ["in.ttf"], no_output),
            (text, ["in.ttf", "out.ttf", "more.ttf"], no_output),
            (text, ["in.ttf", "out.ttf", "--proof"], "argument --proof: expected one argument" + retry),
            (text, ["missing.ttf", "out.ttf"], "Error: missing.ttf: no such file."),
            (text, ["in.ttf", "out.ttf", "--ranges", "none.txt"], "Error: none.txt: no such ranges file."),
            (text.replace(UNICODE_DATA, "/nonexistent" + UNICODE_DATA), ["in.ttf", "out.ttf"],
             "Error: /nonexistent/usr/share/unicode/UnicodeData.txt is missing; install the Debian package "
             "unicode-data."),
            (text.replace(GLYPH_LIST, "/nonexistent" + GLYPH_LIST), ["in.ttf", "out.ttf"],
             "Error: /nonexistent/usr/share/aglfn/glyphlist.txt is missing; install the Debian package aglfn."),
        ]
        here = self.directory("errors")
        for content, arguments, line in cases:
            with self.subTest(arguments=arguments, line=line):
                with open(script, "w") as changed:
                    changed.write(content)
                result = run([script] + arguments, cwd=here)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 ("", f"quilvane-convert: {line}\n", 255))
        self.assertEqual(os.listdir(here), [])


if __name__ == "__main__":
    BUILD = build_directory(NEEDED, ("cpack", "zcat"))
    unittest.main(argv=sys.argv[:1])
