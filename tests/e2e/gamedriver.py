"""Drives the desktop program through its automation interface, and serves the web services
on a loopback port so the game's requests can be checked."""
import http.server
import json
import os
import subprocess
import threading
import time


class LoopbackServer:
    """Records every request; answers 200 with an empty JSON object (or a body set per path)."""

    def __init__(self):
        self.requests = []
        self.bodies = {}
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                path = self.path.split("?", 1)[0]
                body = outer.bodies.get(path, b"{}")
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def paths(self, prefix):
        return [r for r in self.requests if r.startswith(prefix)]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class GameError(Exception):
    pass


class GameEnded(GameError):
    """The game ended itself (the farewell closed it); no more commands can be sent."""


class Game:
    def __init__(self, binary, data_dir, assets=None, seed=1, service_base=None, extra=(), env=None,
                 timeout=120):
        args = [binary, "--automation", "--data-dir", data_dir, "--seed", str(seed)]
        if assets:
            args += ["--assets", assets]
        if service_base:
            args += ["--service-base", service_base]
        args += list(extra)
        full_env = dict(os.environ)
        full_env.setdefault("SDL_VIDEODRIVER", "dummy")
        full_env.setdefault("SDL_AUDIODRIVER", "dummy")
        if env:
            full_env.update(env)
        self.timeout = timeout
        self.stderr_path = os.path.join(data_dir, "stderr.log")
        os.makedirs(data_dir, exist_ok=True)
        self.stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr, env=full_env)
        self.events = {"analytics": [], "audio": [], "http": [], "host": [], "log": []}
        self.frame = 0
        self.ended = False

    def send(self, cmd, **kw):
        if self.ended:
            raise GameEnded("the game has ended; %s not sent" % cmd)
        kw["cmd"] = cmd
        line = json.dumps(kw) + "\n"
        try:
            self.proc.stdin.write(line.encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise GameError("the game has gone (exit %s); stderr:\n%s" % (self.proc.poll(), self.tail()))
        reply = self.proc.stdout.readline()
        if not reply:
            raise GameError("no reply to %s (exit %s); stderr:\n%s" % (cmd, self.proc.wait(), self.tail()))
        data = json.loads(reply)
        if "frame" in data:
            self.frame = data["frame"]
        if data.get("ended"):
            self.ended = True
        return data

    def ok(self, cmd, **kw):
        data = self.send(cmd, **kw)
        if not data.get("ok"):
            raise GameError("%s failed: %s" % (cmd, data.get("error")))
        return data

    def tail(self, n=40):
        try:
            with open(self.stderr_path, "rb") as f:
                return b"".join(f.readlines()[-n:]).decode(errors="replace")
        except OSError:
            return ""

    def advance(self, seconds=None, frames=None):
        if frames is not None:
            return self.ok("advance", frames=frames)
        return self.ok("advance", seconds=seconds)

    def state(self):
        s = self.ok("state")
        for k, v in s.get("events", {}).items():
            self.events.setdefault(k, []).extend(v)
        return s

    def nodes(self):
        return self.ok("nodes")["tree"]

    def tap(self, x, y):
        return self.ok("tap", x=x, y=y)

    def touch(self, phase, x, y, id=0):
        return self.ok("touch", phase=phase, x=x, y=y, id=id)

    def drag(self, start, end, steps=12, id=0):
        self.touch("down", start[0], start[1], id)
        self.advance(frames=1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            self.touch("move", x, y, id)
            self.advance(frames=1)
        self.touch("up", end[0], end[1], id)
        self.advance(frames=1)

    def key(self, code, phase="both"):
        return self.ok("key", code=code, phase=phase)

    def wait_for(self, predicate, seconds, step=0.25, what="condition"):
        """Advances game time until predicate(state) holds; returns that state."""
        waited = 0.0
        while True:
            s = self.state()
            if predicate(s):
                return s
            if waited >= seconds or s.get("ended"):
                raise GameError("timed out after %.1f s of game time waiting for %s; last scene %s, members %s"
                                % (waited, what, s.get("scene"), s.get("members")))
            self.advance(seconds=step)
            waited += step
            if s.get("scene") == "TKB0700_SceneSplash":
                # The first-run extraction runs on a thread in real time while game time is
                # stepped as fast as the program answers: on a busy machine (a sanitizer build,
                # parallel tests) the stepped clock would outrun it. Let real time pass too.
                time.sleep(step * 0.05)

    def wait_ready(self, seconds=20, what="the scene to take input"):
        """Waits until the scene's opening is over (neither entering nor frozen) and input is
        delivered."""
        return self.wait_for(lambda s: s.get("ready"), seconds, what=what)

    def wait_scene(self, name, seconds=60):
        return self.wait_for(lambda s: s.get("scene") == name, seconds, what="scene " + name)

    def quit(self):
        try:
            self.send("quit")
        except GameError:
            pass
        return self.close()

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            rc = self.proc.wait(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            rc = self.proc.wait()
        self.stderr.close()
        return rc


def find(tree, pred, path=()):
    """Depth-first search of the node tree; yields (node, path of ancestors)."""
    if tree is None:
        return
    if pred(tree):
        yield tree, path
    for c in tree.get("children", []):
        yield from find(c, pred, path + (tree,))


def centre(node):
    x, y, w, h = node["bbox"]
    return (x + w / 2.0, y + h / 2.0)
