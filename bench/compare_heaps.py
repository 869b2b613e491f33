#!/usr/bin/env python3
"""Runs one benchmark several times on the plain heap and on the programs'
huge-page heap, turn about, and prints the median of every figure of its
output for each heap.

    compare_heaps.py [--runs N] [--cpus LIST] [--display] [--tunables VALUE] PROGRAM [ARG...]

The plain heap is the C library's default (GLIBC_TUNABLES names the
huge-page setting as off, so the program does not restart itself onto the
other); the huge-page heap is what the programs choose at their start, or
the allocator settings that --tunables gives (GLIBC_TUNABLES, to try one).
--cpus pins every run to those cores (taskset), --display runs it under
xvfb-run for the benchmarks that open windows. Each line of the output is
printed twice, its figures the medians of all runs: "plain" then "huge",
followed by the ratio huge / plain of the figures that differ by more than
a tenth (whether more is better depends on the figure: seconds or MB/s).
Lines whose words differ between runs are left out."""

import os
import re
import statistics
import subprocess
import sys

NUMBER = re.compile(r"-?\d+(?:,\d{3})*(?:\.\d+)?(?:e[-+]?\d+)?")


def run_once(command, huge, cpus, display, tunables):
    env = dict(os.environ)
    env.pop("GLIBC_TUNABLES", None)
    if not huge:
        env["GLIBC_TUNABLES"] = "glibc.malloc.hugetlb=0"
    elif tunables:
        env["GLIBC_TUNABLES"] = tunables
    full = list(command)
    if cpus:
        full = ["taskset", "-c", cpus] + full
    if display:
        full = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + full
    out = subprocess.run(full, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=False)
    return out.stdout.splitlines()


def medians(runs):
    """Per line: the text with its figures replaced by their medians."""
    result = []
    count = min(len(r) for r in runs)
    for i in range(count):
        lines = [r[i] for r in runs]
        # Figures of another width shift the words: spaces do not count.
        skeletons = {" ".join(NUMBER.sub("#", line).split()) for line in lines}
        if len(skeletons) != 1:
            result.append(None)
            continue
        figures = [[float(x.replace(",", "")) for x in NUMBER.findall(line)] for line in lines]
        mid = [statistics.median(column) for column in zip(*figures)]
        result.append((lines[0], mid))
    return result


def render(line, figures):
    it = iter(figures)
    def figure(value):
        return "%d" % value if value == int(value) and abs(value) < 1e12 else "%.4g" % value

    return NUMBER.sub(lambda m: figure(next(it)), line)


def main(argv):
    runs, cpus, display, tunables = 5, None, False, None
    args = argv[1:]
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--runs":
            runs = int(args.pop(0))
        elif option == "--cpus":
            cpus = args.pop(0)
        elif option == "--display":
            display = True
        elif option == "--tunables":
            tunables = args.pop(0)
        else:
            sys.exit(__doc__)
    if not args:
        sys.exit(__doc__)
    plain, huge = [], []
    for _ in range(runs):
        plain.append(run_once(args, False, cpus, display, tunables))
        huge.append(run_once(args, True, cpus, display, tunables))
    for p, h in zip(medians(plain), medians(huge)):
        if p is None or h is None or len(p[1]) != len(h[1]):
            continue
        if not p[1]:
            print(p[0])
            continue
        print("plain " + render(p[0], p[1]))
        print("huge  " + render(h[0], h[1]))
        ratios = ["%.2f" % (b / a) for a, b in zip(p[1], h[1]) if a > 0 and abs(b / a - 1) > 0.1]
        if ratios:
            print("      huge / plain: " + " ".join(ratios))


if __name__ == "__main__":
    main(sys.argv)
