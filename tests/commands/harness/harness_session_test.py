#!/usr/bin/env python3
"""The harness commands end to end: vantrelo-invoke --session with fresh data and home
folders, fake claude/codex programs packed into package archives, and a loopback
registry that serves them with their sha512 integrity.

    harness_session_test.py PATH/TO/vantrelo-invoke
"""
import base64
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from invoke_session import Session as InvokeSession  # noqa: E402

INVOKE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1024 * 1024
CLAUDE_META = "/@anthropic-ai%2Fclaude-agent-sdk-linux-x64/0.3.321"
CODEX_META = "/@openai%2Fcodex/0.159.2-linux-x64"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def pack(tmp, kind, version, *extra):
    out = os.path.join(tmp, f"{kind}-{len(os.listdir(tmp))}.tgz")
    subprocess.run([sys.executable, os.path.join(HERE, "fixtures", "make_package.py"), kind, version, out, *extra],
                   check=True)
    with open(out, "rb") as f:
        return f.read()


def integrity_of(data):
    return "sha512-" + base64.b64encode(hashlib.sha512(data).digest()).decode()


class Registry:
    """Package metadata and archives on 127.0.0.1; `modes` bends the answers."""

    def __init__(self, log_path):
        self.packages = {}  # metadata path -> archive bytes
        self.modes = {}
        self.log_path = log_path
        registry = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with open(registry.log_path, "a") as f:
                    f.write(json.dumps({"event": "registry", "path": self.path}) + "\n")
                if self.path in registry.packages:
                    data = registry.packages[self.path]
                    integrity = registry.modes.get("integrity") or integrity_of(data)
                    if registry.modes.get("unpadded"):
                        integrity = integrity.rstrip("=")
                    if registry.modes.get("flip"):
                        digest = bytearray(hashlib.sha512(data).digest())
                        digest[17] ^= 1
                        integrity = "sha512-" + base64.b64encode(bytes(digest)).decode()
                    tarball = registry.modes.get("tarball") or f"http://127.0.0.1:{registry.port}/tarballs{self.path}.tgz"
                    body = json.dumps({"name": "x", "versions": {}, "dist": {"tarball": tarball,
                                                                               "integrity": integrity}}).encode()
                    return self.reply(200, body)
                if self.path.startswith("/tarballs/"):
                    if registry.modes.get("tarball_status"):
                        return self.reply(registry.modes["tarball_status"], b"broken")
                    data = registry.packages[self.path[len("/tarballs"):-len(".tgz")]]
                    if registry.modes.get("no_length"):
                        # HTTP/1.0 without a length: the body ends with the connection.
                        self.send_response(200)
                        self.end_headers()
                        self.wfile.write(data)
                        return
                    return self.reply(200, data)
                self.reply(404, b"{}")

            def reply(self, status, body):
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


def runs(log_path, *argv):
    with open(log_path) as f:
        entries = [json.loads(line) for line in f]
    return [e for e in entries if e.get("event") == "run" and (not argv or e["argv"] == list(argv))]


def log_entries(log_path):
    with open(log_path) as f:
        return [json.loads(line) for line in f]


def main():
    tmp = tempfile.mkdtemp(prefix="harness-session-")
    try:
        run_scenario(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("PASS")
    return 0


def run_scenario(tmp):
    packages = os.path.join(tmp, "packages")
    os.makedirs(packages)
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    log = os.path.join(tmp, "log.jsonl")
    open(log, "w").close()
    registry = Registry(log)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               HOME=home, FAKE_HARNESS_LOG=log, VANTRELO_HARNESS_REGISTRY=f"http://127.0.0.1:{registry.port}",
               ANTHROPIC_API_KEY="user-anthropic-key", OPENAI_API_KEY="user-openai-key", no_proxy="*")
    harness = os.path.join(tmp, "data", "Vantrelo", "harness")
    claude_bin = os.path.join(harness, "claude", "claude")

    good_claude = pack(packages, "claude", "2.1.321 (Claude Code)", "--pad", str(9 * MIB))
    registry.packages[CLAUDE_META] = good_claude

    s = InvokeSession(INVOKE, env, check)
    check(s.ok("detect_harness") == {"state": "missing"}, "a fresh start finds nothing installed")
    check(oct(os.stat(harness).st_mode & 0o777) == "0o700", "the harness folder is private")
    check(s.call("detect_harness", {"account": "nope"}) == (False, "no claude account nope"),
          "an unknown account fails before anything else")
    good, error = s.call("detect_harness", {"kind": "gemini"})
    check(not good and "gemini" in error and "claude" in error and "codex" in error, f"unknown kind: {error}")
    check(s.call("start_harness_login", {"onEvent": "__CHANNEL__:99"}) == (False, "claude is not installed"),
          "no sign-in without a program")

    # An outdated copy, recorded as the previous package version.
    old = pack(packages, "claude", "2.1.320 (Claude Code)")
    subprocess.run(["tar", "-xzf", "-", "-C", packages, "package/claude"], input=old, check=True)
    os.makedirs(os.path.dirname(claude_bin))
    shutil.copy(os.path.join(packages, "package", "claude"), claude_bin)
    with open(os.path.join(harness, "claude", ".version"), "w") as f:
        f.write("0.3.320")
    check(s.ok("detect_harness", {"kind": "claude"}) == {"state": "outdated", "path": claude_bin}, "outdated copy")

    a1 = s.ok("add_harness_account", {"label": "work"})
    a2 = s.ok("add_harness_account", {"label": None})
    check(a1["pending"] and a2["label"] == "" and a1["id"] != a2["id"], f"two pending accounts {a1} {a2}")
    with open(os.path.join(a1["dir"], "signed-in.json"), "w") as f:
        json.dump({"email": "old@example.com", "plan": "pro"}, f)

    n, ch = s.channel()
    path = s.ok("install_harness", {"onEvent": ch})
    check(path == claude_bin, f"install answers the binary path: {path}")
    events = s.events(n, until=lambda e: e["type"] == "done")
    types = [e["type"] for e in events]
    check(types[0] == "resolving" and types[-3:] == ["verifying", "extracting", "done"], f"install events {types}")
    downloads = [e for e in events if e["type"] == "downloading"]
    check(downloads and downloads[0] == {"type": "downloading", "received": 0, "total": len(good_claude)},
          f"first download event {downloads[:1]}")
    steps = [b["received"] - a["received"] for a, b in zip(downloads, downloads[1:])]
    check(len(downloads) == 3 and all(step >= 4 * MIB for step in steps), f"4 MiB progress steps {downloads}")
    check(events[-1] == {"type": "done", "path": claude_bin, "version": "2.1.321 (Claude Code)"}, f"{events[-1]}")

    entries = log_entries(log)
    first_registry = next(i for i, e in enumerate(entries) if e.get("event") == "registry")
    old_probes = [e for e in entries[:first_registry] if e.get("argv") == ["auth", "status", "--json"]
                  and e["version"].startswith("2.1.320")]
    check(sorted(e["env"].get("CLAUDE_CONFIG_DIR") for e in old_probes) == sorted([a1["dir"], a2["dir"]]),
          "both accounts are probed with the old copy before the download")
    accounts = s.ok("list_harness_accounts")
    check(accounts[0]["pending"] is False and accounts[0]["email"] == "old@example.com" and accounts[0]["plan"] == "pro",
          f"the signed-in account is confirmed: {accounts[0]}")
    check(accounts[1]["pending"] is True, "the signed-out account stays pending")
    with open(os.path.join(harness, "claude", ".version")) as f:
        check(f.read() == f"0.3.321 {os.path.getsize(claude_bin)}", "the version record")
    check(not os.path.exists(os.path.join(harness, "claude.part")), "no staging folder is left")

    check(s.ok("detect_harness", {"account": a2["id"]}) == {"state": "signedOut", "path": claude_bin}, "signed out")

    # Sign-in: the address from the terminal link, clean lines, the code as one line.
    # The program first fills its error pipe: both outputs must be read at once.
    open(os.path.join(a2["dir"], "loud"), "w").close()
    n, ch = s.channel()
    check(s.ok("start_harness_login", {"account": a2["id"], "onEvent": ch}) is None, "sign-in starts")
    s.events(n, until=lambda e: "paste the code" in e.get("line", ""))
    check(s.ok("submit_harness_login_code", {"account": a2["id"], "code": " 12 \n"}) is None, "code accepted")
    events = s.events(n, until=lambda e: e["type"] == "exit")
    urls = [e for e in events if e["type"] == "url"]
    lines = [e["line"] for e in events if e["type"] == "line" and not e["line"].startswith("noise ")]
    noise = [i for i, e in enumerate(events) if e.get("line", "").startswith("noise ")]
    last_out = max(i for i, e in enumerate(events) if e.get("line") == "Login successful")
    check(len(noise) == 2000 and min(noise) > last_out, "error lines come whole, after the output lines")
    check(urls == [{"type": "url", "url": "https://claude.ai/oauth/authorize?code=true&state=abc"}], f"url {urls}")
    check(lines == ["Opening your browser", "If it does not open, visit https://example.invalid/second and paste the code",
                    "Login successful", "a warning on stderr https://example.invalid/on-stderr"], f"lines {lines}")
    check(events[-1] == {"type": "exit", "code": 0}, f"exit {events[-1]}")
    codes = [e["code"] for e in log_entries(log) if e.get("event") == "code"]
    check(codes == ["12\n"], f"the program read {codes}")
    login_run = runs(log, "auth", "login", "--claudeai")[-1]
    check("ANTHROPIC_API_KEY" not in login_run["env"] and login_run["env"].get("OPENAI_API_KEY") == "user-openai-key",
          f"provider keys per kind: {login_run['env']}")
    check(login_run["env"].get("DISABLE_AUTOUPDATER") == "1" and login_run["env"].get("DISABLE_UPDATES") == "1",
          "updates are off")
    check(login_run["env"].get("CLAUDE_CONFIG_DIR") == a2["dir"], "the account folder is the home")
    check(login_run["fds"] == [0, 1, 2, 3], f"only standard streams are open (3 is the listing): {login_run['fds']}")
    check(login_run["cwd"] == os.path.join(harness, "cwd"), "the working folder")

    ready = {"state": "ready", "path": claude_bin, "account": {"email": "ada@example.com", "plan": "max"}}
    check(s.ok("detect_harness", {"account": a2["id"], "fresh": True}) == ready, "ready after the sign-in")
    check(s.ok("list_harness_accounts")[1]["pending"] is False, "the new account is confirmed")
    probes_before = len(runs(log, "auth", "status", "--json"))
    check(s.ok("detect_harness", {"account": a2["id"]}) == ready, "a cached answer")
    check(len(runs(log, "auth", "status", "--json")) == probes_before, "no process within 60 seconds")
    check(s.ok("logout_harness", {"account": a2["id"]}) is None, "sign-out")
    check(s.ok("detect_harness", {"account": a2["id"]})["state"] == "signedOut", "signed out after sign-out")

    with open(os.path.join(harness, "accounts.json")) as f:
        text = f.read()
    check(text.startswith('{\n  "claude": [\n    {\n      "id": ') and text.endswith('\n  "codex": []\n}'),
          "accounts.json layout")
    check(s.call("submit_harness_login_code", {"account": a1["id"], "code": "1"}) ==
          (False, "no claude sign-in is running"), "a code without a sign-in")

    # A second sign-in for one account stops the first; a cancel stops the second.
    first, first_ch = s.channel()
    second, second_ch = s.channel()
    check(s.ok("start_harness_login", {"account": a1["id"], "onEvent": first_ch}) is None, "first sign-in")
    s.events(first, until=lambda e: "paste the code" in e.get("line", ""))
    check(s.ok("start_harness_login", {"account": a1["id"], "onEvent": second_ch}) is None, "second sign-in")
    check(s.events(first, until=lambda e: e["type"] == "exit")[-1] == {"type": "exit", "code": None},
          "the older sign-in is stopped")
    s.events(second, until=lambda e: "paste the code" in e.get("line", ""))
    check(s.ok("cancel_harness_login", {"account": a1["id"]}) is None, "cancel")
    check(s.events(second, until=lambda e: e["type"] == "exit")[-1] == {"type": "exit", "code": None},
          "the cancelled sign-in ends without a code")
    check(s.ok("cancel_harness_login", {"account": a1["id"]}) is None, "a second cancel changes nothing")
    check(s.call("submit_harness_login_code", {"account": a1["id"], "code": "1"}) ==
          (False, "no claude sign-in is running"), "no sign-in after the cancel")
    for run in runs(log, "auth", "login", "--claudeai")[-2:]:
        check(not os.path.exists(f"/proc/{run['pid']}"), "stopped sign-ins leave no process")

    # Left for the next start: a pending account and leftovers of interrupted writes.
    a3 = s.ok("add_harness_account", {"label": "never confirmed"})
    open(os.path.join(harness, "y.part"), "w").close()
    os.makedirs(os.path.join(harness, "x.part", "inner"))
    s.close()

    s = InvokeSession(INVOKE, env, check)
    ids = [a["id"] for a in s.ok("list_harness_accounts")]
    # A second program on the same folders leaves the clean-ups to the first.
    open(os.path.join(harness, "live.part"), "w").close()
    other = InvokeSession(INVOKE, env, check)
    other.ok("list_harness_accounts")
    check(os.path.exists(os.path.join(harness, "live.part")), "a second program clears nothing")
    other.close()
    os.remove(os.path.join(harness, "live.part"))
    check(ids == [a1["id"], a2["id"]], f"the pending account is gone after a restart: {ids}")
    check(not os.path.exists(a3["dir"]), "its folder too")
    check(not os.path.exists(os.path.join(harness, "y.part")) and not os.path.exists(os.path.join(harness, "x.part")),
          "leftovers are cleared at start-up")

    # Installation failures, each with its message as the error and the last event.
    good_codex = pack(packages, "codex", "codex-cli 0.159.2")
    registry.packages[CODEX_META] = good_codex
    archive_part = os.path.join(harness, "codex-0.159.2-linux-x64.tgz.part")
    cases = [
        ({"integrity": "sha1-abc"}, "unsupported integrity format: sha1-abc"),
        ({"unpadded": True}, "integrity was not valid base64: " + integrity_of(good_codex).rstrip("=")),
        ({"flip": True}, "the downloaded harness failed its checksum"),
        ({"tarball_status": 500}, "download returned an error: HTTP status 500"),
        ({"tarball": "file:///etc/passwd"}, "download failed: Unsupported protocol"),
    ]
    for modes, message in cases:
        registry.modes = modes
        n, ch = s.channel()
        answer = s.call("install_harness", {"kind": "codex", "onEvent": ch})
        check(answer == (False, message), f"{modes}: {answer}")
        # Events and answers travel on different pipes: wait for the event.
        failed = s.events(n, until=lambda e: e["type"] == "failed")
        check(failed and failed[-1] == {"type": "failed", "message": message}, f"{modes}: failed event")
        if modes.get("flip"):
            check(not os.path.exists(archive_part), "an archive that fails its checksum is deleted")
    registry.modes = {"no_length": True}

    n, ch = s.channel()
    codex_bin = os.path.join(harness, "codex", "vendor", "x86_64-unknown-linux-musl", "bin", "codex")
    check(s.ok("install_harness", {"kind": "codex", "onEvent": ch}) == codex_bin, "codex installs")
    downloads = [e for e in s.events(n, until=lambda e: e["type"] == "done") if e["type"] == "downloading"]
    check(downloads == [{"type": "downloading", "received": 0, "total": None}],
          f"without a length the total is null: {downloads}")
    registry.modes = {}
    check(not os.path.exists(archive_part), "the archive is gone after an installation")
    requests = len([e for e in log_entries(log) if e.get("event") == "registry"])
    n, ch = s.channel()
    check(s.ok("install_harness", {"kind": "codex", "onEvent": ch}) == codex_bin, "a current copy answers at once")
    check(s.events(n, until=lambda e: e["type"] == "done") ==
          [{"type": "done", "path": codex_bin, "version": "0.159.2-linux-x64"}], "one done event, no resolving")
    check(len([e for e in log_entries(log) if e.get("event") == "registry"]) == requests, "no network access")
    check(s.ok("detect_harness", {"kind": "codex"}) == {"state": "signedOut", "path": codex_bin},
          "codex without credentials is signed out")
    c1 = s.ok("add_harness_account", {"kind": "codex"})
    claims = base64.urlsafe_b64encode(json.dumps(
        {"email": "c@example.com", "https://api.openai.com/auth": {"chatgpt_plan_type": "plus"}}).encode()).decode()
    with open(os.path.join(c1["dir"], "auth.json"), "w") as f:
        json.dump({"tokens": {"id_token": "h." + claims.rstrip("=") + ".s"}}, f)
    check(s.ok("detect_harness", {"kind": "codex", "account": c1["id"]}) ==
          {"state": "ready", "path": codex_bin, "account": {"email": "c@example.com", "plan": "plus"}},
          "codex identity from its credentials")

    # A download answering the wrong version never replaces the working copy.
    with open(os.path.join(harness, "claude", ".version"), "w") as f:
        f.write("0.3.320")
    registry.packages[CLAUDE_META] = pack(packages, "claude", "2.1.320 (Claude Code)")
    n, ch = s.channel()
    message = "the downloaded harness reports 2.1.320 (Claude Code), not the pinned 2.1.321"
    check(s.call("install_harness", {"onEvent": ch}) == (False, message), "wrong version refused")
    with open(claude_bin) as f:
        check('VERSION = "2.1.321 (Claude Code)"' in f.read(), "the working copy stays")
    check(not os.path.exists(os.path.join(harness, "claude.part")), "the refused copy is deleted")
    with open(os.path.join(harness, "claude", ".version"), "w") as f:
        f.write(f"0.3.321 {os.path.getsize(claude_bin)}")

    # A probe that hangs: ready without an account after 15 seconds, and no process left.
    open(os.path.join(harness, "cwd", "hang"), "w").close()
    started = time.monotonic()
    check(s.ok("detect_harness", {"fresh": True}, timeout=40) == {"state": "ready", "path": claude_bin},
          "a hung probe gives no answer")
    check(14 <= time.monotonic() - started < 30, "after the 15 second limit")
    hung = runs(log, "auth", "status", "--json")[-1]["pid"]
    check(not os.path.exists(f"/proc/{hung}"), "the hung probe was killed and reaped")
    os.remove(os.path.join(harness, "cwd", "hang"))

    # Removal: the copy goes, accounts stay, a cached sign-in no longer counts.
    check(s.ok("detect_harness", {"account": a1["id"]})["state"] == "ready", "a1 is signed in")
    check(s.ok("remove_harness") is None, "removal")
    check(not os.path.exists(os.path.join(harness, "claude")), "the kind folder is gone")
    check([a["id"] for a in s.ok("list_harness_accounts")] == [a1["id"], a2["id"]], "accounts are kept")
    check(os.path.isdir(a1["dir"]), "account folders are kept")
    check(s.ok("detect_harness", {"account": a1["id"]}) == {"state": "missing"}, "missing despite a cached sign-in")
    check(s.ok("remove_harness_account", {"kind": "codex", "account": c1["id"]}) is None, "account removal")
    check(not os.path.exists(c1["dir"]), "its folder goes")
    s.close()


sys.exit(main())
