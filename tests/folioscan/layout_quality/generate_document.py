"""Documents drawn from a seed: the same seed always gives the same document."""
import importlib
import random
from dataclasses import replace

import vocabulary as v
from document_model import (Cell, ColumnBreak, Contents, Document, Heading, Layout, LineFigure, ListBlock,
                            MathSpan, Paragraph, Table, TableStack)

# Seed s is typeset by the (s mod 3)-th of these unless another producer is named.
PRODUCERS = ("pdflatex", "xelatex", "chromium")
# Every producer a run may name; LibreOffice Writer only when named.
ALL_PRODUCERS = PRODUCERS + ("libreoffice",)
LATEX_PRODUCERS = ("pdflatex", "xelatex")
# Producers that print footnotes and formulas.
NOTE_PRODUCERS = LATEX_PRODUCERS + ("libreoffice",)
CHROMIUM_FACES = ["DejaVu Serif", "Latin Modern Roman", "C059", "Bitstream Charter"]
# The faces Writer documents are most often set in, and two more.
WRITER_FACES = ["Liberation Serif", "Liberation Serif", "Liberation Sans", "DejaVu Serif", "DejaVu Sans", "C059"]
# prose, then the table kinds: ruled tables under running heads and beside
# footnotes, booktabs with the caption above or below, stacked tables,
# statistical tables (a stub with leaders, two header levels), figures drawn
# with lines, and a short contents page.
KINDS = ("prose", "ruled", "booktabs", "stacked", "statistical", "line-figure", "contents")
# Seeds take their kind in this order, three seeds (one per producer) each:
# prose twice as often, and every kind with every producer within 24 seeds.
KIND_CYCLE = ("prose", "ruled", "booktabs", "prose", "stacked", "statistical", "line-figure", "contents")

# Inline formulas in Computer Modern and the characters a reader sees in them.
FORMULAS = [
    MathSpan(r"\forall u \in U", "∀∈"),
    MathSpan(r"\gamma_1", "γ"),
    MathSpan(r"\alpha + \beta \leq \gamma", "αβ≤γ"),
    MathSpan(r"\sum_{i=1}^{n} x_i", "∑"),
    MathSpan(r"\int_0^1 f(x)\,dx", "∫"),
    MathSpan(r"\lambda \to \infty", "λ→∞"),
    MathSpan(r"x \in A \cup B", "∈∪"),
    MathSpan(r"\sigma^2 \approx \mu", "σ≈μ"),
    MathSpan(r"\Delta t \geq \delta", "Δ≥δ"),
    MathSpan(r"\mu \pm \sigma", "μ±σ"),
    MathSpan(r"A \subseteq B", "⊆"),
    MathSpan(r"\exists\, \epsilon > 0", "∃ϵ"),
    MathSpan(r"\partial f / \partial x", "∂∂"),
    MathSpan(r"\theta \times \omega", "θ×ω"),
    # MSBM names its glyphs after the plain letters: no reader of the PDF can tell ℝ.
    MathSpan(r"\mathbb{R}^n", ""),
]

# Words per page of ten-point text on the text block these documents use.
WORDS_PER_PAGE_AT_10PT = 500
TEXT_WIDTH_PT = 480


class Words:
    """Sentences of the body vocabulary, with names and numbers mixed in."""

    def __init__(self, rng):
        self.rng = rng

    def word(self):
        r = self.rng.random()
        if r < 0.06:
            return self.rng.choice(v.BODY_NAMES)
        if r < 0.10:
            n = self.rng.choice(v.BODY_NUMBERS)
            return n.rstrip(".") if n.endswith(".") and n[:-1].isdigit() else n
        return self.rng.choice(v.BODY_WORDS)

    def sentence(self, n):
        words = [self.word() for _ in range(n)]
        words[0] = words[0][:1].upper() + words[0][1:]
        if n > 6 and self.rng.random() < 0.3:
            k = self.rng.randrange(2, n - 2)
            words[k] += ","
        if self.rng.random() < 0.12:
            words[-1] = self.rng.choice(["2020.", "1998.", "2014.", "U.S."])
        elif not words[-1].endswith("."):
            words[-1] += "."
        return words

    def words(self, n):
        out = []
        while len(out) < n:
            out.extend(self.sentence(min(n - len(out), self.rng.randint(6, 18))) if n - len(out) >= 4
                       else self.sentence(4))
        return out

    def title_words(self, lo, hi):
        words = [self.rng.choice(v.BODY_WORDS) for _ in range(self.rng.randint(lo, hi))]
        return [w[:1].upper() + w[1:] if i == 0 or len(w) > 3 else w for i, w in enumerate(words)]


def draw_layout(seed, producer=None):
    """The layout of seed `seed`. Its values are drawn as for the seed's own
    producer whatever producer is named, so that naming one changes only what
    is that producer's own (face, glyph maps, how columns are made, whether
    notes and formulas can be printed), never the other draws."""
    rng = random.Random(f"layout-{seed}")
    own = PRODUCERS[seed % len(PRODUCERS)]
    kind = KIND_CYCLE[(seed // len(PRODUCERS)) % len(KIND_CYCLE)]
    latex = own in LATEX_PRODUCERS
    columns = rng.choice([1, 2, 2, 2, 3])
    if kind == "contents":
        columns = rng.choice([1, 1, 2])
    fill = rng.choice(["full", "short", "uneven", "two-lines"]) if columns > 1 else rng.choice(["full", "short"])
    layout = Layout(
        producer=own,
        kind=kind,
        columns=columns,
        fill=fill,
        font_size=rng.randint(8, 12),
        gutter=rng.randint(8, 30),
        justified=rng.random() < 0.7,
        numbered=rng.random() < 0.6,
        running_head=rng.random() < 0.6 or kind == "ruled",
        page_numbers=rng.random() < 0.7,
        head_rule=rng.random() < 0.6,
        footnotes=latex and (rng.random() < 0.4 or kind == "ruled"),
        math=latex and rng.random() < 0.45,
        to_unicode=own == "pdflatex" and rng.random() < 0.5,
        font="cm" if latex else rng.choice(CHROMIUM_FACES),
        paper=rng.choice(["a4", "letter"]),
        class_columns=latex and columns == 2 and (fill in ("uneven", "two-lines") or rng.random() < 0.5),
        paragraph_style=rng.choice(["indent", "spaced"]) if not latex else "indent",
    )
    if producer and producer != own:
        layout = for_producer(layout, producer, random.Random(f"layout-{seed}-{producer}"))
    return layout


def for_producer(layout, producer, rng):
    """`layout` typeset by `producer` instead: its own values drawn from `rng`."""
    own_latex = layout.producer in LATEX_PRODUCERS
    latex = producer in LATEX_PRODUCERS
    if latex:
        font = "cm"
    elif producer == "chromium" and layout.producer == "chromium":
        font = layout.font
    else:
        font = rng.choice(CHROMIUM_FACES if producer == "chromium" else WRITER_FACES)
    if latex:
        paragraph_style = "indent"
    elif own_latex:
        paragraph_style = rng.choice(["indent", "spaced"])
    else:
        paragraph_style = layout.paragraph_style
    if latex and own_latex:
        class_columns = layout.class_columns
    else:
        class_columns = latex and layout.columns == 2 and (layout.fill in ("uneven", "two-lines") or
                                                           rng.random() < 0.5)
    if producer == "pdflatex":
        to_unicode = layout.to_unicode if layout.producer == "pdflatex" else rng.random() < 0.5
    else:
        to_unicode = False
    prints_notes = producer in NOTE_PRODUCERS
    return replace(layout, producer=producer, font=font, paragraph_style=paragraph_style,
                   class_columns=class_columns, to_unicode=to_unicode,
                   footnotes=layout.footnotes and prints_notes, math=layout.math and prints_notes)


def words_budget(layout, rng):
    """Body words for the layout's fill, from the page's capacity at its size."""
    per_page = WORDS_PER_PAGE_AT_10PT * (10 / layout.font_size) ** 2
    share = {"full": rng.uniform(1.2, 1.6), "short": rng.uniform(0.25, 0.45), "uneven": rng.uniform(0.55, 0.75),
             "two-lines": 0}[layout.fill]
    if layout.fill == "two-lines":
        # All but the last column full-ish, so the last one gets the two lines.
        share = (layout.columns - 1) / layout.columns * rng.uniform(0.55, 0.8)
    return max(60, int(per_page * share))


def paragraph(words, rng, layout, length):
    parts = [("w", w) for w in words.words(length)]
    if layout.math and rng.random() < 0.5:
        for _ in range(rng.randint(1, 2)):
            k = rng.randrange(1, len(parts))
            parts.insert(k, ("math", rng.choice(FORMULAS)))
    if layout.footnotes and rng.random() < 0.25:
        k = rng.randrange(0, len(parts))
        while parts[k][0] != "w":
            k -= 1
        note = [rng.choice(v.NOTE_WORDS) for _ in range(rng.randint(3, 12))]
        note[0] = note[0].capitalize()
        note[-1] += "."
        parts.insert(k + 1, ("note", note))
    return Paragraph(parts)


def float_words(rng, lo, hi):
    return [rng.choice(v.FLOAT_WORDS) for _ in range(rng.randint(lo, hi))]


def figure_number(rng, large=False):
    if large:
        return f"{rng.randint(1, 99)},{rng.randint(0, 999):03d}.{rng.randint(0, 9)}"
    return f"{rng.randint(0, 999)}.{rng.randint(0, 9)}"


def simple_table(rng, style, across, columns):
    # A table in a narrow column gets fewer and shorter cells, so that it fits.
    narrow = columns > 1 and not across
    ncols = rng.randint(3, {1: 6, 2: 4, 3: 3}[columns] if narrow else 6)
    words_per_cell = 1 if narrow else 2
    nrows = rng.randint(3, 7)
    header = [Cell(" ".join(float_words(rng, 1, words_per_cell))) for _ in range(ncols)]
    rows = [header]
    for _ in range(nrows):
        rows.append([Cell(" ".join(float_words(rng, 1, words_per_cell)))] +
                    [Cell(figure_number(rng, not narrow and rng.random() < 0.2)) for _ in range(ncols - 1)])
    return Table(style=style, rows=rows, header_rows=1,
                 caption=float_words(rng, 3, 8) if rng.random() < 0.8 else [],
                 caption_above=rng.random() < 0.5, caption_skip=rng.choice([1.0, 2.0, 4.0, 6.0, 10.0]),
                 across=across)


def statistical_table(rng, across):
    groups = rng.randint(2, 3)
    per_group = [rng.randint(2, 3) for _ in range(groups)]
    top = [Cell("")]
    for n in per_group:
        top.append(Cell(" ".join(float_words(rng, 1, 1)) + " " + rng.choice(["millions", "thousands", "percent"]),
                        span=n))
    years = [f"{y}/{(y + 1) % 100:02d}" for y in range(2010, 2030)]
    sub = [Cell(rng.choice(["Series", "Group", "Panel"]))]
    for n in per_group:
        start = rng.randrange(0, len(years) - n)
        sub.extend(Cell(years[start + i]) for i in range(n))
    rows = [top, sub]
    labels = rng.sample([w for w in v.FLOAT_WORDS if w not in ("Total", "Table", "Figure")], rng.randint(5, 10))
    for label in labels + ["Total"]:
        rows.append([Cell(label)] + [Cell(figure_number(rng, rng.random() < 0.3)) for _ in range(sum(per_group))])
    return Table(style="statistical", rows=rows, header_rows=2, caption=float_words(rng, 3, 8),
                 caption_above=True, caption_skip=rng.choice([2.0, 4.0, 6.0]), across=across)


def line_figure(rng, across):
    n = rng.randint(5, 12)
    return LineFigure(x_labels=[str(1990 + 5 * i) if rng.random() < 0.5 else rng.choice(v.FLOAT_WORDS)
                                for i in range(rng.randint(3, 6))],
                      y_labels=[str(10 * i) for i in range(rng.randint(3, 6))],
                      bars=[round(rng.uniform(0.1, 1.0), 2) for _ in range(n)],
                      caption=float_words(rng, 3, 7), across=across)


def kind_float(layout, rng):
    across = layout.columns > 1 and rng.random() < 0.4
    if layout.kind == "ruled":
        return simple_table(rng, "ruled", across, layout.columns)
    if layout.kind == "booktabs":
        return simple_table(rng, "booktabs", across, layout.columns)
    if layout.kind == "stacked":
        first = simple_table(rng, "booktabs", across, layout.columns)
        second = simple_table(rng, "booktabs", across, layout.columns)
        # One width: the same number of columns.
        ncols = len(first.rows[0])
        second.rows = [row[:ncols] + [Cell(figure_number(rng)) for _ in range(ncols - len(row))] for row in second.rows]
        second.rows[0] = [Cell(rng.choice(v.FLOAT_WORDS)) for _ in range(ncols)]
        second.caption_above = first.caption_above
        return TableStack([first, second], across)
    if layout.kind == "statistical":
        return statistical_table(rng, True)
    if layout.kind == "line-figure":
        return line_figure(rng, across)
    return None


def families():
    """Families of kinds kept in files of their own (kinds_NAME.py), by name."""
    from pathlib import Path
    return sorted(p.stem[len("kinds_"):] for p in Path(__file__).parent.glob("kinds_*.py"))


def generate(seed, producer=None, family=None):
    if family:
        return importlib.import_module(f"kinds_{family}").generate(seed, producer)
    layout = draw_layout(seed, producer)
    rng = random.Random(f"text-{seed}")
    words = Words(rng)
    doc = Document(seed=seed, layout=layout,
                   running_head=[rng.choice(v.FURNITURE_WORDS) for _ in range(rng.randint(1, 3))]
                   if layout.running_head else [])
    blocks = doc.blocks
    blocks.append(Heading(1, words.title_words(3, 6)))
    if layout.kind == "contents":
        blocks.append(Contents())
    budget = words_budget(layout, rng)
    if layout.kind == "contents":
        budget = max(budget, int(WORDS_PER_PAGE_AT_10PT * (10 / layout.font_size) ** 2 * 1.2))
    floats = []
    if layout.kind not in ("prose", "contents"):
        floats.append(kind_float(layout, rng))
        if rng.random() < 0.3 and layout.fill == "full":
            floats.append(kind_float(layout, rng))
    elif layout.kind == "prose" and rng.random() < 0.3:
        floats.append(simple_table(rng, rng.choice(["ruled", "booktabs"]), layout.columns > 1 and rng.random() < 0.4,
                                   layout.columns))

    section = subsection = 0
    written = 0
    while written < budget:
        if written == 0 or rng.random() < 0.18:
            if section and rng.random() < 0.35:
                subsection += 1
                blocks.append(Heading(3, words.title_words(1, 4),
                                      f"{section}.{subsection}" if layout.numbered else None))
            else:
                section += 1
                subsection = 0
                blocks.append(Heading(2, words.title_words(1, 4), str(section) if layout.numbered else None))
        r = rng.random()
        if r < 0.1:
            items = [words.words(rng.randint(3, 16)) for _ in range(rng.randint(2, 5))]
            blocks.append(ListBlock(ordered=rng.random() < 0.4, items=items))
            written += sum(len(i) for i in items)
            continue
        if r < 0.25:
            n = rng.randint(4, 7)          # a one-line paragraph
        elif r < 0.5:
            n = rng.randint(10, 30)        # a short one
        else:
            n = rng.randint(40, 120)
        n = min(n, max(4, budget - written))
        blocks.append(paragraph(words, rng, layout, n))
        written += n
        if floats and rng.random() < 0.25:
            blocks.append(floats.pop())
    blocks.extend(floats)
    if layout.fill == "two-lines" and layout.kind != "contents":
        # The last column holds one paragraph of about two lines.
        per_line = max(3, int(TEXT_WIDTH_PT / layout.columns / (layout.font_size * 3.25)))
        blocks.append(ColumnBreak())
        blocks.append(paragraph(words, rng, layout, 2 * per_line - 1))
    return doc
