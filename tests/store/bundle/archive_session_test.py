#!/usr/bin/env python3
"""Archives of more than a megabyte through a vantrelo-invoke session, the way the
window's page sends them: the import's byte list is read from the session line into a
file as it comes, and the export answered as bytes is read out of one. Lists that are
no byte lists, a cut line and a body past the bound fail in their own words, leave no
database and no spool file behind, and the session goes on to its next line."""
import base64
import io
import json
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

invoke = sys.argv[1]
root = tempfile.TemporaryDirectory(prefix="vantrelo-archive-session-")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def env_of(name):
    base = os.path.join(root.name, name)
    spool = os.path.join(base, "tmp")
    os.makedirs(spool)
    return dict(os.environ, XDG_DATA_HOME=os.path.join(base, "data"), XDG_CONFIG_HOME=os.path.join(base, "config"),
                TMPDIR=spool), spool


def one(env, command, args=None, body=None, headers=()):
    argv = [invoke, command] + ([json.dumps(args)] if args is not None else []) + (["--body", "-"] if body else [])
    for h in headers:
        argv += ["--header", h]
    done = subprocess.run(argv, env=env, input=body, capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"FAIL {command}: {done.returncode} {done.stdout[:300]!r} {done.stderr[:300]!r}")
    return done.stdout


src_env, _ = env_of("source")
db = json.loads(one(src_env, "local_db_create", {"name": "Big study", "org": "acme"}))["id"]
attachment = random.Random(5).randbytes(1_500_000)
one(src_env, "local_media_put", body=attachment,
    headers=[f"db={db}", f"name={base64.b64encode(b'big.bin').decode()}", "mime=application/octet-stream"])

# The export as the session answers it: the JSON list of the archive's bytes.
done = subprocess.run([invoke, "--session"], env=src_env, input=f'local_db_export_bundle {{"id":"{db}"}}\n'.encode(),
                      capture_output=True, timeout=120)
check(done.returncode == 0, f"export session exit {done.returncode} {done.stderr[-300:]!r}")
prefix = b"result 1 "
check(done.stdout.startswith(prefix), f"export answer {done.stdout[:80]!r}")
archive = bytes(json.loads(done.stdout[len(prefix):]))
check(len(archive) > 1_500_000, f"archive of {len(archive)} bytes")
check(one(src_env, "local_db_export_bundle", {"id": db})[:4] == b"PK\x03\x04", "one call answers the raw archive")
entries = zipfile.ZipFile(io.BytesIO(archive))
media_names = [n for n in entries.namelist() if n.startswith("files/")]
check(len(media_names) == 1 and entries.read(media_names[0]) == attachment, f"attachment entries {media_names}")

listed = ",".join(map(str, archive))
dst_env, spool = env_of("target")
lines = [
    f'local_db_import_bundle {{"bytes":[{listed},"x",1]}}',
    f'local_db_import_bundle {{"bytes":[{listed},256]}}',
    f'local_db_import_bundle {{"bytes":[{listed},[1,{{"a":2}}]]}}',
    f'local_db_import_bundle {{"bytes":[{listed}',
    "",
    f'local_db_import_bundle   {{"other": 1, "bytes":[{listed}]}}  ',
]
done = subprocess.run([invoke, "--session"], env=dst_env, input=("\n".join(lines) + "\n").encode(),
                      capture_output=True, timeout=300)
check(done.returncode == 0, f"import session exit {done.returncode} {done.stderr[-300:]!r}")
answers = {}
for line in done.stdout.decode().splitlines():
    kind, index, value = line.split(" ", 2)
    answers[int(index)] = (kind, json.loads(value))
wrapped = "invalid args `bytes` for command `local_db_import_bundle`: "
check(answers.get(1) == ("error", wrapped + 'invalid type: string "x", expected u8'), f"string: {answers.get(1)}")
check(answers.get(2) == ("error", wrapped + "invalid value: integer `256`, expected u8"), f"256: {answers.get(2)}")
check(answers.get(3) == ("error", wrapped + "invalid type: sequence, expected u8"), f"nested: {answers.get(3)}")
check(answers.get(4) == ("error", "ARGS_JSON is not JSON"), f"cut line: {answers.get(4)}")
kind, entry = answers.get(5, ("missing", None))
check(kind == "result" and entry and entry.get("id") == db, f"import: {answers.get(5)}")
listing = json.loads(one(dst_env, "local_db_list"))
check([d.get("id") for d in listing] == [db], f"list: {listing}")
check(os.listdir(spool) == [], f"spool files left: {os.listdir(spool)}")

# The imported database holds the attachment as sent.
database = os.path.join(dst_env["XDG_DATA_HOME"], "Vantrelo", "store", "local", f"{db}.sqlite")
with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
    stored = [row[0] for row in connection.execute("SELECT bytes FROM media")]
check(stored == [attachment], f"imported attachments of {[len(b) for b in stored]} bytes")

if failures:
    for f in failures:
        print("FAIL", f)
    sys.exit(1)
print("ok")
