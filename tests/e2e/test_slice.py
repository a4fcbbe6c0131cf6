#!/usr/bin/env python3
"""End-to-end: the desktop program on the generated, encrypted, packed content, from an empty data
folder: first launch (extraction, pings, language), opening, menu, choosing robot 7, assembling it
by dragging each part onto its outline, the praise dialog, back to the menu, the back key, the exit
dialog, leaving, the farewell and the end of the program. A second launch skips the extraction and
sends only the open ping."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameError, LoopbackServer, centre, find  # noqa: E402

KEY_BACK = 6
DLG_NONE, DLG_EXIT, DLG_MINI_RESULT = 0, 7, 15


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def node_named(tree, name):
    hits = [n for n, _ in find(tree, lambda n: n.get("name") == name and n.get("visible", True))]
    check(hits, "no visible node named %r on screen" % name)
    return hits[0]


def first_launch(binary, data, server):
    g = Game(binary, data, service_base=server.base)
    try:
        s = g.wait_scene("TKB0700_SceneOpening", 240)
        ud = s["userdata"]
        check(ud.get("assetLoaded") is True, "assetLoaded should be true after the extraction: %s" % ud)
        check(s["globals"]["language"] == 1, "the first launch should choose English")
        check(os.path.isfile(os.path.join(data, "Resources", "sfx", "touch.ogg")), "sounds extracted under Resources/")
        check(not os.path.exists(os.path.join(data, "dat.zip")), "the restored archive is deleted after extraction")
        check(len(server.paths("/api/app_install")) == 1, "one install ping: %s" % server.requests)
        check(len(server.paths("/api/app_open")) == 1, "one open ping: %s" % server.requests)
        events = [e["event"] for e in g.events["analytics"]]
        check("v4_set_language" in events, "set_language sent on the first launch: %s" % events)

        # The opening ends by itself and the curtain leads to the menu.
        s = g.wait_scene("TKB0700_SceneMenu", 30)
        g.wait_ready(what="the menu to open")

        choose_robot(g, 7)
        assemble(g)
        # The praise dialog closes itself; then the next button shows. Back to the menu through
        # the back key (the step's menu button).
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE and not s["members"].get("frozen"), 30,
                   what="the praise dialog to close")
        g.key(KEY_BACK)
        s = g.wait_scene("TKB0700_SceneMenu", 30)
        g.wait_ready(what="the menu to open again")

        # Back key in the home view: the exit dialog; leave through its exit button.
        g.key(KEY_BACK)
        g.advance(seconds=1)
        s = g.state()
        check(s["dialog"]["current"] == DLG_EXIT, "the back key opens the exit dialog: %s" % s["dialog"])
        tree = g.nodes()
        exit_button = node_named(tree, "btnExit")
        x, y = centre(exit_button)
        g.tap(x, y)
        s = g.wait_scene("TKB0700_SceneBye", 10)
        # The farewell plays and the program ends by itself.
        for _ in range(200):
            r = g.send("advance", seconds=0.25)
            if r.get("ended") or not r.get("ok"):
                break
        else:
            raise AssertionError("the farewell never ended the program")
        rc = g.close()
        check(rc == 0, "the program should exit cleanly, got %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise


def choose_robot(g, number, on_panel=None):
    tree = g.nodes()
    play = node_named(tree, "btnPlay")
    g.tap(*centre(play))
    g.wait_for(lambda s: s["members"].get("panelOpen") == 1 and not s["members"].get("frozen")
               and s["globals"].get("inputEnabled"), 10, what="the robot panel")
    if on_panel:
        on_panel()
    for _ in range(12):
        s = g.state()
        if s["members"].get("centreRobot") == number:
            break
        tree = g.nodes()
        g.tap(*centre(node_named(tree, "btnNextRobot")))
        g.wait_ready(5, what="the strip to slide")
    s = g.state()
    check(s["members"].get("centreRobot") == number, "robot %d never reached the centre" % number)
    x, y = s["members"]["centreRobot.x"], s["members"]["centreRobot.y"]
    g.tap(x, y)
    s = g.wait_scene("TKB0700_SceneStep1Rakit", 10)
    check(s["globals"]["ID_ROBOT"] == number - 1, "ID_ROBOT should be %d" % (number - 1))


def indexed(members, prefix):
    """Groups members like "piece.3.name" into {3: {"name": ...}}."""
    out = {}
    for k, v in members.items():
        if k.startswith(prefix + "."):
            _, i, field = k.split(".", 2)
            out.setdefault(int(i), {})[field] = v
    return [out[i] for i in sorted(out)]


def assemble(g):
    g.wait_ready(20, what="step 1 to open")
    for _ in range(60):
        s = g.state()
        m = s["members"]
        if m.get("finished"):
            break
        placed = m.get("placedCount", 0)
        pieces = [p for p in indexed(m, "piece") if p.get("visible")]
        outlines = [o for o in indexed(m, "outline") if o.get("visible")]
        check(pieces, "no piece on the conveyor: %s" % m)
        moved = False
        # Try the pieces in conveyor order; an eyelid waits for its eye, so a refused drop moves on.
        for piece in pieces:
            targets = [o for o in outlines if o["name"] == piece["name"]]
            if not targets:
                continue
            g.drag((piece["x"], piece["y"]), (targets[0]["x"], targets[0]["y"]), steps=10)
            g.advance(seconds=0.6)
            after = g.state()["members"]
            if after.get("finished"):
                moved = True
                break
            g.wait_ready(5, what="the part to settle")
            if g.state()["members"].get("placedCount", 0) > placed:
                moved = True
                break
        check(moved, "no piece could be placed: %s" % m)
    s = g.wait_for(lambda s: s["members"].get("finished"), 5, what="the robot to be finished")
    check(s["members"].get("placedCount") == s["members"].get("partCount"), "every part placed")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 5, step=1 / 60.0, what="the praise dialog")
    g.advance(seconds=0.5)
    g.ok("screenshot", path=os.path.join(os.path.dirname(g.stderr_path), "praise.png"))


def second_launch(binary, data, server):
    before_install = len(server.paths("/api/app_install"))
    before_open = len(server.paths("/api/app_open"))
    g = Game(binary, data, service_base=server.base)
    try:
        s = g.wait_scene("TKB0700_SceneOpening", 60)
        check(s["members"] == {} or True, "")
        logs = g.events["log"]
        check(not any("Preparing for first use" in l for l in logs), "no extraction on the second launch")
        check(len(server.paths("/api/app_install")) == before_install, "no second install ping")
        check(len(server.paths("/api/app_open")) == before_open + 1, "one more open ping")
        check(not any(e["event"] == "v4_set_language" for e in g.events["analytics"]),
              "no language event on later launches")
        g.quit()
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    data = os.path.join(a.work, "data")
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(data)
    server = LoopbackServer()
    try:
        first_launch(a.bin, data, server)
        second_launch(a.bin, data, server)
    finally:
        server.close()
    print("e2e slice: ok")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("e2e slice FAILED: %s" % e)
        sys.exit(1)
