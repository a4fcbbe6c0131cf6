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
import test_steps45  # noqa: E402
import workshop_late  # noqa: E402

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
    test_slice.next_step(g, "TKB0700_SceneStep2Sirkuit")
    s = g.wait_ready(20)
    # Two lines lit, a third being drawn: the golden trail and the spark under the finger.
    m = s["members"]
    for k in range(2):
        test_slice.stroke(g, [test_slice.points_of(m, "line.%d.dot" % k)[0]] + test_slice.points_of(m, "line.%d.cp" % k))
    m = g.state()["members"]
    cps = test_slice.points_of(m, "line.2.cp")
    g.touch("down", *test_slice.points_of(m, "line.2.dot")[0])
    for i in range(1, 25):
        a, b = cps[0], cps[-1]
        g.touch("move", a[0] + (b[0] - a[0]) * i / 40.0, a[1] + (b[1] - a[1]) * i / 40.0)
        g.advance(frames=1)
    shot("step2")
    g.touch("up", *cps[-1])
    test_slice.draw_circuit(g)
    test_slice.next_step(g, "TKB0700_SceneStep3Komponen")
    g.wait_ready(20)
    # Three components in, a fourth held over the board while its outlines blink.
    for _ in range(3):
        m = g.state()["members"]
        piece = [p for p in test_slice.indexed(m, "piece") if p.get("ready")][0]
        slot = [p for p in test_slice.indexed(m, "slot") if p["name"] == piece["name"]][0]
        g.drag((piece["x"], piece["y"]), (slot["x"], slot["y"]), steps=10)
        g.wait_ready(5)
    m = g.state()["members"]
    piece = [p for p in test_slice.indexed(m, "piece") if p.get("ready")][0]
    g.touch("down", piece["x"], piece["y"])
    for i in range(1, 21):
        g.touch("move", piece["x"] + i * 6, piece["y"] + i * 14)
        g.advance(frames=1)
    g.advance(seconds=0.3)
    shot("step3")
    g.touch("up", piece["x"] + 120, piece["y"] + 280)
    g.advance(seconds=1)
    test_slice.plug_components(g)
    g.advance(seconds=0.8)
    shot("step3-praise")
    s = test_slice.next_step(g, None)
    if s["scene"] != "TKB0700_SceneMenu":
        g.wait_ready(20)
        g.key(6)
    # Steps 4 and 5 on board 1, started directly; step 5's Next leads on to step 6.
    g.wait_for(lambda s: s["dialog"]["current"] == 0 and not s["members"].get("frozen"), 30)
    test_steps45.play_step4(g, 1, shot=shot)
    test_steps45.play_step5(g, shot=shot)
    workshop_late.play_step6(g, shots=shot)
    workshop_late.play_step7(g, 7, shots=shot)
    g.wait_ready(10)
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
