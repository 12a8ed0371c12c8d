#!/usr/bin/env python3
"""local_query through vantrelo-invoke on a real research database file: a database made
with local_db_create, seeded from outside with the named-query fixture, answers every
case of the fixture's table exactly (member order included) in one session."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

invoke, fixtures = sys.argv[1], sys.argv[2]
tmp = tempfile.TemporaryDirectory(prefix="vantrelo-local-query-")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp.name, "data"),
           XDG_CONFIG_HOME=os.path.join(tmp.name, "config"))
local = os.path.join(tmp.name, "data", "Vantrelo", "store", "local")
failures = []


def ordered(text):
    return json.loads(text, object_pairs_hook=list)


def check(cond, what):
    if not cond:
        failures.append(what)


created = subprocess.run([invoke, "local_db_create", json.dumps({"name": "Queries", "org": "o"})], env=env,
                         capture_output=True, text=True, timeout=60)
if created.returncode != 0:
    sys.exit(f"FAIL local_db_create: {created.stdout} {created.stderr}")
db_id = json.loads(created.stdout)["id"]

path = os.path.join(local, f"{db_id}.sqlite")
with sqlite3.connect(path) as seed:
    check(seed.execute("PRAGMA user_version").fetchone()[0] == 12, "schema version")
    seed.executescript(open(os.path.join(fixtures, "query_fixture.sql"), encoding="utf-8").read())

with open(os.path.join(fixtures, "query_cases.json"), encoding="utf-8") as f:
    cases = json.load(f)

calls = [("local_query", {"db": db_id, "name": c["name"], "params": c["params"]}) for c in cases]
calls += [
    ("local_query", {"db": db_id, "name": "values_all"}),  # params is required (null is a value)
    ("local_query", {"db": "nope", "name": "values_all", "params": {}}),
    ("local_query", {"db": "../x", "name": "values_all", "params": {}}),
]
session = subprocess.run([invoke, "--session"], env=env, capture_output=True, text=True, timeout=240,
                         input="".join(f"{command} {json.dumps(args)}\n" for command, args in calls))
answers = {}
for line in session.stdout.splitlines():
    kind, number, payload = line.split(" ", 2)
    answers[int(number)] = (kind, payload)
check(len(answers) == len(calls), f"{len(answers)} answers for {len(calls)} calls: {session.stderr[-2000:]}")

for n, c in enumerate(cases, start=1):
    kind, payload = answers.get(n, ("missing", "null"))
    what = f"{c['name']} {json.dumps(c['params'])}"
    if "error" in c:
        check(kind == "error" and ordered(payload) == ordered(json.dumps(c["error"])), f"{what}: {kind} {payload}")
    else:
        check(kind == "result" and ordered(payload) == ordered(json.dumps(c["result"])), f"{what}: {kind} {payload}")

base = len(cases)
kind, payload = answers.get(base + 1, ("missing", ""))
check(kind == "error" and "params" in payload, f"without params: {kind} {payload}")
kind, payload = answers.get(base + 2, ("missing", ""))
check(kind == "error" and json.loads(payload) == {"kind": "io", "message": "unknown local database: nope"},
      f"unknown database: {payload}")
kind, payload = answers.get(base + 3, ("missing", ""))
check(kind == "error" and json.loads(payload) == {"kind": "io", "message": "invalid path segment: ../x"},
      f"bad id: {payload}")
check("event store://changed" not in session.stderr, "local_query sent a change event")

if failures:
    print("\n".join(failures[:40]))
    sys.exit(f"FAIL: {len(failures)} checks")
print(f"ok: {len(cases)} cases")
