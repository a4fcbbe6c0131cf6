#!/usr/bin/env python3
"""scripts/screenshots.py on a game that dies part-way, after it has written some pictures: the
script fails, the output folder keeps the pictures it had, and no staging folder is left behind.
(CI runs the whole script on the sanitizer build; this checks what a failed run leaves.)"""
import argparse
import os
import shutil
import stat
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "screenshots.py")

# Runs the real game and passes the automation lines through; after the third screenshot has
# been answered the game is killed and the stand-in exits, as a crash would end it.
DYING_GAME = r'''#!/usr/bin/env python3
import json, subprocess, sys
game = subprocess.Popen([%r] + sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
shots = 0
for line in sys.stdin:
    game.stdin.write(line.encode()); game.stdin.flush()
    reply = game.stdout.readline()
    sys.stdout.write(reply.decode()); sys.stdout.flush()
    if json.loads(line).get("cmd") == "screenshot":
        shots += 1
        if shots == 3:
            game.kill(); game.wait()
            sys.exit(134)
'''


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    parent = os.path.join(a.work, "docs")
    out = os.path.join(parent, "screenshots")
    os.makedirs(out)
    before = {"splash.png": b"earlier splash", "opening.png": b"earlier opening", "menu.png": b"earlier menu"}
    for name, data in before.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    fake = os.path.join(a.work, "dying-game")
    with open(fake, "w") as f:
        f.write(DYING_GAME % os.path.abspath(a.bin))
    os.chmod(fake, os.stat(fake).st_mode | stat.S_IXUSR)

    r = subprocess.run([sys.executable, script, "--no-store", "--out", out, fake], capture_output=True, text=True,
                       timeout=600)
    check(r.returncode != 0, "a run whose game died should fail:\n%s%s" % (r.stdout, r.stderr))
    check("screenshots FAILED" in r.stderr, "the failure is reported: %s" % r.stderr[-2000:])
    after = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), "rb") as f:
            after[name] = f.read()
    check(after == before, "the output folder changed on a failed run: %s" % sorted(after))
    check(os.listdir(parent) == ["screenshots"], "left beside the output: %s" % os.listdir(parent))
    print("screenshots script: ok")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("screenshots script FAILED: %s" % e)
        sys.exit(1)
