"""Scores of one conversion against its document's ground truth."""
import re
from collections import Counter

import normalise
import vocabulary as v
from markdown_reading import read_markdown
from word_distance import similarity

NOTE = {w.lower() for w in v.NOTE_WORDS}
FLOAT = {w.lower() for w in v.FLOAT_WORDS}
FURNITURE = {w.lower() for w in v.FURNITURE_WORDS}

FLOORS = {"text_order": 0.97, "cells": 0.95}


def _math_residue(token, expected):
    # What a formula leaves in the text (letters, digits, operators, garbage
    # from unmapped math fonts): short or not a plain word, and no body word.
    return token not in expected and (len(token) <= 2 or not re.fullmatch(r"[A-Za-z][a-z]+", token))


def figure_labels(truth):
    """Figure labels that are no body word: years on an axis, say."""
    expected = set(normalise.words(" ".join(truth["words"])))
    return set(normalise.words(" ".join(truth.get("figure_labels", [])))) - expected


def reading_words(blocks, truth):
    """The body's words in the converter's reading order: tables, footnote,
    caption and figure words left out, as the ground truth leaves them out."""
    expected = set(normalise.words(" ".join(truth["words"])))
    labels = figure_labels(truth)
    out = []
    for b in blocks:
        if b.kind == "table":
            continue
        for w in normalise.words(b.text):
            lower = w.lower()
            if lower in NOTE or lower in FLOAT or w in labels:
                continue
            if truth["layout"]["math"] and _math_residue(w, expected):
                continue
            out.append(w)
    return out


def text_order(truth, blocks):
    expected = normalise.words(" ".join(truth["words"]))
    got = reading_words(blocks, truth)
    return similarity(expected, got), got


def _heading_key(text):
    return tuple(w.casefold() for w in normalise.words(text))


def headings(truth, blocks):
    """Headings found, lost and invented, matched by text; and whether the
    levels found keep the order of the levels given."""
    want = Counter(_heading_key(h["text"]) for h in truth["headings"])
    got_list = [(b.level, _heading_key(b.text), b.text) for b in blocks if b.kind == "heading"]
    got = Counter(key for _, key, _ in got_list)
    found = sum((want & got).values())
    lost = [h["text"] for h in truth["headings"] if want[_heading_key(h["text"])] > got[_heading_key(h["text"])]]
    invented = []
    left = dict(want)
    for level, key, text in got_list:
        if left.get(key, 0) > 0:
            left[key] -= 1
        else:
            invented.append(text)
    # Levels: for each pair of found headings, a deeper given level is no
    # shallower a level found.
    level_of = {}
    for level, key, _ in got_list:
        level_of.setdefault(key, level)
    pairs = agree = 0
    found_truth = [(h["level"], level_of[_heading_key(h["text"])]) for h in truth["headings"]
                   if _heading_key(h["text"]) in level_of]
    for i, (a_given, a_got) in enumerate(found_truth):
        for b_given, b_got in found_truth[i + 1:]:
            if a_given != b_given:
                pairs += 1
                agree += (a_given < b_given) == (a_got < b_got)
    return {"found": found, "lost": lost, "invented": invented, "levels": agree / pairs if pairs else 1.0}


def paragraphs(truth, blocks):
    """Paragraph blocks (a listing's fenced block among them) with a body word,
    against the paragraphs given. A block of heading words only is a contents entry or a heading the converter did
    not mark, no paragraph."""
    heading_words = {w.casefold() for h in truth["headings"] for w in normalise.words(h["text"])}
    not_body = NOTE | FLOAT | FURNITURE | heading_words | {w.casefold() for w in figure_labels(truth)}
    count = sum(1 for b in blocks if b.kind in ("paragraph", "code")
                and any(w.casefold() not in not_body for w in normalise.words(b.text)))
    want = truth["paragraphs"]
    return {"found": count, "given": want, "ratio": min(count, want) / max(count, want) if max(count, want) else 1.0}


def _grid(rows):
    return [[normalise.cell(c) for c in row] for row in rows]


def _cells_matched(expected, got):
    """Expected cells found at their row and column (a spanning cell at any
    column it spans), and the got cells those account for."""
    correct, used = 0, set()
    for r, row in enumerate(expected):
        if r >= len(got):
            break
        c = 0
        for cell in row:
            span = max(1, cell["span"])
            if cell["span"] == 0:
                continue
            text = normalise.cell(cell["text"])
            hit = False
            for k in range(c, c + span):
                if k < len(got[r]) and got[r][k] == text and text:
                    hit = True
                    used.add((r, k))
            if hit:
                correct += 1
            elif not text:
                for k in range(c, c + span):
                    if k < len(got[r]) and not got[r][k]:
                        used.add((r, k))
            c += span
    return correct, used


def _adjacency(grid):
    """Right and lower neighbours of non-empty cells, as the ICDAR structure score counts them."""
    pairs = Counter()
    for r, row in enumerate(grid):
        last = None
        for c, text in enumerate(row):
            if text:
                if last is not None:
                    pairs[(last, text, "R")] += 1
                last = text
    columns = max((len(row) for row in grid), default=0)
    for c in range(columns):
        last = None
        for row in grid:
            text = row[c] if c < len(row) else ""
            if text:
                if last is not None:
                    pairs[(last, text, "D")] += 1
                last = text
    return pairs


def _expected_grid(cells):
    return [[normalise.cell(c["text"]) for c in row] for row in cells]


def tables(truth, blocks):
    """cells: expected cells found at their place over expected cells plus
    the found cells no expected cell accounts for (tables invented, rows of
    prose swallowed); adjacency: F1 of neighbour pairs."""
    got_tables = [_grid(b.rows) for b in blocks if b.kind == "table" and b.rows]
    want = truth["tables"]
    if not want and not got_tables:
        return {"cells": None, "adjacency": None, "given": 0, "found": 0, "invented": 0}
    pairs = []
    for i, t in enumerate(want):
        for j, g in enumerate(got_tables):
            correct, used = _cells_matched(t["cells"], g)
            pairs.append((correct, i, j, used))
    pairs.sort(key=lambda p: -p[0])
    taken_t, taken_g = {}, {}
    for correct, i, j, used in pairs:
        if correct and i not in taken_t and j not in taken_g:
            taken_t[i] = (j, correct)
            taken_g[j] = used
    expected_cells = sum(1 for t in want for row in t["cells"] for c in row if c["span"] and c["text"])
    correct = sum(c for _, c in taken_t.values())
    extra = 0
    for j, g in enumerate(got_tables):
        used = taken_g.get(j, set())
        extra += sum(1 for r, row in enumerate(g) for k, text in enumerate(row) if text and (r, k) not in used)
    want_adj = sum((_adjacency(_expected_grid(t["cells"])) for t in want), Counter())
    got_adj = sum((_adjacency(g) for g in got_tables), Counter())
    hit = sum((want_adj & got_adj).values())
    precision = hit / sum(got_adj.values()) if got_adj else 0.0
    recall = hit / sum(want_adj.values()) if want_adj else 0.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    total = expected_cells + extra
    return {"cells": correct / total if total else 1.0, "adjacency": f1 if want_adj or got_adj else None,
            "given": len(want), "found": len(taken_t), "invented": len(got_tables) - len(taken_g)}


def footnotes(truth, blocks):
    want = [w for note in truth["footnotes"] for w in normalise.words(" ".join(note))]
    if not want:
        return None
    got = [w for b in blocks if b.kind != "table" for w in normalise.words(b.text) if w.lower() in NOTE]
    return similarity(want, got)


def math_symbols(truth, markdown):
    want = Counter(normalise.symbols(truth["math_symbols"]))
    if not want:
        return None
    got = Counter(normalise.symbols(markdown))
    return sum((want & got).values()) / sum(want.values())


def list_items(truth, blocks):
    return {"given": truth["list_items"], "found": sum(1 for b in blocks if b.kind == "item")}


def furniture_kept(truth, blocks):
    return sum(1 for b in blocks for w in normalise.words(b.text) if w.lower() in FURNITURE)


def order_signs(truth, blocks, got):
    """What a low text order comes from: words lost, or words found out of
    order (columns read across, blocks moved)."""
    expected = normalise.words(" ".join(truth["words"]))
    body = {w.lower() for w in expected}
    in_tables = [w for b in blocks if b.kind == "table" for row in b.rows for c in row
                 for w in normalise.words(c) if w.lower() in body]
    # Words lost: in neither the text nor a table.
    found = sum((Counter(expected) & Counter(got + in_tables)).values())
    want_pairs = Counter(zip(expected, expected[1:]))
    got_pairs = Counter(zip(got, got[1:]))
    kept = sum((want_pairs & got_pairs).values())
    split = sum(1 for b in blocks for raw in normalise.clean_text(b.text).split() if re.fullmatch(r"[A-Za-z]+-", raw))
    return {"words_found": found / len(expected) if expected else 1.0,
            "pairs_kept": kept / max(1, sum(want_pairs.values())),
            "body_words_in_tables": len(in_tables), "split_words": split}


def diagnosis(truth, result):
    """Short notes on what went wrong, for the worst documents."""
    out = []
    o = result["order"]
    if o["body_words_in_tables"] >= 5:
        out.append(f"{o['body_words_in_tables']} prose words in tables")
    if o["words_found"] < 0.97:
        out.append(f"{1 - o['words_found']:.0%} of words lost")
    if o["pairs_kept"] < 0.95 and o["words_found"] >= 0.9:
        out.append(f"order broken: {1 - o['pairs_kept']:.0%} of word pairs not kept (columns read across?)")
    if o["split_words"]:
        out.append(f"{o['split_words']} words left split at a hyphen")
    h = result["headings"]
    if h["lost"]:
        out.append("lost headings: " + "; ".join(h["lost"][:3]))
    if h["invented"]:
        out.append("invented headings: " + "; ".join(t[:40] for t in h["invented"][:3]))
    p = result["paragraphs"]
    if p["found"] < 0.7 * p["given"]:
        out.append(f"paragraphs merged ({p['found']} of {p['given']})")
    elif p["found"] > 1.3 * p["given"]:
        out.append(f"paragraphs split ({p['found']} for {p['given']})")
    t = result["tables"]
    if t["given"] and t["found"] < t["given"]:
        out.append(f"{t['given'] - t['found']} of {t['given']} tables missed")
    if t["invented"]:
        out.append(f"{t['invented']} tables invented")
    if result["math_symbols"] is not None and result["math_symbols"] < 0.8:
        out.append(f"math symbols {result['math_symbols']:.0%} found")
    if result["footnotes"] is not None and result["footnotes"] < 0.9:
        out.append(f"footnote text {result['footnotes']:.2f}")
    if result["furniture_kept"]:
        out.append(f"running-head words kept {result['furniture_kept']}x")
    return out


def score(truth, markdown):
    blocks = read_markdown(markdown)
    order, got = text_order(truth, blocks)
    return {
        "text_order": order,
        "order": order_signs(truth, blocks, got),
        "headings": headings(truth, blocks),
        "paragraphs": paragraphs(truth, blocks),
        "list_items": list_items(truth, blocks),
        "tables": tables(truth, blocks),
        "footnotes": footnotes(truth, blocks),
        "math_symbols": math_symbols(truth, markdown),
        "furniture_kept": furniture_kept(truth, blocks),
    }


_RECOGNITION_NOTE = re.compile(r"^folioscan convert: pages? ([\d, -]+) needs? recognition", re.M)


def pages_without_markdown(stderr):
    """The pages the converter names as needing recognition: every generated
    page has text, so each one it leaves without Markdown is a page lost."""
    pages = []
    for m in _RECOGNITION_NOTE.finditer(stderr):
        for part in m.group(1).split(","):
            first, _, last = part.strip().partition("-")
            if first.isdigit():
                pages.extend(range(int(first), int(last or first) + 1))
    return pages


def floor_failures(result):
    """What puts a document under a floor, in words; empty when it passes."""
    out = []
    if result.get("pages_without_markdown"):
        out.append("no Markdown for page(s) " + ", ".join(map(str, result["pages_without_markdown"])))
    if result["text_order"] < FLOORS["text_order"]:
        out.append(f"text order {result['text_order']:.3f}")
    h = result["headings"]
    if h["lost"]:
        out.append(f"{len(h['lost'])} heading(s) lost")
    if h["invented"]:
        out.append(f"{len(h['invented'])} heading(s) invented")
    cells = result["tables"]["cells"]
    if cells is not None and cells < FLOORS["cells"]:
        out.append(f"table cells {cells:.3f}")
    return out
