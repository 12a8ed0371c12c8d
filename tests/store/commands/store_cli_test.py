#!/usr/bin/env python3
"""The registry scenario through vantrelo-invoke with fresh data folders: a folder, a
database in it, a tag, the three listings with their key orders, trash, restore and
purge; the files' schema versions; integrity and foreign keys after every step."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

invoke = sys.argv[1]
tmp = tempfile.TemporaryDirectory(prefix="vantrelo-store-cli-")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp.name, "data"),
           XDG_CONFIG_HOME=os.path.join(tmp.name, "config"))
store = os.path.join(tmp.name, "data", "Vantrelo", "store")
local = os.path.join(store, "local")
failures = []


# One session keeps one program state, as the desktop program does; the files are
# checked from outside between calls.
session = subprocess.Popen([invoke, "--session"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
calls = 0


def call(command, args, expect_ok=True):
    global calls
    calls += 1
    session.stdin.write(f"{command} {json.dumps(args)}\n")
    session.stdin.flush()
    line = session.stdout.readline()
    kind, number, payload = line.rstrip("\n").split(" ", 2)
    if int(number) != calls or (kind == "result") != expect_ok:
        sys.exit(f"FAIL {command} {args}: {line}")
    return json.loads(payload, object_pairs_hook=list), []


def events_of_session():
    _, err = session.communicate(timeout=60)  # closes stdin: the session ends
    return [json.loads(line.split(" ", 2)[2]) for line in err.splitlines()
            if line.startswith("event store://changed ")]


def obj(pairs):
    return dict(pairs)


def keys(pairs):
    return [k for k, _ in pairs]


def check(cond, what):
    if not cond:
        failures.append(what)


def sound(path):
    db = sqlite3.connect(path)
    try:
        check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", f"integrity {path}")
        check(db.execute("PRAGMA foreign_key_check").fetchall() == [], f"foreign keys {path}")
        return db.execute("PRAGMA user_version").fetchone()[0]
    finally:
        db.close()


def all_sound():
    for name in os.listdir(local):
        if name.endswith(".sqlite"):
            sound(os.path.join(local, name))
    if os.path.exists(os.path.join(store, "app.sqlite")):
        sound(os.path.join(store, "app.sqlite"))


folder, events = call("local_folder_create", {"name": "Projects"})
check(keys(folder) == ["id", "name", "createdAt", "updatedAt"], f"folder keys {folder}")
folder_id = obj(folder)["id"]
all_sound()

db, events = call("local_db_create", {"name": "Claims study", "org": "acme"})
db_id = obj(db)["id"]
check(keys(db) == ["id", "name", "pinned", "counts", "createdAt", "updatedAt"], f"db keys {db}")
check(keys(obj(db)["counts"]) == ["patent", "product", "paper", "standard"], "counts keys")
_, events = call("local_db_move", {"id": db_id, "parent": folder_id})
all_sound()

tag, _ = call("local_tag_create", {"name": "Priority", "color": "#d33"})
tag_id = obj(tag)["id"]
check(keys(tag) == ["id", "name", "color", "databases", "createdAt", "updatedAt"], f"tag keys {tag}")
_, events = call("local_database_set_tags", {"database": db_id, "tags": [tag_id]})
all_sound()

dbs, events = call("local_db_list", {})
check(len(dbs) == 1 and keys(dbs[0]) == ["id", "name", "pinned", "counts", "createdAt", "updatedAt", "parent"],
      f"db list {dbs}")
check(obj(dbs[0])["parent"] == folder_id, "database sits in the folder")
folders, _ = call("local_folder_list", {})
check([keys(f) for f in folders] == [["id", "name", "createdAt", "updatedAt"]], f"folder list {folders}")
tags, _ = call("local_tag_list", {})
check(len(tags) == 1 and obj(tags[0])["databases"] == [db_id], f"tag list {tags}")

trashed, events = call("local_db_trash", {"id": db_id})
stamp = obj(trashed)["deletedAt"]
check(keys(trashed) == ["deletedAt"] and isinstance(stamp, int), f"trash result {trashed}")
dbs, _ = call("local_db_list", {})
check(keys(dbs[0])[-1] == "deletedAt" and obj(dbs[0])["deletedAt"] == stamp, f"trashed listing {dbs}")
restored, _ = call("local_db_restore", {"id": db_id})
check(restored == [("moved", False)], f"restore result {restored}")
all_sound()

check(sound(os.path.join(local, "registry.sqlite")) == 4, "registry.sqlite user_version 4")
check(sound(os.path.join(local, f"{db_id}.sqlite")) == 12, "research database user_version 12")
call("store_kv_set", {"key": "k", "value": "v"})
check(sound(os.path.join(store, "app.sqlite")) == 2, "app.sqlite user_version 2")

wrong, _ = call("local_db_purge", {"id": db_id, "fence": stamp})  # live now: the fence cannot match
check(wrong is False, "purge of a live database with a fence")
purged, events = call("local_db_purge", {"id": db_id})
check(purged is True, f"purge {purged}")
for suffix in ("", "-wal", "-shm"):
    check(not os.path.exists(os.path.join(local, db_id + ".sqlite" + suffix)), f"file {suffix} gone")
dbs, _ = call("local_db_list", {})
check(dbs == [], "no database listed after the purge")
tags, _ = call("local_tag_list", {})
check(obj(tags[0])["databases"] == [], "the purge removed the tag link")
error, events = call("local_db_trash", {"id": db_id}, expect_ok=False)
check(error == [("kind", "io"), ("message", f"unknown local database: {db_id}")], f"trash after purge {error}")
all_sound()

registry_only = {"registry": True}
on_db = {"db": db_id, "registry": True}
# folder, create, move, tags, trash, restore, purge with a fence, purge; listings,
# key-value records and the failed trash announce nothing.
expected = [registry_only, on_db, on_db, registry_only, registry_only, on_db, on_db, on_db, on_db]
got = events_of_session()
check(got == expected, f"events {got}")

if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print("PASS")
