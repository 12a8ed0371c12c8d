"""The parts of a generated document, shared by the writers and the ground truth.

A document is a layout (how it is typeset) and a list of blocks (what it
says). The writers turn the same blocks into LaTeX or HTML, and
`ground_truth` derives from them what a faithful conversion must give.
"""
from dataclasses import dataclass, field, asdict
from typing import Optional


@dataclass
class Layout:
    producer: str          # pdflatex, xelatex, chromium
    kind: str              # prose or one of the table kinds
    columns: int           # 1, 2, 3
    fill: str              # full, short, uneven, two-lines
    font_size: int         # pt
    gutter: int            # pt
    justified: bool
    numbered: bool         # headings carry their numbers
    running_head: bool
    page_numbers: bool
    head_rule: bool
    footnotes: bool
    math: bool
    to_unicode: bool       # pdflatex: glyphtounicode maps written
    font: str              # the text face (Chromium) or "cm" / "lm"
    paper: str             # a4 or letter
    class_columns: bool    # LaTeX: the class's twocolumn rather than multicol
    paragraph_style: str   # indent or spaced


@dataclass
class MathSpan:
    latex: str
    symbols: str           # the characters a reader of the PDF sees that are no ASCII


@dataclass
class Heading:
    level: int             # 1 title, 2 section, 3 subsection
    words: list
    number: Optional[str] = None


@dataclass
class Paragraph:
    # ("w", word), ("math", MathSpan) or ("note", [words]) after the word it marks.
    parts: list


@dataclass
class ListBlock:
    ordered: bool
    items: list            # each a list of words


@dataclass
class Cell:
    text: str
    span: int = 1


@dataclass
class Table:
    style: str             # ruled, booktabs, statistical
    rows: list             # lists of Cell; the first header_rows rows are the header
    header_rows: int
    caption: list          # words, may be empty
    caption_above: bool
    caption_skip: float    # pt between caption and table
    across: bool           # spans the columns rather than sitting in one


@dataclass
class TableStack:
    # Tables of one width set one under the other, as one float.
    tables: list
    across: bool


@dataclass
class LineFigure:
    # A plot of lines: grid, vertical series strokes, axis labels.
    x_labels: list
    y_labels: list
    bars: list             # heights, 0-1
    caption: list
    across: bool


@dataclass
class Contents:
    pass                   # the contents list of the document's headings


@dataclass
class ColumnBreak:
    pass


@dataclass
class Document:
    seed: int
    layout: Layout
    running_head: list      # words of the running head; the title is the first block      # words of the running head
    blocks: list = field(default_factory=list)

    def headings(self):
        return [b for b in self.blocks if isinstance(b, Heading)]


def table_cells(table):
    """The cells of a table as a grid: a cell spanning columns sits at its first."""
    grid = []
    for row in table.rows:
        out = []
        for cell in row:
            out.append({"text": cell.text, "span": cell.span})
            out.extend({"text": "", "span": 0} for _ in range(cell.span - 1))
        grid.append(out)
    return grid


def ground_truth(doc):
    """What a faithful conversion of `doc` reads, as a JSON-ready dict.

    words: the reading order of the body -- title, headings (numbers
      included), paragraphs, list items and the contents list, in source
      order. Left out: running heads and page numbers (furniture), footnote
      markers and texts (footnotes are scored apart: the text may come at the
      end of its page or column), captions, table cells and figure labels
      (floats: the typesetter chooses their place), and mathematics (scored
      by its symbols).
    headings: level and text (without the number) of each heading.
    paragraphs: body paragraphs (not list items, captions or footnotes).
    tables: each table's cell grid, a spanning cell at its first column.
    figure_labels: the axis labels of the line figures (years among them),
      which are no body words wherever the converter puts them.
    """
    words, headings, tables, notes, symbols, labels = [], [], [], [], [], []
    paragraphs = list_items = 0
    heading_list = doc.headings()

    def add_heading(h):
        headings.append({"level": h.level, "text": " ".join(h.words)})
        if h.number:
            words.append(h.number)
        words.extend(h.words)

    for block in doc.blocks:
        if isinstance(block, Heading):
            add_heading(block)
        elif isinstance(block, Paragraph):
            paragraphs += 1
            for kind, value in block.parts:
                if kind == "w":
                    words.append(value)
                elif kind == "math":
                    symbols.extend(value.symbols)
                elif kind == "note":
                    notes.append(list(value))
        elif isinstance(block, ListBlock):
            for item in block.items:
                list_items += 1
                words.extend(item)
        elif isinstance(block, Table):
            tables.append({"caption": " ".join(block.caption), "cells": table_cells(block)})
        elif isinstance(block, TableStack):
            for t in block.tables:
                tables.append({"caption": " ".join(t.caption), "cells": table_cells(t)})
        elif isinstance(block, LineFigure):
            labels.extend(block.x_labels + block.y_labels)
        elif isinstance(block, Contents):
            headings.append({"level": 2, "text": "Contents"})
            words.append("Contents")
            for h in heading_list:
                if h.level >= 2:
                    if h.number:
                        words.append(h.number)
                    words.extend(h.words)
    return {
        "seed": doc.seed,
        "layout": asdict(doc.layout),
        "words": words,
        "headings": headings,
        "paragraphs": paragraphs,
        "list_items": list_items,
        "tables": tables,
        "footnotes": notes,
        "math_symbols": "".join(symbols),
        "furniture": list(doc.running_head),
        "figure_labels": labels,
    }
