"""Table kinds real documents hold, beyond the stub-and-figures tables of the
main generator: booktabs with text and centred columns and units in the
header, tables ruled inside only, a lone table on a page of a two-column
document, Word-style tables with a shaded header and rules between rows,
spreadsheets printed with thin grids, tables with only bottom borders, two
ruled tables with a heading between them, a table beside a boxed figure, and
two pages a reader must not take for tables (a framed box under a head rule,
an index set in two columns).

Seed s has kind KINDS[s mod len(KINDS)] and the next producer that can make
that kind; the same seed always gives the same document.
"""
import random
from dataclasses import dataclass, field, asdict
from typing import Optional

import kinds_tables_more as more
import vocabulary as v
from document_model import table_cells

# Each kind and the producers that can make it, and whether it holds a table.
KIND_PRODUCERS = {
    "booktabs-text": ("pdflatex", "xelatex", "chromium", "libreoffice"),
    "inner-rules": ("pdflatex", "xelatex", "chromium", "libreoffice"),
    "lone-table": ("pdflatex", "xelatex", "chromium"),
    "row-rules": ("libreoffice", "pdflatex", "chromium", "xelatex"),
    "thin-grid": ("calc", "chromium", "pdflatex"),
    "bottom-borders": ("chromium", "libreoffice"),
    "two-tables": ("pdflatex", "chromium", "libreoffice", "xelatex"),
    "table-figure": ("pdflatex", "chromium", "xelatex"),
    "framed-box": ("pdflatex", "chromium", "xelatex"),
    "index-columns": ("pdflatex", "chromium", "libreoffice", "xelatex"),
    "superscripts": more.PRODUCERS["superscripts"],
    "hairline-grid": more.PRODUCERS["hairline-grid"],
}
KINDS = tuple(KIND_PRODUCERS)
NO_TABLE_KINDS = ("framed-box", "index-columns")
ALL_PRODUCERS = ("pdflatex", "xelatex", "chromium", "libreoffice", "calc")
CHROMIUM_FACES = ["DejaVu Serif", "Latin Modern Roman", "C059", "DejaVu Sans"]
WRITER_FACES = ["Liberation Serif", "Liberation Sans", "DejaVu Sans", "C059"]
# A raised 2 or 3 is written as the character a converter gives for it.
UNITS = ["km²", "m³", "%", "kg", "t/ha", "m²"]
SUPERSCRIPTS = {"²": "2", "³": "3", **more.RAISED_LETTERS}


@dataclass
class Cell:
    text: str              # a raised 2 or 3 as ² or ³
    span: int = 1


@dataclass
class Table:
    style: str             # booktabs, inner, rows, grid, bottom
    rows: list             # lists of Cell; the first header_rows rows are the header
    header_rows: int
    align: list            # per column: l, c, r, or p (a wrapped text column)
    caption: list = field(default_factory=list)
    totals: bool = False   # the last row is a totals row (spreadsheets)
    full_width: bool = False
    outer_rules: bool = True   # inner: top and bottom rules as well
    band_rule: bool = True     # rows: a rule over the shaded header band (else its fill is the top)


@dataclass
class Heading:
    level: int
    words: list


@dataclass
class Paragraph:
    words: list


@dataclass
class FigureBox:
    labels: list           # words printed inside a framed figure


@dataclass
class Beside:
    table: Table
    box: FigureBox
    box_below: bool        # the box under the table rather than to its right


@dataclass
class FramedBox:
    statements: list       # lists of words, each one line "a) ..."
    formulas: list = field(default_factory=list)   # per statement a Formula set after its words, or None


@dataclass
class Formula:
    latex: str
    html: str


@dataclass
class IndexEntries:
    entries: list          # (level, words, pages)


@dataclass
class PageBreak:
    pass


@dataclass
class Layout:
    producer: str
    kind: str
    columns: int
    fill: str
    font_size: int
    font: str
    paper: str
    running_head: list
    head_rule: bool
    page_numbers: bool
    gutter: int
    math: bool = False


@dataclass
class TableDocument:
    seed: int
    layout: Layout
    blocks: list


def producer_for(seed, kind):
    producers = KIND_PRODUCERS[kind]
    return producers[(seed // len(KINDS)) % len(producers)]


def float_text(rng, lo, hi):
    return " ".join(rng.choice(v.FLOAT_WORDS) for _ in range(rng.randint(lo, hi)))


def figure(rng, large=False):
    if large:
        return f"{rng.randint(1, 99)},{rng.randint(0, 999):03d}"
    return f"{rng.randint(0, 999)}.{rng.randint(0, 9)}"


def prose(rng, lo, hi):
    words = [rng.choice(v.BODY_WORDS) for _ in range(rng.randint(lo, hi))]
    words[0] = words[0].capitalize()
    words[-1] += "."
    return Paragraph(words)


def title(rng, lo=2, hi=4):
    words = [rng.choice(v.BODY_WORDS) for _ in range(rng.randint(lo, hi))]
    return [w.capitalize() if i == 0 or len(w) > 3 else w for i, w in enumerate(words)]


def header_text(rng, units):
    text = float_text(rng, 1, 2)
    if units and rng.random() < 0.5:
        text += f" ({rng.choice(UNITS)})"
    return text


def booktabs_table(rng, narrow):
    """Text columns, centred columns and units in the header: `lrrl`, `lcrl`, `lccr`."""
    ncols = rng.randint(3, 4 if narrow else 6)
    align = ["l"] + [rng.choice("rrc") for _ in range(ncols - 2)] + [rng.choice("lrc")]
    text_cols = {0} | {c for c in range(1, ncols) if align[c] == "l"}
    if ncols >= 4 and rng.random() < 0.5:
        c = rng.randrange(1, ncols)
        text_cols.add(c)
    rows = [[Cell(header_text(rng, True)) for _ in range(ncols)]]
    for _ in range(rng.randint(4, 9)):
        rows.append([Cell(float_text(rng, 1, 2)) if c in text_cols else Cell(figure(rng, rng.random() < 0.3))
                     for c in range(ncols)])
    if rng.random() < 0.4:
        # A raised mark in a body cell, as a note or a unit puts one there.
        cell = rng.choice([row[rng.randrange(ncols)] for row in rows[1:]])
        cell.text += rng.choice(list(SUPERSCRIPTS))
    return Table("booktabs", rows, 1, align, caption=float_text(rng, 3, 6).split() if rng.random() < 0.7 else [])


def inner_table(rng, narrow):
    ncols = rng.randint(3, 4 if narrow else 5)
    align = ["l"] + ["c"] * (ncols - 2) + [rng.choice("rl")]
    rows = [[Cell(header_text(rng, False)) for _ in range(ncols)]]
    for _ in range(rng.randint(3, 7)):
        rows.append([Cell(float_text(rng, 1, 2))] + [Cell(figure(rng)) for _ in range(ncols - 2)] +
                    [Cell(float_text(rng, 1, 1) if align[-1] == "l" else figure(rng))])
    return Table("inner", rows, 1, align, caption=float_text(rng, 3, 6).split(), outer_rules=rng.random() < 0.5)


def row_rules_table(rng):
    """Word's and Writer's report table: a shaded header, rules between rows, cells of several lines."""
    ncols = rng.randint(3, 4)
    align = ["l"] + ["p"] * (ncols - 2) + [rng.choice("pr")]
    rows = [[Cell(float_text(rng, 1, 2)) for _ in range(ncols)]]
    for _ in range(rng.randint(3, 6)):
        row = [Cell(float_text(rng, 1, 3))]
        row += [Cell(float_text(rng, 3, 10)) for _ in range(ncols - 2)]
        row.append(Cell(float_text(rng, 2, 8) if align[-1] == "p" else figure(rng)))
        rows.append(row)
    table = Table("rows", rows, 1, align, caption=float_text(rng, 3, 6).split() if rng.random() < 0.5 else [],
                  full_width=True)
    # Word's tables often draw no rule over the header: its shading is the top.
    table.band_rule = rng.random() < 0.6
    return table


def surname_cell(rng):
    words = [rng.choice(v.FLOAT_WORDS).upper() for _ in range(2)]
    return f"{words[0]}, {words[1]}, {rng.choice('ABCDEJKLMT')}"


def grid_table(rng):
    """A spreadsheet: thin grid lines, a merged header cell over two columns, a totals row."""
    ncols = 5
    group = rng.randrange(1, ncols - 1)
    top = [Cell(float_text(rng, 1, 1)) for _ in range(group)] + [Cell(float_text(rng, 1, 2), span=2)] + \
        [Cell(float_text(rng, 1, 1)) for _ in range(ncols - group - 2)]
    sub = [Cell("") for _ in range(group)] + [Cell(float_text(rng, 1, 1)), Cell(float_text(rng, 1, 1))] + \
        [Cell("") for _ in range(ncols - group - 2)]
    rows = [top, sub]
    for _ in range(rng.randint(8, 20)):
        rows.append([Cell(surname_cell(rng)), Cell(float_text(rng, 1, 1))] +
                    [Cell(figure(rng, rng.random() < 0.3)) for _ in range(ncols - 2)])
    rows.append([Cell("Total")] + [Cell("") for _ in range(ncols - 3)] +
                [Cell(figure(rng, True)), Cell(figure(rng, True))])
    return Table("grid", rows, 2, ["l", "l", "r", "r", "r"], totals=True)


def bottom_table(rng):
    ncols = rng.randint(3, 6)
    align = ["l"] + [rng.choice("rc") for _ in range(ncols - 1)]
    rows = [[Cell(header_text(rng, False)) for _ in range(ncols)]]
    for _ in range(rng.randint(4, 9)):
        rows.append([Cell(float_text(rng, 1, 2))] + [Cell(figure(rng)) for _ in range(ncols - 1)])
    return Table("bottom", rows, 1, align)


def ruled_table(rng, ncols=None, full_width=False):
    ncols = ncols or rng.randint(3, 5)
    rows = [[Cell(float_text(rng, 1, 2)) for _ in range(ncols)]]
    for _ in range(rng.randint(3, 6)):
        rows.append([Cell(float_text(rng, 1, 2))] + [Cell(figure(rng)) for _ in range(ncols - 1)])
    return Table("grid", rows, 1, ["l"] + ["r"] * (ncols - 1), full_width=full_width)


def form_page(rng, layout):
    """A form's page: a boxed title, two ruled tables of one width with
    section headings between them, a page number under them."""
    ncols = rng.randint(3, 5)
    full = rng.random() < 0.6
    # Writer's documents of this generator draw no boxes but tables.
    top = [FramedBox([title(rng, 3, 5)], [None])] if layout.producer != "libreoffice" and rng.random() < 0.6 else []
    between = [Heading(2, title(rng, 2, 3))]
    between.append(prose(rng, 10, 25) if rng.random() < 0.5 else Heading(2, title(rng, 1, 3)))
    return top + [Heading(1, title(rng, 2, 4)), ruled_table(rng, ncols, full)] + between + \
        [ruled_table(rng, ncols, full), prose(rng, 15, 40)]


def wide_table(rng):
    """A table across a two-column page: columns over the whole text width."""
    ncols = rng.randint(5, 8)
    align = ["l"] + ["r"] * (ncols - 2) + [rng.choice("lr")]
    rows = [[Cell(header_text(rng, True)) for _ in range(ncols)]]
    for _ in range(rng.randint(12, 30)):
        rows.append([Cell(float_text(rng, 1, 2))] + [Cell(figure(rng, rng.random() < 0.3)) for _ in range(ncols - 2)] +
                    [Cell(float_text(rng, 1, 1) if align[-1] == "l" else figure(rng))])
    return Table("booktabs", rows, 1, align, caption=float_text(rng, 3, 6).split(), full_width=True)


# Formulas of a mathematics script's statements, set with wide spaces
# around their relations as a reader takes for columns.
FORMULAS = [
    Formula(r"$|T_{n}(s)| \leq S^2$", "|T<sub>n</sub>(s)| ≤ S<sup>2</sup>"),
    Formula(r"$\quad x_n \to x \quad$", "&emsp;x<sub>n</sub> → x&emsp;"),
    Formula(r"$f(a) = f(b) \qquad a, b \in U$", "f(a) = f(b) &emsp;&emsp; a, b ∈ U"),
    Formula(r"$\sum_{k=1}^{n} a_k < \infty$", "∑ a<sub>k</sub> &lt; ∞"),
]


def framed_statements(rng, with_formulas):
    statements, formulas = [], []
    for k in range(rng.randint(3, 6)):
        words = [f"{'abcdefgh'[k]})"] + [rng.choice(v.BODY_WORDS) for _ in range(rng.randint(4, 9))]
        words[-1] += "."
        statements.append(words)
        formulas.append(rng.choice(FORMULAS) if with_formulas and rng.random() < 0.7 else None)
    return FramedBox(statements, formulas)


def index_entries(rng, n):
    heads = sorted(set(rng.choice(v.BODY_WORDS) for _ in range(n)), key=str.lower)
    out = []
    for h in heads:
        pages = sorted(rng.sample(range(3, 240), rng.randint(1, 3)))
        subentries = rng.choice([0, 0, 1, 2, 3])
        # A headword of subentries often carries no page of its own.
        out.append((0, [h.capitalize()], [] if subentries and rng.random() < 0.5 else pages))
        for _ in range(subentries):
            out.append((1, [rng.choice(v.BODY_WORDS) for _ in range(rng.randint(1, 3))],
                        sorted(rng.sample(range(3, 240), rng.randint(1, 2)))))
    return out


def draw_layout(seed, kind, producer):
    rng = random.Random(f"tables-layout-{seed}")
    columns = 2 if kind in ("lone-table", "index-columns") else rng.choice([1, 1, 2])
    # Writer's tables sit in the page's one column: in a section of two its
    # tables wrap every cell and break across the columns.
    if kind in ("row-rules", "thin-grid", "framed-box", "two-tables", *more.PRODUCERS) or (producer == "libreoffice" and
                                                                           kind != "index-columns"):
        columns = 1
    if producer in ("pdflatex", "xelatex"):
        font = "cm"
    elif producer == "chromium":
        font = rng.choice(CHROMIUM_FACES)
    else:
        font = rng.choice(WRITER_FACES)
    return Layout(producer=producer, kind=kind, columns=columns, fill="full", font_size=rng.randint(9, 11),
                  font=font, paper=rng.choice(["a4", "letter"]),
                  running_head=[rng.choice(v.FURNITURE_WORDS) for _ in range(rng.randint(1, 3))]
                  if kind == "framed-box" or rng.random() < 0.4 else [],
                  head_rule=kind == "framed-box" or rng.random() < 0.5,
                  page_numbers=kind == "two-tables" or rng.random() < 0.6, gutter=rng.randint(12, 30))


def blocks_for(kind, rng, layout):
    narrow = layout.columns > 1
    if kind in more.PRODUCERS:
        return more.blocks_for(kind, rng, layout)
    intro = [Heading(1, title(rng, 3, 5)), prose(rng, 30, 80)]
    if kind == "booktabs-text":
        return intro + [booktabs_table(rng, narrow), prose(rng, 20, 60)]
    if kind == "inner-rules":
        return intro + [inner_table(rng, narrow), prose(rng, 20, 60)]
    if kind == "lone-table":
        body = [Heading(1, title(rng, 3, 5))] + [prose(rng, 60, 120) for _ in range(rng.randint(5, 8))]
        return body + [PageBreak(), wide_table(rng), PageBreak()] + [prose(rng, 60, 120) for _ in range(3)]
    if kind == "row-rules":
        t = row_rules_table(rng)
        # LaTeX's faces have no reference mark.
        marks = ["Note:", "Source:"] + (["※"] if layout.producer in ("chromium", "libreoffice") else [])
        # One note or two, the longer ones running on to a second line.
        notes = [Paragraph([m] + prose(rng, 6, 14 if rng.random() < 0.6 else 30).words)
                 for m in rng.sample(marks, rng.choice([1, 1, 2]))]
        return intro + [t] + notes + [prose(rng, 20, 50)]
    if kind == "thin-grid":
        return [grid_table(rng)]
    if kind == "bottom-borders":
        return intro + [bottom_table(rng), prose(rng, 20, 60)]
    if kind == "two-tables":
        return form_page(rng, layout)
    if kind == "table-figure":
        box = FigureBox([rng.choice(v.FLOAT_WORDS) for _ in range(rng.randint(2, 5))])
        return intro + [Beside(ruled_table(rng), box, rng.random() < 0.3), prose(rng, 20, 60)]
    if kind == "framed-box":
        formulas = rng.random() < 0.6
        return [framed_statements(rng, formulas), prose(rng, 40, 90), framed_statements(rng, formulas),
                prose(rng, 30, 60)]
    if kind == "index-columns":
        return [Heading(1, ["Index"]), IndexEntries(index_entries(rng, rng.randint(40, 70)))]
    raise ValueError(kind)


def generate(seed, producer=None, kind=None):
    kind = kind or KINDS[seed % len(KINDS)]
    if producer is None:
        producer = producer_for(seed, kind)
    if producer not in KIND_PRODUCERS[kind]:
        raise ValueError(f"{producer} cannot make {kind}")
    layout = draw_layout(seed, kind, producer)
    rng = random.Random(f"tables-text-{seed}-{kind}")
    blocks = blocks_for(kind, rng, layout)
    # The scorer passes over what formulas leave in the text.
    layout.math = any(f for b in blocks if isinstance(b, FramedBox) for f in b.formulas)
    return TableDocument(seed, layout, blocks)


def index_text(entry):
    """An index entry as printed: its words, then its pages after a comma."""
    level, words, pages = entry
    return " ".join(words) + "".join(f", {p}" for p in pages)


def ground_truth(doc):
    """What a faithful conversion reads, in the form the scorer takes."""
    words, headings, tables, labels = [], [], [], []
    paragraphs = 0
    for b in doc.blocks:
        if isinstance(b, Heading):
            headings.append({"level": b.level, "text": " ".join(b.words)})
            words.extend(b.words)
        elif isinstance(b, Paragraph):
            paragraphs += 1
            words.extend(b.words)
        elif isinstance(b, Table):
            tables.append({"caption": " ".join(b.caption), "cells": table_cells(b)})
        elif isinstance(b, more.StrokedGrid):
            tables.append({"caption": "", "cells": table_cells(b.table)})
        elif isinstance(b, Beside):
            tables.append({"caption": "", "cells": table_cells(b.table)})
            labels.extend(b.box.labels)
        elif isinstance(b, FramedBox):
            for s in b.statements:
                words.extend(s)
        elif isinstance(b, IndexEntries):
            for e in b.entries:
                words.extend(e[1])
    return {"seed": doc.seed, "layout": asdict(doc.layout), "words": words, "headings": headings,
            "paragraphs": paragraphs, "list_items": 0, "tables": tables, "footnotes": [], "math_symbols": "",
            "furniture": list(doc.layout.running_head), "figure_labels": labels}

