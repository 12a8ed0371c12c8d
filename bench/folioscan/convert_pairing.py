#!/usr/bin/env python3
"""`folioscan convert FILE` beside `pdftotext FILE -`, both whole processes,
one file a process, pinned to one core, each run through `/usr/bin/time -f
'%e %M'`: the median of R runs per file of wall time and peak resident memory,
summed (time) and taken at the largest file (memory) per set.

  convert_pairing.py [--cpu N] [--runs R] [--generated DIR] [--small DIR]
                     NAME=FOLIOSCAN ...

Sets: the corpus as a whole, each of its top folders (icdar2013-eu is ICDAR
EU), and each generated document alone. --small DIR adds documents that
stand beside the generated ones for the page-count comparison (the same
kinds, a few pages each). Every tool runs each file in turn, so tools see
the same machine load; the load average is printed before and after. The
corpus is --corpus, else FOLIOSCAN_CORPUS, else shared/corpus beside the
checkout; without PDFs there it stops and says so.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile


def run(argv, cpu):
    """Wall seconds and peak MiB of one whole process, as /usr/bin/time reads them."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        full = ["/usr/bin/time", "-o", out.name, "-f", "%e %M"]
        if cpu is not None:
            full += ["taskset", "-c", str(cpu)]
        subprocess.run(full + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall, kib = out.read().split()[-2:]
    return float(wall), int(kib) / 1024.0


def load():
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def main():
    here = pathlib.Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpu", type=int, default=7)
    ap.add_argument("--runs", type=int, default=5)
    # As scripts/test finds it: FOLIOSCAN_CORPUS, else shared/corpus beside the checkout.
    beside = here.parent / "shared" / "corpus"
    ap.add_argument("--corpus", default=os.environ.get("FOLIOSCAN_CORPUS") or str(beside))
    ap.add_argument("--generated")
    ap.add_argument("--small")
    ap.add_argument("--no-corpus", action="store_true", help="the generated and small documents only")
    ap.add_argument("binaries", nargs="+")
    args = ap.parse_args()

    tools = {}
    for b in args.binaries:
        name, _, path = b.partition("=")
        tools[name] = lambda f, p=path: [p, "convert", f]
    tools["pdftotext"] = lambda f: ["pdftotext", f, "-"]

    corpus = pathlib.Path(args.corpus)
    if not args.no_corpus and not any(corpus.rglob("*.pdf")):
        ap.error(f"no corpus PDFs at {corpus}: put the shared corpus at ../shared/corpus beside the checkout, "
                 "or set FOLIOSCAN_CORPUS (or --corpus) to its folder")
    files = []  # (sets, path)
    for p in [] if args.no_corpus else sorted(corpus.rglob("*.pdf")):
        files.append((["corpus", p.relative_to(corpus).parts[0]], str(p)))
    for folder, prefix in ((args.generated, "generated:"), (args.small, "small:")):
        if folder:
            files += [([prefix + p.stem], str(p)) for p in sorted(pathlib.Path(folder).glob("*.pdf"))]

    print(f"load before: {load()}; cpu {args.cpu}; median of {args.runs}")
    median = {}  # (tool, file) -> (wall, rss)
    for _, f in files:
        for name, argv in tools.items():
            runs = [run(argv(f), args.cpu) for _ in range(args.runs)]
            median[(name, f)] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
    print(f"load after: {load()}")

    sets = []
    for s, _ in files:
        sets += [x for x in s if x not in sets]
    header = f"{'set':24} {'files':>5} " + " ".join(f"{n + ' s':>14} {'MiB':>6}" for n in tools)
    print(header + "   ratio s   ratio MiB")
    first = next(iter(tools))
    for s in sets:
        in_set = [f for t, f in files if s in t]
        cells, totals = [], {}
        for n in tools:
            wall = sum(median[(n, f)][0] for f in in_set)
            rss = max(median[(n, f)][1] for f in in_set)
            totals[n] = (wall, rss)
            cells.append(f"{wall:14.2f} {rss:6.1f}")
        ratio = totals[first][0] / max(totals["pdftotext"][0], 1e-9)
        mem = totals[first][1] / totals["pdftotext"][1]
        print(f"{s:24} {len(in_set):5} " + " ".join(cells) + f"   {ratio:7.2f}   {mem:9.2f}")


if __name__ == "__main__":
    main()
