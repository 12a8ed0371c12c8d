"""Intake kinds: a typeset PDF rewritten the way files from elsewhere arrive.

Each kind keeps every word of the document where it was, so the document's
ground truth and scores stand as they are; what changes is what the
converter must read through:

- glyph-name: every simple font's encoding names a glyph by index ("/g1103")
  at a code the document never shows, as subsetting tools leave them;
- shifted: a line put in before an object after the table was written, so
  that the cross-reference offsets from there on stand a few bytes short;
- shapes: tens of thousands of small shapes (a field of touching squares, or
  a lattice of short strokes) drawn under every page's text.

`scripts/layout-quality --intake KIND|all` applies one kind to every seed (all:
the seed picks one). Every producer's PDF takes every kind, except that
glyph-name leaves Chromium's documents as they are: its fonts are all Type0,
which have no Differences.
"""
import base64
import json
import random
import re
import subprocess

import generate_document

KINDS = ("glyph-name", "shifted", "shapes")
SIMPLE_FONTS = ("/Type1", "/TrueType", "/MMType1", "/Type3")
TIMEOUT = 120


def kind_of(seed, chosen):
    """The seed's intake kind: `chosen` itself, or one by the seed for "all":
    the producer follows the seed in steps of one, the kind in steps of
    three, so any nine consecutive seeds hold every kind with every producer."""
    if chosen == "all":
        return KINDS[(seed // len(generate_document.PRODUCERS)) % len(KINDS)]
    return chosen


def _qpdf_json(pdf):
    done = subprocess.run(["qpdf", str(pdf), "--json-output=2", "--decode-level=none", "-"], capture_output=True,
                          timeout=TIMEOUT)
    # Exit 3 means warnings: the JSON is there all the same.
    if done.returncode not in (0, 3):
        raise RuntimeError(f"qpdf --json-output failed: {done.stderr.decode(errors='replace')[-300:]}")
    return json.loads(done.stdout)


def _qpdf_write(doc, folder, out):
    source = folder / "intake.json"
    source.write_text(json.dumps(doc), encoding="utf-8")
    done = subprocess.run(["qpdf", "--json-input", str(source), str(out)], capture_output=True, timeout=TIMEOUT)
    source.unlink()
    if done.returncode not in (0, 3):
        raise RuntimeError(f"qpdf --json-input failed: {done.stderr.decode(errors='replace')[-300:]}")


def _objects(doc):
    return next(part for part in doc["qpdf"] if any(k.startswith("obj:") for k in part))


def _differences_codes(differences):
    codes, code = set(), None
    for entry in differences:
        if isinstance(entry, int):
            code = entry
        elif code is not None:
            codes.add(code)
            code += 1
    return codes


def _glyph_name(objects, rng):
    """Adds a glyph-index name at an unused code to every simple font."""
    changed, done = 0, set()
    for key, obj in list(objects.items()):
        value = obj.get("value") if isinstance(obj, dict) else None
        if not isinstance(value, dict) or value.get("/Type") != "/Font" or value.get("/Subtype") not in SIMPLE_FONTS:
            continue
        encoding = value.get("/Encoding")
        if isinstance(encoding, str) and encoding.endswith(" R"):
            if encoding in done:
                continue
            done.add(encoding)
            encoding = objects.get(f"obj:{encoding}", {}).get("value")
            if not isinstance(encoding, dict):
                continue
        elif isinstance(encoding, str):
            encoding = {"/BaseEncoding": encoding}
            value["/Encoding"] = encoding
        elif encoding is None and value.get("/Subtype") in ("/Type1", "/MMType1"):
            # Differences without a base encoding apply over a Type 1 font's
            # built-in encoding, as TeX's fonts have it.
            encoding = {}
            value["/Encoding"] = encoding
        elif not isinstance(encoding, dict):
            # A TrueType font without an encoding uses its own cmap; a
            # Differences array would put the standard encoding under it.
            continue
        differences = encoding.setdefault("/Differences", [])
        used = _differences_codes(differences)
        # Control codes: no text shows them, whatever the encoding.
        free = [c for c in range(1, 32) if c not in used]
        if not free:
            continue
        differences += [rng.choice(free), f"/g{rng.randint(100, 9999)}"]
        changed += 1
    return changed


def _shape_stream(box, rng):
    x0, y0, x1, y1 = (float(v) for v in box)
    ops = ["q"]
    if rng.random() < 0.5:
        # A field of touching light squares over the whole page.
        across = rng.randint(150, 250)
        side = (x1 - x0) / across
        rows = int((y1 - y0) / side)
        ops.append(f"{rng.uniform(0.88, 0.96):.3f} g")
        for r in range(rows):
            for c in range(across):
                ops.append(f"{x0 + c * side:.2f} {y0 + r * side:.2f} {side:.2f} {side:.2f} re")
        ops.append("f")
    else:
        # A lattice of short strokes: every cell edge its own segment.
        cells = rng.randint(120, 200)
        step = min(x1 - x0, y1 - y0) / cells
        ops.append(f"0.2 w {rng.uniform(0.8, 0.9):.3f} G")
        for i in range(cells + 1):
            for j in range(cells):
                a, b = x0 + i * step, y0 + j * step
                ops.append(f"{a:.2f} {b:.2f} m {a:.2f} {b + step:.2f} l")
                a, b = x0 + j * step, y0 + i * step
                ops.append(f"{a:.2f} {b:.2f} m {a + step:.2f} {b:.2f} l")
        ops.append("S")
    ops.append("Q\n")
    return "\n".join(ops).encode()


def _media_box(objects, page):
    while isinstance(page, dict):
        if "/MediaBox" in page:
            return page["/MediaBox"]
        parent = page.get("/Parent")
        page = objects.get(f"obj:{parent}", {}).get("value") if parent else None
    return [0, 0, 612, 792]


def _shapes(objects, rng):
    """Draws the shapes first on every page, under its own content."""
    numbers = [int(k.split()[0][4:]) for k in objects if k.startswith("obj:")]
    next_number = max(numbers) + 1
    changed = 0
    for key, obj in list(objects.items()):
        value = obj.get("value") if isinstance(obj, dict) else None
        if not isinstance(value, dict) or value.get("/Type") != "/Page":
            continue
        data = _shape_stream(_media_box(objects, value), rng)
        ref = f"{next_number} 0 R"
        objects[f"obj:{ref}"] = {"stream": {"dict": {}, "data": base64.b64encode(data).decode()}}
        next_number += 1
        contents = value.get("/Contents", [])
        value["/Contents"] = [ref] + (contents if isinstance(contents, list) else [contents])
        changed += 1
    return changed


def _shift(data, rng):
    """A comment line put in before the second object of the file."""
    headers = list(re.finditer(rb"(?:\r\n|\r|\n)\d+ \d+ obj", data))
    if len(headers) < 2:
        return data
    at = headers[1].start() + 1
    return data[:at] + b"%" + b"x" * rng.randint(1, 6) + b"\n" + data[at:]


def apply(pdf, seed, kind):
    """Writes the seed's intake variant of `pdf` beside it; returns its path."""
    rng = random.Random(f"intake-{seed}-{kind}")
    out = pdf.with_name("doc-intake.pdf")
    if kind == "shifted":
        out.write_bytes(_shift(pdf.read_bytes(), rng))
        return out
    doc = _qpdf_json(pdf)
    objects = _objects(doc)
    if kind == "glyph-name":
        _glyph_name(objects, rng)
    elif kind == "shapes":
        _shapes(objects, rng)
    else:
        raise ValueError(f"unknown intake kind {kind}")
    _qpdf_write(doc, pdf.parent, out)
    return out
