#!/usr/bin/env python3
"""Extracts the record field tables of the patent document model into a fixture.

Usage: extract_field_tables.py MAIN_TABLES.md [MORE_TABLES.md ...] > field_tables.txt

The inputs are the Markdown texts that hold the field tables of the records: a
line naming the record in backticks (`Party` ...), then a Markdown table with a
# column, a key column and the type and presence columns. A few small records
are given in one sentence instead ("`Botanic` (all fields defaulted):
`latin_name` optional text, `variety` optional text, in this order."). The
first file is the main source; later files only fill in records that it does
not give whole, and every record given whole in several files is compared, so
that two tables that disagree on names or order are reported on stderr.

Each field gets one of four presence words:
  required        must be given (and not null) in both forms
  optional        a single value; left out or null gives no value
  defaulted       a list, map, plain boolean or record with an empty value;
                  left out gives that value, null is refused
  array-required  optional in the object form, but its element must be present
                  in the array form

Output, one block per record in name order:
  record <Name> <field count>
    <key> <presence>
"""
import re
import sys

NAME_LINE = re.compile(r"^(?:\*)?`([A-Z][A-Za-z]+)`(?:\*)?(?:\s*\(|:|,|\.|\s+(?:has|is)\b)")
EMPTY_RECORD = re.compile(r"^`([A-Z][A-Za-z]+)`: a record with no fields")
SENTENCE = re.compile(
    r"^`([A-Z][A-Za-z]+)` \(all fields defaulted[^)]*\):\s*(.*?),? in this order(?:, each an? ([a-z ]+))?\.")
SENTENCE_COUNT = re.compile(
    r"^\*`([A-Z][A-Za-z]+)`\*, \d+ fields?, all (optional text): (.*?)\.")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def presence_of(type_cell, presence_cell, required_cell):
    t = type_cell.lower()
    p = (presence_cell or "").lower()
    r = (required_cell or "").lower()
    if "optional, no default" in p or "required in the array form" in p:
        return "array-required"
    if p.startswith("required") or r.startswith("yes") or re.search(r"\brequired\b", t):
        return "required"
    if t.startswith("optional") or t.startswith("`jsonnumber`"):
        return "optional"
    defaulted_kinds = ("list of", "node list", "record list", "text map", "map from",
                       "boolean (absent", "boolean (false", "`translations`")
    if t.startswith(defaulted_kinds) or t == "boolean" or p.startswith("default"):
        return "defaulted"
    if "value type of the map" in (presence_cell or ""):
        return "defaulted"
    return "optional"


def parse_tables(path):
    """Yields (record, [(index, key, presence)]) for every field table in the file."""
    lines = open(path, encoding="utf-8").read().split("\n")
    current = None
    i = 0
    while i < len(lines):
        line = lines[i]
        m = SENTENCE.match(line) or SENTENCE_COUNT.match(line)
        if m:
            name, body = m.group(1), m.group(2)
            each = m.group(3) if m.lastindex and m.lastindex >= 3 else None
            if SENTENCE_COUNT.match(line):
                name, each, body = m.group(1), m.group(2), m.group(3)
            fields = []
            for k, part in enumerate(re.findall(r"`([a-z_0-9]+)`([^,`]*)", body)):
                key, kind = part
                kind = (kind.strip() or each or "optional text")
                fields.append((k, key, presence_of(kind, "", ""), kind))
            yield name, fields, True
            i += 1
            continue
        m = EMPTY_RECORD.match(line)
        if m:
            yield m.group(1), [], True
        m = NAME_LINE.match(line)
        if m:
            current = m.group(1)
        if line.startswith("| #") and current:
            header = [h.lower() for h in cells(line)]
            key_col = next((n for n, h in enumerate(header) if h in ("key", "json key", "member", "json name")), None)
            if key_col is None or "record" in header:
                i += 1
                continue
            type_col = next((n for n, h in enumerate(header) if h in ("type", "value kind", "value", "value type of the map")), None)
            pres_col = next((n for n, h in enumerate(header) if h == "presence"), None)
            req_col = next((n for n, h in enumerate(header) if h == "required"), None)
            map_table = "value type of the map" in header
            rows = []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                c = cells(lines[i])
                km = re.match(r"`([a-z_0-9]+)`", c[key_col])
                if km and re.match(r"^\d+$", c[0]):
                    t = c[type_col] if type_col is not None else ""
                    pres = "defaulted" if map_table else presence_of(
                        t, c[pres_col] if pres_col is not None else "",
                        c[req_col] if req_col is not None else "")
                    rows.append((int(c[0]), km.group(1), pres, t))
                i += 1
            if rows:
                first = rows[0][0]
                complete = first in (0, 1) and [r[0] for r in rows] == list(range(first, first + len(rows)))
                yield current, [(r[0] - first, r[1], r[2], r[3]) for r in rows], complete
            current = None
            continue
        i += 1


def main(paths, with_types=False):
    records = {}
    partial = {}
    for n, path in enumerate(paths):
        for name, fields, complete in parse_tables(path):
            if not complete:
                partial.setdefault(name, fields)
                continue
            if name in records:
                old = [f[1] for f in records[name]]
                new = [f[1] for f in fields]
                if old != new:
                    print(f"warning: {name}: field names differ between tables in {path}", file=sys.stderr)
                continue
            records[name] = fields
    print("# Field names, order and presence of every record of the patent document model,")
    print("# taken from the field tables by extract_field_tables.py (see its header).")
    for name in sorted(records):
        fields = records[name]
        print(f"record {name} {len(fields)}")
        for _, key, presence, kind in fields:
            print(f"  {key} {presence}" + (f" | {kind}" if with_types else ""))
    missing = sorted(set(partial) - set(records))
    for name in missing:
        print(f"warning: {name}: only a partial table was found", file=sys.stderr)


if __name__ == "__main__":
    args = sys.argv[1:]
    with_types = "--with-types" in args  # also print each field's type cell (for review)
    main([a for a in args if a != "--with-types"], with_types)
