#!/usr/bin/env python3
"""Seeded random input through the playable slice: thousands of taps, drags, second fingers and
back keys. Now and then, while the menu shows with no dialog open, a workshop step that the slice
cannot reach by play yet (steps 4 and 5) is started directly, so the random input plays them too. The program must never crash (a sanitizer report aborts it) and must keep answering.
When the child happens to leave the game through the exit dialog, the program is started again on
the same data folder and the run goes on."""
import argparse
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameEnded, GameError, LoopbackServer  # noqa: E402

KEY_BACK, KEY_ENTER, KEY_SPACE = 6, 164, 59
# Steps started directly from the menu until the steps before them are built.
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


def run(binary, work, seed, actions):
    data = os.path.join(work, "data")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(data)
    server = LoopbackServer()
    rng = random.Random(seed)
    launches = 0
    done = 0
    scenes = set()
    try:
        while done < actions:
            g = Game(binary, data, seed=seed + launches, service_base=server.base)
            launches += 1
            try:
                g.wait_scene("TKB0700_SceneOpening", 240)
                while done < actions and not g.ended:
                    try:
                        one_action(g, rng)
                        done += 1
                        if done % 50 == 0:
                            scenes.add(g.state()["scene"])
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
    finally:
        server.close()
    print("random input: %d actions over %d launches, scenes seen: %s" % (done, launches, sorted(scenes)))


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
