"""Page kinds of plain structure: letters and minutes of short paragraphs,
headings in the body's size or wrapped over two lines, lists with the
bullets slides and reports use.

  scripts/layout-quality 60 --family pages

Seed s is typeset by the (s mod 4)-th producer (pdflatex, xelatex, Chromium,
LibreOffice Writer) and takes the ((s div 4) mod len(KINDS))-th kind, so any
4 x len(KINDS) consecutive seeds hold every kind with every producer. The
blocks are the shared document model's, so the ground truth and the scores
are the other kinds'; what a kind prints its own way (an italic head, a
bullet of its own) is a block subclass that writes itself for each producer
(`render`).
"""
import html
import random
import re

import kinds_pages_columns
import kinds_pages_furniture
import kinds_pages_heads
import kinds_pages_lists
import vocabulary as v
from document_model import Document, Heading, Layout, ListBlock, Paragraph
from generate_document import CHROMIUM_FACES, WRITER_FACES, Words
import kinds_pages_scripts as scripts
from kinds_pages_heads import KINDS as HEADS_KINDS

PRODUCERS = ("pdflatex", "xelatex", "chromium", "libreoffice")
# letter: one-line paragraphs with a paragraph gap between them (LaTeX's
#   parskip, Writer's and CSS's space after), a few of two lines.
# minutes: short sections of one- to three-line paragraphs.
# heads: section heads in the body's size and italic on a line of their own
#   over their paragraph, under a title wrapped over two lines.
# bullets: lists whose items start with a bullet of their own (triangle,
#   bullet, disc, dash) and wrap at the text's margin.
# hyphens: justified narrow columns of words used once each, broken at the
#   line's end by the typesetter's hyphenation, among compounds with a
#   hyphen of their own.
# code: listings in a fixed-pitch face between paragraphs, their inner
#   spacing part of the code ("EMPLOYEES . TAX_ID").
# checkboxes: a questionnaire whose answers are lines that start with a box
#   glyph larger than the text, in a font of its own (a form's check box).
# dashes: justified narrow columns with ranges set close ("1990–2004",
#   "737–9", "Paris–London") and dashes set off by spaces (" – "), so that
#   both fall at lines' ends.
KINDS = ("letter", "minutes", "heads", "bullets", "hyphens", "code", "checkboxes", "dashes") + scripts.KINDS + HEADS_KINDS
KINDS += kinds_pages_columns.KINDS
KINDS += kinds_pages_furniture.KINDS
KINDS += kinds_pages_lists.KINDS
LATEX = ("pdflatex", "xelatex")

# Long words a hyphenating typesetter breaks (a British spelling among
# them), each used at most once in a document, so that nothing else in it
# tells how a broken one joins; and compounds whose own hyphen a line may
# end at.
ONCE_WORDS = """
cooperation effects acknowledgement administration agricultural anticipation appreciation
architecture arrangement assessment association atmosphere authorities availability
calculation celebration circumstances collection combination commission communication
community comparison competition complexity components composition conclusion
conference confidence configuration connection consciousness consequence conservation
consideration constitution construction consultation consumption contribution
conversation corporation counterpart creativity declaration definition
democracy demonstration departure dependence description destination determination
development difference dimension direction disadvantage discipline discovery
discrimination discussion disposition distinction documentation education effectiveness
efficiency elimination emergency emphasis employment encouragement engineering
enterprise enthusiasm equipment establishment evaluation examination exception
exhibition existence expansion expectation experience explanation exploration
expression extension facilities foundation frequency friendship functionality generation
government gratitude guarantee headquarters hypothesis identification illustration
imagination immigration importance impression improvement independence indication
individual industry inflation infrastructure inspection installation institution
instruction instrument integration intelligence intention interaction interpretation
introduction investigation investment involvement knowledge landscape leadership
legislation literature maintenance manufacturer mathematics membership mechanism
negotiation observation occupation operation opportunity
orientation participation partnership perception performance permission personality
perspective philosophy photograph possibility preparation presentation
preservation probability procedure production profession proposition
prosperity protection publication qualification recognition recommendation
reconstruction registration regulation representative reputation
requirement reservation resolution restriction revolution satisfaction scholarship
selection sensitivity settlement signature specification stability statement strategy
subscription substitution supervision tendency transformation translation
transportation understanding uncertainty university variation vegetation verification
""".split()
# Kept apart from the other word lists: a note's or a table's word is no
# body word to the scorer.
assert not {w.lower() for w in ONCE_WORDS} & {w.lower() for w in v.BODY_WORDS + v.NOTE_WORDS + v.FLOAT_WORDS +
                                                v.FURNITURE_WORDS}
# Body words running text uses most, which tell a reader its language.
FUNCTION_WORDS = ("the", "of", "and", "to", "in", "for", "with", "that")
assert set(FUNCTION_WORDS) <= set(v.BODY_WORDS)
COMPOUNDS = """
well-known long-term short-lived self-evident cross-border decision-making
full-scale high-level low-income state-owned large-scale two-thirds
""".split()

# A bullet, as each producer prints it: (text, LaTeX for pdflatex, LaTeX for
# xelatex). pdflatex's Computer Modern has no triangle or disc of its own:
# the maths fonts' are used, as documents do (Latin Modern has no
# triangle either).
BULLETS = (
    ("•", r"$\bullet$", "•"),
    ("▸", r"$\blacktriangleright$", r"$\blacktriangleright$"),
    ("●", r"{\large$\bullet$}", r"{\large\textbullet}"),
    ("–", r"\textendash", "–"),
    ("-", "-", "-"),
)

# Chromium's own list markers for the bullet and the disc, which it draws as
# a filled circle or square.
DRAWN_MARKERS = {0: "disc", 2: "square"}


def _esc_latex(text):
    return (text.replace("\\", r"\textbackslash{}").replace("%", r"\%").replace("&", r"\&")
            .replace("#", r"\#").replace("_", r"\_").replace("$", r"\$"))


def _xml(text):
    return html.escape(text, quote=True)


class ItalicHeading(Heading):
    """A head in the body's size and italic, on a line of its own."""

    def render(self, producer, writer):
        text = " ".join(self.words)
        if producer in LATEX:
            return rf"\par\medskip\noindent\textit{{{_esc_latex(text)}}}\par\nobreak"
        if producer == "chromium":
            return f'<p style="text-indent: 0; margin-top: 0.6em"><i>{html.escape(text)}</i></p>'
        writer.add_style("Italic_head", '<style:style style:name="Italic_head" style:family="paragraph" '
                         'style:parent-style-name="Text_20_body"><style:paragraph-properties fo:text-indent="0pt" '
                         f'fo:margin-top="{0.6 * writer.layout.font_size:g}pt" fo:keep-with-next="always"/>'
                         '<style:text-properties fo:font-style="italic"/></style:style>')
        return f'<text:p text:style-name="Italic_head">{_xml(text)}</text:p>'


class BulletList(ListBlock):
    """An unordered list whose items start with the bullet of `bullet`."""

    def __init__(self, items, bullet):
        super().__init__(ordered=False, items=items)
        self.bullet = bullet

    def drawn(self):
        """Chromium prints a bullet or disc as its own marker, a filled
        shape with no glyph, in lists of an even number of items."""
        return self.bullet in DRAWN_MARKERS and len(self.items) % 2 == 0

    def render(self, producer, writer):
        text, pdf_mark, xe_mark = BULLETS[self.bullet]
        if producer in LATEX:
            mark = pdf_mark if producer == "pdflatex" else xe_mark
            items = "\n".join(rf"\item[{mark}] {_esc_latex(' '.join(i))}" for i in self.items)
            return rf"\begin{{itemize}}" + "\n" + items + "\n" + r"\end{itemize}"
        if producer == "chromium":
            items = "".join(f"<li>{html.escape(' '.join(i))}</li>" for i in self.items)
            if self.drawn():
                # Chromium draws its own disc and square markers as shapes.
                return f'<ul style="list-style-type: {DRAWN_MARKERS[self.bullet]}">{items}</ul>'
            return f"<ul style=\"list-style-type: '{text}  '\">{items}</ul>"
        name = f"Bullet_{self.bullet}"
        size = writer.layout.font_size
        writer.add_style(name, f'<text:list-style style:name="{name}"><text:list-level-style-bullet text:level="1" '
                         f'text:bullet-char="{_xml(text)}"><style:list-level-properties '
                         'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
                         f'text:label-followed-by="listtab" text:list-tab-stop-position="{1.6 * size:g}pt" '
                         f'fo:text-indent="{-0.9 * size:g}pt" fo:margin-left="{1.6 * size:g}pt"/>'
                         '</style:list-level-properties></text:list-level-style-bullet></text:list-style>')
        items = "".join(f'<text:list-item><text:p text:style-name="List_20_Contents">{_xml(" ".join(i))}</text:p>'
                        "</text:list-item>" for i in self.items)
        return f'<text:list text:style-name="{name}">{items}</text:list>'


# A check box as each producer draws one, in its own font: (LaTeX, HTML and
# Writer text, Writer font).
BOXES = (
    (r"$\square$", "\u2610", "DejaVu Sans"),
    (r"$\Box$", "\u25a1", "DejaVu Sans"),
    (r"$\square$", "\u25a2", "DejaVu Sans"),
)
# The box is this much larger than the text beside it, as forms print it.
BOX_SCALE = 1.4


class CheckBoxList(ListBlock):
    """The answers of a questionnaire's question: each a line that starts
    with a box glyph larger than the text, in its own font. To the ground
    truth it is a list of the answers' words (the box is no word)."""

    def __init__(self, items, box):
        super().__init__(ordered=False, items=items)
        self.box = box

    def render(self, producer, writer):
        latex, text, font = BOXES[self.box]
        answers = [" ".join(i) for i in self.items]
        if producer in LATEX:
            size = BOX_SCALE * writer.layout.font_size
            return "\n".join(rf"\par\noindent{{\fontsize{{{size:g}}}{{{size:g}}}\selectfont {latex}}}\enspace "
                             rf"{_esc_latex(a)}\par" for a in answers)
        if producer == "chromium":
            return "".join(f'<p style="text-indent: 0; margin: 0.3em 0"><span style="font-family: \'{font}\'; '
                           f'font-size: {BOX_SCALE:g}em">{text}</span>&#x2002;{html.escape(a)}</p>' for a in answers)
        size = BOX_SCALE * writer.layout.font_size
        writer.add_style("Box_glyph", '<style:style style:name="Box_glyph" style:family="text">'
                         f'<style:text-properties style:font-name="{font}" fo:font-family="\'{font}\'" '
                         f'fo:font-size="{size:g}pt"/></style:style>')
        writer.add_style("Box_line", '<style:style style:name="Box_line" style:family="paragraph" '
                         'style:parent-style-name="Text_20_body"><style:paragraph-properties fo:text-indent="0pt" '
                         'fo:margin-top="2pt" fo:margin-bottom="2pt"/></style:style>')
        return "\n".join(f'<text:p text:style-name="Box_line"><text:span text:style-name="Box_glyph">{text}'
                         f'</text:span><text:s/>{_xml(a)}</text:p>' for a in answers)


class CodeListing(Paragraph):
    """Lines of code in the producer's fixed-pitch face, spacing as written.
    To the ground truth it is a paragraph of its words."""

    def __init__(self, lines):
        super().__init__([("w", w) for line in lines for w in line.split()])
        self.lines = lines

    def render(self, producer, writer):
        if producer in LATEX:
            return "\\begin{verbatim}\n" + "\n".join(self.lines) + "\n\\end{verbatim}"
        if producer == "chromium":
            return ('<pre style="font-family: \'DejaVu Sans Mono\', monospace; font-size: 0.85em">' +
                    html.escape("\n".join(self.lines)) + "</pre>")
        writer.add_style("Code_line", '<style:style style:name="Code_line" style:family="paragraph" '
                         'style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0pt" '
                         'fo:margin-bottom="0pt"/><style:text-properties fo:font-family="\'Liberation Mono\'" '
                         f'fo:font-size="{0.85 * writer.layout.font_size:g}pt"/></style:style>')
        out = []
        for line in self.lines:
            xml = re.sub(r"  +", lambda m: f'<text:s text:c="{len(m.group(0))}"/>', _xml(line))
            out.append(f'<text:p text:style-name="Code_line">{xml}</text:p>')
        return "\n".join(out)


def code_lines(words, rng):
    """A listing of three to seven lines made of body words and code's marks."""
    names = [w for w in v.BODY_WORDS if w.isalpha() and len(w) > 3]
    out = []
    for _ in range(rng.randint(3, 7)):
        a, b, c, d = (rng.choice(names) for _ in range(4))
        shape = rng.randrange(4)
        if shape == 0:
            line = f"{a.upper()} . {b.upper()}_{c.upper()} = {d}"
        elif shape == 1:
            line = f"{a}({b}, {c}) -> {d};"
        elif shape == 2:
            line = f"    {a} := {b} + {c}  # {d}"
        else:
            line = f"if {a} > {rng.randint(10, 99)}: {b}.{c}({d})"
        out.append(line)
    return out


def code_faults(doc, markdown):
    """The listing lines of `doc` that no fenced block of `markdown` holds as
    written: every space kept, a run of them as one, leading ones aside."""
    def spaced(line):
        return " ".join(line.split())
    fenced, inside = set(), False
    for line in markdown.splitlines():
        if line.strip().startswith("```"):
            inside = not inside
        elif inside:
            fenced.add(spaced(line))
    return [line for b in doc.blocks if isinstance(b, CodeListing) for line in b.lines if spaced(line) not in fenced]


EN_DASH = "\u2013"


def _range(rng, words):
    """A range set close with an en dash: years, pages or two places."""
    pick = rng.random()
    if pick < 0.4:
        start = rng.randint(1900, 2010)
        return f"{start}{EN_DASH}{start + rng.randint(1, 14)}"
    if pick < 0.7:
        return f"{rng.randint(100, 990)}{EN_DASH}{rng.randint(1, 9)}"
    a, b = (w for w in words.title_words(2, 2))
    return f"{a}{EN_DASH}{b}"


def dash_faults(truth, markdown):
    """Dashes the Markdown did not keep as printed: a range set close that is
    split or spaced, or fewer spaced dashes than the page prints."""
    text = " ".join(markdown.split())
    faults = [w for w in truth["words"] if EN_DASH in w and w != EN_DASH and w.strip(".,;:") not in text]
    spaced = sum(1 for w in truth["words"] if w == EN_DASH)
    if text.count(f" {EN_DASH} ") < spaced:
        faults.append(f"{spaced - text.count(f' {EN_DASH} ')} spaced dash(es) closed up")
    return faults


def hyphen_faults(truth, markdown):
    """Words whose printed form the Markdown changed at a line's end: a word
    left with the hyphen its line broke it at ("cooper-ation"), or a
    compound joined without its own ("wellknown")."""
    given = {w.strip(".,;:").lower() for w in truth["words"]}
    faults = []
    for token in re.findall(r"[A-Za-z]+(?:-[A-Za-z]+)*", markdown):
        lower = token.lower()
        if "-" in lower and lower not in given and lower.replace("-", "") in given:
            faults.append(token)
        elif "-" not in lower and lower not in given and any(c.replace("-", "") == lower for c in COMPOUNDS):
            faults.append(token)
    return faults


def draw_layout(seed, producer=None):
    rng = random.Random(f"pages-layout-{seed}")
    own = PRODUCERS[seed % len(PRODUCERS)]
    producer = producer or own
    kind = KINDS[(seed // len(PRODUCERS)) % len(KINDS)]
    producer = scripts.producer_for(kind, producer)
    latex = producer in LATEX
    face = rng.choice(CHROMIUM_FACES if producer == "chromium" else WRITER_FACES)
    # Letters and minutes print their paragraphs apart; heads and lists are
    # drawn both ways.
    # Forms set their questions flush left, apart from the answers.
    spaced = kind in ("letter", "minutes", "checkboxes") or (kind not in ("hyphens", "dashes") and rng.random() < 0.5)
    narrow = kind in ("hyphens", "dashes")
    return Layout(
        producer=producer, kind=kind, columns=2 if narrow else 1, fill="full" if narrow else "short",
        font_size=rng.randint(9, 11) if narrow else rng.randint(9, 12), gutter=12,
        justified=narrow or rng.random() < 0.5, numbered=False, running_head=False, page_numbers=rng.random() < 0.5,
        head_rule=False, footnotes=False, math=False,
        to_unicode=producer == "pdflatex" and rng.random() < 0.5,
        font="cm" if latex else face, paper=rng.choice(["a4", "letter"]), class_columns=False,
        paragraph_style="spaced" if spaced else "indent")


def _running_text(ws, rng):
    """`ws` with a function word every few words, as running text has them
    (the body list draws them as rarely as any other word)."""
    out = list(ws)
    for k in range(1, len(out) - 1, 4):
        if out[k][:1].islower() and out[k][-1:].isalpha() and out[k - 1][-1:].isalnum():
            out[k] = rng.choice(FUNCTION_WORDS)
    return out


def _short_paragraph(words, rng, lines):
    """A paragraph of about `lines` lines of ten-point text (13 words a line)."""
    n = rng.randint(4, 9) if lines == 1 else rng.randint(13 * lines - 9, 13 * lines - 3)
    return Paragraph([("w", w) for w in _running_text(words.words(n), rng)])


def generate(seed, producer=None):
    layout = draw_layout(seed, producer)
    if layout.kind in kinds_pages_columns.KINDS:
        return kinds_pages_columns.make(seed, layout.producer, PRODUCERS[seed % len(PRODUCERS)], layout.kind)
    rng = random.Random(f"pages-text-{seed}")
    words = Words(rng)
    doc = Document(seed=seed, layout=layout, running_head=[])
    blocks = doc.blocks
    kind = layout.kind
    if kind in scripts.KINDS:
        return scripts.generate_kind(doc, rng, words, lambda lines: _short_paragraph(words, rng, lines))
    if kind in HEADS_KINDS:
        return kinds_pages_heads.fill(doc, rng, words, _running_text)
    if kind in kinds_pages_furniture.KINDS:
        return kinds_pages_furniture.fill(doc, rng, words, _running_text)
    if kind in kinds_pages_lists.KINDS:
        return kinds_pages_lists.fill(doc, rng, words, _running_text)
    if kind == "letter":
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(6, 12)):
            blocks.append(_short_paragraph(words, rng, 1 if rng.random() < 0.75 else 2))
    elif kind == "minutes":
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(3, 5)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            for _ in range(rng.randint(2, 4)):
                blocks.append(_short_paragraph(words, rng, rng.choice([1, 1, 2, 3])))
    elif kind == "heads":
        # A title long enough to wrap at its size.
        blocks.append(Heading(1, words.title_words(11, 15)))
        for _ in range(rng.randint(3, 5)):
            blocks.append(ItalicHeading(2, words.title_words(2, 5)))
            for _ in range(rng.randint(1, 2)):
                blocks.append(_short_paragraph(words, rng, rng.randint(2, 5)))
    elif kind == "hyphens":
        blocks.append(Heading(1, words.title_words(2, 5)))
        once = rng.sample(ONCE_WORDS, len(ONCE_WORDS))
        for _ in range(rng.randint(6, 9)):
            parts = [("w", w) for w in words.words(rng.randint(40, 70))]
            # Every third word or so a long word of its own or a compound,
            # after a function word as running text has them.
            for k in range(2, len(parts) - 1, 3):
                if not once:
                    break
                w = rng.choice(COMPOUNDS) if rng.random() < 0.1 else once.pop()
                if not parts[k][1][-1].isalnum() or not parts[k - 1][1][-1].isalnum():
                    continue
                parts[k] = ("w", w)
                if parts[k - 1][1][:1].islower():
                    parts[k - 1] = ("w", rng.choice(FUNCTION_WORDS))
            blocks.append(Paragraph(parts))
    elif kind == "dashes":
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(6, 9)):
            parts = [("w", w) for w in _running_text(words.words(rng.randint(40, 70)), rng)]
            for k in range(3, len(parts) - 2, rng.randint(4, 7)):
                if not parts[k - 1][1][-1].isalnum():
                    continue
                if rng.random() < 0.6:
                    parts[k] = ("w", _range(rng, words))
                else:
                    parts.insert(k, ("w", EN_DASH))
            blocks.append(Paragraph(parts))
    elif kind == "code":
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(2, 4)):
            blocks.append(_short_paragraph(words, rng, rng.randint(2, 4)))
            blocks.append(CodeListing(code_lines(words, rng)))
        blocks.append(_short_paragraph(words, rng, 2))
    elif kind == "checkboxes":
        blocks.append(Heading(1, words.title_words(2, 5)))
        box = rng.randrange(len(BOXES))
        for _ in range(rng.randint(3, 5)):
            # A question, then its answers, each a short line of its own.
            blocks.append(_short_paragraph(words, rng, rng.choice([1, 2])))
            answers = [_running_text(words.words(rng.randint(2, 7)), rng) for _ in range(rng.randint(2, 5))]
            blocks.append(CheckBoxList(answers, box))
    else:
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            blocks.append(_short_paragraph(words, rng, rng.randint(1, 3)))
            items = [words.words(rng.randint(4, 28)) for _ in range(rng.randint(3, 5))]
            blocks.append(BulletList(items, rng.randrange(len(BULLETS))))
    return doc
