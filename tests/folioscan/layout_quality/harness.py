"""Generated documents typeset, converted with folioscan and scored.

  scripts/layout-quality [SEEDS] [--seeds-from N] [--producer NAME] [--keep DIR]
                         [--folioscan PATH] [--jobs N] [--json FILE]

Seed s gives one document; its producer is the s-th of pdflatex, xelatex and
Chromium in turn unless --producer names one (libreoffice only so). Exits 1 when a document is under
a floor (text order, headings, table cells) or fails to typeset or convert,
2 on a bad argument.
"""
import sys

sys.dont_write_bytecode = True  # keep the source folder clean

import argparse
import json
import os
import shutil
import subprocess
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import generate_document
import kinds_intake
import scores
from document_model import ground_truth
from typeset import TypesetError, typeset

REPO = Path(__file__).resolve().parents[3]
CONVERT_TIMEOUT = 300


def default_folioscan():
    for build in ("build", "build-release"):
        path = REPO / build / "bin" / "folioscan"
        if path.exists():
            return path
    return REPO / "build" / "bin" / "folioscan"


def parse_args(argv):
    p = argparse.ArgumentParser(prog="layout-quality", description=__doc__.strip().splitlines()[0])
    p.add_argument("seeds", nargs="?", type=int, default=40, help="how many seeds (default 40)")
    p.add_argument("--seeds-from", type=int, default=0, metavar="N", help="first seed (default 0)")
    p.add_argument("--producer", choices=generate_document.ALL_PRODUCERS, help="typeset every document with this one")
    p.add_argument("--family", choices=generate_document.families(),
                   help="draw the documents from the kinds of kinds_FAMILY.py instead")
    p.add_argument("--keep", metavar="DIR", help="keep sources, PDFs, ground truth and Markdown in DIR")
    p.add_argument("--folioscan", metavar="PATH", help="the converter (default build/bin/folioscan, "
                   "else build-release/bin/folioscan)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2), metavar="N",
                   help="documents typeset and converted at once (default: up to 4)")
    p.add_argument("--json", metavar="FILE", help="write every document's scores to FILE")
    p.add_argument("--intake", choices=kinds_intake.KINDS + ("all",),
                   help="rewrite every PDF as files from elsewhere arrive (kinds_intake.py; all: the seed picks)")
    args = p.parse_args(argv)
    if args.seeds < 1 or args.jobs < 1 or args.seeds_from < 0:
        p.error("SEEDS and --jobs must be positive, --seeds-from not negative")
    return args


def convert(folioscan, pdf, folder):
    """(Markdown, standard error, None) of `pdf`, the Markdown also written to
    folder/doc.md, or (None, None, what went wrong)."""
    try:
        done = subprocess.run([str(folioscan), "convert", str(pdf)], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=CONVERT_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, None, f"folioscan took over {CONVERT_TIMEOUT} s"
    markdown = done.stdout.decode("utf-8", errors="replace")
    (folder / "doc.md").write_text(markdown, encoding="utf-8")
    if done.returncode != 0:
        return None, None, f"folioscan exit {done.returncode}: {done.stderr.decode(errors='replace')[-300:]}"
    return markdown, done.stderr.decode(errors="replace"), None


def typeset_and_convert(truth, folder, make_pdf, folioscan, layout=None):
    """The result record of one document, its truth kept in `folder`, with
    its Markdown and the converter's standard error; the Markdown is None
    when making the PDF or converting it failed, as the record's error says.
    `layout` stands for the truth's in the record when given."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "truth.json").write_text(json.dumps(truth, indent=1, ensure_ascii=False), encoding="utf-8")
    result = {"seed": truth["seed"], "layout": layout or truth["layout"], "folder": str(folder)}
    try:
        pdf = make_pdf()
    except TypesetError as e:
        result["error"] = f"typesetting failed: {e}"
        return result, None, None
    markdown, stderr, error = convert(folioscan, pdf, folder)
    if error:
        result["error"] = error
        return result, None, None
    return result, markdown, stderr


def run_one(seed, producer, folioscan, root, intake=None, family=None):
    if family == "tables":
        # The table kinds carry their own writers, producers and ground truth.
        import table_kinds
        return table_kinds.run_one(seed, None, table_kinds.producer_or_own(seed, producer), folioscan, root)
    doc = generate_document.generate(seed, producer, family)
    folder = root / f"seed-{seed:05d}-{family + '-' if family else ''}{doc.layout.producer}"
    truth = ground_truth(doc)
    layout = dict(truth["layout"], intake=kinds_intake.kind_of(seed, intake)) if intake else None

    def make_pdf():
        pdf = typeset(doc, folder)
        return kinds_intake.apply(pdf, seed, layout["intake"]) if intake else pdf

    result, markdown, stderr = typeset_and_convert(truth, folder, make_pdf, folioscan, layout)
    if markdown is None:
        return result
    result["scores"] = scores.score(truth, markdown)
    result["scores"]["pages_without_markdown"] = scores.pages_without_markdown(stderr)
    result["failures"] = scores.floor_failures(result["scores"])
    result["diagnosis"] = scores.diagnosis(truth, result["scores"])
    return result


def label(r):
    lay = r["layout"]
    return (f"seed {r['seed']:>4} {lay['producer']:<8} {lay['kind']:<11} {lay['columns']}col {lay['fill']:<9} "
            f"{lay['font_size']:>2}pt" + (f" {lay['intake']}" if lay.get("intake") else ""))


def describe(r):
    if "error" in r:
        return f"{label(r)}  ERROR {r['error'].splitlines()[0]}"
    s = r["scores"]
    h, p, t = s["headings"], s["paragraphs"], s["tables"]
    parts = [f"text {s['text_order']:.3f}",
             f"head {h['found']}/{h['found'] + len(h['lost'])} +{len(h['invented'])}",
             f"para {p['found']}/{p['given']}"]
    if t["cells"] is not None:
        parts.append(f"cells {t['cells']:.2f} adj {t['adjacency'] or 0:.2f} tables {t['found']}/{t['given']}"
                     f" +{t['invented']}")
    if s["footnotes"] is not None:
        parts.append(f"notes {s['footnotes']:.2f}")
    if s["math_symbols"] is not None:
        parts.append(f"math {s['math_symbols']:.2f}")
    if s["furniture_kept"]:
        parts.append(f"furniture {s['furniture_kept']}")
    line = f"{label(r)}  " + "  ".join(parts)
    if r["failures"]:
        line += "  UNDER: " + ", ".join(r["failures"])
    return line


def badness(r):
    """Lower is worse: the lowest of a document's floor measures, then its text order."""
    if "error" in r:
        return (-1.0, -1.0)
    s = r["scores"]
    h = s["headings"]
    heading = 1.0 - 0.05 * (len(h["lost"]) + len(h["invented"]))
    cells = s["tables"]["cells"]
    return (min(s["text_order"], heading, 1.0 if cells is None else cells), s["text_order"])


def mean(values):
    values = [x for x in values if x is not None]
    return sum(values) / len(values) if values else None


def summary_rows(results, key):
    groups = defaultdict(list)
    for r in results:
        if "scores" in r:
            groups[key(r)].append(r["scores"])
    rows = []
    for name in sorted(groups):
        g = groups[name]
        rows.append((name, len(g), mean([s["text_order"] for s in g]),
                     mean([s["headings"]["found"] / max(1, s["headings"]["found"] + len(s["headings"]["lost"]))
                           for s in g]),
                     sum(len(s["headings"]["invented"]) for s in g),
                     mean([s["paragraphs"]["ratio"] for s in g]),
                     mean([s["tables"]["cells"] for s in g]),
                     mean([s["math_symbols"] for s in g])))
    return rows


def print_summary(title, rows):
    print(f"\n{title:<14} docs   text  headings invented  paragraphs  cells   math")
    fmt = lambda x: "   -  " if x is None else f"{x:6.3f}"
    for name, n, text, head, invented, para, cells, math in rows:
        print(f"{str(name):<14} {n:>4} {fmt(text)}  {fmt(head)}  {invented:>6}    {fmt(para)}  {fmt(cells)} "
              f"{fmt(math)}")


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    folioscan = Path(args.folioscan) if args.folioscan else default_folioscan()
    if not os.access(folioscan, os.X_OK):
        print(f"layout-quality: no folioscan at {folioscan} (build it, or pass --folioscan)", file=sys.stderr)
        return 2
    root = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="layout-quality-"))
    root.mkdir(parents=True, exist_ok=True)
    seeds = range(args.seeds_from, args.seeds_from + args.seeds)
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda s: run_one(s, args.producer, folioscan, root, args.intake, args.family),
                                    seeds))
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    for r in results:
        print(describe(r))
    print("\nworst ten:")
    for r in sorted(results, key=badness)[:10]:
        print("  " + describe(r))
        if r.get("diagnosis"):
            print("      " + "; ".join(r["diagnosis"]))
    print_summary("producer", summary_rows(results, lambda r: r["layout"]["producer"]))
    print_summary("kind", summary_rows(results, lambda r: r["layout"]["kind"]))
    print_summary("columns", summary_rows(results, lambda r: f"{r['layout']['columns']} {r['layout']['fill']}"))
    if args.intake:
        print_summary("intake", summary_rows(results, lambda r: f"{r['layout']['intake']} {r['layout']['producer']}"))
    if args.json:
        Path(args.json).write_text(json.dumps(results, indent=1, ensure_ascii=False), encoding="utf-8")
    under = [r for r in results if "error" in r or r["failures"]]
    print(f"\n{len(results) - len(under)} of {len(results)} documents at or above the floors "
          f"(text order >= {scores.FLOORS['text_order']}, no heading lost or invented, "
          f"table cells >= {scores.FLOORS['cells']}, every page with Markdown)")
    return 1 if under else 0


if __name__ == "__main__":
    sys.exit(main())
