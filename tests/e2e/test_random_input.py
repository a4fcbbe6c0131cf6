#!/usr/bin/env python3
"""Seeded random input through the playable slice: thousands of taps, drags, second fingers and
back keys. Now and then, while the menu shows with no dialog open, step 4 or 5 is started directly
on a random circuit board. The program must never crash (a sanitizer report aborts it) and must
keep answering.
When the child happens to leave the game through the exit dialog, the program is started again on
the same data folder and the run goes on.

The run has three parts: random input from the launch on, then random input in workshop step 2
and in step 3, each reached by playing the slice; there half of the gestures aim at the step's own
targets (dots and checkpoints of the circuit lines, belt pieces and their places) with a little
jitter, so strokes, early lifts, wrong drops and drops while frozen all happen."""
import argparse
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameEnded, GameError, LoopbackServer  # noqa: E402
import test_slice  # noqa: E402

KEY_BACK, KEY_ENTER, KEY_SPACE = 6, 164, 59
DLG_INFO_AWAL = 9
# Random taps seldom finish a workshop step, so every JUMP_EVERY actions the run jumps (the
# automation interface's goto) to the next of these scenes that this build has, and the random
# input goes on there: every scene gets its share.
WORKSHOP = ["TKB0700_SceneStep%d%s" % (n, name) for n, name in
            enumerate(["Rakit", "Sirkuit", "Komponen", "Solder", "Chip", "Baterai", "Bermain"], 1)]
JUMP_EVERY = 150
# Steps also started directly from the menu now and then, on a random circuit board.
DIRECT_STEPS = ["TKB0700_SceneStep4Solder", "TKB0700_SceneStep5Chip"]


def one_action(g, rng):
    """One random gesture; returns the last reply (it says "ended" when the game closed)."""
    w, h = 1365, 768
    r = rng.random()
    if r < 0.45:
        return g.ok("tap", x=rng.uniform(0, w), y=rng.uniform(0, h))
    if r < 0.70:
        g.drag((rng.uniform(0, w), rng.uniform(0, h)), (rng.uniform(0, w), rng.uniform(0, h)),
               steps=rng.randint(2, 10))
        return {}
    if r < 0.78:
        # A second finger down while the first is held.
        g.touch("down", rng.uniform(0, w), rng.uniform(0, h), id=0)
        g.touch("down", rng.uniform(0, w), rng.uniform(0, h), id=1)
        g.advance(frames=rng.randint(1, 5))
        g.touch("move", rng.uniform(0, w), rng.uniform(0, h), id=1)
        g.touch("up", rng.uniform(0, w), rng.uniform(0, h), id=0)
        return g.touch(rng.choice(["up", "cancel"]), rng.uniform(0, w), rng.uniform(0, h), id=1)
    if r < 0.84:
        return g.ok("key", code=KEY_BACK)
    if r < 0.86:
        return g.ok("key", code=rng.choice([KEY_ENTER, KEY_SPACE]))
    if r < 0.89:
        s = g.state()
        if s.get("scene") == "TKB0700_SceneMenu" and s["dialog"]["current"] == 0:
            return g.ok("goto", scene=rng.choice(DIRECT_STEPS), board=rng.randint(0, 2))
        return s
    return g.ok("advance", seconds=rng.choice([0.1, 0.25, 0.5, 1.0, 2.0]))


def jitter(rng, p, r=12):
    return (p[0] + rng.uniform(-r, r), p[1] + rng.uniform(-r, r))


def aimed_action(g, rng, scene):
    """A gesture at the targets of step 2 or 3; falls back to a random one elsewhere."""
    m = g.state()["members"]
    if scene == "TKB0700_SceneStep2Sirkuit" and "lineCount" in m:
        k = rng.randrange(m["lineCount"])
        dots = test_slice.points_of(m, "line.%d.dot" % k)
        cps = test_slice.points_of(m, "line.%d.cp" % k)
        path = [jitter(rng, rng.choice(dots), 6)]
        # Some checkpoints in a random order; sometimes lifted after only a few.
        rng.shuffle(cps)
        path += [jitter(rng, c, 8) for c in cps[:rng.randint(1, len(cps))]]
        if rng.random() < 0.2:
            path.append((rng.uniform(0, 1365), rng.uniform(0, 768)))  # off the trace
        test_slice.stroke(g, path, step=rng.choice([3.0, 6.0, 15.0]))
        return {}
    if scene == "TKB0700_SceneStep3Komponen" and "pieceCount" in m:
        pieces = test_slice.indexed(m, "piece")
        slots = test_slice.indexed(m, "slot")
        if pieces and slots:
            piece = rng.choice(pieces)
            slot = rng.choice(slots)
            g.drag(jitter(rng, (piece["x"], piece["y"])), jitter(rng, (slot["x"], slot["y"]), 25),
                   steps=rng.randint(2, 10))
            if rng.random() < 0.5:
                return g.advance(frames=rng.randint(0, 40))
            return {}
    return one_action(g, rng)


def play_into(g, scene):
    """Plays the slice from the menu into step 2 or step 3."""
    g.wait_scene("TKB0700_SceneMenu", 60)
    g.wait_ready(what="the menu to open")
    # Every fifth launch the menu opens the review invitation; decline it (the back key).
    g.advance(seconds=1.0)
    if g.state()["dialog"]["current"] == DLG_INFO_AWAL:
        g.key(KEY_BACK)
        g.wait_for(lambda s: s["dialog"]["current"] == 0, 5, what="the invitation to close")
        g.advance(seconds=0.6)
    test_slice.choose_robot(g, 1)
    test_slice.assemble(g)
    test_slice.next_step(g, "TKB0700_SceneStep2Sirkuit")
    if scene == "TKB0700_SceneStep3Komponen":
        test_slice.draw_circuit(g)
        test_slice.next_step(g, "TKB0700_SceneStep3Komponen")
    g.wait_ready(20, what=scene + " to open")


def run_in_step(binary, data, server, seed, scene, actions, rng, scenes):
    """Starts the program, plays into a step and gives it random and aimed input."""
    g = Game(binary, data, seed=seed, service_base=server.base)
    done = 0
    try:
        play_into(g, scene)
        while done < actions and not g.ended:
            try:
                here = g.state()["scene"]
                scenes.add(here)
                if rng.random() < 0.5:
                    aimed_action(g, rng, here)
                else:
                    one_action(g, rng)
            except GameEnded:
                pass
            done += 1
        if not g.ended:
            g.quit()
        rc = g.close()
        if rc != 0:
            raise AssertionError("the program exited with %s" % rc)
    except Exception:
        sys.stderr.write("--- game stderr (%s, action %d) ---\n%s" % (scene, done, g.tail(80)))
        g.close()
        raise
    return actions


def run(binary, work, seed, actions):
    data = os.path.join(work, "data")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(data)
    server = LoopbackServer()
    rng = random.Random(seed)
    launches = 0
    done = 0
    scenes = set()
    jumps = 0  # goto attempts (the index into WORKSHOP)
    jumped = 0
    try:
        while done < actions // 3:
            g = Game(binary, data, seed=seed + launches, service_base=server.base)
            launches += 1
            try:
                g.wait_scene("TKB0700_SceneOpening", 240)
                while done < actions // 3 and not g.ended:
                    try:
                        one_action(g, rng)
                        done += 1
                        if done % 50 == 0:
                            scenes.add(g.state()["scene"])
                        if done % JUMP_EVERY == 0:
                            for _ in range(len(WORKSHOP)):
                                target = WORKSHOP[jumps % len(WORKSHOP)]
                                jumps += 1
                                if g.send("goto", scene=target).get("ok"):
                                    scenes.add(target)
                                    jumped += 1
                                    break
                    except GameEnded:
                        # The child left through the exit dialog in the middle of a gesture.
                        done += 1
                if not g.ended:
                    s = g.state()
                    if not s.get("scene"):
                        raise AssertionError("no running scene answers after %d actions" % done)
                    g.quit()
                rc = g.close()
                if rc != 0:
                    raise AssertionError("the program exited with %s" % rc)
            except Exception:
                sys.stderr.write("--- game stderr (launch %d, action %d) ---\n%s" % (launches, done, g.tail(80)))
                g.close()
                raise
        for scene in ("TKB0700_SceneStep2Sirkuit", "TKB0700_SceneStep3Komponen"):
            launches += 1
            done += run_in_step(binary, data, server, seed + launches, scene, actions // 3, rng, scenes)
            if scene not in scenes:
                raise AssertionError("the input never reached %s" % scene)
    finally:
        server.close()
    print("random input: %d inputs sent over %d launches, %d jumps; scenes visited (%d): %s"
          % (done, launches, jumped, len(scenes), sorted(scenes)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--seed", type=int, default=int(os.environ.get("ZELTO_RANDOM_SEED", "7")))
    ap.add_argument("--actions", type=int, default=int(os.environ.get("ZELTO_RANDOM_ACTIONS", "3000")))
    a = ap.parse_args()
    run(a.bin, a.work, a.seed, a.actions)


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, GameError) as e:
        print("random input FAILED: %s" % e)
        sys.exit(1)
