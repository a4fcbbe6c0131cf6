"""Plays workshop steps 6 (batteries) and 7 (playing with the robot) through the automation
interface with real drags and taps at the positions the scenes report."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import GameError, centre, find  # noqa: E402

STEP6, STEP7 = "TKB0700_SceneStep6Baterai", "TKB0700_SceneStep7Bermain"
DLG_NONE, DLG_MINI_RESULT = 0, 15
FULL_TO_EMPTY_FRAMES = 10000


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def indexed(members, prefix):
    """Groups members like "slot.3.name" into a list of {"name": ...} in index order."""
    out = {}
    for k, v in members.items():
        if k.startswith(prefix + "."):
            _, i, field = k.split(".", 2)
            out.setdefault(int(i), {})[field] = v
    return [out[i] for i in sorted(out)]


def kind_of(image):
    return int(image[len("Battery")]) if image.startswith("Battery") else 0


def visible_node(g, name):
    hits = [n for n, _ in find(g.nodes(), lambda n: n.get("name") == name and n.get("visible", True))]
    check(hits, "no visible node named %r" % name)
    return hits[0]


def wait_next_button(g, seconds):
    """Waits until the Next button has grown to its full size; returns its centre."""
    waited = 0.0
    while waited <= seconds:
        b = visible_node(g, "btnNext")
        if b["bbox"][2] > 60:
            return centre(b)
        g.advance(seconds=0.25)
        waited += 0.25
    raise GameError("the next button never appeared")


def play_step6(g, shots=None):
    """Fills the holder from the belt: for each free place, the first battery of its kind in the
    belt's window is dragged onto it. A wrong battery is also dropped once, to see it fall away.
    Returns the number of batteries placed."""
    s = g.wait_scene(STEP6, 30)
    g.wait_ready(10, what="step 6 to open")
    m = g.state()["members"]
    count = m["batteryCount"]
    check(2 <= count <= 4, "a holder has two to four places: %s" % m)
    needed = {kind_of(sl["name"]) for sl in indexed(m, "slot")}
    wrong_dropped = False
    for _ in range(200):
        m = g.state()["members"]
        if m.get("finished"):
            break
        if m.get("frozen"):
            g.advance(seconds=0.25)
            continue
        free = [sl for sl in indexed(m, "slot") if not sl["filled"]]
        belt = indexed(m, "belt")
        if not wrong_dropped:
            wrong = [b for b in belt if b["kind"] not in needed and b["x"] < 900]
            if wrong:
                before = m["insertedCount"]
                g.drag((wrong[0]["x"], wrong[0]["y"]), (free[0]["x"], free[0]["y"]), steps=8)
                after = g.state()["members"]
                check(after["insertedCount"] == before, "a battery of a kind the holder does not take was taken")
                g.advance(seconds=0.6)
                wrong_dropped = True
                continue
        moved = False
        for sl in free:
            riders = [b for b in belt if b["kind"] == kind_of(sl["name"])]
            if riders:
                before = m["insertedCount"]
                g.drag((riders[0]["x"], riders[0]["y"]), (sl["x"], sl["y"]), steps=8)
                after = g.state()["members"]
                check(after["insertedCount"] == before + 1, "a right battery on a free place should snap in")
                g.advance(seconds=1.1)
                charge = g.state()["members"]["charge"]
                check(abs(charge - 100.0 * (before + 1) / count) < 0.05,
                      "the indicator shows %d of %d: %s" % (before + 1, count, charge))
                if shots and before == 0:
                    shots("step6")
                moved = True
                break
        if not moved:
            g.advance(seconds=0.5)  # wait for a battery of a needed kind
    s = g.wait_for(lambda s: s["members"].get("finished"), 5, what="the holder to be full")
    check(s["members"]["insertedCount"] == count, "every place filled")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_MINI_RESULT, 3, step=1 / 60.0, what="the praise dialog")
    g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE, 5, what="the praise dialog to close")
    x, y = wait_next_button(g, 5)
    g.tap(x, y)
    g.wait_scene(STEP7, 10)
    return count


def play_step7(g, robot_number, shots=None):
    """Plays every key of the piano, each of the three tricks, then lets the battery run down
    and follows Next back to step 6. Returns the game frames the battery lasted."""
    g.wait_scene(STEP7, 10)
    s = g.wait_for(lambda s: s["members"].get("drainFrames", 0) > 0, 2, step=1 / 60.0, what="the drain to start")
    m = s["members"]
    start = m["drainFrames"]
    name = "TKB0700_Robot%d" % robot_number
    check(m["robot.name"] == name, "step 7 shows the chosen robot: %s" % m["robot.name"])
    check(m["charge"] > 99.9, "each visit starts full")
    for k in range(1, 9):
        x, y = m["key.%d.x" % k], m["key.%d.y" % k]
        g.touch("down", x, y)
        g.advance(frames=1)
        st = g.state()
        check(st["members"]["key.%d.lit" % k], "key %d lights its lamp" % k)
        notes = [a for a in st["events"].get("audio", []) if "tutbesar%d" % k in str(a)]
        check(notes, "key %d plays its note" % k)
        g.touch("up", x, y)
        g.advance(frames=1)
    for trick in ("Klik1", "Klik2", "Klik3"):
        g.wait_for(lambda s: s["members"]["robot.tag"] != 99, 5, step=1 / 30.0, what="the robot to be free")
        m = g.state()["members"]
        g.tap(m["robot.x"], m["robot.y"])
        st = g.state()
        check(st["members"]["robot.animation"] == trick, "the next trick is %s: %s" % (trick, st["members"]))
        sounds = [a for a in st["events"].get("audio", []) if "%s_%s" % (name, trick) in str(a)]
        check(sounds, "the trick %s plays its sound" % trick)
        if shots and trick == "Klik2":
            # A held key with its lamp lit while the robot performs.
            kx, ky = m["key.5.x"], m["key.5.y"]
            g.touch("down", kx, ky, id=1)
            g.advance(seconds=0.4)
            shots("step7")
            g.touch("up", kx, ky, id=1)
    # Let the battery run down.
    done = g.state()["members"]["drainFrames"]
    g.advance(frames=FULL_TO_EMPTY_FRAMES - 1 - done)
    m = g.state()["members"]
    check(not m["batteryEmpty"] and m["charge"] > 0, "one frame before empty: %s" % m["charge"])
    g.advance(frames=1)
    m = g.state()["members"]
    check(m["batteryEmpty"] and m["charge"] == 0, "empty on the 10000th frame: %s" % m)
    x, y = wait_next_button(g, 8)
    m = g.state()["members"]
    check(m["robot.animation"] == "Idle2", "the robot slumps: %s" % m["robot.animation"])
    if shots:
        g.advance(seconds=1.1)  # the caption rises in 1.0 s
        shots("step7-empty")
    g.tap(x, y)
    g.wait_scene(STEP6, 10)
    return FULL_TO_EMPTY_FRAMES - start + 1
