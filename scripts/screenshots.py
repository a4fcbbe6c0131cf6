#!/usr/bin/env python3
"""Plays the slice headless and writes a screenshot of each scene into docs/screenshots/
(used by the README). Usage: scripts/screenshots.py [path to lorvik-botanza]"""
import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from gamedriver import Game, LoopbackServer, centre, find  # noqa: E402
import test_settings_store  # noqa: E402
import test_slice  # noqa: E402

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
    g.key(6)
    g.advance(seconds=1)
    shot("exit-dialog")
    g.tap(*centre(test_slice.node_named(g.nodes(), "btnExit")))
    g.wait_scene("TKB0700_SceneBye", 10)
    g.advance(seconds=1.5)
    shot("farewell")
    g.quit()

    # The settings scene in both languages and the store page (from a loopback store, in the
    # desktop web view, which needs a display: a private Xvfb when there is none).
    services = test_settings_store.Services()
    xvfb, env = test_settings_store.start_display()
    g = Game(binary, os.path.join(work, "data"), service_base=services.base, env=env)
    try:
        g.wait_scene("TKB0700_SceneMenu", 60)
        g.wait_ready()
        test_settings_store.tap_named(g, "btnSetting")
        g.advance(seconds=0.7)
        test_settings_store.pass_gate(g)
        g.wait_scene("TKB0700_SceneSettings", 10)
        g.wait_ready()
        g.advance(seconds=0.5)
        shot("settings-en")
        test_settings_store.tap_named(g, "btnBahasa")
        g.advance(seconds=0.3)
        g.wait_ready()
        g.advance(seconds=0.5)
        shot("settings-id")
        test_settings_store.tap_named(g, "btnMerch")
        g.wait_scene("TKB0700_SceneTokoZelto", 10)
        test_settings_store.real_wait(
            g, lambda s: s["members"].get("pageLoaded") and s["members"].get("webViewVisible"), 60, "the store page")
        for _ in range(60):
            g.advance(frames=2)
            time.sleep(0.02)
        shot("store")
        g.quit()
    finally:
        services.close()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
finally:
    server.close()
    shutil.rmtree(work, ignore_errors=True)
print("screenshots in", os.path.abspath(out))
