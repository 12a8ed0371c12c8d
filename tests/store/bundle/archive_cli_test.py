#!/usr/bin/env python3
"""Research archives through vantrelo-invoke with fresh data folders: build a research
database with mutations and media, export it, check the zip with unzip, zipinfo and
Python's zipfile, import it into other fresh folders (bytes and a picked file), compare
every kept document, then refuse a table of broken archives, each leaving no database
file and sending no notice, and read a loose archive."""
import base64
import io
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

invoke = sys.argv[1]
root = tempfile.TemporaryDirectory(prefix="vantrelo-archive-cli-")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


class Folder:
    """One fresh XDG data folder."""

    def __init__(self, name):
        base = os.path.join(root.name, name)
        self.env = dict(os.environ, XDG_DATA_HOME=os.path.join(base, "data"),
                        XDG_CONFIG_HOME=os.path.join(base, "config"), TZ="Asia/Tokyo")
        self.local = os.path.join(base, "data", "Vantrelo", "store", "local")

    def run(self, command, args=None, body=None, headers=(), pick=None, expect_ok=True):
        argv = [invoke] + (["--pick-file", pick] if pick else []) + [command]
        if args is not None:
            argv.append(json.dumps(args))
        if body is not None:
            argv += ["--body", "-"]
        for h in headers:
            argv += ["--header", h]
        done = subprocess.run(argv, env=self.env, input=body, capture_output=True, timeout=120)
        if (done.returncode == 0) != expect_ok:
            sys.exit(f"FAIL {command}: exit {done.returncode} {done.stdout[:300]!r} {done.stderr[:300]!r}")
        notices = [json.loads(line.split(" ", 2)[2]) for line in done.stderr.decode().splitlines()
                   if line.startswith("event store://changed ")]
        return done.stdout, notices

    def call(self, command, args=None, **kw):
        out, notices = self.run(command, args, **kw)
        return json.loads(out), notices

    def research_files(self):
        """The research database files, each with its -wal and -shm companions counted
        as the file itself (a registered database's may come and go)."""
        if not os.path.isdir(self.local):
            return []
        return sorted({f.removesuffix("-wal").removesuffix("-shm") for f in os.listdir(self.local)
                       if not f.startswith("registry.sqlite")})


src = Folder("source")
created, _ = src.call("local_db_create", {"name": "Claims study", "org": "acme"})
db = created["id"]


def mutate(fn, args):
    return src.call("local_mutate", {"db": db, "fnName": fn, "args": args})[0]


mutate("records:insert", {"object": "patent", "records": ["US1", "US2", "US3"]})
mutate("records:insert", {"object": "paper", "records": ["P1", "P2"]})
widget = mutate("products:insert", {"name": "Widget"})
gone = mutate("products:insert", {"name": "Gone"})
page = mutate("pages:insert", {"type": "table", "name": "Alpha"})
chart = mutate("charts:insert", {"page": page})
paper_page = mutate("pages:insert", {"type": "table", "name": "On P2", "settings": {"record": "P2"}})
paper_chart = mutate("charts:insert", {"page": paper_page})
mutate("mappings:upsert", {"record": "US1", "attribute": "US2+US3", "claim": 1, "kind": "patent"})
mutate("mappings:upsert", {"record": "US1", "attribute": widget, "claim": 1, "kind": "product"})
mutate("values:update", {"record": gone, "attribute": "websites", "value": ["g.example"]})
mutate("notes:submitSnapshot", {"id": "note-1", "version": 1, "content": "{\"type\":\"doc\"}"})
mutate("products:remove", {"product": gone})
mutate("records:removeMany", {"object": "patent", "records": ["US3"]})
mutate("records:removeMany", {"object": "paper", "records": ["P2"]})
for name, mime in [("photo.png", "image/png")] * 3 + [("写真 1.jpg", "image/jpeg")]:
    encoded = base64.b64encode(name.encode()).decode()
    src.call("local_media_put", body=b"\x89PNG" + name.encode(),
             headers=[f"db={db}", f"name={encoded}", f"mime={mime}"])

archive, notices = src.run("local_db_export_bundle", {"id": db})
check(notices == [], f"export notices {notices}")
path = os.path.join(root.name, "export.zip")
with open(path, "wb") as f:
    f.write(archive)

# The bytes as other tools see them.
check(subprocess.run(["unzip", "-t", path], capture_output=True).returncode == 0, "unzip -t")
zipinfo = subprocess.run(["zipinfo", "-v", path], capture_output=True, text=True, env=src.env).stdout
check("compression method:                             deflated" in zipinfo, "deflated entries")
check("compression method:                             none (stored)" in zipinfo, "stored entries")
zf = zipfile.ZipFile(io.BytesIO(archive))
check(zf.testzip() is None, "zipfile CRCs")
names = zf.namelist()
check(names[:2] == ["README.md", "manifest.json"], f"first entries {names[:2]}")
check(names[2:14] == ["databases.ndjson", "pages.ndjson", "charts.ndjson", "attributes.ndjson", "products.ndjson",
                      "values.ndjson", "patents.ndjson", "papers.ndjson", "snapshots.ndjson", "deltas.ndjson",
                      "events.ndjson", "media.ndjson"], f"table entries {names}")
check(names[14:] == ["files/photo.png", "files/photo-2.png", "files/photo-3.png", "files/写真 1.jpg"],
      f"attachments {names[14:]}")
now = time.gmtime()
for info in zf.infolist():
    attachment = info.filename.startswith("files/")
    check(info.compress_type == (zipfile.ZIP_STORED if attachment else zipfile.ZIP_DEFLATED), f"method {info.filename}")
    check(bool(info.flag_bits & 0x800) == (not info.filename.isascii()), f"UTF-8 flag {info.filename}")
    check(info.extra == b"", f"no extra field {info.filename}")
    # The DOS fields hold UTC, whatever the local zone (Asia/Tokyo here).
    stamp = time.mktime(info.date_time + (0, 0, -1)) - time.mktime(time.struct_time(now[:6] + (0, 0, -1)))
    check(abs(stamp) < 120, f"UTC time {info.filename} {info.date_time} vs {now[:6]}")
readme = zf.read("README.md")
check(len(readme) == 2383, f"README {len(readme)} bytes")
manifest = json.loads(zf.read("manifest.json"))
check(manifest["schemaVersion"] == "2" and manifest["format"] == "vantrelo-db", f"manifest {manifest}")
check(len(manifest["entries"]) == 13 and manifest["entries"]["files"] == 4, f"entries {manifest['entries']}")
check(manifest["database"] == {"id": db, "name": "Claims study"}, f"manifest database {manifest['database']}")


def lines(name):
    return [json.loads(line) for line in zf.read(name).decode().splitlines()]


check([p["pub"] for p in lines("patents.ndjson")] == ["US1", "US2"], "removed patent left out")
check([p["id"] for p in lines("papers.ndjson")] == ["P1"], "removed paper left out")
check({p["_id"] for p in lines("pages.ndjson")} == ({page} | {p["_id"] for p in lines("pages.ndjson")}) - {paper_page},
      "page of a removed paper left out")
check([c["_id"] for c in lines("charts.ndjson")] == [chart], f"charts {lines('charts.ndjson')}")
check(all(v["attribute"] != "US2+US3" and v["record"] != gone for v in lines("values.ndjson")), "values left out")
check([p["_id"] for p in lines("products.ndjson")] == [widget], "trashed product left out")
check(lines("events.ndjson") != [], "events exported")

# Exported to a file the user picks: the answer names it, and it holds the same entries.
picked_path = os.path.join(root.name, "picked-export.zip")
saved, notices = src.call("local_db_export_bundle", {"id": db, "fileName": "Claims study.zip"}, pick=picked_path)
check(saved == {"path": picked_path} and notices == [], f"export to a file {saved} {notices}")
check(zipfile.ZipFile(picked_path).namelist() == names, "the picked file's entries")
check(not os.path.exists(picked_path + ".part"), "no part file left")
cancelled, _ = src.call("local_db_export_bundle", {"id": db, "fileName": "x.zip"})
check(cancelled is None, f"cancelled export {cancelled}")

# Import the bytes into a fresh folder, and the file through the picker into another.
dst = Folder("imported")
entry, notices = dst.call("local_db_import_bundle", {"bytes": list(archive)})
check(entry["id"] == db and entry["name"] == "Claims study", f"entry {entry}")
check(entry["counts"] == {"patent": 2, "product": 1, "paper": 1, "standard": 0}, f"counts {entry['counts']}")
check(notices == [{"db": db, "registry": True}], f"import notices {notices}")
picked_folder = Folder("picked")
picked, notices = picked_folder.call("local_db_import_pick", pick=path)
check(picked["id"] == db and notices == [{"db": db, "registry": True}], f"pick {picked} {notices}")
cancelled, notices = Folder("cancelled").call("local_db_import_pick")
check(cancelled is None and notices == [], f"cancelled pick {cancelled} {notices}")
# A FIFO would hold the command thread forever if it were read; a missing file gives
# the system's text.
fifo = os.path.join(root.name, "pipe.zip")
os.mkfifo(fifo)
refused, _ = Folder("fifo").run("local_db_import_pick", pick=fifo, expect_ok=False)
check(json.loads(refused) == {"kind": "io", "message": "not a Vantrelo research file"}, f"FIFO pick {refused}")
missing, _ = Folder("missing").run("local_db_import_pick", pick=path + ".gone", expect_ok=False)
check(json.loads(missing) == {"kind": "io", "message": "No such file or directory"}, f"missing pick {missing}")


def canonical(text):
    return json.dumps(json.loads(text), sort_keys=True, separators=(",", ":"), ensure_ascii=False)


a = sqlite3.connect(os.path.join(src.local, db + ".sqlite"))
b = sqlite3.connect(os.path.join(dst.local, db + ".sqlite"))
for table in ["pages", "charts", "attributes", "products", "values"]:
    kept = {canonical(line) for line in zf.read(table + ".ndjson").decode().splitlines()}
    source = {canonical(r[0]) for r in a.execute(f'SELECT doc FROM "{table}"')}
    imported = {canonical(r[0]) for r in b.execute(f'SELECT doc FROM "{table}"')}
    check(kept <= source, f"{table}: exported documents are the stored ones")
    check(imported == kept, f"{table}: imported documents equal the kept ones")
check(b.execute("SELECT COUNT(*) FROM products WHERE id = ?", (gone,)).fetchone()[0] == 0, "trashed product absent")
check(b.execute("SELECT COUNT(*) FROM charts WHERE id = ?", (paper_chart,)).fetchone()[0] == 0, "dropped chart absent")
check([r[0] for r in b.execute("SELECT DISTINCT corpus FROM patents")] == ["pending"], "corpus reset")
meta = json.loads(b.execute("SELECT doc FROM databases").fetchone()[0])["metadata"]
check(meta["local"] is True and meta["export_versions"] == {"patent": 0, "paper": 0, "standard": 0}, f"meta {meta}")
check(meta["counts"] == {"patent": 2, "product": 1, "paper": 1, "standard": 0}, f"meta counts {meta['counts']}")
check(b.execute("SELECT patentExportDirty, paperExportDirty, standardExportDirty FROM databases").fetchone() == (1, 1, 1),
      "export flags set")
media = b.execute("SELECT name, bytes FROM media ORDER BY name").fetchall()
check(media == sorted(a.execute("SELECT name, bytes FROM media").fetchall()), "media rows and bytes")
snapshots = b.execute("SELECT key, content FROM snapshots WHERE key = 'note-1'").fetchall()
check(snapshots == [("note-1", "{\"type\":\"doc\"}")], f"note snapshot {snapshots}")

# Again: already here; then in the trash.
again, notices = dst.run("local_db_import_bundle", {"bytes": list(archive)}, expect_ok=False)
check(json.loads(again) == {"kind": "io", "message": "this research already exists on this device"} and notices == [],
      f"second import {again}")
dst.call("local_db_trash", {"id": db})
trashed, notices = dst.run("local_db_import_bundle", {"bytes": list(archive)}, expect_ok=False)
check(json.loads(trashed)["message"] == "This research is in the trash. Restore it or delete it permanently first."
      and notices == [], f"trashed import {trashed}")
exported_trashed, _ = dst.run("local_db_export_bundle", {"id": db})
check(exported_trashed[:4] == b"PK\x03\x04", "a trashed database still exports")


# Refusals: one fixture per row.
def zip_bytes(entries, encrypt=False):
    if encrypt:
        work = tempfile.mkdtemp(dir=root.name)
        for name, content in entries:
            with open(os.path.join(work, name), "w") as f:
                f.write(content)
        out = os.path.join(work, "x.zip")
        subprocess.run(["zip", "-q", "-P", "secret", out] + [n for n, _ in entries], cwd=work, check=True)
        with open(out, "rb") as f:
            return f.read()
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in entries:
            z.writestr(name, content)
    return buffer.getvalue()


good_manifest = json.dumps({"format": "vantrelo-db", "schemaVersion": "2"})
row = json.dumps({"_id": "r1", "name": "R"}) + "\n"
bad_crc = bytearray(zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row), ("files/a", "abcdef" * 50)]))
crc_at = bad_crc.find(b"files/a") - 16  # the CRC field of that entry's local header
bad_crc[crc_at] ^= 0xFF
central = bad_crc.rfind(b"files/a") - 30  # and of its central directory entry
bad_crc[central] ^= 0xFF
already = Folder("already")
already.call("local_db_import_bundle", {"bytes": list(zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row)]))})
in_trash = Folder("in-trash")
in_trash.call("local_db_import_bundle", {"bytes": list(zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row)]))})
in_trash.call("local_db_trash", {"id": "r1"})
schema = "this research file uses schema version {}, but this version of Vantrelo reads 2"
refusals = [
    ("empty bytes", b"", "not a Vantrelo research file", None),
    ("not a zip", b"PK\x03\x04 but no zip at all", "not a Vantrelo research file", None),
    ("no manifest", zip_bytes([("databases.ndjson", row)]), "not a Vantrelo research file", None),
    ("manifest not JSON", zip_bytes([("manifest.json", "{"), ("databases.ndjson", row)]),
     "not a Vantrelo research file", None),
    ("wrong format", zip_bytes([("manifest.json", json.dumps({"format": "x", "schemaVersion": "2"})),
                                ("databases.ndjson", row)]), "not a Vantrelo research file", None),
    ("schema 2 as a number", zip_bytes([("manifest.json", json.dumps({"format": "vantrelo-db", "schemaVersion": 2})),
                                        ("databases.ndjson", row)]), schema.format("unknown"), None),
    ("schema 3", zip_bytes([("manifest.json", json.dumps({"format": "vantrelo-db", "schemaVersion": "3"})),
                            ("databases.ndjson", row)]), schema.format("3"), None),
    ("empty databases", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", "")]),
     "not a Vantrelo research file", None),
    ("no _id", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", "{\"name\":\"x\"}\n")]),
     "this research file has no id", None),
    ("bad id segment", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", "{\"_id\":\"../x\"}\n")]),
     "invalid path segment: ../x", None),
    ("bad CRC", bytes(bad_crc), "CRC error", None),
    ("encrypted entry", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row)], encrypt=True),
     "the entry manifest.json is encrypted, which this version of Vantrelo cannot read", None),
    ("already here", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row)]),
     "this research already exists on this device", already),
    ("in the trash", zip_bytes([("manifest.json", good_manifest), ("databases.ndjson", row)]),
     "This research is in the trash. Restore it or delete it permanently first.", in_trash),
]
for what, data, message, folder in refusals:
    folder = folder or Folder("refused-" + what.replace(" ", "-"))
    before = folder.research_files()
    out, notices = folder.run("local_db_import_bundle", {"bytes": list(data)}, expect_ok=False)
    check(json.loads(out) == {"kind": "io", "message": message}, f"{what}: {out}")
    check(notices == [], f"{what}: notices {notices}")
    check(folder.research_files() == before, f"{what}: files {folder.research_files()}")

# Loose reading, and entry names that look like paths.
loose = Folder("loose")
media_line = json.dumps({"key": "m1", "name": "n", "mime": "text/plain", "path": "files/notes.ndjson"})
odd_line = json.dumps({"key": "m2", "name": "x", "mime": "text/plain", "path": "files/../x"})
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w") as z:
    z.writestr("manifest.json", good_manifest)
    z.writestr("databases.ndjson", json.dumps({"_id": "loose1", "name": "Loose"}) + "\r\n")
    z.writestr("products.ndjson", json.dumps({"_id": "first"}) + "\n")
    z.writestr("pages.ndjson", "\n" + json.dumps({"_id": "pg"}) + "\r\n[1]\nnot json\n\n")
    z.writestr("sub/products.ndjson", json.dumps({"_id": "sub"}) + "\n")
    z.writestr("media.ndjson", media_line + "\n" + odd_line + "\n")
    z.writestr("files/notes.ndjson", "attachment bytes")
    z.writestr("files/../x", "odd bytes")
    z.writestr("../databases.ndjson", json.dumps({"_id": "escape"}) + "\n")
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        z.writestr("products.ndjson", json.dumps({"_id": "second"}) + "\n")
loose_entry, notices = loose.call("local_db_import_bundle", {"bytes": list(buffer.getvalue())})
check(loose_entry["id"] == "loose1" and loose_entry["counts"]["product"] == 1, f"loose entry {loose_entry}")
c = sqlite3.connect(os.path.join(loose.local, "loose1.sqlite"))
check([r[0] for r in c.execute("SELECT id FROM products")] == ["second"], "a later duplicate wins")
check([r[0] for r in c.execute("SELECT id FROM pages")] == ["pg"], "loose page lines")
check(c.execute("SELECT key, bytes FROM media ORDER BY key").fetchall() ==
      [("m1", b"attachment bytes"), ("m2", b"odd bytes")], "attachments from memory only")
check(loose.research_files() == ["loose1.sqlite"], f"files {loose.research_files()}")
check(not os.path.exists(os.path.join(loose.local, "..", "x")) and not os.path.exists(os.path.join(loose.local, "x")),
      "entry names never become files")

# Attachment names a zip cannot hold. Python's zipfile cuts a name at NUL as an older
# writer did: the bytes are found under the cut name. Names with NUL bytes and names
# past a zip name's length, put through the media command, export (twice) and import
# with their bytes.
cut = Folder("cut-name")
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w") as z:
    z.writestr("manifest.json", good_manifest)
    z.writestr("databases.ndjson", json.dumps({"_id": "cut1"}) + "\n")
    z.writestr("media.ndjson", json.dumps({"key": "m1", "name": "a\0b.png", "path": "files/a\0b.png"}) + "\n")
    z.writestr("files/a\0b.png", "cut bytes")
check(zipfile.ZipFile(buffer).namelist()[-1] == "files/a", "zipfile cuts at NUL")
cut.call("local_db_import_bundle", {"bytes": list(buffer.getvalue())})
c = sqlite3.connect(os.path.join(cut.local, "cut1.sqlite"))
check(c.execute("SELECT bytes FROM media").fetchall() == [(b"cut bytes",)], "bytes under the cut name")

named = Folder("odd-names")
odd, _ = named.call("local_db_create", {"name": "Odd names", "org": "acme"})
odd_names = ["x\0a.png", "x\0b.png", "n" * 70000 + ".pdf"]
for i, name in enumerate(odd_names):
    named.call("local_media_put", body=f"bytes {i}".encode(),
               headers=[f"db={odd['id']}", f"name={base64.b64encode(name.encode()).decode()}", "mime=image/png"])
odd_archive, _ = named.run("local_db_export_bundle", {"id": odd["id"]})
named.run("local_db_export_bundle", {"id": odd["id"]})
odd_zip = zipfile.ZipFile(io.BytesIO(odd_archive))
check(len(set(odd_zip.namelist())) == len(odd_zip.namelist()), "entry names unique")
back = Folder("odd-names-back")
back.call("local_db_import_bundle", {"bytes": list(odd_archive)})
c = sqlite3.connect(os.path.join(back.local, odd["id"] + ".sqlite"))
check(sorted(c.execute("SELECT CAST(name AS BLOB), bytes FROM media").fetchall()) ==
      sorted((n.encode(), f"bytes {i}".encode()) for i, n in enumerate(odd_names)), "odd names keep their bytes")

# Skill files by single-shot calls: the raw body comes from stdin.
skills = Folder("skills")
answer, notices = skills.call("skill_file_put", body=b"# Skill\n", headers=["skill=writer", "path=refs/SKILL.md"])
check(answer is None and notices == [], f"skill put {answer} {notices}")
content, _ = skills.run("skill_file_get", {"skill": "writer", "path": "refs/SKILL.md"})
check(content == b"# Skill\n", f"skill get {content!r}")
listed, _ = skills.call("skill_file_keys")
check(listed == ["writer/refs/SKILL.md"], f"skill keys {listed}")
refused, _ = skills.run("skill_file_put", body=b"x", headers=["skill=writer", "path=../x.md"], expect_ok=False)
check(json.loads(refused) == {"kind": "io", "message": "invalid skill file path: ../x.md"}, f"refused put {refused}")

if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)
print("ok")
