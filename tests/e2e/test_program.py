#!/usr/bin/env python3
"""The desktop program's command line: --help on standard output, bad options and a missing
assets folder exit 2 with a message, and without a display it runs only when asked to run
headless."""
import argparse
import os
import shutil
import subprocess
import sys


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def run(binary, args, env):
    p = subprocess.run([binary] + args, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    data = ["--data-dir", os.path.join(a.work, "data")]
    # A machine without a display: neither variable set, SDL's video left to find nothing.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["SDL_AUDIODRIVER"] = "dummy"

    cases = [
        # (what, arguments, exit status, text expected on stdout, text expected on stderr)
        ("help", ["--help"], 0, "usage: lorvik-botanza", None),
        ("short help", ["-h"], 0, "usage: lorvik-botanza", None),
        ("unknown option", ["--fly"], 2, None, "unknown option: --fly"),
        ("missing value", data + ["--frames"], 2, None, "missing value for --frames"),
        ("no display, not headless", data, 2, None, "no display found"),
        ("no display, a window asked for", data + ["--window"], 2, None, "no display found"),
        ("missing assets folder", data + ["--headless", "--frames", "1", "--assets",
                                          os.path.join(a.work, "nowhere")], 2, None, "does not exist"),
        ("headless as asked", ["--data-dir", os.path.join(a.work, "headless"), "--headless", "--frames", "2"], 0,
         None, None),
    ]
    for what, args, status, out_has, err_has in cases:
        rc, out, err = run(a.bin, args, env)
        check(rc == status, "%s: exit status %d, not %d\nstdout: %s\nstderr: %s" % (what, rc, status, out, err))
        if out_has:
            check(out_has in out, "%s: %r not on stdout: %r" % (what, out_has, out))
            check("usage" not in err, "%s: the usage also went to stderr: %r" % (what, err))
        if err_has:
            check(err_has in err, "%s: %r not on stderr: %r" % (what, err_has, err))
            check("usage" not in out, "%s: the usage went to stdout: %r" % (what, out))
        if status == 2 and what != "help":
            check(err.strip(), "%s: an exit status of 2 says why" % what)
    # The no-display refusal comes before anything is set up: no data folder is made.
    check(not os.path.exists(os.path.join(a.work, "data", "internal")), "nothing extracted without a display")
    print("program: ok")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("program FAILED: %s" % e)
        sys.exit(1)
