#!/usr/bin/env python3
"""`folioscan convert` (one or more binaries) beside `pdftotext FILE -` and
`pdftotext -layout FILE -`, one process per file as a user runs them, over
the corpus sets (its top folders) and the generated documents: wall time and
peak resident memory per set, and the files slowest against pdftotext.

  convert_ratios.py [--cpu N] [--runs R] [--generated DIR] NAME=FOLIOSCAN ...

Every tool runs on each file in turn, R times (the fastest run counts), so
binaries compared in one call see the same machine load. Pin with --cpu.
"""
import argparse
import os
import pathlib
import subprocess
import time

SLOWEST = 10


def run(argv, cpu):
    if cpu is not None:
        argv = ["taskset", "-c", str(cpu)] + argv
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss / 1024.0  # s, MiB


def main():
    here = pathlib.Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpu", type=int)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--corpus", default=os.environ.get("FOLIOSCAN_CORPUS", str(here.parent / "shared" / "corpus")))
    ap.add_argument("--generated")
    ap.add_argument("binaries", nargs="+")
    args = ap.parse_args()

    tools = {}
    for b in args.binaries:
        name, _, path = b.partition("=")
        tools[name] = lambda f, p=path: [p, "convert", f]
    tools["pdftotext"] = lambda f: ["pdftotext", f, "-"]
    tools["pdftotext-layout"] = lambda f: ["pdftotext", "-layout", f, "-"]

    corpus = pathlib.Path(args.corpus)
    files = [(p.relative_to(corpus).parts[0], str(p)) for p in sorted(corpus.rglob("*.pdf"))]
    if args.generated:
        files += [("generated:" + p.stem, str(p)) for p in sorted(pathlib.Path(args.generated).glob("*.pdf"))]

    best = {}  # (tool, file) -> (wall, rss)
    for _, f in files:
        for name, argv in tools.items():
            runs = [run(argv(f), args.cpu) for _ in range(args.runs)]
            best[(name, f)] = (min(r[0] for r in runs), max(r[1] for r in runs))

    sets = sorted({s for s, _ in files})
    print(f"{'set':28} {'files':>5} " + " ".join(f"{n + ' s':>18} {'MiB':>6}" for n in tools))
    for s in sets + ["all"]:
        in_set = [f for t, f in files if s == "all" or t == s]
        cells = []
        for n in tools:
            wall = sum(best[(n, f)][0] for f in in_set)
            rss = max(best[(n, f)][1] for f in in_set)
            cells.append(f"{wall:18.3f} {rss:6.1f}")
        print(f"{s:28} {len(in_set):5} " + " ".join(cells))
    for n in args.binaries:
        name = n.partition("=")[0]
        print(f"\n{name}: the {SLOWEST} files slowest against pdftotext (wall ratio, peak MiB ratio)")
        ratios = sorted(((best[(name, f)][0] / best[("pdftotext", f)][0],
                          best[(name, f)][1] / best[("pdftotext", f)][1], f) for _, f in files), reverse=True)
        for wall, rss, f in ratios[:SLOWEST]:
            print(f"  {wall:5.2f}x  {rss:5.2f}x  {best[(name, f)][0]:.3f} s  {pathlib.Path(f).name}")


if __name__ == "__main__":
    main()
