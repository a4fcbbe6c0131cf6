#!/usr/bin/env python3
"""End-to-end: menu -> parental gate (solved from its written challenge) -> settings -> language
switch (the scene rebuilt in Indonesian) -> merchandise -> the store page from a loopback store on
the real desktop web view -> back key -> settings -> close -> menu. The browser engine needs a
display: without DISPLAY a private Xvfb is started for the run."""
import argparse
import http.server
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, centre, find  # noqa: E402

KEY_BACK = 6
DLG_NONE, DLG_PARENTAL_GATE = 0, 12
WORDS = ["Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"]
STORE_PAGE = (b"<html><body style='margin:0;background:#ffe0b2;font:40px sans-serif'>"
              b"<h1>Lorvik merchandise</h1></body></html>")


def check(cond, message):
    if not cond:
        raise AssertionError(message)


class Services:
    """The web services on one loopback port: store pages under /merch/ as HTML, {} elsewhere."""

    def __init__(self):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                html = self.path.startswith("/merch/")
                body = STORE_PAGE if html else b"{}"
                self.send_response(200)
                self.send_header("Content-Type", "text/html" if html else "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def start_display():
    """A private Xvfb when there is no display; returns (process or None, environment)."""
    if os.environ.get("DISPLAY"):
        return None, {}
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        c = os.read(r, 1)
        if not c:
            break
        number += c
    os.close(r)
    check(number.strip(), "Xvfb did not start")
    return proc, {"DISPLAY": ":" + number.decode().strip()}


def nodes_where(tree, pred):
    return [n for n, _ in find(tree, pred)]


def tap_named(g, name):
    hits = nodes_where(g.nodes(), lambda n: n.get("name") == name and n.get("visible", True))
    check(hits, "no visible node named %r" % name)
    x, y = centre(hits[0])
    g.tap(x, y)


def pass_gate(g):
    tree = g.nodes()
    gates = nodes_where(tree, lambda n: n["class"] == "TKB0700_DialogParentalGate")
    check(gates, "the parental gate is open")
    label = nodes_where(gates[0], lambda n: n.get("name") == "LABEL_CHALLENGE_SOAL")[0]
    digits = [WORDS.index(w.strip()) for w in label["text"].split(",")]
    for d in digits:
        keys = nodes_where(gates[0], lambda n: n["class"].endswith("MenuButton") and n["tag"] == d)
        check(keys, "a key for digit %d" % d)
        x, y = centre(keys[0])
        g.tap(x, y)
        g.advance(frames=2)


def real_wait(g, predicate, seconds, what):
    """Steps frames in real time (the browser engine works in its own process)."""
    end = time.time() + seconds
    while time.time() < end:
        s = g.state()
        if predicate(s):
            return s
        g.advance(frames=2)
        time.sleep(0.02)
    raise AssertionError("timed out waiting for %s; scene %s, members %s" % (what, s.get("scene"), s.get("members")))


def run(binary, work, web_view=True):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    services = Services()
    xvfb, env = start_display()
    g = Game(binary, os.path.join(work, "data"), service_base=services.base, env=env)
    try:
        g.wait_scene("TKB0700_SceneMenu", 300)
        g.wait_ready(what="the menu")
        check(g.state()["globals"]["language"] == 1, "the first launch chooses English")

        tap_named(g, "btnSetting")
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_PARENTAL_GATE, 2, what="the gate")
        g.advance(seconds=0.6)
        pass_gate(g)
        g.wait_scene("TKB0700_SceneSettings", 10)
        s = g.wait_ready(what="the settings scene")
        check(s["dialog"]["current"] == DLG_NONE, "the gate has closed")

        # The language switch: one event, the scene rebuilt behind the curtain in Indonesian.
        g.state()
        g.events["analytics"].clear()
        tap_named(g, "btnBahasa")
        s = g.wait_for(lambda s: s["members"].get("frozen"), 2, what="the settings scene to close")
        s = g.wait_ready(what="the rebuilt settings scene")
        check(s["scene"] == "TKB0700_SceneSettings" and s["globals"]["language"] == 0, "now in Indonesian: %s" % s)
        titles = nodes_where(g.nodes(), lambda n: n.get("name") == "labelTitle")
        check(titles and titles[0]["text"] == "Terima kasih telah menggunakan Lorvik Botanza",
              "the rebuilt scene speaks Indonesian: %s" % titles)
        events = [e["event"] for e in g.events["analytics"]]
        check(events.count("v4_set_language") == 1, "one language event: %s" % events)

        # Merchandise (the desktop host reports a connection): the store page for this app.
        tap_named(g, "btnMerch")
        g.wait_scene("TKB0700_SceneTokoZelto", 10)
        if web_view:
            s = real_wait(g, lambda s: s["members"].get("pageLoaded") and s["members"].get("webViewVisible"), 60,
                          "the store page")
            check(s["members"]["address"].endswith("/android?lang=id"), "the page in Indonesian: %s" % s["members"])
            store = [p for p in services.requests if p.startswith("/merch/")]
            check(store and store[0].endswith("/android?lang=id"), "the store page was asked for: %s" % services.requests)
        else:
            # A build without a browser engine: the store keeps its loader up and no page shows.
            s = g.wait_ready(what="the store scene")
            g.advance(seconds=2)
            s = g.state()
            check(s["members"]["address"].endswith("/android?lang=id"), "the address in Indonesian: %s" % s["members"])
            check(not s["members"]["pageLoaded"] and not s["members"]["webViewVisible"]
                  and s["members"]["loaderVisible"], "no page without a browser engine: %s" % s["members"])

        # Back: no history inside the store, so the back key leaves for the settings scene.
        g.key(KEY_BACK)
        g.wait_scene("TKB0700_SceneSettings", 10)
        g.wait_ready(what="the settings scene after the store")
        tap_named(g, "btnClose")
        g.wait_scene("TKB0700_SceneMenu", 10)
        g.wait_ready(what="the menu again")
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--no-web-view", action="store_true", help="the build has no browser engine")
    a = ap.parse_args()
    if a.no_web_view:
        print("settings and store end-to-end: NO BROWSER ENGINE in this build; the store page is not loaded")
    run(a.bin, a.work, web_view=not a.no_web_view)
    print("settings and store end-to-end: ok")


if __name__ == "__main__":
    main()
