"""Page kinds of lists and paragraphs that run over page breaks: lists whose
next paragraph is set at the items' text (a hanging indent), items long
enough that a page break falls inside one, and a paragraph that fills a
whole page between the page it starts on and the one it ends on.

  scripts/layout-quality 48 --family pages

The kind is registered in kinds_pages.KINDS and drawn from there (seed s
takes its producer and kind as every page kind does, `fill`).
"""
import html

from document_model import Heading, ListBlock, Paragraph
from generate_document import WORDS_PER_PAGE_AT_10PT

LATEX = ("pdflatex", "xelatex")
# lists: sections of a lead paragraph, a bulleted or numbered list and a
#   paragraph set at the items' text; items of one to eight lines, some
#   long enough to be cut by a page break; one section a single paragraph
#   of two pages or more, which a page holds whole in its middle.
KINDS = ("lists",)
# The items' text stands this many body sizes right of the margin (Chromium
# and Writer; LaTeX's itemize sets it at \leftmargini).
ITEM_INDENT = 1.6


def _esc_latex(text):
    return "".join("\\" + c if c in "&%$#_{}" else c for c in text)


def _xml(text):
    return html.escape(text, quote=False)


class IndentedList(ListBlock):
    """A list whose items' text stands at a fixed indent, bulleted or numbered."""

    def render(self, producer, writer):
        texts = [" ".join(i) for i in self.items]
        if producer in LATEX:
            env = "enumerate" if self.ordered else "itemize"
            return (rf"\begin{{{env}}}" + "\n" + "\n".join(rf"\item {_esc_latex(t)}" for t in texts) + "\n" +
                    rf"\end{{{env}}}")
        if producer == "chromium":
            tag = "ol" if self.ordered else "ul"
            items = "".join(f"<li>{html.escape(t)}</li>" for t in texts)
            return f'<{tag} style="padding-left: {ITEM_INDENT}em">{items}</{tag}>'
        size = writer.layout.font_size
        name = "Hang_numbers" if self.ordered else "Hang_bullets"
        level = ('text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"'
                 if self.ordered else 'text:list-level-style-bullet text:level="1" text:bullet-char="•"')
        end = level.split(" ", 1)[0]
        # A number takes more room before the text than a bullet.
        label = (1.2 if self.ordered else 0.9) * size
        writer.add_style(name, f'<text:list-style style:name="{name}"><{level}><style:list-level-properties '
                         'text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment '
                         f'text:label-followed-by="listtab" text:list-tab-stop-position="{ITEM_INDENT * size:g}pt" '
                         f'fo:text-indent="{-label:g}pt" fo:margin-left="{ITEM_INDENT * size:g}pt"/>'
                         f'</style:list-level-properties></{end}></text:list-style>')
        items = "".join(f'<text:list-item><text:p text:style-name="List_20_Contents">{_xml(t)}</text:p>'
                        "</text:list-item>" for t in texts)
        return f'<text:list text:style-name="{name}">{items}</text:list>'


class HangingParagraph(Paragraph):
    """A paragraph after a list, its lines at the items' text."""

    def render(self, producer, writer):
        text = " ".join(value for kind, value in self.parts if kind == "w")
        if producer in LATEX:
            return rf"{{\setlength{{\leftskip}}{{\leftmargini}}\noindent {_esc_latex(text)}\par}}"
        if producer == "chromium":
            return f'<p style="margin-left: {ITEM_INDENT}em; text-indent: 0">{html.escape(text)}</p>'
        size = writer.layout.font_size
        writer.add_style("Hanging_text", '<style:style style:name="Hanging_text" style:family="paragraph" '
                         'style:parent-style-name="Text_20_body"><style:paragraph-properties '
                         f'fo:margin-left="{ITEM_INDENT * size:g}pt" fo:text-indent="0pt"/></style:style>')
        return f'<text:p text:style-name="Hanging_text">{_xml(text)}</text:p>'


def _paragraph(words, rng, running_text, n):
    return Paragraph([("w", w) for w in running_text(words.words(n), rng)])


def _list_section(doc, rng, words, running_text, long_items):
    doc.blocks.append(Heading(2, words.title_words(1, 4)))
    doc.blocks.append(_paragraph(words, rng, running_text, rng.randint(20, 45)))
    # Long items of four to eight lines, so that a page break falls in one.
    sizes = (lambda: rng.randint(50, 110)) if long_items else (lambda: rng.randint(6, 40))
    items = [running_text(words.words(sizes()), rng) for _ in range(rng.randint(3, 6))]
    doc.blocks.append(IndentedList(rng.random() < 0.4, items))
    after = HangingParagraph([("w", w) for w in running_text(words.words(rng.randint(15, 50)), rng)])
    doc.blocks.append(after)
    if rng.random() < 0.5:
        doc.blocks.append(_paragraph(words, rng, running_text, rng.randint(20, 60)))


def fill(doc, rng, words, running_text):
    """The blocks of a `lists` document: about four pages at its size."""
    per_page = WORDS_PER_PAGE_AT_10PT * (10 / doc.layout.font_size) ** 2
    doc.blocks.append(Heading(1, words.title_words(2, 5)))
    _list_section(doc, rng, words, running_text, long_items=False)
    # A paragraph of two pages or more (the estimate is LaTeX's low one):
    # begun on one page, it fills the next and ends on a later one.
    doc.blocks.append(Heading(2, words.title_words(1, 4)))
    doc.blocks.append(_paragraph(words, rng, running_text, int(per_page * rng.uniform(2.2, 2.6))))
    for _ in range(2):
        _list_section(doc, rng, words, running_text, long_items=True)
    return doc
