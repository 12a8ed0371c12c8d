#!/usr/bin/env python3
"""vantrelo-invoke --session drives a headless chromium: a DevTools message and its
answer, a download read once, a close that ends the browser's whole process group,
and a browser killed from outside."""
import atexit
import http.server
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

invoke = sys.argv[1]
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
env = dict(os.environ, XDG_DATA_HOME=f"{tmp}/data", XDG_CONFIG_HOME=f"{tmp}/config", no_proxy="*")
PDF = b"%PDF-1.7 downloaded patent"


class Files(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'attachment; filename="p.pdf"')
        self.send_header("Content-Length", str(len(PDF)))
        self.end_headers()
        self.wfile.write(PDF)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Files)
threading.Thread(target=server.serve_forever, daemon=True).start()

proc = subprocess.Popen([invoke, "--session"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, env=env, text=True, bufsize=1)
answers, events = queue.Queue(), []
events_lock = threading.Condition()


def read_answers():
    for line in proc.stdout:
        answers.put(line.rstrip("\n"))


def read_events():
    for line in proc.stderr:
        if line.startswith("channel "):
            _, channel, payload = line.rstrip("\n").split(" ", 2)
            with events_lock:
                events.append((int(channel), json.loads(payload)))
                events_lock.notify_all()


threading.Thread(target=read_answers, daemon=True).start()
threading.Thread(target=read_events, daemon=True).start()
calls = 0


def fail(message):
    print("FAIL:", message)
    proc.kill()
    sys.exit(1)


def call(command, args):
    global calls
    calls += 1
    proc.stdin.write(f"{command} {json.dumps(args)}\n")
    proc.stdin.flush()
    line = answers.get(timeout=30)
    kind, number, payload = line.split(" ", 2)
    if int(number) != calls:
        fail(f"answer {line} for call {calls}")
    return kind, json.loads(payload)


def wait_event(pred, timeout=30):
    deadline = time.time() + timeout
    with events_lock:
        while True:
            for channel, event in events:
                if pred(channel, event):
                    return event
            left = deadline - time.time()
            if left <= 0:
                fail(f"no such event among {events[-5:]}")
            events_lock.wait(left)


def cdp_message(channel, method=None, answer_id=None):
    def pred(c, e):
        if c != channel or e.get("type") != "message":
            return False
        m = json.loads(e["data"])
        return (method is None or m.get("method") == method) and (answer_id is None or m.get("id") == answer_id)
    return pred


def send(session, message):
    kind, value = call("browser_cdp_send", {"sessionId": session, "data": json.dumps(message)})
    if kind != "result" or value is not None:
        fail(f"cdp send: {kind} {value}")


def group_gone(pid):
    for _ in range(250):
        if subprocess.run(["pgrep", "-g", str(pid)], stdout=subprocess.DEVNULL).returncode == 1:
            return True
        time.sleep(0.02)
    return False


def gone(path):
    for _ in range(250):
        if not os.path.exists(path):
            return True
        time.sleep(0.02)
    return False


kind, launched = call("browser_launch", {"onEvent": "__CHANNEL__:1"})
if kind != "result" or launched["kind"] != "chromium":
    fail(f"launch: {kind} {launched}")
sid, profile = launched["id"], os.path.dirname(launched["downloadPath"])

send(sid, {"id": 1, "method": "Browser.getVersion"})
wait_event(cdp_message(1, answer_id=1))

send(sid, {"id": 2, "method": "Browser.setDownloadBehavior",
           "params": {"behavior": "allowAndName", "downloadPath": launched["downloadPath"], "eventsEnabled": True}})
wait_event(cdp_message(1, answer_id=2))
send(sid, {"id": 3, "method": "Target.createTarget",
           "params": {"url": f"http://127.0.0.1:{server.server_port}/p.pdf"}})
done = wait_event(lambda c, e: cdp_message(1, "Browser.downloadProgress")(c, e)
                  and json.loads(e["data"])["params"]["state"] == "completed")
guid = json.loads(done["data"])["params"]["guid"]
kind, data = call("browser_read_download", {"sessionId": sid, "guid": guid})
if kind != "result" or bytes(data) != PDF:
    fail(f"download: {kind} {data}")
kind, again = call("browser_read_download", {"sessionId": sid, "guid": guid})
if kind != "error" or not again.startswith(f"could not read download {guid}: "):
    fail(f"second read: {kind} {again}")

kind, value = call("browser_close", {"sessionId": sid})
closed = wait_event(lambda c, e: c == 1 and e["type"] == "closed")
if closed["reason"] != "closed":
    fail(f"close reason {closed}")
if not group_gone(launched["pid"]):
    fail("browser group still alive after close")
if not gone(profile):
    fail("profile left after close")
kind, value = call("browser_cdp_send", {"sessionId": sid, "data": "{}"})
if (kind, value) != ("error", "no-session"):
    fail(f"send after close: {kind} {value}")

kind, second = call("browser_launch", {"onEvent": "__CHANNEL__:2"})
if kind != "result":
    fail(f"second launch: {second}")
os.kill(second["pid"], signal.SIGKILL)
closed = wait_event(lambda c, e: c == 2 and e["type"] == "closed")
if closed["reason"] not in ("browser exited with code 137", "websocket ended",
                            "browser closed the devtools socket", "websocket error"):
    fail(f"kill reason {closed}")
if not group_gone(second["pid"]) or not gone(os.path.dirname(second["downloadPath"])):
    fail("browser or profile left after the kill")

proc.stdin.close()
if proc.wait(timeout=30) != 0:
    fail("session exit code")
server.shutdown()
print("PASS")
