"""Page kinds of text set in columns: paragraphs and sentences that run on
across a column's or a page's foot, with footnotes there; three columns
whose heads stand in one row above columns of unequal length; and two
pages printed side by side on one sheet (a spread).

  scripts/layout-quality 48 --family pages

The kinds are registered in kinds_pages.KINDS and drawn from there (seed s
takes its producer and kind as every page kind does, `make`); run as a
family of their own (`--family pages_columns`), seed s is typeset by the
(s mod 4)-th producer and takes the ((s div 4) mod 3)-th kind.
"""
import random

import vocabulary as v
from document_model import ColumnBreak, Document, Heading, Layout, Paragraph
from generate_document import CHROMIUM_FACES, WRITER_FACES, Words

LATEX = ("pdflatex", "xelatex")
PRODUCERS = ("pdflatex", "xelatex", "chromium", "libreoffice")
# runon: two or three full columns over two pages of long paragraphs, so
#   that most column and page breaks fall inside a sentence; footnotes
#   (LaTeX and Writer print them) at the foot of the column or page.
# colheads: three columns, each opening with its own head, the heads in
#   one row and the columns of unequal length.
# spread: two pages side by side on one sheet, each half with its own
#   head, a wide gutter between them and halves of unequal length.
KINDS = ("runon", "colheads", "spread")


class ColumnEnd(ColumnBreak):
    """A column's text ends here and the next column takes the rest: the
    column stays as long as its text (multicol would otherwise stretch the
    space between its paragraphs to the tallest column's height)."""

    def render(self, producer, writer):
        if producer in LATEX:
            return r"\par\vspace*{\fill}\columnbreak"
        if producer == "chromium":
            return '<div class="break"></div>'
        return '<text:p text:style-name="Column_break"/>'


def draw_layout(seed, producer, own, kind):
    rng = random.Random(f"pages-columns-layout-{seed}")
    latex = producer in LATEX
    face = rng.choice(CHROMIUM_FACES if producer == "chromium" else WRITER_FACES)
    columns = {"runon": rng.choice([2, 2, 3]), "colheads": 3, "spread": 2}[kind]
    # Leaflets set their columns close.
    gutter = rng.randint(40, 72) if kind == "spread" else rng.randint(8, 14) if kind == "colheads" else rng.randint(10, 24)
    notes = kind == "runon" and own != "chromium" and producer != "chromium"
    # Column breaks make the heads' columns and the halves uneven; Writer
    # aborts on some balanced sections of three columns with notes, so its
    # run-on text fills them unbalanced (only the last page shows it).
    fill = "uneven" if kind != "runon" or (producer == "libreoffice" and columns == 3 and notes) else "full"
    return Layout(
        producer=producer, kind=kind, columns=columns, fill=fill,
        font_size=rng.randint(8, 9) if kind == "spread" else rng.randint(9, 11), gutter=gutter,
        justified=rng.random() < 0.6, numbered=False, running_head=False,
        page_numbers=rng.random() < 0.5, head_rule=False,
        # Only the run-on kind's own LaTeX and Writer seeds carry notes.
        footnotes=notes,
        math=False, to_unicode=producer == "pdflatex" and rng.random() < 0.5,
        font="cm" if latex else face, paper=rng.choice(["a4", "letter"]),
        # The class's twocolumn sets notes at the foot of the left column,
        # multicol at the foot of the page.
        class_columns=latex and columns == 2 and kind == "runon" and rng.random() < 0.5,
        paragraph_style=rng.choice(["indent", "spaced"]))


def _paragraph(words, rng, n, notes):
    parts = [("w", w) for w in words.words(n)]
    if notes:
        # A note on a word inside a sentence, where a column's foot may cut it.
        for _ in range(rng.choice([0, 1, 1, 2])):
            k = rng.randrange(3, len(parts) - 2)
            if parts[k][0] == "w" and parts[k][1][-1].isalpha():
                parts.insert(k + 1, ("note", [rng.choice(v.NOTE_WORDS) for _ in range(rng.randint(4, 12))]))
    return Paragraph(parts)


def _run_on(doc, words, rng):
    lay = doc.layout
    # About two pages of text at the layout's size.
    budget = int(1.8 * 560 * (10 / lay.font_size) ** 2)
    while budget > 0:
        n = rng.randint(70, 160)
        doc.blocks.append(_paragraph(words, rng, n, lay.footnotes and rng.random() < 0.5))
        budget -= n


def _column_heads(doc, words, rng):
    # Three columns, each its own section: a head, then one to three
    # paragraphs, so that the columns end at different heights.
    # Half the pages are a leaflet's: columns of a few lines only.
    short = rng.random() < 0.5
    lengths = rng.sample([(1, 15, 40), (1, 30, 60), (2, 20, 40)] if short else [(1, 60, 90), (2, 50, 80), (3, 40, 70)], 3)
    for k, (paragraphs, lo, hi) in enumerate(lengths):
        if k:
            doc.blocks.append(ColumnEnd())
        # A head of a word or two, or one nearly as wide as its column.
        doc.blocks.append(Heading(2, words.title_words(1, 2) if rng.random() < 0.6 else words.title_words(3, 4)))
        for _ in range(paragraphs):
            doc.blocks.append(Paragraph([("w", w) for w in words.words(rng.randint(lo, hi))]))


def _spread(doc, words, rng):
    # Each half a page of its own: a head, and paragraphs filling a share of
    # the half, the right half the shorter or the longer.
    for k in range(2):
        if k:
            doc.blocks.append(ColumnEnd())
        doc.blocks.append(Heading(2, words.title_words(2, 5)))
        for _ in range(rng.randint(1, 4)):
            doc.blocks.append(Paragraph([("w", w) for w in words.words(rng.randint(25, 110))]))
        if rng.random() < 0.5:
            doc.blocks.append(Heading(2, words.title_words(1, 4)))
            doc.blocks.append(Paragraph([("w", w) for w in words.words(rng.randint(30, 80))]))


def make(seed, producer, own, kind):
    """The document of `kind` for seed `seed`, typeset by `producer` and drawn
    as for its own producer `own`."""
    layout = draw_layout(seed, producer, own, kind)
    rng = random.Random(f"pages-columns-text-{seed}")
    words = Words(rng)
    doc = Document(seed=seed, layout=layout, running_head=[])
    doc.blocks.append(Heading(1, words.title_words(2, 5)))
    {"runon": _run_on, "colheads": _column_heads, "spread": _spread}[kind](doc, words, rng)
    return doc


def generate(seed, producer=None):
    own = PRODUCERS[seed % len(PRODUCERS)]
    return make(seed, producer or own, own, KINDS[(seed // len(PRODUCERS)) % len(KINDS)])
