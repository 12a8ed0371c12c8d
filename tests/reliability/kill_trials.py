#!/usr/bin/env python3
"""Crash safety of the research database: `vantrelo-invoke --session` runs a long
sequence of mutations, each in its own undo step, and is killed with SIGKILL at a
random moment (seeded). After each kill the database must open with
PRAGMA integrity_check ok; every mutation that was answered must be there; a mutation
that was not answered is either wholly there (it committed just before the kill) or
not at all: its row, its undo operation and its event-log entry come together; and
the last step that is there can still be undone.

usage: kill_trials.py VANTRELO_INVOKE [--trials N] [--seed S] [--steps N]"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("invoke")
parser.add_argument("--trials", type=int, default=3)
parser.add_argument("--seed", type=int, default=31)
parser.add_argument("--steps", type=int, default=400)
options = parser.parse_args()


def environment(home):
    return dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "detect_leaks=0"))


def one_call(env, command, args):
    done = subprocess.run([options.invoke, command, json.dumps(args)], env=env, capture_output=True, text=True,
                          timeout=120)
    if done.returncode != 0:
        raise SystemExit(f"FAIL {command} {args}: exit {done.returncode} {done.stdout} {done.stderr}")
    return json.loads(done.stdout)


def mutation(i, db):
    """The i-th call of the sequence: pages and patents alternate, each in step s{i}."""
    if i % 2 == 0:
        fn, args = "pages:insert", {"type": "table", "name": f"p{i}"}
    else:
        fn, args = "records:insert", {"object": "patent", "records": [f"US{i}"]}
    return {"db": db, "fnName": fn, "args": args, "step": f"s{i}"}


def run_trial(trial, rng):
    home = tempfile.mkdtemp(prefix=f"vantrelo-kill-{trial}-")
    env = environment(home)
    db = one_call(env, "local_db_create", {"name": "Kill", "org": "o"})["id"]
    path = os.path.join(home, "data", "Vantrelo", "store", "local", db + ".sqlite")
    with sqlite3.connect(path) as con:
        events_before = con.execute("SELECT COUNT(*) FROM events").fetchone()[0]

    session = subprocess.Popen([options.invoke, "--session"], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    answered = set()

    def read_answers():
        for line in session.stdout:
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[0] == "result":
                answered.add(int(parts[1]) - 1)
            elif parts[0] == "error":
                answered.add(-1)

    reader = threading.Thread(target=read_answers)
    reader.start()
    # Calls are fed a few at a time so the kill lands among commits, not after them.
    kill_after = rng.uniform(0.05, 1.5)
    started = time.monotonic()
    try:
        for i in range(options.steps):
            session.stdin.write("local_mutate " + json.dumps(mutation(i, db)) + "\n")
            session.stdin.flush()
            if time.monotonic() - started > kill_after:
                break
            if i % 8 == 7:
                time.sleep(0.005)
        while time.monotonic() - started < kill_after:
            time.sleep(0.005)
    except BrokenPipeError:
        pass
    session.send_signal(signal.SIGKILL)
    session.wait()
    reader.join()
    if -1 in answered:
        raise SystemExit(f"FAIL trial {trial}: a mutation answered an error")

    con = sqlite3.connect(path)
    problems = []
    if con.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
        problems.append("integrity_check failed")
    pages = {name for (name,) in con.execute("SELECT doc ->> '$.name' FROM pages")}
    patents = {pub for (pub,) in con.execute("SELECT pub FROM patents WHERE deletedAt IS NULL")}
    steps = {step for (step,) in con.execute("SELECT doc ->> '$.step' FROM operations")}
    events = con.execute("SELECT COUNT(*) FROM events").fetchone()[0] - events_before
    present = []
    for i in range(options.steps):
        there = (f"p{i}" in pages) if i % 2 == 0 else (f"US{i}" in patents)
        if i in answered and not there:
            problems.append(f"answered call {i} is missing")
        if there != (f"s{i}" in steps):
            problems.append(f"call {i}: row there {there}, undo operation there {f's{i}' in steps}")
        if there:
            present.append(i)
    if present != list(range(len(present))):
        problems.append(f"calls present out of order: {present[:10]}...")
    if events != len(present):
        problems.append(f"{events} event-log entries for {len(present)} calls")
    con.close()

    if present:
        last = present[-1]
        ops = one_call(env, "local_query", {"db": db, "name": "operations_step", "params": {"step": f"s{last}"}})
        if len(ops) != 1:
            problems.append(f"step s{last} has {len(ops)} operations")
        else:
            op = ops[0]
            image = op["images"][0]
            write = {"kind": "stamp", "table": image["table"], "ids": [image["id"]], "deletedAt": op["stackedAt"]}
            undone = dict(op, state="undone")
            answer = one_call(env, "local_mutate", {"db": db, "fnName": "operations:apply", "args": {"writes": [
                write, {"kind": "operation", "id": op["_id"], "expect": {"state": "done"}, "doc": undone}]}})
            if answer != {"status": "applied"}:
                problems.append(f"undo of s{last} answered {answer}")
            con = sqlite3.connect(path)
            if image["table"] == "pages":
                gone = con.execute("SELECT doc ->> '$.deletedAt' IS NOT NULL FROM pages WHERE id = ?",
                                   (image["id"],)).fetchone()[0]
            else:
                gone = con.execute("SELECT deletedAt IS NOT NULL FROM patents WHERE pub = ?", (image["id"],)).fetchone()[0]
            if not gone:
                problems.append(f"undo of s{last} left the row live")
            con.close()
    subprocess.run(["rm", "-rf", home])
    return len(answered), len(present), problems


rng = random.Random(options.seed)
failed = 0
for trial in range(options.trials):
    answered, present, problems = run_trial(trial, rng)
    status = "ok" if not problems else "FAIL " + "; ".join(problems[:5])
    print(f"trial {trial}: {answered} answered, {present} present: {status}", flush=True)
    failed += bool(problems)
print(f"{options.trials - failed} of {options.trials} kill trials survived")
sys.exit(1 if failed else 0)
