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


def call(command, args, expect_ok=True):
    run = subprocess.run([invoke, command, json.dumps(args)], env=env, capture_output=True, text=True,
                         timeout=60)
    if (run.returncode == 0) != expect_ok:
        sys.exit(f"FAIL {command} {args}: exit {run.returncode}: {run.stdout} {run.stderr}")
    events = [json.loads(line.split(" ", 2)[2]) for line in run.stderr.splitlines()
              if line.startswith("event store://changed ")]
    return json.loads(run.stdout, object_pairs_hook=list), events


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
check(events == [{"registry": True}], f"folder event {events}")
folder_id = obj(folder)["id"]
all_sound()

db, events = call("local_db_create", {"name": "Claims study", "org": "acme"})
db_id = obj(db)["id"]
check(keys(db) == ["id", "name", "pinned", "counts", "createdAt", "updatedAt"], f"db keys {db}")
check(keys(obj(db)["counts"]) == ["patent", "product", "paper", "standard"], "counts keys")
check(events == [{"db": db_id, "registry": True}], f"create event {events}")
_, events = call("local_db_move", {"id": db_id, "parent": folder_id})
check(events == [{"db": db_id, "registry": True}], f"move event {events}")
all_sound()

tag, _ = call("local_tag_create", {"name": "Priority", "color": "#d33"})
tag_id = obj(tag)["id"]
check(keys(tag) == ["id", "name", "color", "databases", "createdAt", "updatedAt"], f"tag keys {tag}")
_, events = call("local_database_set_tags", {"database": db_id, "tags": [tag_id]})
check(events == [{"registry": True}], f"tags event {events}")
all_sound()

dbs, events = call("local_db_list", {})
check(events == [], "a listing announces nothing")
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
check(events == [{"db": db_id, "registry": True}], f"trash event {events}")
dbs, _ = call("local_db_list", {})
check(keys(dbs[0])[-1] == "deletedAt" and obj(dbs[0])["deletedAt"] == stamp, f"trashed listing {dbs}")
restored, _ = call("local_db_restore", {"id": db_id})
check(restored == [("moved", False)], f"restore result {restored}")
all_sound()

check(sound(os.path.join(local, "registry.sqlite")) == 4, "registry.sqlite user_version 4")
call("store_kv_set", {"key": "k", "value": "v"})
check(sound(os.path.join(store, "app.sqlite")) == 2, "app.sqlite user_version 2")

wrong, _ = call("local_db_purge", {"id": db_id, "fence": stamp})  # live now: the fence cannot match
check(wrong is False, "purge of a live database with a fence")
purged, events = call("local_db_purge", {"id": db_id})
check(purged is True and events == [{"db": db_id, "registry": True}], f"purge {purged} {events}")
for suffix in ("", "-wal", "-shm"):
    check(not os.path.exists(os.path.join(local, db_id + ".sqlite" + suffix)), f"file {suffix} gone")
dbs, _ = call("local_db_list", {})
check(dbs == [], "no database listed after the purge")
tags, _ = call("local_tag_list", {})
check(obj(tags[0])["databases"] == [], "the purge removed the tag link")
error, events = call("local_db_trash", {"id": db_id}, expect_ok=False)
check(error == [("kind", "io"), ("message", f"unknown local database: {db_id}")] and events == [],
      f"trash after purge {error} {events}")
all_sound()

if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print("PASS")
