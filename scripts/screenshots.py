#!/usr/bin/env python3
"""Plays the game headless through the automation interface and writes a screenshot of each scene
into docs/screenshots/ (used by the README), or into the folder given with --out.

    scripts/screenshots.py [--out DIR] [--no-store] [path to lorvik-botanza]

The pictures are made in a fresh folder beside the output folder and moved in only when every one
of them was made and the game ended cleanly: a failed run leaves the output folder as it was.
--no-store leaves out the settings and the store page (they need a second launch and a display,
a private Xvfb when there is none)."""
import argparse
import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from gamedriver import Game, GameError, LoopbackServer, centre  # noqa: E402
import test_settings_store  # noqa: E402
import test_slice  # noqa: E402
import test_steps45  # noqa: E402
import workshop_late  # noqa: E402

KEY_BACK = 6
ROBOT = 7
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"

WORKSHOP_SHOTS = ["splash", "opening", "menu", "menu-robot-panel", "step1", "step1-praise", "step2", "step3",
                  "step3-praise", "step4", "step4-cutting", "step5", "step5-praise", "step6", "step7",
                  "step7-empty", "exit-dialog", "farewell"]
STORE_SHOTS = ["settings-en", "settings-id", "store"]


class Shots:
    """Screenshots taken into a staging folder, each name once."""

    def __init__(self, game, folder):
        self.game = game
        self.folder = folder
        self.taken = []

    def __call__(self, name):
        if name in self.taken:
            raise GameError("the screenshot %s was taken twice" % name)
        self.game.ok("screenshot", path=os.path.join(self.folder, name + ".png"))
        self.taken.append(name)


def check(cond, message):
    if not cond:
        raise GameError(message)


def step2_mid_stroke(g, shot):
    """Two lines lit, a third being drawn: the golden trail and the spark under the finger."""
    m = g.wait_ready(20, what="step 2 to open")["members"]
    for k in range(2):
        test_slice.stroke(g, [test_slice.points_of(m, "line.%d.dot" % k)[0]] + test_slice.points_of(m, "line.%d.cp" % k))
    m = g.state()["members"]
    cps = test_slice.points_of(m, "line.2.cp")
    g.touch("down", *test_slice.points_of(m, "line.2.dot")[0])
    a, b = cps[0], cps[-1]
    for i in range(1, 25):
        g.touch("move", a[0] + (b[0] - a[0]) * i / 40.0, a[1] + (b[1] - a[1]) * i / 40.0)
        g.advance(frames=1)
    shot("step2")
    g.touch("up", *cps[-1])


def step3_piece_held(g, shot):
    """Three components in, a fourth held over the board while its outlines blink."""
    g.wait_ready(20, what="step 3 to open")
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


def workshop(binary, data, stage):
    """First launch to the farewell: every workshop step once, in the order the child meets them."""
    server = LoopbackServer()
    g = Game(binary, data, service_base=server.base)
    shot = Shots(g, stage)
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
        test_slice.choose_robot(g, ROBOT, on_panel=lambda: shot("menu-robot-panel"))
        g.wait_ready(20)
        shot("step1")
        test_slice.assemble(g)
        g.advance(seconds=0.8)
        shot("step1-praise")
        test_slice.next_step(g, "TKB0700_SceneStep2Sirkuit")
        step2_mid_stroke(g, shot)
        test_slice.draw_circuit(g)
        test_slice.next_step(g, "TKB0700_SceneStep3Komponen")
        step3_piece_held(g, shot)
        test_slice.plug_components(g)
        g.advance(seconds=0.8)
        shot("step3-praise")
        # Step 3 leads on to step 4 on the board step 2 drew; step 5 to step 6; step 7's empty
        # battery back to step 6, whose menu button ends the workshop.
        test_slice.next_step(g, "TKB0700_SceneStep4Solder")
        test_steps45.play_step4(g, shot=shot)
        test_steps45.play_step5(g, shot=shot)
        workshop_late.play_step6(g, shots=shot)
        workshop_late.play_step7(g, ROBOT, shots=shot)
        g.wait_ready(10, what="step 6 again")
        g.key(KEY_BACK)
        g.wait_scene("TKB0700_SceneMenu", 30)
        g.wait_ready()
        g.key(KEY_BACK)
        g.advance(seconds=1)
        shot("exit-dialog")
        g.tap(*centre(test_slice.node_named(g.nodes(), "btnExit")))
        g.wait_scene("TKB0700_SceneBye", 10)
        g.advance(seconds=1.5)
        shot("farewell")
        for _ in range(200):
            r = g.send("advance", seconds=0.25)
            if r.get("ended") or not r.get("ok"):
                break
        check(g.ended, "the farewell never ended the program")
        rc = g.close()
        check(rc == 0, "the program should exit cleanly after the farewell, got %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise
    finally:
        server.close()
    return shot.taken


def settings_and_store(binary, data, stage):
    """The settings scene in both languages and the store page (from a loopback store, in the
    desktop web view, which needs a display: a private Xvfb when there is none)."""
    services = test_settings_store.Services()
    xvfb, env = test_settings_store.start_display()
    g = Game(binary, data, service_base=services.base, env=env)
    shot = Shots(g, stage)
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
        g.wait_for(lambda s: s["members"].get("frozen"), 2, what="the settings scene to close")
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
        rc = g.quit()
        check(rc == 0, "the program should exit cleanly, got %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise
    finally:
        services.close()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    return shot.taken


def publish(stage, out, names):
    """Checks that every picture is a PNG, then moves them into the output folder."""
    for name in names:
        path = os.path.join(stage, name + ".png")
        check(os.path.isfile(path), "no screenshot %s was written" % name)
        with open(path, "rb") as f:
            check(f.read(8) == PNG_MAGIC, "the screenshot %s is not a PNG" % name)
    for name in names:
        os.replace(os.path.join(stage, name + ".png"), os.path.join(out, name + ".png"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "release", "app", "lorvik-botanza"))
    ap.add_argument("--out", default=os.path.join(here, "..", "docs", "screenshots"))
    ap.add_argument("--no-store", action="store_true", help="leave out the settings and the store page")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    # The staging folder sits beside the output so the final moves stay on one file system.
    stage = tempfile.mkdtemp(prefix=".screenshots-", dir=os.path.dirname(out))
    work = tempfile.mkdtemp()
    try:
        taken = workshop(a.binary, os.path.join(work, "data"), stage)
        expected = list(WORKSHOP_SHOTS)
        if not a.no_store:
            taken += settings_and_store(a.binary, os.path.join(work, "data"), stage)
            expected += STORE_SHOTS
        missing = [n for n in expected if n not in taken]
        check(not missing, "screenshots not taken: %s" % ", ".join(missing))
        publish(stage, out, expected)
    finally:
        shutil.rmtree(stage, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    print("%d screenshots in %s" % (len(expected), out))


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("screenshots FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
