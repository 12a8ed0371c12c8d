"""The converter's floors on the page kinds of kinds_pages.py.

  python3 pages_floor.py --folioscan PATH [--seeds N] [--jobs N]

Typesets the first N seeds of the family (default: two of every kind with
every producer), converts them and checks, for every kind, the mean text
order, the share of headings found, that no heading is invented, and the
mean paragraph score against the floors below, and that no word is
changed at a line-end hyphen and every code line is kept in a fenced
block. Exits 1 under a floor or
when a document fails to typeset or convert, 2 on a bad argument.
"""
import sys

sys.dont_write_bytecode = True  # keep the source folder clean

import argparse
import json
import shutil
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import harness
import kinds_pages
import kinds_pages_scripts

FAMILY = "pages"
# Kinds held to the floors; the others are shown, with what keeps them
# under (see README.md), until they are mended.
FLOORED_KINDS = ("minutes", "heads", "bullets", "hyphens", "code", "checkboxes", "dashes", "rtl", "section-heads",
                 "addresses", "slides", "letter", "colheads", "runon", "spread", "figures", "definitions", "sidebars")
FLOORED_KINDS += ("column-notes",)
FLOORED_KINDS += ("lists",)
# Measures a floored kind is not yet held to, with what keeps it under in
# README.md; they are shown beside the others.
NOT_YET_HELD = {"addresses": ("address_faults",)}
FLOORS = {"text_order": 0.98, "headings_found": 0.95, "paragraphs": 0.95, "hyphen_faults": 0, "code_faults": 0,
          "dash_faults": 0, "head_faults": 0, "address_faults": 0}
# Two seeds of every kind with every producer.
DEFAULT_SEEDS = 2 * len(kinds_pages.KINDS) * len(kinds_pages.PRODUCERS)


def run_one(seed, folioscan, root):
    """One seed through the harness, with the words its Markdown changed at
    a hyphen (read before the folder goes)."""
    r = harness.run_one(seed, None, folioscan, root, family=FAMILY)
    if "scores" in r:
        folder = Path(r["folder"])
        truth = json.loads((folder / "truth.json").read_text(encoding="utf-8"))
        markdown = (folder / "doc.md").read_text(encoding="utf-8")
        r["hyphen_faults"] = kinds_pages.hyphen_faults(truth, markdown)
        r["dash_faults"] = kinds_pages.dash_faults(truth, markdown)
        doc = kinds_pages.generate(seed)
        r["code_faults"] = kinds_pages.code_faults(doc, markdown)
        r["head_faults"] = kinds_pages_scripts.running_head_faults(doc, markdown)
        r["address_faults"] = kinds_pages_scripts.address_faults(truth, markdown)
    return r


def kind_means(results):
    """Per kind: (documents, text order, headings found, headings invented,
    paragraphs, words changed at a hyphen, code lines not kept, dashes not
    kept as printed, running heads kept, addresses not kept whole)."""
    groups = defaultdict(list)
    faults = defaultdict(int)
    code = defaultdict(int)
    dashes = defaultdict(int)
    heads = defaultdict(int)
    addresses = defaultdict(int)
    for r in results:
        if "scores" in r:
            groups[r["layout"]["kind"]].append(r["scores"])
            faults[r["layout"]["kind"]] += len(r.get("hyphen_faults", []))
            code[r["layout"]["kind"]] += len(r.get("code_faults", []))
            dashes[r["layout"]["kind"]] += len(r.get("dash_faults", []))
            heads[r["layout"]["kind"]] += len(r.get("head_faults", []))
            addresses[r["layout"]["kind"]] += len(r.get("address_faults", []))
    out = {}
    for kind, g in sorted(groups.items()):
        found = sum(s["headings"]["found"] for s in g)
        given = found + sum(len(s["headings"]["lost"]) for s in g)
        out[kind] = (len(g), harness.mean([s["text_order"] for s in g]), found / given if given else 1.0,
                     sum(len(s["headings"]["invented"]) for s in g), harness.mean([s["paragraphs"]["ratio"] for s in g]),
                     faults[kind], code[kind], dashes[kind], heads[kind], addresses[kind])
    return out


def under_floors(means):
    """(kind, measure, what) for every kind's measure under its floor."""
    out = []
    for kind, (_, text, found, invented, paragraphs, hyphens, code, dashes, heads, addresses) in means.items():
        checks = (
            ("address_faults", addresses > FLOORS["address_faults"], f"{addresses} address(es) not kept whole"),
            ("head_faults", heads > FLOORS["head_faults"], f"{heads} running head(s) kept in the text"),
            ("dash_faults", dashes > FLOORS["dash_faults"], f"{dashes} dash(es) not kept as printed"),
            ("code_faults", code > FLOORS["code_faults"], f"{code} code line(s) not kept in a fenced block"),
            ("hyphen_faults", hyphens > FLOORS["hyphen_faults"], f"{hyphens} word(s) changed at a hyphen"),
            ("text_order", text < FLOORS["text_order"], f"text order {text:.3f}"),
            ("headings_found", found < FLOORS["headings_found"], f"headings found {found:.3f}"),
            ("headings_invented", invented > 0, f"{invented} heading(s) invented"),
            ("paragraphs", paragraphs < FLOORS["paragraphs"], f"paragraphs {paragraphs:.3f}"),
        )
        out.extend((kind, measure, f"{kind}: {what}") for measure, under, what in checks if under)
    return out


def held(kind, measure):
    return kind in FLOORED_KINDS and measure not in NOT_YET_HELD.get(kind, ())


def main(argv):
    p = argparse.ArgumentParser(prog="pages_floor", description=__doc__.strip().splitlines()[0])
    p.add_argument("--folioscan", required=True, metavar="PATH")
    p.add_argument("--seeds", type=int, default=DEFAULT_SEEDS, metavar="N")
    p.add_argument("--jobs", type=int, default=2, metavar="N")
    args = p.parse_args(argv)
    if args.jobs < 1 or args.seeds < 1:
        p.error("--seeds and --jobs must be positive")
    root = Path(tempfile.mkdtemp(prefix="pages-floor-"))
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda s: run_one(s, Path(args.folioscan), root), range(args.seeds)))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for r in results:
        notes = [f"hyphens: {' '.join(r['hyphen_faults'][:6])}"] if r.get("hyphen_faults") else []
        if r.get("code_faults"):
            notes.append(f"code lines lost: {len(r['code_faults'])} ({r['code_faults'][0]!r})")
        if r.get("dash_faults"):
            notes.append(f"dashes: {' '.join(r['dash_faults'][:4])}")
        if r.get("head_faults"):
            notes.append(f"running heads kept: {len(r['head_faults'])} ({r['head_faults'][0]!r})")
        if r.get("address_faults"):
            notes.append(f"addresses broken: {len(r['address_faults'])} ({r['address_faults'][0]!r})")
        print("  ".join([harness.describe(r)] + notes))
    means = kind_means(results)
    print(f"\n{'kind':<13} docs   text  headings invented  paragraphs  hyphen-faults  code-faults  dash-faults"
          "  head-faults  address-faults")
    for kind, (n, text, found, invented, paragraphs, hyphens, code, dashes, heads, addresses) in means.items():
        print(f"{kind:<13} {n:>4} {text:6.3f}  {found:6.3f}  {invented:>6}    {paragraphs:6.3f}  {hyphens:>13}  "
              f"{code:>11}  {dashes:>11}  {heads:>11}  {addresses:>14}")
    errors = [r for r in results if "error" in r]
    under = []
    for kind, measure, line in under_floors(means):
        if held(kind, measure):
            under.append(line)
        else:
            print("(not yet held) " + line)
    for line in under:
        print("UNDER: " + line)
    print(f"{len(errors)} failed to typeset or convert")
    return 1 if errors or under else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
