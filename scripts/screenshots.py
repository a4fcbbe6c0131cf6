#!/usr/bin/env python3
"""Plays the slice headless and writes a screenshot of each scene into docs/screenshots/
(used by the README). Usage: scripts/screenshots.py [path to lorvik-botanza]"""
import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from gamedriver import Game, LoopbackServer, centre, find  # noqa: E402
import test_slice  # noqa: E402
import test_steps45  # noqa: E402

binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "app", "lorvik-botanza")
out = os.path.join(here, "..", "docs", "screenshots")
os.makedirs(out, exist_ok=True)
work = tempfile.mkdtemp()
server = LoopbackServer()
g = Game(binary, os.path.join(work, "data"), service_base=server.base)


def shot(name):
    g.ok("screenshot", path=os.path.join(out, name + ".png"))


try:
    g.wait_for(lambda s: "Preparing" in str(s["members"].get("statusText", "")), 60, step=1 / 6.0,
               what="the extraction progress")
    shot("splash")
    g.wait_scene("TKB0700_SceneOpening", 240)
    g.advance(seconds=4)
    shot("opening")
    g.wait_scene("TKB0700_SceneMenu", 30)
    g.wait_ready()
    g.advance(seconds=2)
    shot("menu")
    test_slice.choose_robot(g, 7, on_panel=lambda: shot("menu-robot-panel"))
    g.wait_ready(20)
    shot("step1")
    test_slice.assemble(g)
    g.advance(seconds=0.8)
    shot("step1-praise")
    g.key(6)
    g.wait_scene("TKB0700_SceneMenu", 30)
    g.wait_ready()
    # Steps 4 and 5, started directly until steps 2 and 3 lead there.
    test_steps45.play_step4(g, 1, shot=shot)
    test_steps45.play_step5(g, shot=shot)
    g.wait_ready()
    g.key(6)
    g.advance(seconds=1)
    shot("exit-dialog")
    g.tap(*centre(test_slice.node_named(g.nodes(), "btnExit")))
    g.wait_scene("TKB0700_SceneBye", 10)
    g.advance(seconds=1.5)
    shot("farewell")
    g.quit()
finally:
    server.close()
    shutil.rmtree(work, ignore_errors=True)
print("screenshots in", os.path.abspath(out))
