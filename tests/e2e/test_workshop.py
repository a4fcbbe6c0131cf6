#!/usr/bin/env python3
"""End-to-end: the workshop through its loop, on the generated, encrypted, packed content from an
empty data folder: first launch, opening, menu, robot 7 assembled in step 1, then steps 6 and 7
by real drags and taps: the holder filled from the belt, the piano and the three tricks, the
battery run down to empty on its 10000th frame, Next back to step 6, the 6 <-> 7 loop twice, the
menu button back to the menu, a second robot (12) through steps 6 and 7, the exit dialog and the
farewell. The first robot goes through all seven steps by play (step 2's circuit, step 3's
components, step 4's soldering and trimming on the board step 2 chose, step 5's chip); the
second starts step 6 through the automation interface's goto. Prints the run's game and wall
time."""
import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameError, LoopbackServer, centre  # noqa: E402
import test_slice  # noqa: E402
import test_steps45  # noqa: E402
import workshop_late  # noqa: E402
from workshop_late import STEP6, STEP7, check  # noqa: E402

KEY_BACK = 6
DLG_NONE, DLG_EXIT = 0, 7


def through_steps_2_to_5(g):
    """From step 1's praise, each step's Next to the following step, by play, into step 6."""
    test_slice.next_step(g, "TKB0700_SceneStep2Sirkuit")
    test_slice.draw_circuit(g)
    test_slice.next_step(g, "TKB0700_SceneStep3Komponen")
    test_slice.plug_components(g)
    test_slice.next_step(g, "TKB0700_SceneStep4Solder")
    test_steps45.play_step4(g)
    test_steps45.play_step5(g)
    return g.wait_scene(STEP6, 5)


def to_step6(g):
    """From step 1 straight into step 6 (the automation interface's goto)."""
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE and not s["members"].get("frozen"), 30,
               what="step 1's praise dialog to close")
    g.ok("goto", scene=STEP6)
    return g.wait_scene(STEP6, 5)


def run(binary, work):
    data = os.path.join(work, "data")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(data)
    server = LoopbackServer()
    wall = time.monotonic()
    g = Game(binary, data, service_base=server.base)
    try:
        g.wait_scene("TKB0700_SceneOpening", 240)
        g.wait_scene("TKB0700_SceneMenu", 30)
        g.wait_ready(what="the menu to open")

        test_slice.choose_robot(g, 7)
        test_slice.assemble(g)
        through_steps_2_to_5(g)
        rounds = []
        for _ in range(2):
            placed = workshop_late.play_step6(g)
            lasted = workshop_late.play_step7(g, 7)
            rounds.append((placed, lasted))
        check(g.state()["globals"]["ID_ROBOT"] == 6, "the robot stays the chosen one through the loop")
        # Step 6 again: the menu button leads back to the menu and stops the music.
        g.wait_ready(10, what="step 6 to open a third time")
        tap_node(g, "btnMenu")
        g.wait_scene("TKB0700_SceneMenu", 10)
        g.wait_ready(what="the menu to open again")

        test_slice.choose_robot(g, 12)
        test_slice.assemble(g)
        to_step6(g)
        workshop_late.play_step6(g)
        g.wait_scene(STEP7, 10)
        s = g.wait_for(lambda s: s["members"].get("drainFrames", 0) > 0, 2, step=1 / 60.0, what="step 7 to open")
        check(s["members"]["robot.name"] == "TKB0700_Robot12", "step 7 shows the second robot")
        # The back key is step 7's menu button.
        g.key(KEY_BACK)
        g.wait_scene("TKB0700_SceneMenu", 10)
        g.wait_ready(what="the menu after step 7")

        g.key(KEY_BACK)
        g.advance(seconds=1)
        check(g.state()["dialog"]["current"] == DLG_EXIT, "the back key opens the exit dialog")
        tap_node(g, "btnExit")
        g.wait_scene("TKB0700_SceneBye", 10)
        for _ in range(200):
            r = g.send("advance", seconds=0.25)
            if r.get("ended") or not r.get("ok"):
                break
        else:
            raise AssertionError("the farewell never ended the program")
        game_seconds = g.frame / 60.0 if g.frame else None
        rc = g.close()
        check(rc == 0, "the program should exit cleanly, got %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise
    finally:
        server.close()
    print("e2e workshop: ok; holders and drains %s; game time %s, wall time %.1f s"
          % (rounds, "%.1f s" % game_seconds if game_seconds else "?", time.monotonic() - wall))


def tap_node(g, name):
    x, y = centre(workshop_late.visible_node(g, name))
    g.tap(x, y)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    run(a.bin, a.work)


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("e2e workshop FAILED: %s" % e)
        sys.exit(1)
