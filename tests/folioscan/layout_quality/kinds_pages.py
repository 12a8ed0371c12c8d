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

from document_model import Document, Heading, Layout, ListBlock, Paragraph
from generate_document import CHROMIUM_FACES, WRITER_FACES, Words

PRODUCERS = ("pdflatex", "xelatex", "chromium", "libreoffice")
# letter: one-line paragraphs with a paragraph gap between them (LaTeX's
#   parskip, Writer's and CSS's space after), a few of two lines.
# minutes: short sections of one- to three-line paragraphs.
# heads: section heads in the body's size and italic on a line of their own
#   over their paragraph, under a title wrapped over two lines.
# bullets: lists whose items start with a bullet of their own (triangle,
#   bullet, disc, dash) and wrap at the text's margin.
KINDS = ("letter", "minutes", "heads", "bullets")
LATEX = ("pdflatex", "xelatex")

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

    def render(self, producer, writer):
        text, pdf_mark, xe_mark = BULLETS[self.bullet]
        if producer in LATEX:
            mark = pdf_mark if producer == "pdflatex" else xe_mark
            items = "\n".join(rf"\item[{mark}] {_esc_latex(' '.join(i))}" for i in self.items)
            return rf"\begin{{itemize}}" + "\n" + items + "\n" + r"\end{itemize}"
        if producer == "chromium":
            items = "".join(f"<li>{html.escape(' '.join(i))}</li>" for i in self.items)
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


def draw_layout(seed, producer=None):
    rng = random.Random(f"pages-layout-{seed}")
    own = PRODUCERS[seed % len(PRODUCERS)]
    producer = producer or own
    kind = KINDS[(seed // len(PRODUCERS)) % len(KINDS)]
    latex = producer in LATEX
    face = rng.choice(CHROMIUM_FACES if producer == "chromium" else WRITER_FACES)
    # Letters and minutes print their paragraphs apart; heads and lists are
    # drawn both ways.
    spaced = kind in ("letter", "minutes") or rng.random() < 0.5
    return Layout(
        producer=producer, kind=kind, columns=1, fill="short", font_size=rng.randint(9, 12), gutter=12,
        justified=rng.random() < 0.5, numbered=False, running_head=False, page_numbers=rng.random() < 0.5,
        head_rule=False, footnotes=False, math=False,
        to_unicode=producer == "pdflatex" and rng.random() < 0.5,
        font="cm" if latex else face, paper=rng.choice(["a4", "letter"]), class_columns=False,
        paragraph_style="spaced" if spaced else "indent")


def _short_paragraph(words, rng, lines):
    """A paragraph of about `lines` lines of ten-point text (13 words a line)."""
    if lines == 1:
        return Paragraph([("w", w) for w in words.words(rng.randint(4, 9))])
    return Paragraph([("w", w) for w in words.words(rng.randint(13 * lines - 9, 13 * lines - 3))])


def generate(seed, producer=None):
    layout = draw_layout(seed, producer)
    rng = random.Random(f"pages-text-{seed}")
    words = Words(rng)
    doc = Document(seed=seed, layout=layout, running_head=[])
    blocks = doc.blocks
    kind = layout.kind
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
    else:
        blocks.append(Heading(1, words.title_words(2, 5)))
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            blocks.append(_short_paragraph(words, rng, rng.randint(1, 3)))
            items = [words.words(rng.randint(4, 28)) for _ in range(rng.randint(3, 5))]
            blocks.append(BulletList(items, rng.randrange(len(BULLETS))))
    return doc
