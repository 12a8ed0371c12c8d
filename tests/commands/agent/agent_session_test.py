#!/usr/bin/env python3
"""Agent sessions end to end: vantrelo-invoke --session with fresh data and home, the
fake agent program placed where the installer puts claude."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from invoke_session import Session as InvokeSession  # noqa: E402

INVOKE = sys.argv[1]
FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "fake_agent.sh")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # The process can be reaped between the check above and the read.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


# Far beyond what a loaded machine needs to end a process; a passing test waits only as
# long as the ending takes.
LONG_WAIT = 30


def gone(pid, timeout=LONG_WAIT):
    end = time.time() + timeout
    while time.time() < end:
        if not alive(pid):
            return True
        time.sleep(0.05)
    return False


def running_with(marker):
    """Process ids whose command line holds `marker`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if marker.encode() in f.read().split(b"\0") and alive(int(entry)):
                    found.append(int(entry))
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass
    return found


def stops_right_after_starts(s, claude, tries=8):
    """start_agent and stop_agent for one id on consecutive lines: the stop finds the start every time,
    whichever of them the dispatcher's threads get to first, and no agent is left running."""
    for i in range(tries):
        sid = f"quick-{i}-{uuid.uuid4()}"
        marker = f"marker-{sid}"
        channel = 100 + i
        start = s.send("start_agent", {"spawn": {"binary": claude, "sessionId": sid, "args": [marker]},
                                       "onEvent": f"__CHANNEL__:{channel}"})
        stop = s.send("stop_agent", {"sessionId": sid})
        check(s.wait(stop) == (True, None), f"try {i}: stop_agent answers null")
        good, started = s.wait(start)
        if good:
            # The start won the race: the stop must still have ended what it started.
            ended = s.events(channel, lambda e: e["type"] == "exit")
            check(ended[-1:] == [{"type": "exit", "code": None}], f"try {i}: the started session ends: {ended}")
            check(gone(started["pid"]), f"try {i}: the started child is gone")
        else:
            check(started == f"session {sid} was stopped during its start", f"try {i}: start answered {started}")
        end = time.time() + LONG_WAIT
        while running_with(marker) and time.time() < end:
            time.sleep(0.05)
        check(not running_with(marker), f"try {i}: an agent runs on after its stop")
        good, again = s.call("send_agent_line", {"sessionId": sid, "line": "x"})
        check(not good and again == f"session {sid} is not running", f"try {i}: after the stop {again}")


def main():
    tmp = tempfile.mkdtemp(prefix="agent-session-")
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
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               HOME=home)
    harness = os.path.join(tmp, "data", "Vantrelo", "harness")
    claude = os.path.join(harness, "claude", "claude")
    os.makedirs(os.path.dirname(claude))
    shutil.copy(FAKE, claude)
    sessions = os.path.join(harness, "sessions")

    s = InvokeSession(INVOKE, env, check)
    good, detected = s.call("detect_ai_cli", {"kind": "claude"})
    check(good and detected == {"installed": True, "path": claude, "loggedIn": None}, f"detect_ai_cli {detected}")
    stops_right_after_starts(s, claude)

    sid = str(uuid.uuid4())
    skills = [{"name": "prior-art", "description": 'Finds "prior art"', "body": "Steps.",
               "files": [{"path": "docs/ref.md", "content": "r"}, {"path": "../escape.md", "content": "x"},
                         {"path": "SKILL.md", "content": "x"}]}]
    spawn = {"binary": claude, "sessionId": sid, "systemPrompt": "Be brief.", "mcpConfig": '{"token":"t"}',
             "allowedTools": ["Read", "Grep"], "skills": skills}
    good, started = s.call("start_agent", {"spawn": spawn, "onEvent": "__CHANNEL__:3"})
    check(good and list(started) == ["pid", "workdir", "skillsDir"], f"start_agent answered {started}")
    if not good:
        return
    folder = os.path.join(sessions, sid)
    root = os.path.join(folder, "vantrelo-skills")
    check(started["workdir"] == folder and started["skillsDir"] == os.path.join(root, "skills"), f"paths {started}")

    s.call("send_agent_line", {"sessionId": sid, "line": "hello"})
    s.events(3, lambda e: e == {"type": "line", "line": "hello"})
    with open(os.path.join(folder, "argv"), "rb") as f:
        argv = f.read().split(b"\0")[:-1]
    check(len(argv) == 24 + 11 and argv[14] == b"" and argv[13] == b"--setting-sources", f"fixed part {argv[:24]}")
    check(argv[24:] == [b"--session-id", sid.encode(), b"--system-prompt-file",
                        os.path.join(folder, "system-prompt.txt").encode(), b"--strict-mcp-config", b"--mcp-config",
                        os.path.join(folder, "mcp.json").encode(), b"--plugin-dir", root.encode(),
                        b"--allowedTools", b"Read,Grep"], f"groups {argv[24:]}")
    check(os.path.getsize(os.path.join(root, "plugin.json")) == 95, "plugin.json is 95 bytes")
    skill_dir = os.path.join(root, "skills", "prior-art")
    with open(os.path.join(skill_dir, "SKILL.md")) as f:
        check(f.read() == '---\nname: prior-art\ndescription: "Finds \\"prior art\\""\n---\n\nSteps.\n', "SKILL.md")
    check(sorted(os.listdir(skill_dir)) == ["SKILL.md", "docs"], f"skill files {os.listdir(skill_dir)}")
    with open(os.path.join(folder, "last-used")) as f:
        stamp = f.read()
    check(stamp.isdigit() and abs(int(stamp) - time.time()) < 60, f"last-used {stamp!r}")
    check(stat.S_IMODE(os.stat(os.path.join(folder, "mcp.json")).st_mode) == 0o600, "mcp.json is private")
    check(stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "the session folder is private")
    with open(os.path.join(folder, "env")) as f:
        check("DISABLE_AUTOUPDATER=1\n" in f.read(), "the account environment reaches the child")

    good, again = s.call("start_agent", {"spawn": spawn, "onEvent": "__CHANNEL__:4"})
    check(not good and again == f"session {sid} is already running", f"second start {again}")
    good, refused = s.call("start_agent", {"spawn": dict(spawn, sessionId="x1", binary="/bin/sh"),
                                           "onEvent": "__CHANNEL__:5"})
    check(not good and refused == "could not start harness: not the installed claude", f"other binary {refused}")

    check(s.call("stop_agent", {"sessionId": sid}) == (True, None), "stop_agent answers null")
    events = s.events(3, lambda e: e["type"] == "exit")
    check(events[-1] == {"type": "exit", "code": None}, f"stopped session ends with {events[-1]}")
    check(gone(started["pid"]), "the stopped child is gone")
    check(not os.path.exists(folder), "the id's folder is removed")
    good, stopped = s.call("send_agent_line", {"sessionId": sid, "line": "x"})
    check(not good and stopped == f"session {sid} is not running", f"after stop {stopped}")

    good, kept = s.call("start_agent", {"spawn": {"binary": claude, "sessionId": "k1", "workspace": "w1",
                                                  "args": []}, "onEvent": "__CHANNEL__:6"})
    check(good, f"workspace start {kept}")
    s.call("send_agent_line", {"sessionId": "k1", "line": "exit 3"})
    check(s.events(6, lambda e: e["type"] == "exit")[-1] == {"type": "exit", "code": 3}, "exit 3 reports 3")
    check(os.path.isdir(os.path.join(sessions, "w1")), "the workspace folder stays")

    good, running = s.call("start_agent", {"spawn": {"binary": claude, "sessionId": "r1", "args": []},
                                           "onEvent": "__CHANNEL__:7"})
    check(good, f"last start {running}")
    s.proc.stdin.close()
    check(s.proc.wait(timeout=30) == 0, "the session program ends cleanly")
    if good:
        check(gone(running["pid"]), "closing the session program's input leaves no agent process")

    attach = subprocess.run([INVOKE, "write_agent_attachment", "--body", "-", "--header", "workspace=w1",
                             "--header", "file-name=my file (1).pdf"], input=b"abc", capture_output=True, env=env,
                            timeout=30)
    path = os.path.join(sessions, "w1", "attachments", "ba7816bf-myfile1.pdf")
    check(attach.returncode == 0 and json.loads(attach.stdout) == path, f"attachment {attach.stdout!r}")
    if os.path.exists(path):
        with open(path, "rb") as f:
            check(f.read() == b"abc", "the attachment holds the body")


if __name__ == "__main__":
    sys.exit(main())
