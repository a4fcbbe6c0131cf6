#!/usr/bin/env python3
"""End-to-end: the desktop program on the build's package (lorvik-botanza.apk, --package) as on a
phone: from an empty data folder the splash reads its pictures, sound and font from the package,
the first run extracts the resource archive from it, and the game reaches the menu with nothing
missing. A damaged package, or --package with --assets, stops the program with a message."""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game  # noqa: E402


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def plays_from_the_package(binary, package, data):
    # No other packaged-assets folder is searched: whatever the first run needs comes from the
    # package.
    g = Game(binary, data, extra=["--package", package])
    try:
        s = g.wait_scene("TKB0700_SceneOpening", 240)
        check(s["userdata"].get("assetLoaded") is True, "assetLoaded after the extraction: %s" % s["userdata"])
        check(os.path.isfile(os.path.join(data, "Resources", "sfx", "touch.ogg")), "the archive was extracted")
        check(not os.path.exists(os.path.join(data, "dat.zip")), "no restored archive is left behind")
        g.wait_scene("TKB0700_SceneMenu", 60)
        g.wait_ready(what="the menu to open")
        lines = g.events["log"]
        marks = ("HILANG", "FileUtils:", "TextureCache:", "AudioEngine:", "extraction failed")
        bad = [l for l in lines if any(m in l for m in marks)]
        check(not bad, "reads failed on the way: %s" % bad[:10])
        g.quit()
    finally:
        g.close()


def refuses(binary, args, what, expected):
    r = subprocess.run([binary, "--headless", "--frames", "1"] + args, capture_output=True, text=True,
                       timeout=60, env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    check(r.returncode == 2, "%s: exit status %d, expected 2\n%s" % (what, r.returncode, r.stderr))
    check(expected in r.stderr, "%s: no %r in the message:\n%s" % (what, expected, r.stderr))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    # The build makes the package beside the program's folder: build/<preset>/lorvik-botanza.apk.
    package = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(a.bin))), "lorvik-botanza.apk")
    check(os.path.isfile(package), "%s is missing: the default build makes it (target apk)" % package)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)

    plays_from_the_package(a.bin, package, os.path.join(a.work, "data"))

    with open(package, "rb") as f:
        whole = f.read()
    cut = os.path.join(a.work, "cut.apk")
    with open(cut, "wb") as f:
        f.write(whole[: len(whole) // 2])
    refuses(a.bin, ["--package", cut, "--data-dir", os.path.join(a.work, "d2")], "a package cut in half",
            "cannot read the package")
    refuses(a.bin, ["--package", package, "--assets", a.work], "--package with --assets", "give one")
    print("package: played from the package to the menu; damaged package and double option refused")


if __name__ == "__main__":
    main()
