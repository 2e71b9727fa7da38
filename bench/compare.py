#!/usr/bin/python3
"""Times whole runs of quilvane, hb-subset and fontTools side by side.

Each tool reads a font and writes it back: quilvane making its composites, in
its default (classic) layout mode and in full layout mode; hb-subset keeping
every glyph, code point, feature and name; fontTools decompiling every table
and saving.

quilvane in both modes and hb-subset run in paired rounds: every round runs
each of them once, in an order that turns from round to round, so that a
change in the machine's load falls on all of them alike. After one warm-up
round there are --runs rounds; the table shows each tool's median wall time,
its largest peak resident set size, and the median over the rounds of its
time over quilvane's in the same round. fontTools, tens of times slower, is
timed in three runs of its own.

A font given as PATH=RATIO must take at most RATIO times hb-subset's wall
time in both modes (1 without). The --sweep fonts (one font padded to growing
glyph counts) run quilvane and hb-subset only, and show the memory per glyph.
"""

import argparse
import os
import re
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
FONTTOOLS_RUNS = 3


def paired_commands(quilvane, font, output, with_full_mode=True):
    tools = [("quilvane", [quilvane, font, output + ".quilvane.ttf"])]
    if with_full_mode:
        tools.append(("full mode", ["QUILVANE_LAYOUT=full", quilvane, font, output + ".full.ttf"]))
    tools.append(("hb-subset", ["hb-subset", "--font-file=" + font, "--output-file=" + output + ".hb-subset.ttf",
                                "--gids=*", "--unicodes=*", "--layout-features=*", "--layout-scripts=*",
                                "--name-IDs=*", "--name-languages=*", "--name-legacy", "--notdef-outline",
                                "--glyph-names", "--passthrough-tables", "--retain-gids",
                                "--no-prune-unicode-ranges", "--drop-tables-=*"]))
    return tools


def fonttools_command(font, output):
    return ["/usr/bin/python3", "-c", FONTTOOLS_ROUND_TRIP, font, output + ".fontTools.ttf"]


def run_once(command):
    """Wall time in seconds and peak resident set size in bytes of one run.

    Leading NAME=value words set the command's environment, as in a shell:
    started through env, the run would also time env's own start."""
    settings = 0
    while re.match(r"[A-Za-z_][A-Za-z0-9_]*=", command[settings]):
        settings += 1
    environment = dict(os.environ, **dict(word.split("=", 1) for word in command[:settings]))
    # GNU time reports the peak of the command alone; the rusage of a child
    # forked from Python would count the interpreter's pages from before exec.
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report.name] + command[settings:],
                                 stdout=subprocess.DEVNULL, env=environment)
        wall = time.perf_counter() - start
        if status != 0:
            sys.exit("failed with status %d: %s" % (status, " ".join(command)))
        return wall, int(report.read().split()[-1]) * 1024


def measure_paired(tools, runs):
    """The wall time and peak of every tool in every round after the warm-up."""
    rounds = []
    for number in range(runs + 1):
        turn = number % len(tools)
        order = tools[turn:] + tools[:turn]
        results = dict((name, run_once(command)) for name, command in order)
        if number > 0:
            rounds.append(results)
    return rounds


def paired_ratio(rounds, tool, other):
    """The median over the rounds of the tool's wall time over the other's."""
    return statistics.median(r[tool][0] / r[other][0] for r in rounds)


def summary(tools, rounds):
    """Per tool, in the tools' order: median wall, largest peak and paired ratio to quilvane's wall."""
    return {name: (statistics.median(r[name][0] for r in rounds), max(r[name][1] for r in rounds),
                   paired_ratio(rounds, name, "quilvane"))
            for name, _ in tools}


def measure_alone(command, runs):
    run_once(command)
    results = [run_once(command) for _ in range(runs)]
    wall = statistics.median(wall for wall, _ in results)
    return wall, max(peak for _, peak in results)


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


def print_rows(label, results, peak):
    for name, (wall, tool_peak, ratio) in results.items():
        print("%-52s %-10s %8.3f s %10.2f %10s %10.2f" % (label, name, wall, ratio, megabytes(tool_peak),
                                                          tool_peak / peak))
        label = ""


def memory_limit(font):
    return 3 * os.path.getsize(font) + 10e6


def yes(condition):
    return "yes" if condition else "NO"


def font_verdict(font, ratio, rounds, results):
    """The targets of one font: wall against hb-subset in both modes, against fontTools, and memory."""
    wall, peak, _ = results["quilvane"]
    hb_peak = results["hb-subset"][1]
    classic = paired_ratio(rounds, "quilvane", "hb-subset")
    full = paired_ratio(rounds, "full mode", "hb-subset")
    full_cost = results["full mode"][2]
    return ("%s: wall at most %.1f x hb-subset's, classic %s (%.2f), full mode %s (%.2f); "
            "full mode at most 10%% slower than classic %s (%.2f); at least 20 x below fontTools' %s; "
            "peak RSS at most hb-subset's + 25%% %s (%.2f) and at most %s (3 x size + 10 MB) %s" % (
                os.path.basename(font), ratio, yes(classic <= ratio), classic, yes(full <= ratio), full,
                yes(full_cost <= 1.1), full_cost, yes(20 * wall <= results["fontTools"][0]),
                yes(peak <= 1.25 * hb_peak), peak / hb_peak, megabytes(memory_limit(font)),
                yes(peak <= memory_limit(font))))


def sweep_verdicts(sweep):
    """Memory limit at every size, and the growth per added glyph, which should stay about the same."""
    lines = []
    growths = []
    previous = None
    for font, count, peak in sweep:
        growth = ""
        if previous:
            per_glyph = (peak - previous[1]) / (count - previous[0])
            growths.append(per_glyph)
            growth = ", %.2f KB per added glyph" % (per_glyph / 1e3)
        lines.append("%d glyphs: peak RSS %s, at most %s (3 x size + 10 MB) %s%s" % (
            count, megabytes(peak), megabytes(memory_limit(font)), yes(peak <= memory_limit(font)), growth))
        previous = (count, peak)
    if len(growths) > 1:
        lines.append("growth linear (every step's KB per glyph within 25%% of the last's) %s" % yes(
            all(abs(g - growths[-1]) <= 0.25 * growths[-1] for g in growths)))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quilvane", required=True)
    parser.add_argument("--sweep", nargs="*", default=[])
    parser.add_argument("fonts", nargs="+")
    arguments = parser.parse_args()

    print("Machine: " + machine())
    print("Load average before: %.1f %.1f %.1f" % os.getloadavg())
    print("%d paired rounds after one warm-up round; fontTools: median of %d runs." % (arguments.runs,
                                                                                   FONTTOOLS_RUNS))
    header = "%-52s %-10s %10s %10s %10s %10s" % ("font", "tool", "wall", "x quilvane", "peak RSS", "x quilvane")
    print(header)
    print("-" * len(header))
    verdicts = []
    for argument in arguments.fonts:
        font, _, ratio = argument.partition("=")
        output = os.path.splitext(os.path.basename(font))[0] + ".out"
        tools = paired_commands(arguments.quilvane, font, output)
        rounds = measure_paired(tools, arguments.runs)
        results = summary(tools, rounds)
        wall, peak, _ = results["quilvane"]
        fonttools_wall, fonttools_peak = measure_alone(fonttools_command(font, output), FONTTOOLS_RUNS)
        results["fontTools"] = (fonttools_wall, fonttools_peak, fonttools_wall / wall)
        print_rows("%s (%s)" % (os.path.basename(font), megabytes(os.path.getsize(font))), results, peak)
        verdicts.append(font_verdict(font, float(ratio or 1), rounds, results))
    sweep = []
    for font in arguments.sweep:
        count = glyph_count(font)
        output = os.path.splitext(os.path.basename(font))[0] + ".out"
        tools = paired_commands(arguments.quilvane, font, output, False)
        results = summary(tools, measure_paired(tools, arguments.runs))
        print_rows("%s (%s, %d glyphs)" % (os.path.basename(font), megabytes(os.path.getsize(font)), count),
                   results, results["quilvane"][1])
        sweep.append((font, count, results["quilvane"][1]))
    print()
    print("Targets:")
    for verdict in verdicts + sweep_verdicts(sweep):
        print("  " + verdict)


if __name__ == "__main__":
    main()
