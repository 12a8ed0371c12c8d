#!/usr/bin/env python3
"""Children end with the program that started them: an agent whose parent is killed
goes with it (its parent-death signal) and what it started itself goes at the next
start; a terminating signal ends every child's group; a session whose input has ended
does not wait forever for a run that hangs."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from invoke_session import Session as InvokeSession  # noqa: E402
from agent_session_test import alive, gone  # noqa: E402

INVOKE = sys.argv[1]
FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "fake_agent.sh")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def environment(tmp):
    home = os.path.join(tmp, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               HOME=home)
    claude = os.path.join(tmp, "data", "Vantrelo", "harness", "claude", "claude")
    os.makedirs(os.path.dirname(claude), exist_ok=True)
    shutil.copy(FAKE, claude)
    return env, claude


def wait_line(s, channel, prefix, timeout=20):
    end = time.time() + timeout
    with s.lock:
        while time.time() < end:
            for event in s.channels.get(channel, []):
                if event.get("type") == "line" and event["line"].startswith(prefix):
                    return event["line"]
            s.lock.wait(0.1)
    return None


def agent_with_grandchild(s, claude):
    """Starts a session whose agent starts a grandchild and then reads no more input."""
    n, channel = s.channel()
    sid = str(uuid.uuid4())
    started = s.ok("start_agent", {"spawn": {"binary": claude, "sessionId": sid, "args": []}, "onEvent": channel})
    s.ok("send_agent_line", {"sessionId": sid, "line": "orphan"})
    line = wait_line(s, n, "grandchild ")
    check(line is not None, "the agent did not report its grandchild")
    return started["pid"], int(line.split()[1]) if line else 0


def crash_then_start(tmp):
    env, claude = environment(tmp)
    s = InvokeSession(INVOKE, env, check)
    agent, grandchild = agent_with_grandchild(s, claude)
    s.proc.kill()  # no exit steps run
    s.proc.wait()
    check(gone(agent), f"the agent {agent} outlived its killed parent")
    check(alive(grandchild), "the grandchild is expected to survive the crash itself")
    records = os.path.join(tmp, "data", "Vantrelo", "processes")
    crashed = os.listdir(records)
    check(len(crashed) == 1, f"the crashed run's record: {crashed}")
    # The next start ends what the crashed run left running, and its record with it.
    subprocess.run([INVOKE, "detect_ai_cli", json.dumps({"kind": "claude"})], env=env, capture_output=True,
                   timeout=60)
    check(gone(grandchild), f"the grandchild {grandchild} survived the next start")
    check(not set(crashed) & set(os.listdir(records)), f"the crashed run's record stayed: {os.listdir(records)}")


def terminating_signal(tmp):
    env, claude = environment(tmp)
    s = InvokeSession(INVOKE, env, check)
    agent, grandchild = agent_with_grandchild(s, claude)
    s.proc.send_signal(signal.SIGTERM)
    try:
        code = s.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
        s.proc.kill()
    check(code == -signal.SIGTERM, f"SIGTERM ended vantrelo-invoke with {code}")
    check(gone(agent), "the agent outlived SIGTERM")
    check(gone(grandchild), "the grandchild outlived SIGTERM")


def hung_run_at_end_of_input(tmp):
    env, claude = environment(tmp)
    proc = subprocess.Popen([INVOKE, "--session", "--idle-limit", "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, text=True)
    call = {"kind": "claude", "args": [], "stdin": "orphan\n", "onEvent": "__CHANNEL__:1"}
    proc.stdin.write("spawn_ai_cli " + json.dumps(call) + "\n")
    proc.stdin.flush()
    grandchild = None
    for line in proc.stderr:
        if line.startswith("channel 1 ") and "grandchild " in line:
            grandchild = int(json.loads(line.split(" ", 2)[2])["line"].split()[1])
            break
    check(grandchild is not None, "the run did not report its grandchild")
    proc.stdin.close()  # no cancel id: only the idle bound can end it
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        code = None
        proc.kill()
    rest = proc.stderr.read()
    check(code == 3, f"vantrelo-invoke ended with {code} at the end of its input")
    check("ending 1 calls silent for 1 s" in rest, f"no word of the ended call: {rest!r}")
    if grandchild:
        check(gone(grandchild), "the hung run's child outlived vantrelo-invoke")


def main():
    for scenario in (crash_then_start, terminating_signal, hung_run_at_end_of_input):
        tmp = tempfile.mkdtemp(prefix="orphans-")
        try:
            scenario(tmp)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
