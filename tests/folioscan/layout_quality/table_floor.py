"""The converter's table cells on the generated documents of the table kinds.

  python3 table_floor.py --folioscan PATH [--jobs N]

Typesets the first cycle of seeds whose kind holds a table or something a
reader may take for one (ruled, booktabs, stacked, statistical, line figures,
contents pages: every kind with every producer), converts them and checks the
mean of their table cells (over the documents with a table given or found)
against a floor. Exits 1 under the floor or when a document fails to typeset
or convert, 2 on a bad argument.
"""
import sys

sys.dont_write_bytecode = True  # keep the source folder clean

import argparse
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import generate_document
import harness

# The level reached, rounded down: a regression in table structure fails.
MEAN_CELLS_FLOOR = 0.99
CYCLE_SEEDS = len(generate_document.KIND_CYCLE) * len(generate_document.PRODUCERS)


def table_seeds():
    return [s for s in range(CYCLE_SEEDS) if generate_document.draw_layout(s).kind != "prose"]


def main(argv):
    p = argparse.ArgumentParser(prog="table_floor", description=__doc__.strip().splitlines()[0])
    p.add_argument("--folioscan", required=True, metavar="PATH")
    p.add_argument("--jobs", type=int, default=2, metavar="N")
    args = p.parse_args(argv)
    if args.jobs < 1:
        p.error("--jobs must be positive")
    root = Path(tempfile.mkdtemp(prefix="table-floor-"))
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda s: harness.run_one(s, None, Path(args.folioscan), root), table_seeds()))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for r in results:
        print(harness.describe(r))
    errors = [r for r in results if "error" in r]
    cells = [r["scores"]["tables"]["cells"] for r in results if "scores" in r]
    mean = harness.mean(cells)
    mean = 1.0 if mean is None else mean
    print(f"\nmean table cells {mean:.3f} over {sum(c is not None for c in cells)} documents "
          f"(floor {MEAN_CELLS_FLOOR:.2f}); {len(errors)} failed to typeset or convert")
    return 1 if errors or mean < MEAN_CELLS_FLOOR else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
