#!/usr/bin/env python3
"""vantrelo-invoke takes a development release server and key from its environment:
204 answers null; a newer signed release is downloaded into the updates folder."""
import atexit
import base64
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

invoke = sys.argv[1]
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
INSTALLER = b"#!/bin/sh\nexit 0\n"
subprocess.run(["minisign", "-G", "-W", "-f", "-p", f"{tmp}/k.pub", "-s", f"{tmp}/k.key"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with open(f"{tmp}/setup.run", "wb") as f:
    f.write(INSTALLER)
subprocess.run(["minisign", "-S", "-s", f"{tmp}/k.key", "-m", f"{tmp}/setup.run", "-t", "version:2099.1.0"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
pubkey = base64.b64encode(open(f"{tmp}/k.pub", "rb").read()).decode()
signature = base64.b64encode(open(f"{tmp}/setup.run.minisig", "rb").read()).decode()
answers = {}


class Release(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        status, body = answers.get(self.path, (404, b""))
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Release)
threading.Thread(target=server.serve_forever, daemon=True).start()
base_url = f"http://127.0.0.1:{server.server_port}"
env = dict(os.environ, XDG_DATA_HOME=f"{tmp}/data", XDG_CONFIG_HOME=f"{tmp}/config", no_proxy="*",
           VANTRELO_DESKTOP_UPDATER_ENDPOINT=f"{base_url}/desktop/{{{{target}}}}-{{{{arch}}}}/latest.json",
           VANTRELO_DESKTOP_UPDATER_PUBKEY=pubkey)


def check():
    done = subprocess.run([invoke, "check_for_update"], env=env, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.strip()


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


answers["/desktop/linux-x86_64/latest.json"] = (204, b"")
if check() != (0, "null"):
    fail(f"204: {check()}")
manifest = {"version": "2099.1.0", "platforms": {"linux-x86_64": {"url": f"{base_url}/setup.run", "signature": signature}}}
answers["/desktop/linux-x86_64/latest.json"] = (200, json.dumps(manifest).encode())
answers["/setup.run"] = (200, INSTALLER)
if check() != (0, '"2099.1.0"'):
    fail(f"newer: {check()}")
installer = f"{tmp}/data/Vantrelo/updates/2099.1.0/setup.run"
if open(installer, "rb").read() != INSTALLER:
    fail("installer not stored")
server.shutdown()
print("PASS")
