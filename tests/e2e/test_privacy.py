#!/usr/bin/env python3
"""End-to-end: nothing about the child leaves the device. A whole run of the game from an empty
data folder on a device with a recognisable model name: first launch, menu, the parental gate,
settings, the rating dialog (two stars), the feedback form typed in and sent to a loopback
feedback service, back to the menu, robot 1 into step 1 and back, the exit dialog (its review
button: the gate, closed) and the farewell. Over every analytics event, host call and log line of
the run: no device identifier or advertising id is ever asked of the host, and neither the
device model nor anything typed into the form shows up anywhere but in the feedback request
itself (which did carry them)."""
import argparse
import json
import os
import shutil
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gamedriver import Game, GameEnded, LoopbackServer, centre, find  # noqa: E402
from test_settings_store import check, nodes_where, pass_gate, tap_named  # noqa: E402

KEY_BACK = 6
KEY_BACKSPACE = 7
DLG_NONE, DLG_FEEDBACK, DLG_RATING, DLG_EXIT, DLG_PARENTAL_GATE = 0, 1, 2, 7, 12
MODEL = "Phone-QX7731"
TYPED = {"name": "Anindya Qorvane", "email": "qorvane.family@example.invalid",
         "suggestion": "Please add zorbulon dinosaurs to the robots for my daughter"}
# Host methods that would hand out something identifying the device or the user.
IDENTIFYING = ("getUUID", "getDeviceSerial", "getDeviceBrand", "getCountry", "getAdvertisingId",
               "getAdvertisingID", "getAndroidId", "getUserId", "getIMEI")


def dialog_nodes(g, cls):
    hits = nodes_where(g.nodes(), lambda n: n["class"] == cls)
    check(hits, "the dialog %s is open" % cls)
    return hits[0]


def type_feedback(g):
    form = dialog_nodes(g, "TKB0700_DialogFeedback")
    fields = sorted(nodes_where(form, lambda n: n["class"] == "TextField"),
                    key=lambda n: (-centre(n)[1], centre(n)[0]))
    check(len(fields) == 3, "three fields: %s" % [f["class"] for f in fields])
    # Top row: name (left), e-mail (right); below: the suggestion.
    for field, key in zip(fields, ("name", "email", "suggestion")):
        x, y = centre(field)
        g.tap(x, y)
        g.advance(frames=2)
        # A slip of the finger, taken back with Backspace (engine key 7) as a keyboard sends it.
        slip = {"email": "xq", "suggestion": "!!!"}.get(key, "")
        g.ok("text", value=TYPED[key] + slip)
        for _ in slip:
            g.key(KEY_BACKSPACE, phase="press")
            g.key(KEY_BACKSPACE, phase="release")
        g.advance(frames=2)
    s = g.state()
    check(s["members"].get("sendShown", True), "the send button shows: %s" % s["members"])
    buttons = [b for b in nodes_where(dialog_nodes(g, "TKB0700_DialogFeedback"),
                                      lambda n: n["class"].endswith("MenuButton") and n.get("visible", True))]
    send = min(buttons, key=lambda b: centre(b)[1])  # the send button sits lowest
    x, y = centre(send)
    g.tap(x, y)


def run(binary, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    services = LoopbackServer()
    g = Game(binary, os.path.join(work, "data"), service_base=services.base,
             env={"ZELTO_HOST_DEVICE_MODEL": MODEL})
    try:
        g.wait_scene("TKB0700_SceneMenu", 300)
        g.wait_ready(what="the menu")

        # Settings through the gate, then the rating dialog and the feedback form.
        tap_named(g, "btnSetting")
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_PARENTAL_GATE, 2, what="the gate")
        g.advance(seconds=0.6)
        pass_gate(g)
        g.wait_scene("TKB0700_SceneSettings", 10)
        g.wait_ready(what="the settings scene")
        tap_named(g, "btnFeedback")
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_RATING, 2, what="the rating dialog")
        g.advance(seconds=0.5)
        rating = dialog_nodes(g, "TKB0700_DialogRating")
        stars = sorted(nodes_where(rating, lambda n: n["class"] == "Sprite" and 330 < centre(n)[1] < 440
                                   and 40 < n["bbox"][2] < 120 and n.get("visible", True)),
                       key=lambda n: centre(n)[0])
        check(len(stars) >= 5, "five stars: %d" % len(stars))
        x, y = centre(stars[1])
        g.tap(x, y)
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_FEEDBACK, 3, what="the feedback form")
        g.advance(seconds=0.6)
        type_feedback(g)
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_NONE, 5, what="the form to close")
        for _ in range(100):
            if any(p.startswith("/v1/feedback") for p in services.requests):
                break
            g.advance(seconds=0.1)
        sent = [p for p in services.requests if p.startswith("/v1/feedback")]
        check(len(sent) == 1, "one feedback request: %s" % services.requests)
        query = urllib.parse.unquote_plus(sent[0])
        for key, text in TYPED.items():
            check(text in query, "the feedback request carries the %s" % key)
        # What was sent is what was left after the deletions, exactly.
        fields = urllib.parse.parse_qs(urllib.parse.urlsplit(sent[0]).query)
        for key, param in (("name", "name"), ("email", "email"), ("suggestion", "review")):
            check(fields.get(param) == [TYPED[key]], "the %s as edited: %s" % (key, fields.get(param)))
        check(MODEL in query, "the feedback request carries the device model")

        # Back to the menu, into step 1 and back.
        # The thanks for the feedback show a while over the scene.
        g.advance(seconds=1.0)
        g.wait_for(lambda s: not any(t["node"] == "MessageOverlay" for t in s.get("touchListeners", [])), 10,
                   what="the thanks to go")
        g.wait_ready(what="the settings scene after the form")
        g.key(KEY_BACK)
        g.wait_scene("TKB0700_SceneMenu", 10)
        g.wait_ready(what="the menu again")
        g.ok("goto", scene="TKB0700_SceneStep1Rakit")
        g.wait_scene("TKB0700_SceneStep1Rakit", 20)
        g.wait_ready(what="step 1")
        g.advance(seconds=2)
        g.ok("goto", scene="TKB0700_SceneMenu")
        g.wait_scene("TKB0700_SceneMenu", 20)
        g.wait_ready(what="the menu after step 1")

        # The exit dialog: its review button meets the gate (closed again), then leave.
        g.key(KEY_BACK)
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_EXIT, 2, what="the exit dialog")
        g.advance(seconds=0.6)
        tap_named(g, "btnReview")
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_PARENTAL_GATE, 2, what="the gate over the exit dialog")
        g.advance(seconds=0.6)
        g.key(KEY_BACK)
        g.wait_for(lambda s: s["dialog"]["current"] == DLG_EXIT, 2, what="back to the exit dialog")
        g.advance(seconds=0.6)
        tap_named(g, "btnExit")
        g.wait_scene("TKB0700_SceneBye", 10)
        try:
            g.wait_for(lambda s: s.get("ended"), 30, what="the farewell to end the game")
        except GameEnded:
            pass
        g.close()
    except Exception:
        sys.stderr.write("--- game stderr ---\n" + g.tail(80))
        g.close()
        raise
    finally:
        services.close()

    ev = g.events
    check(ev["analytics"], "analytics were recorded")
    check(ev["host"], "host calls were recorded")
    asked = sorted({h.get("method") for h in ev["host"]})
    for method in IDENTIFYING:
        check(method not in asked, "the host was asked for %s" % method)
    secrets = [MODEL] + list(TYPED.values())
    # The only place the model may appear is the answer to the host call that gives it.
    for kind in ("analytics", "log", "host", "audio"):
        for rec in ev.get(kind, []):
            if kind == "host" and rec.get("method") == "getDeviceModel":
                continue
            text = json.dumps(rec, ensure_ascii=False) if not isinstance(rec, str) else rec
            for secret in secrets:
                check(secret not in text and secret.split()[0] not in text,
                      "%r found in a %s record: %s" % (secret, kind, text[:300]))
    # The HTTP records (addresses the game asked for) carry the form only to the feedback service.
    for rec in ev.get("http", []):
        text = urllib.parse.unquote_plus(json.dumps(rec, ensure_ascii=False))
        if "/v1/feedback" in text:
            continue
        for secret in secrets:
            check(secret not in text, "%r found in a request: %s" % (secret, text[:300]))
    return len(ev["analytics"]), len(ev["host"]), len(ev["log"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    counts = run(a.bin, a.work)
    print("privacy end-to-end: ok (%d analytics events, %d host calls, %d log lines checked)" % counts)


if __name__ == "__main__":
    main()
