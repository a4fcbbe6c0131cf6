#!/usr/bin/env python3
"""Times whole processes side by side: each round runs every side once, in turn (A B C, A B C, ...),
so a machine whose speed drifts during the run moves all sides alike.

usage: interleave.py RUNS SPEC.json
SPEC: a list of sides, each {"label": str, "prepare": shell command run before each of its runs
(outside the timing; may be ""), "command": [argv...]}. Prints one line per side:
    LABEL MIN MEDIAN MAX PEAK_KB
(wall seconds, from a monotonic clock around the child; peak resident memory of the child as the
kernel accounts it, the largest over the runs). A failing command ends the script with its output.
"""
import json
import os
import statistics
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("interleave: %s failed (exit %d):\n%s" % (" ".join(argv), proc.returncode, err))
    return wall, usage.ru_maxrss


def main():
    runs = int(sys.argv[1])
    with open(sys.argv[2]) as f:
        sides = json.load(f)
    walls = {s["label"]: [] for s in sides}
    peaks = {s["label"]: 0 for s in sides}
    for _ in range(runs):
        for s in sides:
            if s.get("prepare"):
                subprocess.run(s["prepare"], shell=True, check=True)
            wall, rss = run_once(s["command"])
            walls[s["label"]].append(wall)
            peaks[s["label"]] = max(peaks[s["label"]], rss)
    for s in sides:
        w = walls[s["label"]]
        print("%s %.4f %.4f %.4f %d" % (s["label"], min(w), statistics.median(w), max(w), peaks[s["label"]]))


if __name__ == "__main__":
    main()
