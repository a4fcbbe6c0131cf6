#!/usr/bin/env python3
"""Times whole processes side by side: each round runs every side once, in turn (A B C, A B C, ...),
so a machine whose speed drifts during the run moves all sides alike.

usage: interleave.py RUNS SPEC.json
SPEC: a list of sides, each {"label": str, "prepare": shell command run before each of its runs
(outside the timing; may be ""), "command": [argv...]}. Prints one line per side:
    LABEL MIN MEDIAN MAX PEAK_KB
(wall seconds, from a monotonic clock around the child; peak resident memory of the command, the
largest over the runs, as /usr/bin/time reports it: a child forked from this script would count
the script's own pages). Every side runs under /usr/bin/time alike. A failing command ends the
script with its output.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv):
    # posix_spawn starts the child without copying this interpreter first (a fork would add
    # milliseconds to every run).
    with tempfile.NamedTemporaryFile("r") as peak, tempfile.TemporaryFile() as err:
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                   (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
        full = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv
        start = time.perf_counter()
        pid = os.posix_spawn(full[0], full, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            err.seek(0)
            sys.exit("interleave: %s failed (exit %d):\n%s" % (" ".join(argv), code,
                                                                err.read().decode(errors="replace")))
        return wall, int(peak.read().split()[-1])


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
