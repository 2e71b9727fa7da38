#!/usr/bin/python3
"""Times whole runs of quilvane, hb-subset and fontTools side by side.

Each tool reads a font and writes it back: quilvane making its composites
(in its default, classic layout mode and in full layout mode), hb-subset
keeping every glyph, code point, feature and name, fontTools decompiling
every table and saving. Every command runs once to warm the file
cache, then --runs times; the table shows the median wall time, the largest
peak resident set size, and both as ratios to quilvane's.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

FONTTOOLS_ROUND_TRIP = """
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.ensureDecompiled()
font.save(sys.argv[2])
"""


def commands(quilvane, font, output):
    return [
        ("quilvane", [quilvane, font, output + ".quilvane.ttf"]),
        # env execs quilvane, so GNU time still measures quilvane alone.
        ("full mode", ["env", "QUILVANE_LAYOUT=full", quilvane, font, output + ".full.ttf"]),
        ("hb-subset", ["hb-subset", "--font-file=" + font, "--output-file=" + output + ".hb-subset.ttf",
                       "--gids=*", "--unicodes=*", "--layout-features=*", "--layout-scripts=*",
                       "--name-IDs=*", "--name-languages=*", "--name-legacy", "--notdef-outline",
                       "--glyph-names", "--passthrough-tables", "--retain-gids",
                       "--no-prune-unicode-ranges", "--drop-tables-=*"]),
        ("fontTools", ["/usr/bin/python3", "-c", FONTTOOLS_ROUND_TRIP, font, output + ".fontTools.ttf"]),
    ]


def run_once(command):
    """Wall time in seconds and peak resident set size in bytes of one run."""
    # GNU time reports the peak of the command alone; the rusage of a child
    # forked from Python would count the interpreter's pages from before exec.
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                 stdout=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        if status != 0:
            sys.exit("failed with status %d: %s" % (status, " ".join(command)))
        return wall, int(report.read().split()[-1]) * 1024


def measure(command, runs):
    run_once(command)
    results = [run_once(command) for _ in range(runs)]
    return statistics.median(wall for wall, _ in results), max(peak for _, peak in results)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d logical CPUs (nproc)" % (model, os.cpu_count())


def megabytes(size):
    return "%.1f MB" % (size / 1e6)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quilvane", required=True)
    parser.add_argument("fonts", nargs="+")
    arguments = parser.parse_args()

    print("Machine: " + machine())
    print("Median of %d runs each, after one warm-up run." % arguments.runs)
    header = "%-44s %-10s %10s %10s %10s %10s" % ("font", "tool", "wall", "x quilvane", "peak RSS", "x quilvane")
    print(header)
    print("-" * len(header))
    verdicts = []
    for font in arguments.fonts:
        output = os.path.splitext(os.path.basename(font))[0] + ".out"
        results = {name: measure(command, arguments.runs) for name, command in commands(arguments.quilvane, font, output)}
        wall, peak = results["quilvane"]
        label = "%s (%s)" % (os.path.basename(font), megabytes(os.path.getsize(font)))
        for name, (tool_wall, tool_peak) in results.items():
            print("%-44s %-10s %8.3f s %10.2f %10s %10.2f" % (label, name, tool_wall, tool_wall / wall,
                                                              megabytes(tool_peak), tool_peak / peak))
            label = ""
        limit = 3 * os.path.getsize(font) + 10e6
        verdicts.append("%s: wall at most hb-subset's %s, at least 20 x below fontTools' %s, "
                        "peak RSS at most %s (3 x size + 10 MB) %s, full mode at most 10%% slower %s" % (
                            os.path.basename(font),
                            "yes" if wall <= results["hb-subset"][0] else "NO",
                            "yes" if 20 * wall <= results["fontTools"][0] else "NO",
                            megabytes(limit), "yes" if peak <= limit else "NO",
                            "yes" if results["full mode"][0] <= 1.1 * wall else "NO"))
    print()
    print("Targets:")
    for verdict in verdicts:
        print("  " + verdict)


if __name__ == "__main__":
    main()
