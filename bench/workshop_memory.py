#!/usr/bin/env python3
"""Memory of the release game, played through its automation interface on the generated,
encrypted, packed content from an empty data folder (the end-to-end tests' drivers play it):

  workshop  the first launch, the menu, robot 7 through steps 1 to 7 by play, step 7's battery
            run down and its Next back to step 6, step 6's menu button back to the menu. After
            each scene has opened: its resident memory (VmRSS) and the decoded pictures the
            texture cache holds (count and MB, from the state dump). Then the peak (VmHWM).
  whole     the whole-game end-to-end run (tests/e2e/test_workshop.py: the workshop, the 6 <-> 7
            loop twice, a second robot, the exit dialog and the farewell); its peak resident
            memory, sampled every 20 ms until the program ends.

Run: cmake --preset release && cmake --build --preset release &&
     bench/workshop_memory.py build/release [workshop|whole|both]
"""
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import gamedriver  # noqa: E402
import test_slice  # noqa: E402
import test_workshop  # noqa: E402
import workshop_late  # noqa: E402

MENU, STEP6, STEP7 = "TKB0700_SceneMenu", workshop_late.STEP6, workshop_late.STEP7


def status_mb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


class PeakSampler:
    """Reads a process's peak resident memory until it ends (the kernel keeps the peak), and
    where its resident memory was highest: `label` names the part of the run under way."""

    def __init__(self, pid):
        self.pid, self.peak, self.stop = pid, 0.0, False
        self.label, self.highest = "start", (0.0, "")
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop:
            v = status_mb(self.pid, "VmHWM")
            rss = status_mb(self.pid, "VmRSS")
            if v is None or rss is None:
                return
            self.peak = max(self.peak, v)
            if rss > self.highest[0]:
                self.highest = (rss, self.label)
            time.sleep(0.02)

    def finish(self):
        self.stop = True
        self.thread.join()
        return self.peak


def row(g, label, rows, sampler=None):
    if sampler:
        sampler.label = "after " + label
    s = g.state()
    tex = s.get("textures", {})
    rows.append((label, status_mb(g.proc.pid, "VmRSS"), tex.get("count"), tex.get("bytes", 0) / 1e6))


def workshop(binary, work):
    data = os.path.join(work, "data")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(data)
    server = gamedriver.LoopbackServer()
    g = gamedriver.Game(binary, data, service_base=server.base)
    sampler = PeakSampler(g.proc.pid)
    rows = []
    try:
        g.wait_scene("TKB0700_SceneOpening", 240)
        g.wait_scene(MENU, 30)
        g.wait_ready(what="the menu to open")
        row(g, "menu", rows, sampler)
        test_slice.choose_robot(g, 7)
        g.wait_ready(what="step 1 to open")
        row(g, "step 1", rows, sampler)
        test_slice.assemble(g)
        for scene, label, play in (("TKB0700_SceneStep2Sirkuit", "step 2", test_slice.draw_circuit),
                                   ("TKB0700_SceneStep3Komponen", "step 3", test_slice.plug_components)):
            test_slice.next_step(g, scene)
            g.wait_ready(what=label)
            row(g, label, rows, sampler)
            play(g)
        test_slice.next_step(g, "TKB0700_SceneStep4Solder")
        g.wait_ready(what="step 4")
        row(g, "step 4", rows, sampler)
        test_workshop.test_steps45.play_step4(g)
        g.wait_ready(what="step 5")
        row(g, "step 5", rows, sampler)
        test_workshop.test_steps45.play_step5(g)
        g.wait_scene(STEP6, 5)
        g.wait_ready(what="step 6")
        row(g, "step 6", rows, sampler)
        workshop_late.play_step6(g)
        g.wait_ready(what="step 7")
        row(g, "step 7", rows, sampler)
        workshop_late.play_step7(g, 7)
        g.wait_ready(10, what="step 6 again")
        row(g, "step 6 (from step 7)", rows, sampler)
        test_workshop.tap_node(g, "btnMenu")
        g.wait_scene(MENU, 10)
        g.wait_ready(what="the menu again")
        row(g, "menu again", rows, sampler)
        peak = status_mb(g.proc.pid, "VmHWM")
        anon = status_mb(g.proc.pid, "RssAnon")
        files = status_mb(g.proc.pid, "RssFile")
        sampler.finish()
        g.quit()
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(60))
        g.close()
        raise
    finally:
        server.close()
    print("%-22s %8s %9s %10s" % ("scene (opened)", "RSS MB", "pictures", "decoded MB"))
    for label, rss, count, mb in rows:
        print("%-22s %8.1f %9s %10.1f" % (label, rss or 0, count, mb))
    print("peak RSS over the workshop: %.1f MB (highest sampled: %.1f MB, %s)"
          % (peak, sampler.highest[0], sampler.highest[1]))
    print("at the end: anonymous %.1f MB, file-backed (program and shared libraries) %.1f MB" % (anon, files))
    return peak


def whole(binary, work):
    samplers = []

    class Sampled(gamedriver.Game):
        def __init__(self, *a, **kw):
            super().__init__(*a, **kw)
            samplers.append(PeakSampler(self.proc.pid))

    test_workshop.Game = Sampled
    test_workshop.run(binary, work)
    peak = max(s.finish() for s in samplers)
    print("peak RSS of the whole-game run: %.1f MB" % peak)
    return peak


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    what = sys.argv[2] if len(sys.argv) > 2 else "both"
    binary = os.path.join(build, "app", "lorvik-botanza")
    work = tempfile.mkdtemp(prefix="workshop-memory-")
    try:
        if what in ("workshop", "both"):
            workshop(binary, os.path.join(work, "workshop"))
        if what in ("whole", "both"):
            whole(binary, os.path.join(work, "whole"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
