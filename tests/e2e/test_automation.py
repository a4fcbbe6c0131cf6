#!/usr/bin/env python3
"""The automation interface answers every line with one JSON reply: bad JSON and unknown
commands get ok:false and the program goes on; the node tree, state and screenshots work. A goto
reports its scene ready only once the scene's opening is over, and a goto while a curtain closes
or opens leaves the new scene taking input."""
import argparse
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameError, find  # noqa: E402


def check(cond, message):
    if not cond:
        raise AssertionError(message)


STEP3_OPENING_FRAMES = 4 * 60  # the components ride in for 4 s before the step takes touches


def takes_the_tool(g, what):
    """Step 4 takes touches: a finger on the iron picks it up."""
    s = g.wait_ready(10, what=what)
    check(s["scene"] == "TKB0700_SceneStep4Solder", "%s: the scene is %s" % (what, s["scene"]))
    m = s["members"]
    g.touch("down", m["tool.x"], m["tool.y"])
    g.advance(frames=1)
    check(g.state()["members"].get("holdingTool"), "%s: the iron was not taken" % what)
    g.touch("up", m["tool.x"], m["tool.y"])
    g.advance(frames=1)


def goto_cases(g):
    # Right after a goto the scene waits 0.05 s before its opening freezes it; ready comes only
    # once that opening is over, and the scene stays open from then on.
    start = g.state()["frame"]
    g.ok("goto", scene="TKB0700_SceneStep3Komponen")
    g.wait_ready(10, what="step 3 after a goto")
    check(g.frame - start >= STEP3_OPENING_FRAMES,
          "step 3 reported ready %d frames after the goto, before its opening ended" % (g.frame - start))
    for _ in range(20):
        g.advance(frames=1)
        s = g.state()
        check(s["ready"] and not s["members"]["frozen"], "step 3 froze again after it was ready: %s" % s["members"])

    # A goto while the curtain closes over step 3 (its menu button): the jump wins, the old
    # curtain's continuation does not take the game to the menu afterwards.
    g.key(6)
    g.advance(frames=10)
    check(g.state()["scene"] == "TKB0700_SceneStep3Komponen", "the curtain is still closing")
    g.ok("goto", scene="TKB0700_SceneStep4Solder", board=0)
    takes_the_tool(g, "step 4 after a goto during a closing curtain")
    g.advance(seconds=2)
    check(g.state()["scene"] == "TKB0700_SceneStep4Solder", "the cancelled curtain still led on")

    # A goto while the curtain opens over the menu, with input delivery off until it is open.
    g.key(6)
    s = g.wait_for(lambda s: s["scene"] == "TKB0700_SceneMenu", 5, step=1 / 60.0, what="the menu behind the curtain")
    check(not s["globals"]["inputEnabled"], "the curtain is opening over the menu")
    g.ok("goto", scene="TKB0700_SceneStep4Solder", board=1)
    takes_the_tool(g, "step 4 after a goto during an opening curtain")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    data = os.path.join(a.work, "data")
    g = Game(a.bin, data, extra=["--frame", "1024x768"])
    try:
        for line in ["not json", "[1,2]", '{"nocmd":1}', '{"cmd":"fly"}', '{"cmd":"advance"}',
                     '{"cmd":"touch","phase":"sideways","x":1,"y":1}', '{"cmd":"advance","frames":-3}']:
            g.proc.stdin.write((line + "\n").encode())
            g.proc.stdin.flush()
            reply = json.loads(g.proc.stdout.readline())
            check(reply.get("ok") is False and reply.get("error"), "%r should fail with an error: %s" % (line, reply))
        r = g.ok("advance", frames=30)
        check(r["frame"] == 30 and abs(r["time"] - 0.5) < 1e-9, "30 frames are half a second: %s" % r)
        r = g.ok("advance", seconds=1)
        check(r["frame"] == 90, "one second is 60 frames: %s" % r)
        s = g.state()
        check(s["scene"] == "TKB0700_SceneSplash", "the first scene is the splash: %s" % s["scene"])
        check(s["globals"]["winSize"] == [1024, 768] and s["globals"]["relativeSize"] == [0, 0],
              "a 4:3 screen shows the reference area: %s" % s["globals"])
        check(isinstance(s["userdata"], dict) and isinstance(s["events"]["log"], list), "state sections")
        tree = g.nodes()
        check(tree["class"] == "Scene" and tree["children"][0]["class"] == "TKB0700_SceneSplash",
              "node tree from the scene down: %s" % tree["class"])
        shot = os.path.join(a.work, "shot.png")
        g.ok("screenshot", path=shot)
        with open(shot, "rb") as f:
            head = f.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n", "a PNG file")
        w, h = struct.unpack(">II", head[16:24])
        check((w, h) == (1024, 768), "screenshot at the frame size: %dx%d" % (w, h))
        # On the menu every skeleton reports the box the game's own taps test (its posed bounds),
        # not an empty content size.
        g.wait_scene("TKB0700_SceneOpening", 240)  # the first-run extraction runs in real time
        g.wait_scene("TKB0700_SceneMenu", 30)
        g.wait_ready(20)
        skeletons = [n for n, _ in find(g.nodes(), lambda n: n["class"] == "SkeletonAnimation" and n["visible"])]
        check(skeletons, "the menu shows skeletons")
        for n in skeletons:
            check(n["bbox"][2] > 10 and n["bbox"][3] > 10, "skeleton %r reports its posed box: %s" % (n["name"], n["bbox"]))
        r = g.send("text", value="x")
        check(r.get("ok") is False, "text without a focused field fails: %s" % r)
        goto_cases(g)
        rc = g.quit()
        check(rc == 0, "quit ends the program cleanly: %s" % rc)
    except Exception:
        sys.stderr.write(g.tail(60))
        g.close()
        raise
    print("automation: ok")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("automation FAILED: %s" % e)
        sys.exit(1)
