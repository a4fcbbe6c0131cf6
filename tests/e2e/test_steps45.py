#!/usr/bin/env python3
"""End-to-end: workshop steps 4 and 5 in the desktop program on the packed content. After the
first launch reaches the menu, step 4 is started directly on each of the three circuit boards
(the automation's goto, as if step 3 had led there): the iron is taken from its tray and moved
over every yellow circle, then the cutter over every leg; the praise dialog follows each phase
and Next leads to step 5, where the chip of the socket's shape is picked off the running belt
(a wrong one first, which is lost) and dropped on the socket; Next then leads on to step 6, whose
menu button returns to the menu for the next board."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameError, LoopbackServer, centre, find  # noqa: E402
from test_slice import check, indexed, node_named  # noqa: E402

DLG_NONE, DLG_MINI_RESULT = 0, 15


def opened(g, scene, what):
    g.wait_scene(scene, 10)
    return g.wait_for(lambda s: s["members"].get("hintShown") and s["ready"], 10, step=1 / 30.0, what=what)


def tap_next(g):
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE and s["ready"], 10, what="the dialog to close")
    g.advance(seconds=1.0)
    g.tap(*centre(node_named(g.nodes(), "btnNext")))


def work_joints(g, done_tag, before=None):
    """Holds the tool and brings its hot spot over each joint not yet at done_tag."""
    m = g.state()["members"]
    g.touch("down", m["tool.x"], m["tool.y"])
    g.advance(frames=1)
    check(g.state()["members"].get("holdingTool"), "the tool was not taken")
    for _ in range(80):
        m = g.state()["members"]
        left = [j for j in indexed(m, "joint") if j["tag"] != done_tag]
        if not left:
            break
        if before and len(left) == m["jointCount"] // 2:
            before()
        j = left[0]
        for _ in range(2):  # the hot spot is taken where the tool stands before it follows
            g.touch("move", j["aimX"], j["aimY"])
            g.advance(frames=1)
        g.advance(frames=8)  # the cutter's jaws reopen after 0.1 s
    m = g.state()["members"]
    check(all(j["tag"] == done_tag for j in indexed(m, "joint")), "joints left undone: %s" % m)
    g.touch("up", 5, 5)
    g.advance(frames=1)


def play_step4(g, board=None, shot=None):
    """Step 4 on `board`, started directly; with no board, step 4 as step 3 led there, on the
    board step 2 chose."""
    if board is not None:
        g.ok("goto", scene="TKB0700_SceneStep4Solder", board=board)
    s = opened(g, "TKB0700_SceneStep4Solder", "step 4 to open")
    if board is None:
        board = s["globals"]["ID_SOLDER"]
    check(s["members"]["boardIndex"] == board, "step 4 should show board %d" % board)
    check(s["members"]["jointCount"] == [15, 18, 18][board], "joints of board %d" % board)
    work_joints(g, 99, before=(lambda: shot("step4")) if shot else None)
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 3, step=1 / 30.0, what="the first praise")
    s = g.wait_for(lambda s: s["members"].get("phase") == 1 and not s["members"].get("frozen")
                   and s["dialog"]["current"] == DLG_NONE, 10, what="the cutter")
    g.advance(seconds=1.0)
    work_joints(g, -1, before=(lambda: shot("step4-cutting")) if shot else None)
    check(g.state()["members"].get("finished"), "every leg cut")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 3, step=1 / 30.0, what="the second praise")
    tap_next(g)
    g.wait_scene("TKB0700_SceneStep5Chip", 10)


def chips(g):
    m = g.state()["members"]
    frame = node_named(g.nodes(), "beltFrame")
    x, y, w, h = frame["bbox"]
    inside = [c for c in indexed(m, "chip") if x + 60 < c["x"] < x + w - 60]
    return m, inside


def pick(g, want, seconds=60):
    for _ in range(int(seconds * 4)):
        m, inside = chips(g)
        hit = [c for c in inside if want(c["tag"], m["targetNumber"])]
        if hit:
            return m, max(hit, key=lambda c: c["x"])
        g.advance(seconds=0.25)
    raise AssertionError("no such chip came along the belt")


def play_step5(g, shot=None):
    s = opened(g, "TKB0700_SceneStep5Chip", "step 5 to open")
    target = s["members"]["targetNumber"]
    check(1 <= target <= 5, "socket shape %s" % target)
    if shot:
        shot("step5")
    # A wrong chip on the socket falls away and is lost.
    m, wrong = pick(g, lambda tag, t: tag != t)
    g.drag((wrong["x"], wrong["y"]), (m["socket.x"], m["socket.y"]), steps=10)
    g.advance(seconds=0.7)
    m = g.state()["members"]
    check(not m["chipPlaced"] and not m["frozen"] and m["proxyTag"] == -1, "the wrong chip is lost: %s" % m)
    # The right one snaps in.
    m, right = pick(g, lambda tag, t: tag == t)
    g.drag((right["x"], right["y"]), (m["socket.x"], m["socket.y"]), steps=10)
    g.wait_for(lambda s: s["members"].get("chipPlaced"), 3, step=1 / 30.0, what="the chip to snap in")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 3, step=1 / 30.0, what="the praise")
    if shot:
        g.advance(seconds=0.5)
        shot("step5-praise")
    tap_next(g)
    g.wait_scene("TKB0700_SceneStep6Baterai", 10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    data = os.path.join(a.work, "data")
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(data)
    server = LoopbackServer()
    g = Game(a.bin, data, service_base=server.base)
    try:
        g.wait_scene("TKB0700_SceneMenu", 300)
        g.wait_ready(what="the menu to open")
        for board in (0, 1, 2):
            play_step4(g, board)
            play_step5(g)
            # Step 5 leads on to step 6; its menu button brings the child back for the next board.
            g.wait_ready(10, what="step 6 to open")
            g.key(6)
            g.wait_scene("TKB0700_SceneMenu", 30)
            g.wait_ready(what="the menu to open again")
        rc = g.quit()
        check(rc == 0, "the program should exit cleanly, got %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise
    finally:
        server.close()
    print("e2e steps 4 and 5: ok")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("e2e steps 4 and 5 FAILED: %s" % e)
        sys.exit(1)
