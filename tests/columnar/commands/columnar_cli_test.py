#!/usr/bin/env python3
"""The column cache and the export rebuilds through vantrelo-invoke --session, against a
loopback storage server and a loopback patent document server: a sync with its events
and a second one that asks for nothing, reads while the server is stopped, a
revalidation, then a patent rebuild whose columns are read back by the manifest keys."""
import http.server
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import zlib

invoke = sys.argv[1]
document = open(sys.argv[2], "rb").read()
tmp = tempfile.TemporaryDirectory(prefix="vantrelo-columnar-cli-")
env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
env.update(XDG_DATA_HOME=os.path.join(tmp.name, "data"), XDG_CONFIG_HOME=os.path.join(tmp.name, "config"))
failures = []
requests = []


def check(cond, what):
    if not cond:
        failures.append(what)


COLUMNS = {"/index": (zlib.compress(b"A\nB"), None), "/title": (zlib.compress(b'"t1"\n"t2"'), None),
           "/status": (zlib.compress(b'"granted"\n"pending"'), '"s1"'), "/figures": (None, None)}
PATENTS = {"/docs/GOOD1/GOOD1.json": (200, document), "/docs/GONE1/GONE1.json": (404, b""),
           "/docs/FAIL1/FAIL1.json": (500, b""), "/docs/JUNK1/JUNK1.json": (200, b"[1,2")}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        requests.append(self.path)
        if self.path in PATENTS:
            status, body = PATENTS[self.path]
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        body, etag = COLUMNS.get(self.path, (None, None))
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if etag and self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.end_headers()
            return
        self.send_response(200)
        if etag:
            self.send_header("ETag", etag)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"


def session(calls):
    """One program state; each call is sent once the one before it has answered."""
    proc = subprocess.Popen([invoke, "--session"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    answers = {}
    for number, (command, args) in enumerate(calls, start=1):
        proc.stdin.write(f"{command} {json.dumps(args)}\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
        if not line:
            break
        kind, got, payload = line.split(" ", 2)
        answers[int(got)] = (kind, json.loads(payload))
    proc.stdin.close()
    proc.wait(timeout=120)
    stderr = proc.stderr.read()
    events = [json.loads(l.split(" ", 2)[2]) for l in stderr.splitlines() if l.startswith("channel ")]
    check(len(answers) == len(calls), f"{len(answers)} answers for {len(calls)} calls: {stderr[-2000:]}")
    return answers, events


entries = [{"attribute": a.strip("/"), "key": "k" + a, "url": base + a} for a in COLUMNS]
sync = {"database": "cloud1", "exportVersion": 7, "entries": entries, "prefetch": ["status"],
        "onEvent": "__CHANNEL__:1"}
answers, events = session([("columnar_sync_manifest", sync), ("columnar_sync_manifest", sync),
                           ("columnar_status", {"database": "cloud1"})])
check(answers[1] == ("result", {"exportVersion": 7, "complete": True, "fetched": 3, "fromCache": 0, "empty": 1,
                                "errors": 0}), f"first sync {answers.get(1)}")
check(answers[2][1]["fromCache"] == 4, f"second sync {answers.get(2)}")
check(requests.count("/index") == 1 and requests[0] == "/index", f"requests {requests}")
check(sum(e["type"] == "generationComplete" for e in events) == 2, f"events {events}")
check(answers[3][1]["currentVersion"] == 7 and answers[3][1]["complete"], f"status {answers.get(3)}")

server_port = server.server_address[1]
server.shutdown()
server.server_close()
read = {"database": "cloud1", "exportVersion": 7, "key": "k", "url": f"http://127.0.0.1:{server_port}/x"}
answers, _ = session([("columnar_get_column", dict(read, attribute="title")),
                      ("columnar_get_column", dict(read, attribute="other")),
                      ("columnar_get_column", dict(read, attribute="figures"))])
check(answers[1][0] == "result" and zlib.decompress(bytes(answers[1][1])) == b'"t1"\n"t2"', f"cached {answers.get(1)}")
check(answers[2] == ("error", {"kind": "offline", "attribute": "other"}), f"uncached {answers.get(2)}")
check(answers[3] == ("error", {"kind": "empty"}), f"empty {answers.get(3)}")

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"
entries = [{"attribute": a.strip("/"), "key": "k" + a, "url": base + a} for a in COLUMNS]
COLUMNS["/status"] = (zlib.compress(b'"granted"\n"granted"'), '"s2"')
revalidate = {"database": "cloud1", "exportVersion": 7, "entries": entries, "onEvent": "__CHANNEL__:2"}
answers, events = session([("columnar_revalidate", revalidate), ("columnar_revalidate", revalidate)])
# status changed; figures is still empty (404), which changes nothing.
check(answers[1] == ("result", {"checked": 2, "changed": ["status"], "throttled": False}), f"revalidate {answers}")
check(answers[2] == ("result", {"checked": 0, "changed": [], "throttled": True}), f"throttle {answers}")
check({"type": "columnChanged", "attribute": "status", "etag": '"s2"'} in events, f"events {events}")

created = subprocess.run([invoke, "local_db_create", json.dumps({"name": "Local", "org": "o"})], env=env,
                         capture_output=True, text=True, timeout=60)
db = json.loads(created.stdout)["id"]
with sqlite3.connect(os.path.join(tmp.name, "data", "Vantrelo", "store", "local", f"{db}.sqlite")) as conn:
    for pub in ["GOOD1", "GONE1", "FAIL1", "JUNK1"]:
        conn.execute("INSERT INTO patents (pub, added_at, corpus) VALUES (?, 0, 'pending')", (pub,))
rebuild = {"db": db, "patentDocumentsBaseUrl": base + "/docs/"}
manifest = {"db": db, "name": "manifest", "params": {"object": "patent"}}
answers, _ = session([("local_export_rebuild", rebuild), ("local_query", manifest), ("local_export_rebuild", rebuild)])
check(answers[1] == ("result", {"rebuilt": True, "exportVersion": 1, "fetched": 1, "missing": 1, "unreadable": 1,
                                "pending": 1}), f"rebuild {answers.get(1)}")
check(answers[3][1]["rebuilt"] is False, f"second rebuild {answers.get(3)}")
listed = answers[2][1]["entries"]
check(len(listed) == 23, f"manifest {answers.get(2)}")
reads = [("columnar_get_column", {"database": db, "exportVersion": 1, "attribute": e["attribute"], "key": e["key"]})
         for e in listed]
answers, _ = session(reads)
for n, entry in enumerate(listed, start=1):
    kind, payload = answers.get(n, ("missing", None))
    ok = kind == "result" and zlib.decompress(bytes(payload)).count(b"\n") == 3
    check(ok, f"column {entry['attribute']}: {kind}")

server.shutdown()
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
