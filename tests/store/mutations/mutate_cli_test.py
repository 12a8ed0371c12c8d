#!/usr/bin/env python3
"""Named mutations through vantrelo-invoke with fresh data folders, one process per call
(so each call's change notices are its own): create a research database, insert and
rename a page in an undo step, read the step's operation, undo it with a guarded
write, see a stale guard answer a conflict and write nothing, see an unknown mutation
leave the database untouched, and see which calls announce store://changed."""
import hashlib
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

invoke = sys.argv[1]
tmp = tempfile.TemporaryDirectory(prefix="vantrelo-mutate-cli-")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp.name, "data"),
           XDG_CONFIG_HOME=os.path.join(tmp.name, "config"))
local = os.path.join(tmp.name, "data", "Vantrelo", "store", "local")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def call(command, args, expect_ok=True):
    """The answer and the store://changed notices of one call."""
    done = subprocess.run([invoke, command, json.dumps(args)], env=env, capture_output=True, text=True, timeout=60)
    if (done.returncode == 0) != expect_ok:
        sys.exit(f"FAIL {command} {args}: exit {done.returncode} {done.stdout} {done.stderr}")
    notices = [json.loads(line.split(" ", 2)[2]) for line in done.stderr.splitlines()
               if line.startswith("event store://changed ")]
    return json.loads(done.stdout), notices


def mutate(fn, args, expect_ok=True, **options):
    return call("local_mutate", dict({"db": db_id, "fnName": fn, "args": args}, **options), expect_ok)


def research():
    return sqlite3.connect(os.path.join(local, db_id + ".sqlite"))


def content_digest():
    """Every table's rows: each call is its own process, whose open and close may
    checkpoint the write-ahead log, so the files' bytes are no measure of a change."""
    digest = hashlib.sha256()
    with research() as db:
        for line in db.iterdump():
            digest.update(line.encode())
    return digest.hexdigest()


created, notices = call("local_db_create", {"name": "Claims study", "org": "acme"})
db_id = created["id"]
with research() as db:
    check(db.execute("PRAGMA user_version").fetchone()[0] == 12, "a version-12 research database")
changed = {"db": db_id, "registry": False}

page, notices = mutate("pages:insert", {"type": "table", "name": "Alpha"})
check(isinstance(page, str) and page.startswith("l0c") and len(page) == 32, f"page id {page}")
check(notices == [changed], f"pages:insert notices {notices}")
_, notices = mutate("pages:rename", {"page": page, "name": "Beta"}, step="s1")
check(notices == [changed], f"pages:rename notices {notices}")

ops, _ = call("local_query", {"db": db_id, "name": "operations_step", "params": {"step": "s1"}})
check(len(ops) == 1, f"one operation in step s1: {ops}")
op = ops[0]
image = op["images"][0]
check(image["table"] == "pages" and image["id"] == page, f"image {image}")
check(image["before"]["name"] == "Alpha" and image["after"]["name"] == "Beta", f"image names {image}")

# The interface's undo of the step: the page back to its old name, the operation undone.
undone = dict(op, state="undone", changedAt=op["changedAt"] + 1)
undo = [{"kind": "fields", "table": "pages", "id": page, "expect": {"name": "Beta"}, "set": {"name": "Alpha"}},
        {"kind": "operation", "id": op["_id"], "expect": {"state": "done"}, "doc": undone}]
answer, notices = mutate("operations:apply", {"writes": undo, "event": {"action": "undo", "description": "Undo"}})
check(answer == {"status": "applied"}, f"undo answer {answer}")
check(notices == [{"db": db_id, "registry": True}], f"operations:apply notices {notices}")
with research() as db:
    name = db.execute("SELECT doc ->> '$.name' FROM pages WHERE id = ?", (page,)).fetchone()[0]
    state = db.execute("SELECT doc ->> '$.state' FROM operations WHERE id = ?", (op["_id"],)).fetchone()[0]
check(name == "Alpha", f"page name after undo {name}")
check(state == "undone", f"operation state after undo {state}")

# The same undo again: its guards are stale now, so nothing is written.
before = content_digest()
answer, _ = mutate("operations:apply", {"writes": undo})
check(answer == {"status": "conflict", "reason": f"pages {page} changed"}, f"stale answer {answer}")
check(content_digest() == before, "a conflict writes nothing")

error, notices = mutate("pages:delete", {"page": page}, expect_ok=False, step="s2")
check(error == {"kind": "io", "message": "unsupported local mutation: pages:delete"}, f"unknown mutation {error}")
check(notices == [], "a failed mutation announces nothing")
check(content_digest() == before, "an unknown mutation leaves the database unchanged")

_, notices = mutate("records:insert", {"object": "paper", "records": ["W1"]})
check(notices == [{"db": db_id, "registry": True}], f"records:insert notices {notices}")
_, notices = mutate("records:cache", {"object": "paper", "rows": [{"id": "W1", "doc": {"title": "T"}}]})
check(notices == [], f"records:cache announces nothing: {notices}")
_, notices = mutate("pages:rename", {"page": page, "name": "Gamma"}, silent=True)
check(notices == [changed], f"a silent mutation still announces: {notices}")
listed, _ = call("local_db_list", {})
check(listed[0]["counts"]["paper"] == 1, f"registry counts {listed}")

with research() as db:
    check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "integrity")
    check(db.execute("PRAGMA foreign_key_check").fetchall() == [], "foreign keys")

if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print("PASS")
