#!/usr/bin/env python3
"""The export manifests and the cached record members through vantrelo-invoke: with an
export version set for every kind, local_query manifest lists "index" and then the
export columns of patents, papers and standards exactly as listed in
manifest_columns.json, and records:cache keeps a paper's and a standard's key and
column members only."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

invoke, fixture = sys.argv[1], sys.argv[2]
tmp = tempfile.TemporaryDirectory(prefix="vantrelo-manifest-cli-")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp.name, "data"),
           XDG_CONFIG_HOME=os.path.join(tmp.name, "config"))
local = os.path.join(tmp.name, "data", "Vantrelo", "store", "local")
columns = json.load(open(fixture, encoding="utf-8"))
versions = {"patent": 5, "paper": 6, "standard": 7}
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


created = subprocess.run([invoke, "local_db_create", json.dumps({"name": "Manifests", "org": "o"})], env=env,
                         capture_output=True, text=True, timeout=60)
if created.returncode != 0:
    sys.exit(f"FAIL local_db_create: {created.stdout} {created.stderr}")
db_id = json.loads(created.stdout)["id"]
with sqlite3.connect(os.path.join(local, f"{db_id}.sqlite")) as db:
    db.execute("UPDATE databases SET doc = json_set(doc, '$.metadata.export_versions', json(?))",
               (json.dumps(versions),))

# Every member a record may carry, and one that is no column.
paper_doc = {name: f"p-{name}" for name in columns["paper"]}
paper_doc.update({"id": "W1", "junk": 1})
standard_doc = {name: f"s-{name}" for name in columns["standard"]}
standard_doc.update({"standard_id": "S1", "id": "not kept", "junk": 2})
calls = [("local_query", {"db": db_id, "name": "manifest", "params": {"object": kind}}) for kind in versions]
calls += [
    ("local_mutate", {"db": db_id, "fnName": "records:insert", "args": {"object": "paper", "records": ["W1"]}}),
    ("local_mutate", {"db": db_id, "fnName": "records:insert", "args": {"object": "standard", "records": ["S1"]}}),
    ("local_mutate", {"db": db_id, "fnName": "records:cache",
                      "args": {"object": "paper", "rows": [{"id": "W1", "doc": paper_doc}]}}),
    ("local_mutate", {"db": db_id, "fnName": "records:cache",
                      "args": {"object": "standard", "rows": [{"id": "S1", "doc": standard_doc}]}}),
]
session = subprocess.run([invoke, "--session"], env=env, capture_output=True, text=True, timeout=120,
                         input="".join(f"{command} {json.dumps(args)}\n" for command, args in calls))
answers = {}
for line in session.stdout.splitlines():
    kind, number, payload = line.split(" ", 2)
    answers[int(number)] = (kind, json.loads(payload))
check(len(answers) == len(calls), f"{len(answers)} answers for {len(calls)} calls: {session.stderr[-2000:]}")

for n, kind in enumerate(versions, start=1):
    status, result = answers.get(n, ("missing", None))
    scope = db_id if kind == "patent" else f"{db_id}_{kind}"
    version = versions[kind]
    expected = [{"attribute": name, "key": f"local/{scope}/{version}/{name}", "url": None}
                for name in ["index"] + columns[kind]]
    check(status == "result" and result["exportVersion"] == version and result["entries"] == expected,
          f"manifest {kind}: {status} {json.dumps(result)[:300]}")
for n in range(len(versions) + 1, len(calls) + 1):
    check(answers.get(n, ("missing",))[0] == "result", f"call {n}: {answers.get(n)}")

with sqlite3.connect(os.path.join(local, f"{db_id}.sqlite")) as db:
    paper = json.loads(db.execute("SELECT doc FROM papers WHERE id = 'W1'").fetchone()[0])
    standard = json.loads(db.execute("SELECT doc FROM standards WHERE id = 'S1'").fetchone()[0])
check(sorted(paper) == sorted(["id"] + columns["paper"]), f"cached paper members: {sorted(paper)}")
check(sorted(standard) == sorted(["standard_id"] + columns["standard"]), f"cached standard members: {sorted(standard)}")
check(paper["fwci"] == "p-fwci" and standard["standard_id"] == "S1", "cached values")

if failures:
    print("\n".join(failures))
    sys.exit(f"FAIL: {len(failures)} checks")
print("ok")
