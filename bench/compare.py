#!/usr/bin/python3
"""Times whole runs of quilvane, hb-subset and fontTools side by side.

Each tool reads a font and writes it back: quilvane making its composites,
hb-subset keeping every glyph, code point, feature and name, fontTools
decompiling every table and saving. Every command runs once to warm the file
cache, then --runs times; the table shows the median wall time, the largest
peak resident set size, and both as ratios to quilvane's.

A font given as PATH=RATIO must take at most RATIO times hb-subset's wall
time (1 without). The --sweep fonts (the same font padded to growing glyph
counts) run quilvane and hb-subset only, and show the memory per glyph.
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


def commands(quilvane, font, output, with_fonttools=True):
    tools = [
        ("quilvane", [quilvane, font, output + ".quilvane.ttf"]),
        ("hb-subset", ["hb-subset", "--font-file=" + font, "--output-file=" + output + ".hb-subset.ttf",
                       "--gids=*", "--unicodes=*", "--layout-features=*", "--layout-scripts=*",
                       "--name-IDs=*", "--name-languages=*", "--name-legacy", "--notdef-outline",
                       "--glyph-names", "--passthrough-tables", "--retain-gids",
                       "--no-prune-unicode-ranges", "--drop-tables-=*"]),
    ]
    if with_fonttools:
        tools.append(("fontTools", ["/usr/bin/python3", "-c", FONTTOOLS_ROUND_TRIP, font, output + ".fontTools.ttf"]))
    return tools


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


def glyph_count(font):
    from fontTools.ttLib import TTFont
    return TTFont(font, lazy=True)["maxp"].numGlyphs


def measure_font(quilvane, font, runs, with_fonttools, label_suffix=""):
    """Prints the rows of one font; returns quilvane's and hb-subset's figures."""
    output = os.path.splitext(os.path.basename(font))[0] + ".out"
    results = {name: measure(command, runs)
               for name, command in commands(quilvane, font, output, with_fonttools)}
    wall, peak = results["quilvane"]
    label = "%s (%s%s)" % (os.path.basename(font), megabytes(os.path.getsize(font)), label_suffix)
    for name, (tool_wall, tool_peak) in results.items():
        print("%-52s %-10s %8.3f s %10.2f %10s %10.2f" % (label, name, tool_wall, tool_wall / wall,
                                                          megabytes(tool_peak), tool_peak / peak))
        label = ""
    return results


def memory_limit(font):
    return 3 * os.path.getsize(font) + 10e6


def yes(condition):
    return "yes" if condition else "NO"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quilvane", required=True)
    parser.add_argument("--sweep", nargs="*", default=[])
    parser.add_argument("fonts", nargs="+")
    arguments = parser.parse_args()

    print("Machine: " + machine())
    print("Load average before: %.1f %.1f %.1f" % os.getloadavg())
    print("Median of %d runs each, after one warm-up run." % arguments.runs)
    header = "%-52s %-10s %10s %10s %10s %10s" % ("font", "tool", "wall", "x quilvane", "peak RSS", "x quilvane")
    print(header)
    print("-" * len(header))
    verdicts = []
    for argument in arguments.fonts:
        font, _, ratio = argument.partition("=")
        ratio = float(ratio or 1)
        results = measure_font(arguments.quilvane, font, arguments.runs, True)
        wall, peak = results["quilvane"]
        hb_wall, hb_peak = results["hb-subset"]
        verdicts.append("%s: wall at most %.1f x hb-subset's %s (%.2f), at least 20 x below fontTools' %s, "
                        "peak RSS at most hb-subset's + 25%% %s (%.2f) and at most %s (3 x size + 10 MB) %s" % (
                            os.path.basename(font), ratio, yes(wall <= ratio * hb_wall), wall / hb_wall,
                            yes(20 * wall <= results["fontTools"][0]), yes(peak <= 1.25 * hb_peak),
                            peak / hb_peak, megabytes(memory_limit(font)), yes(peak <= memory_limit(font))))
    sweep = []
    for font in arguments.sweep:
        count = glyph_count(font)
        results = measure_font(arguments.quilvane, font, arguments.runs, False, ", %d glyphs" % count)
        sweep.append((font, count, results["quilvane"][1]))
    print()
    print("Targets:")
    for verdict in verdicts:
        print("  " + verdict)
    previous = None
    for font, count, peak in sweep:
        growth = ""
        if previous:
            growth = ", %.2f KB per added glyph" % ((peak - previous[1]) / (count - previous[0]) / 1e3)
        print("  %d glyphs: peak RSS %s, at most %s (3 x size + 10 MB) %s%s" % (
            count, megabytes(peak), megabytes(memory_limit(font)), yes(peak <= memory_limit(font)), growth))
        previous = (count, peak)


if __name__ == "__main__":
    main()
