"""The converter on the table kinds of kinds_tables.py.

  python3 table_kinds.py [SEEDS] [--seeds-from N] [--kind K] [--producer P]
                         [--folioscan PATH] [--jobs N] [--keep DIR] [--json FILE] [--floors]

Typesets SEEDS documents (default 48: every kind with every producer that can
make it), converts each with `folioscan convert` and scores its tables against
the cells the document was made from. Prints every document, the worst ten
and the means per kind and producer. With --floors it exits 1 when a document
of a kind in FLOOR_KINDS is under its floor (table cells under 0.95 for a
table kind, any table found for a no-table kind), when a kind of
MEAN_FLOORS has a mean under its floor, or when a document fails to typeset
or convert; 2 on a bad argument.
"""
import sys

sys.dont_write_bytecode = True  # keep the source folder clean

import argparse
import json
import os
import shutil
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import harness
import kinds_tables as kt
import scores
from tables_html import html_source
from tables_latex import latex_source
from tables_odf import fodt_source, fods_source
from typeset import TypesetError, _run, chromium_command, soffice_command

CELLS_FLOOR = scores.FLOORS["cells"]
# The kinds whose every document is held to its floor under --floors.
FLOOR_KINDS = ("thin-grid", "two-tables", "framed-box", "index-columns", "row-rules")
# The kinds the converter does not yet read whole on every document: the
# mean of their table cells over a run is held to the level reached, rounded
# down, so that what was mended stays mended.
MEAN_FLOORS = {"booktabs-text": 0.98, "table-figure": 0.99, "inner-rules": 0.99,
               "bottom-borders": 0.98, "lone-table": 0.98, "superscripts": 0.98,
               "hairline-grid": 0.98}


def source_of(doc):
    """(file name, source text) of the document for its producer."""
    p = doc.layout.producer
    if p in ("pdflatex", "xelatex"):
        return "doc.tex", latex_source(doc)
    if p == "chromium":
        return "doc.html", html_source(doc)
    if p == "libreoffice":
        return "doc.fodt", fodt_source(doc)
    return "doc.fods", fods_source(doc)


def typeset(doc, folder):
    """The PDF of `doc` in `folder`, made again only when its source changed."""
    name, source = source_of(doc)
    path, pdf, done = folder / name, folder / "doc.pdf", folder / "doc.pdf.done"
    try:
        if pdf.exists() and path.read_text(encoding="utf-8") == source and done.read_text(encoding="utf-8") == source:
            return pdf
    except OSError:
        pass
    done.unlink(missing_ok=True)
    pdf.unlink(missing_ok=True)
    path.write_text(source, encoding="utf-8")
    home = folder / "home"
    home.mkdir(exist_ok=True)
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"),
               MKTEXPK="0", MKTEXTFM="0", MKTEXMF="0", TEXMFVAR=str(folder / "texmf-var"),
               TEXMFCACHE=str(folder / "texmf-var"))
    p = doc.layout.producer
    if p in ("pdflatex", "xelatex"):
        _run([p, "-interaction=nonstopmode", "-halt-on-error", name], folder, env)
    elif p == "chromium":
        _run(chromium_command(path, pdf, home / "profile"), folder, env)
    else:
        _run(soffice_command(path, folder.resolve()), folder, env)
    if not pdf.exists():
        raise TypesetError(f"{p} wrote no PDF")
    done.write_text(source, encoding="utf-8")
    return pdf


def producer_or_own(seed, producer):
    """`producer` when it can make seed's kind, else the kind's own for the seed."""
    kind = kt.KINDS[seed % len(kt.KINDS)]
    return producer if producer in kt.KIND_PRODUCERS[kind] else None


def run_one(seed, kind, producer, folioscan, root):
    k = kind or kt.KINDS[seed % len(kt.KINDS)]
    if producer and producer not in kt.KIND_PRODUCERS[k]:
        return None
    doc = kt.generate(seed, producer, k)
    truth = kt.ground_truth(doc)
    folder = root / f"seed-{seed:05d}-{k}-{doc.layout.producer}"
    result, markdown, _ = harness.typeset_and_convert(truth, folder, lambda: typeset(doc, folder), folioscan)
    if markdown is None:
        return result
    result["scores"] = scores.score(truth, markdown)
    result["diagnosis"] = scores.diagnosis(truth, result["scores"])
    result["failures"] = floor_failures(k, result["scores"])
    return result


def floor_failures(kind, s):
    """What puts a document of `kind` under its floor; empty when it passes."""
    t = s["tables"]
    if kind in kt.NO_TABLE_KINDS:
        return [f"{t['invented']} table(s) found"] if t["invented"] else []
    if t["cells"] is None or t["cells"] < CELLS_FLOOR:
        return [f"table cells {t['cells'] or 0:.3f}"]
    return []


def mean_floor_failures(results):
    """The kinds of MEAN_FLOORS whose mean table cells over `results` is under the floor."""
    out = []
    for kind, floor in MEAN_FLOORS.items():
        cells = [table_score(r) for r in results if r["layout"]["kind"] == kind and "scores" in r]
        if cells and sum(cells) / len(cells) < floor:
            out.append(f"{kind} {sum(cells) / len(cells):.3f} < {floor:.2f}")
    return out


def table_score(r):
    """Lower is worse: table cells, and 0 for a table found where none is."""
    if "error" in r:
        return -1.0
    t = r["scores"]["tables"]
    if r["layout"]["kind"] in kt.NO_TABLE_KINDS:
        return 0.0 if t["invented"] else 1.0
    return t["cells"] or 0.0


def print_means(results):
    groups = defaultdict(list)
    for r in results:
        if "scores" in r:
            groups[(r["layout"]["kind"], r["layout"]["producer"])].append(r)
    print(f"\n{'kind':<16}{'producer':<12} docs  cells/clean   adj   text")
    for (kind, producer), g in sorted(groups.items()):
        cells = harness.mean([table_score(r) for r in g])
        adj = harness.mean([r["scores"]["tables"]["adjacency"] for r in g])
        text = harness.mean([r["scores"]["text_order"] for r in g])
        fmt = lambda x: "   -  " if x is None else f"{x:6.3f}"
        print(f"{kind:<16}{producer:<12}{len(g):>5}  {fmt(cells)}     {fmt(adj)} {fmt(text)}")


def parse_args(argv):
    p = argparse.ArgumentParser(prog="table_kinds", description=__doc__.strip().splitlines()[0])
    p.add_argument("seeds", nargs="?", type=int, default=48)
    p.add_argument("--seeds-from", type=int, default=0, metavar="N")
    p.add_argument("--kind", choices=kt.KINDS)
    p.add_argument("--producer", choices=kt.ALL_PRODUCERS)
    p.add_argument("--folioscan", metavar="PATH")
    p.add_argument("--jobs", type=int, default=2, metavar="N")
    p.add_argument("--keep", metavar="DIR")
    p.add_argument("--json", metavar="FILE")
    p.add_argument("--floors", action="store_true", help="exit 1 when a document is under its floor")
    args = p.parse_args(argv)
    if args.seeds < 1 or args.jobs < 1 or args.seeds_from < 0:
        p.error("SEEDS and --jobs must be positive, --seeds-from not negative")
    return args


def main(argv):
    args = parse_args(argv)
    folioscan = Path(args.folioscan) if args.folioscan else harness.default_folioscan()
    if not os.access(folioscan, os.X_OK):
        print(f"table_kinds: no folioscan at {folioscan}", file=sys.stderr)
        return 2
    root = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="table-kinds-"))
    root.mkdir(parents=True, exist_ok=True)
    seeds = range(args.seeds_from, args.seeds_from + args.seeds)
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = [r for r in pool.map(lambda s: run_one(s, args.kind, args.producer, folioscan, root), seeds)
                       if r is not None]
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    for r in results:
        print(harness.describe(r))
    print("\nworst ten:")
    for r in sorted(results, key=table_score)[:10]:
        print("  " + harness.describe(r))
        if r.get("diagnosis"):
            print("      " + "; ".join(r["diagnosis"]))
    print_means(results)
    if args.json:
        Path(args.json).write_text(json.dumps(results, indent=1, ensure_ascii=False), encoding="utf-8")
    under = [r for r in results if "error" in r or r["failures"]]
    print(f"\n{len(results) - len(under)} of {len(results)} documents at their floor (table cells >= {CELLS_FLOOR}, "
          f"no table in {', '.join(kt.NO_TABLE_KINDS)})")
    held = [r for r in under if "error" in r or r["layout"]["kind"] in FLOOR_KINDS]
    low_means = mean_floor_failures(results)
    if args.floors:
        print(f"held to the floors: {', '.join(FLOOR_KINDS)}; {len(held)} under")
        for line in low_means:
            print(f"under its mean floor: {line}")
    return 1 if args.floors and (held or low_means) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
