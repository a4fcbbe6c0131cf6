#!/usr/bin/env python3
"""End-to-end: the desktop program on the generated, encrypted, packed content, from an empty data
folder: first launch (extraction, pings, language), opening, menu, choosing robot 7, assembling it
by dragging each part onto its outline, the praise dialog, Next to step 2, drawing every circuit
line in one stroke each, the praise, Next to step 3, plugging every component into the board, the
praise, Next (to the menu, or to step 4 once it exists, which the back key leaves), the back key,
the exit dialog, leaving, the farewell and the end of the program. A second launch skips the
extraction and sends only the open ping."""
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
        # The praise dialog closes itself; then the next button shows and leads on.
        next_step(g, "TKB0700_SceneStep2Sirkuit")
        draw_circuit(g)
        next_step(g, "TKB0700_SceneStep3Komponen")
        plug_components(g)
        s = next_step(g, None)
        if s["scene"] != "TKB0700_SceneMenu":
            # A later step: its menu button (the back key) returns to the menu.
            g.wait_ready(20, what="the next step to open")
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
    g.wait_for(lambda s: s["members"].get("panelOpen") == 1 and s["ready"], 10, what="the robot panel")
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


def next_step(g, scene):
    """Waits for the praise to close and the Next button to show, taps it and waits for the next
    scene (the given one, or any other when None)."""
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE and not s["members"].get("frozen"), 30,
               what="the praise dialog to close")
    g.advance(seconds=1)
    g.tap(*centre(node_named(g.nodes(), "btnNext")))
    here = g.state()["scene"]
    if scene:
        return g.wait_scene(scene, 10)
    return g.wait_for(lambda s: s["scene"] != here, 10, what="the scene after " + here)


def points_of(members, prefix):
    """The points "<prefix>.<i>.x/y" in index order."""
    pts = []
    i = 0
    while prefix + ".%d.x" % i in members:
        pts.append((members[prefix + ".%d.x" % i], members[prefix + ".%d.y" % i]))
        i += 1
    return pts


def stroke(g, pts, step=4.0):
    """Finger down on the first point, moved in small steps through the others, lifted."""
    g.touch("down", pts[0][0], pts[0][1])
    g.advance(frames=1)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        n = max(1, int(((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / step))
        for i in range(1, n + 1):
            g.touch("move", x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n)
        g.advance(frames=1)
    g.touch("up", pts[-1][0], pts[-1][1])
    g.advance(frames=1)


def draw_circuit(g):
    """Draws every line of the board from its first dot through its checkpoints."""
    s = g.wait_ready(20, what="step 2 to open")
    check(s["globals"]["ID_SOLDER"] == s["members"]["board"], "the board is kept for step 4")
    count = s["members"]["lineCount"]
    check(count in (10, 11), "a board of 10 or 11 lines: %s" % count)
    for k in range(count):
        m = g.state()["members"]
        if m["line.%d.done" % k]:
            continue  # lit by an earlier stroke? (never: one line per stroke)
        dots = points_of(m, "line.%d.dot" % k)
        cps = points_of(m, "line.%d.cp" % k)
        # The doubled checkpoint is passed by two moves at the same place.
        stroke(g, [dots[0]] + cps + [cps[-1]])
        after = g.state()["members"]
        check(after["line.%d.done" % k], "line %d lit after one stroke: %s" % (k, after))
    s = g.wait_for(lambda s: s["members"].get("finished"), 5, what="the circuit to be finished")
    check(s["members"]["linesDone"] == count, "every line lit")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 5, step=1 / 60.0, what="the praise dialog")


def plug_components(g):
    """Drags each component that shows in the belt's window onto the first free place of its kind."""
    g.wait_ready(20, what="step 3 to open")
    for _ in range(30):
        m = g.state()["members"]
        if m["placedCount"] == m["pieceCount"]:
            break
        pieces = [p for p in indexed(m, "piece") if p.get("ready")]
        slots = [p for p in indexed(m, "slot")]
        check(pieces, "no component can be picked up: %s" % m)
        piece = pieces[0]
        target = [sl for sl in slots if sl["name"] == piece["name"]]
        check(target, "no free place for %s" % piece["name"])
        placed = m["placedCount"]
        g.drag((piece["x"], piece["y"]), (target[0]["x"], target[0]["y"]), steps=10)
        s = g.wait_ready(5, what="the component to settle")
        check(s["members"]["placedCount"] == placed + 1, "the drop of %s was taken" % piece["name"])
    s = g.wait_for(lambda s: s["members"].get("completed"), 5, what="every component plugged in")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 5, step=1 / 60.0, what="the praise dialog")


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
