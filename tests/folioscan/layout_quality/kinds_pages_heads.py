"""Page kinds that tell a heading from a line that only looks like one:
bold labels under figures, definitions that open with a bold term, labels
in a side column beside the body, and slides of titles over bullets.

The kinds are drawn by kinds_pages.py (they are in its KINDS); `fill` puts
the blocks of a kind into its document. Slides are whole documents of their
own: LibreOffice Impress (a Flat ODF presentation, `doc.fodp`), beamer for
pdflatex and xelatex, and pages of a slide's size for Chromium.
"""
import html
import os
import random

import vocabulary as v
from document_model import Document, Heading, LineFigure, Paragraph

KINDS = ("figures", "definitions", "sidebars", "slides")
LATEX = ("pdflatex", "xelatex")


def _tex(text):
    return (text.replace("\\", r"\textbackslash{}").replace("%", r"\%").replace("&", r"\&")
            .replace("#", r"\#").replace("_", r"\_").replace("$", r"\$"))


def _xml(text):
    return html.escape(text, quote=True)


def _label(rng, lo=1, hi=3):
    """A label of float words, which the scorer reads as no body word."""
    ws = [rng.choice(v.FLOAT_WORDS) for _ in range(rng.randint(lo, hi))]
    return [ws[0]] + [w.lower() if rng.random() < 0.5 else w for w in ws[1:]]


# Figures -------------------------------------------------------------------

class LabelledFigures(LineFigure):
    """One or two drawings side by side, each with a short bold label under
    it in the body's size ("Untightened nut"): the label names the picture
    and is no heading. To the ground truth the labels are figure labels."""

    def __init__(self, labels, shapes):
        super().__init__(x_labels=[" ".join(label) for label in labels], y_labels=[], bars=[], caption=[],
                         across=False)
        self.shapes = shapes

    def render(self, producer, writer):
        n = len(self.x_labels)
        if producer in LATEX:
            width = 150 if n == 1 else 120
            cells = []
            for label, shape in zip(self.x_labels, self.shapes):
                drawing = (rf"\setlength{{\unitlength}}{{1pt}}\begin{{picture}}({width},80)"
                           rf"\put(0,0){{\framebox({width},80){{}}}}")
                # Rules only: picture mode's slanted lines and circles are
                # glyphs of fonts of their own, which no figure has.
                drawing += (rf"\put(20,20){{\framebox({width - 40},40){{}}}}" if shape else
                            rf"\put({width // 2},0){{\line(0,1){{80}}}}\put(0,40){{\line(1,0){{{width}}}}}")
                drawing += r"\end{picture}"
                cells.append(rf"\begin{{minipage}}[t]{{{width + 20}pt}}\centering {drawing}\par\medskip"
                             rf"\textbf{{{_tex(label)}}}\end{{minipage}}")
            return r"\par\medskip\begin{center}" + r"\hspace{24pt}".join(cells) + r"\end{center}\medskip"
        if producer == "chromium":
            cells = []
            for label, shape in zip(self.x_labels, self.shapes):
                mark = ('<line x1="10" y1="100" x2="170" y2="20" stroke="black"/>' if shape else
                        '<circle cx="90" cy="55" r="35" fill="none" stroke="black"/>')
                cells.append('<div style="text-align: center; margin: 0 1.5em"><svg width="180" height="110">'
                             '<rect x="1" y="1" width="178" height="108" fill="none" stroke="black"/>'
                             f'{mark}</svg><div style="margin-top: 0.4em"><b>{html.escape(label)}</b></div></div>')
            return ('<div style="display: flex; justify-content: center; margin: 0.8em 0; text-indent: 0">' +
                    "".join(cells) + "</div>")
        w = writer.text_width_pt
        writer.add_style("Fig_picture", '<style:style style:name="Fig_picture" style:family="paragraph" '
                         'style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center" '
                         'fo:margin-top="8pt" fo:margin-bottom="4pt"/></style:style>')
        writer.add_style("Fig_shape", '<style:style style:name="Fig_shape" style:family="graphic">'
                         '<style:graphic-properties draw:stroke="solid" svg:stroke-color="#000000" draw:fill="none" '
                         'style:vertical-pos="top" style:vertical-rel="baseline"/></style:style>')
        shapes = '<text:s text:c="12"/>'.join(
            '<draw:rect draw:style-name="Fig_shape" text:anchor-type="as-char" svg:width="150pt" '
            'svg:height="90pt"/>' for _ in self.x_labels)
        if n == 1:
            labels = _xml(self.x_labels[0])
        else:
            labels = "<text:tab/>" + "<text:tab/>".join(_xml(label) for label in self.x_labels)
        # Two labels stand each under its picture, at a centred tab stop.
        style = f"Fig_label_{n}"
        tabs = (f'<style:tab-stops><style:tab-stop style:position="{w / 4:.1f}pt" style:type="center"/>'
                f'<style:tab-stop style:position="{3 * w / 4:.1f}pt" style:type="center"/></style:tab-stops>')
        writer.add_style(style, f'<style:style style:name="{style}" style:family="paragraph" '
                         'style:parent-style-name="Standard"><style:paragraph-properties '
                         f'fo:text-align="{"start" if n > 1 else "center"}" fo:margin-bottom="8pt">'
                         f'{tabs if n > 1 else ""}</style:paragraph-properties><style:text-properties '
                         'fo:font-weight="bold"/></style:style>')
        return (f'<text:p text:style-name="Fig_picture">{shapes}</text:p>'
                f'<text:p text:style-name="{style}">{labels}</text:p>')


# Definitions ---------------------------------------------------------------

class BoldHead(Heading):
    """A head in the body's size and bold on a line of its own, the text
    right under it (`apart` false) or a paragraph's gap below."""

    def __init__(self, level, words, apart):
        super().__init__(level, words)
        self.apart = apart

    def render(self, producer, writer):
        text = " ".join(self.words)
        if producer in LATEX:
            return rf"\par\medskip\noindent\textbf{{{_tex(text)}}}\par" + (r"\medskip" if self.apart else "") + r"\nobreak"
        if producer == "chromium":
            return (f'<p style="text-indent: 0; margin: 0.9em 0 {"0.6em" if self.apart else "0"} 0">'
                    f"<b>{html.escape(text)}</b></p>")
        size = writer.layout.font_size
        name = f"Bold_head_{self.apart}"
        writer.add_style(name, f'<style:style style:name="{name}" style:family="paragraph" '
                         'style:parent-style-name="Standard"><style:paragraph-properties fo:text-indent="0pt" '
                         f'fo:margin-top="{0.9 * size:g}pt" fo:margin-bottom="{0.6 * size if self.apart else 0:g}pt" '
                         'fo:keep-with-next="always"/><style:text-properties fo:font-weight="bold"/></style:style>')
        return f'<text:p text:style-name="{name}">{_xml(text)}</text:p>'


class Definition(Paragraph):
    """A paragraph that opens with a bold term, run in with the text that
    defines it (a description list's item, a glossary's entry)."""

    def __init__(self, parts, term_length, style):
        super().__init__(parts)
        self.term_length = term_length
        self.style = style   # 0 description list, 1 term and colon, 2 term and em dash

    def pieces(self, escape):
        ws = [escape(value) for _, value in self.parts]
        term, rest = " ".join(ws[:self.term_length]), " ".join(ws[self.term_length:])
        return term, rest

    def render(self, producer, writer):
        if producer in LATEX:
            term, rest = self.pieces(_tex)
            if self.style == 0:
                return rf"\begin{{description}}\item[{term}] {rest}\end{{description}}"
            gap = ":" if self.style == 1 else "~---"
            return rf"\par\noindent\textbf{{{term}}}{gap} {rest}\par"
        term, rest = self.pieces(html.escape if producer == "chromium" else _xml)
        if producer == "chromium":
            if self.style == 0:
                return f'<dl style="margin: 0.4em 0"><dt style="display: inline; font-weight: bold">{term}</dt> ' \
                       f'<dd style="display: inline; margin: 0">{rest}</dd></dl>'
            gap = ":" if self.style == 1 else " \u2014"
            return f'<p style="text-indent: 0; margin: 0.4em 0"><b>{term}</b>{gap} {rest}</p>'
        writer.add_style("Def_term", '<style:style style:name="Def_term" style:family="text">'
                         '<style:text-properties fo:font-weight="bold"/></style:style>')
        writer.add_style("Def_entry", '<style:style style:name="Def_entry" style:family="paragraph" '
                         'style:parent-style-name="Text_20_body"><style:paragraph-properties fo:text-indent="0pt" '
                         f'fo:margin-top="{0.3 * writer.layout.font_size:g}pt" '
                         f'fo:margin-bottom="{0.3 * writer.layout.font_size:g}pt"/></style:style>')
        gap = ":" if self.style in (0, 1) else " \u2014"
        return (f'<text:p text:style-name="Def_entry"><text:span text:style-name="Def_term">{term}</text:span>'
                f'{gap} {rest}</text:p>')


# Side labels ---------------------------------------------------------------

class SideLabelled(Paragraph):
    """A paragraph of a body set to the right of a side column, with a short
    label in that column at the height of its first line."""

    SIDE = 96   # pt of the side column, its gap included

    def __init__(self, parts, label, bold):
        super().__init__(parts)
        self.label = label
        self.bold = bold

    def render(self, producer, writer):
        side = self.SIDE
        if producer in LATEX:
            face = r"\bfseries" if self.bold else r"\itshape"
            body = " ".join(_tex(value) for _, value in self.parts)
            return (rf"\par\medskip\noindent\hangindent={side}pt\hangafter=0"
                    rf"\llap{{\parbox[t]{{{side - 14}pt}}{{\raggedright\small{face} {_tex(' '.join(self.label))}}}"
                    rf"\hspace{{14pt}}}}{body}\par")
        if producer == "chromium":
            face = "font-weight: bold" if self.bold else "font-style: italic"
            body = " ".join(html.escape(value) for _, value in self.parts)
            return (f'<div style="display: grid; grid-template-columns: {side - 14}pt 1fr; column-gap: 14pt; '
                    f'margin: 0.6em 0"><div style="font-size: 0.85em; {face}">{html.escape(" ".join(self.label))}'
                    f'</div><p style="text-indent: 0; margin: 0">{body}</p></div>')
        face = 'fo:font-weight="bold"' if self.bold else 'fo:font-style="italic"'
        size = writer.layout.font_size
        writer.add_style("Side_body", '<style:style style:name="Side_body" style:family="paragraph" '
                         f'style:parent-style-name="Text_20_body"><style:paragraph-properties fo:margin-left="{side}pt" '
                         f'fo:text-indent="0pt" fo:margin-top="{0.6 * size:g}pt"/></style:style>')
        writer.add_style(f"Side_label_{self.bold}", f'<style:style style:name="Side_label_{self.bold}" '
                         'style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties '
                         f'fo:text-align="start"/><style:text-properties fo:font-size="{0.85 * size:g}pt" {face}/>'
                         '</style:style>')
        writer.add_style("Side_frame", '<style:style style:name="Side_frame" style:family="graphic">'
                         '<style:graphic-properties style:wrap="run-through" style:run-through="foreground" '
                         'style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" '
                         'style:horizontal-rel="page-content" fo:border="none" fo:padding="0pt" draw:fill="none" '
                         'fo:margin-left="0pt" fo:margin-right="0pt" fo:margin-top="0pt" fo:margin-bottom="0pt"/>'
                         '</style:style>')
        body = " ".join(_xml(value) for _, value in self.parts)
        return (f'<text:p text:style-name="Side_body"><draw:frame draw:style-name="Side_frame" '
                f'text:anchor-type="paragraph" svg:x="0pt" svg:y="0pt" svg:width="{side - 14}pt" draw:z-index="0">'
                f'<draw:text-box fo:min-height="{size}pt"><text:p text:style-name="Side_label_{self.bold}">'
                f'{_xml(" ".join(self.label))}</text:p></draw:text-box></draw:frame>{body}</text:p>')


# Slides --------------------------------------------------------------------

# Markers a slide's bullets start with, as each producer prints them: (text,
# pdflatex, xelatex).
SLIDE_MARKS = (
    ("\u25b8", r"$\blacktriangleright$", r"$\blacktriangleright$"),
    ("\u2022", r"$\bullet$", "\u2022"),
    ("\u25cf", r"{\large$\bullet$}", r"{\large\textbullet}"),
    ("-", "-", "-"),
)
SLIDE_FACES = ("Liberation Sans", "DejaVu Sans", "Liberation Serif", "DejaVu Serif")


class SlideDeck(Document):
    """A deck of slides: a title slide, then slides of a title over bullet
    items that wrap at the text's margin. Typeset by the producer as slides
    (Impress, beamer, slide-sized pages), not through the page writers."""

    def slides(self):
        """(title words, [item words], mark) per slide after the title slide."""
        out = []
        blocks = self.blocks[1:]
        for head, items in zip(blocks[::2], blocks[1::2]):
            out.append((head.words, items.items, items.bullet))
        return out

    def source(self):
        producer = self.layout.producer
        if producer in LATEX:
            return "doc.tex", self.beamer()
        if producer == "chromium":
            return "doc.html", self.html()
        return "doc.fodp", self.fodp()

    def beamer(self):
        out = [r"\documentclass[11pt]{beamer}", r"\usepackage{amssymb}",
               r"\setbeamertemplate{navigation symbols}{}",
               r"\setbeamertemplate{footline}{\hfill\tiny\insertframenumber\hspace{1em}\vskip4pt}"
               if self.layout.running_head else "",
               rf"\title{{{_tex(' '.join(self.blocks[0].words))}}}", r"\author{}\date{}", r"\begin{document}",
               r"\begin{frame}\titlepage\end{frame}"]
        for title, items, mark in self.slides():
            tex_mark = SLIDE_MARKS[mark][1 if self.layout.producer == "pdflatex" else 2]
            out.append(rf"\begin{{frame}}{{{_tex(' '.join(title))}}}\begin{{itemize}}")
            out.extend(rf"\item[{tex_mark}] {_tex(' '.join(i))}" for i in items)
            out.append(r"\end{itemize}\end{frame}")
        out.append(r"\end{document}")
        return "\n".join(out) + "\n"

    def html(self):
        lay = self.layout
        size = lay.font_size * 2
        slides = [f'<section class="title"><h1>{html.escape(" ".join(self.blocks[0].words))}</h1></section>']
        for title, items, mark in self.slides():
            lis = "".join(f"<li>{html.escape(' '.join(i))}</li>" for i in items)
            foot = f'<div class="foot">{len(slides) + 1}</div>' if lay.running_head else ""
            slides.append(f'<section><h2>{html.escape(" ".join(title))}</h2>'
                          f"<ul style=\"list-style-type: '{SLIDE_MARKS[mark][0]}  '\">{lis}</ul>{foot}</section>")
        return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title></title><style>
@page {{ size: 10in 5.625in; margin: 0; }}
body {{ margin: 0; font-family: "{lay.font}", sans-serif; font-size: {size}px; }}
section {{ height: 5.625in; box-sizing: border-box; padding: 0.45in 0.7in; break-after: page; overflow: hidden;
  position: relative; }}
.foot {{ position: absolute; right: 0.7in; bottom: 0.2in; font-size: 0.5em; }}
section.title {{ display: flex; align-items: center; justify-content: center; }}
h1 {{ font-size: 2.2em; text-align: center; margin: 0; }}
h2 {{ font-size: 1.6em; margin: 0 0 0.6em 0; }}
ul {{ margin: 0; padding-left: 1.2em; }} li {{ margin: 0 0 0.4em 0; }}
</style></head><body>
{chr(10).join(slides)}
</body></html>
"""

    def fodp(self):
        lay = self.layout
        body = 2 * lay.font_size
        title_size = round(body * 1.7)
        ns = {
            "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
            "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
            "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
            "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
            "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
            "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
            "presentation": "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0",
        }
        xmlns = " ".join(f'xmlns:{k}="{u}"' for k, u in ns.items())
        marks = sorted({mark for _, _, mark in self.slides()})
        lists = "".join(
            f'<text:list-style style:name="L{m}"><text:list-level-style-bullet text:level="1" '
            f'text:bullet-char="{_xml(SLIDE_MARKS[m][0])}"><style:list-level-properties text:space-before="0.2cm" '
            'text:min-label-width="0.9cm"/><style:text-properties fo:font-family="\'DejaVu Sans\'" '
            'style:font-size-rel="90%"/></text:list-level-style-bullet></text:list-style>' for m in marks)
        pages = [f'<draw:page draw:name="page1" draw:master-page-name="Default">'
                 '<draw:frame draw:style-name="gr_title" presentation:class="title" svg:x="2cm" svg:y="5cm" '
                 'svg:width="24cm" svg:height="5cm"><draw:text-box><text:p text:style-name="P_deck">'
                 f'{_xml(" ".join(self.blocks[0].words))}</text:p></draw:text-box></draw:frame></draw:page>']
        for n, (title, items, mark) in enumerate(self.slides(), start=2):
            lis = "".join(f'<text:list-item><text:p text:style-name="P_item">{_xml(" ".join(i))}</text:p>'
                          "</text:list-item>" for i in items)
            pages.append(f'<draw:page draw:name="page{n}" draw:master-page-name="Default">'
                         '<draw:frame draw:style-name="gr_title" presentation:class="title" svg:x="1.4cm" '
                         'svg:y="0.6cm" svg:width="25.2cm" svg:height="2.6cm"><draw:text-box>'
                         f'<text:p text:style-name="P_title">{_xml(" ".join(title))}</text:p></draw:text-box>'
                         '</draw:frame><draw:frame draw:style-name="gr_body" presentation:class="outline" '
                         'svg:x="1.4cm" svg:y="3.6cm" svg:width="25.2cm" svg:height="11.4cm"><draw:text-box>'
                         f'<text:list text:style-name="L{mark}">{lis}</text:list></draw:text-box></draw:frame>'
                         f'{self.fodp_footer(n)}</draw:page>')
        return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document {xmlns} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:font-face-decls><style:font-face style:name="Face" svg:font-family="'{lay.font}'"/></office:font-face-decls>
<office:styles><style:default-style style:family="graphic"><style:text-properties style:font-name="Face" \
fo:font-size="{body}pt" fo:language="en" fo:country="GB"/></style:default-style></office:styles>
<office:automatic-styles>
<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" \
fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm" \
style:print-orientation="landscape"/></style:page-layout>
<style:style style:name="dp1" style:family="drawing-page"/>
<style:style style:name="gr_title" style:family="graphic"><style:graphic-properties draw:stroke="none" \
draw:fill="none" draw:textarea-vertical-align="middle" draw:auto-grow-height="false"/></style:style>
<style:style style:name="gr_body" style:family="graphic"><style:graphic-properties draw:stroke="none" \
draw:fill="none" draw:textarea-vertical-align="top" draw:auto-grow-height="false"/></style:style>
<style:style style:name="P_deck" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>\
<style:text-properties style:font-name="Face" fo:font-size="{round(title_size * 1.2)}pt"/></style:style>
<style:style style:name="P_title" style:family="paragraph"><style:text-properties style:font-name="Face" \
fo:font-size="{title_size}pt"/></style:style>
<style:style style:name="P_item" style:family="paragraph"><style:paragraph-properties fo:margin-top="0.25cm" \
fo:margin-bottom="0.1cm"/><style:text-properties style:font-name="Face" fo:font-size="{body}pt"/></style:style>
<style:style style:name="P_number" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/>\
<style:text-properties style:font-name="Face" fo:font-size="12pt"/></style:style>
{lists}
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1" \
draw:style-name="dp1"/></office:master-styles>
<office:body><office:presentation>
{chr(10).join(pages)}
</office:presentation></office:body></office:document>
"""

    def fodp_footer(self, number):
        """The slide's number at its foot, right."""
        if not self.layout.running_head:
            return ""
        return ('<draw:frame draw:style-name="gr_body" svg:x="24.6cm" svg:y="14.7cm" svg:width="2cm" '
                f'svg:height="0.8cm"><draw:text-box><text:p text:style-name="P_number">{number}</text:p>'
                '</draw:text-box></draw:frame>')

    @property
    def own_pdf(self):
        """How the harness's typesetting makes this deck's PDF."""
        return DeckPdf(self)

    def typeset_own(self, folder, run, soffice_command):
        """Writes the source into `folder` and makes doc.pdf there."""
        name, text = self.source()
        path = folder / name
        path.write_text(text, encoding="utf-8")
        home = folder / "home"
        home.mkdir(exist_ok=True)
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_CACHE_HOME=str(home / "cache"), MKTEXPK="0", MKTEXTFM="0", MKTEXMF="0",
                   TEXMFVAR=str(folder / "texmf-var"), TEXMFCACHE=str(folder / "texmf-var"))
        producer = self.layout.producer
        if producer in LATEX:
            run([producer, "-interaction=nonstopmode", "-halt-on-error", name], folder, env)
        elif producer == "chromium":
            from typeset import chromium_command
            run(chromium_command(path, folder / "doc.pdf", home / "profile"), folder, env)
        else:
            run(soffice_command(path, folder.resolve()), folder, env)


class DeckPdf:
    """A deck's source and PDF for the harness's typesetting (`own_pdf`)."""

    def __init__(self, deck):
        self.deck = deck
        self.source_name = deck.source()[0]

    def source(self):
        return self.deck.source()[1]

    def make(self, folder):
        from typeset import _run, soffice_command
        self.deck.typeset_own(folder, _run, soffice_command)


# Documents -----------------------------------------------------------------

def _paragraph(words, rng, running, lo, hi):
    return Paragraph([("w", w) for w in running(words.words(rng.randint(lo, hi)), rng)])


def fill(doc, rng, words, running):
    """Puts the blocks of `doc.layout.kind` into `doc`; `running` gives words
    the function words running text has. Returns the document (a deck is a
    document of its own kind)."""
    kind = doc.layout.kind
    blocks = doc.blocks
    blocks.append(Heading(1, words.title_words(2, 5)))
    if kind == "figures":
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            blocks.append(_paragraph(words, rng, running, 20, 50))
            n = 1 if rng.random() < 0.5 else 2
            blocks.append(LabelledFigures([_label(rng) for _ in range(n)], [rng.randrange(2) for _ in range(n)]))
            blocks.append(_paragraph(words, rng, running, 15, 45))
    elif kind == "definitions":
        style = rng.randrange(3)
        # Heads of the document's size, or bold in the body's, so that a bold
        # head and a bold term stand side by side.
        bold_heads, apart = rng.random() < 0.5, rng.random() < 0.5
        for _ in range(rng.randint(2, 3)):
            head = words.title_words(1, 4)
            blocks.append(BoldHead(2, head, apart) if bold_heads else Heading(2, head))
            for _ in range(rng.randint(3, 5)):
                term = words.title_words(1, 3)
                rest = running(words.words(rng.randint(6, 40)), rng)
                blocks.append(Definition([("w", w) for w in term + rest], len(term), style))
    elif kind == "sidebars":
        bold = rng.random() < 0.5
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            for _ in range(rng.randint(2, 3)):
                ws = running(words.words(rng.randint(25, 60)), rng)
                blocks.append(SideLabelled([("w", w) for w in ws], _label(rng, 1, 4), bold))
    else:
        from kinds_pages import BulletList
        layout = slide_layout(doc.layout, rng)
        # With `running_head` every slide has its number set small at its foot.
        deck = SlideDeck(seed=doc.seed, layout=layout, running_head=[], blocks=blocks)
        mark = rng.randrange(len(SLIDE_MARKS))
        short = rng.random() < 0.5
        for _ in range(rng.randint(3, 5)):
            blocks.append(Heading(2, words.title_words(2, 6)))
            # Long items wrap over two or three lines: four of them fill the
            # outline's frame at 26 pt, and no more.
            lo, hi = (2, 6) if short else (3, 16)
            items = [running(words.words(rng.randint(lo, hi)), rng) for _ in range(rng.randint(2, 4))]
            bullets = BulletList(items, 0)
            bullets.bullet = mark
            blocks.append(bullets)
        return deck
    return doc


def slide_layout(layout, rng):
    """A deck's layout: one column, a face of slides, the body at 11-14 pt
    (twice that on a slide of Impress's or Chromium's)."""
    layout.columns, layout.fill, layout.page_numbers = 1, "full", False
    layout.font_size = rng.randint(10, 13)
    layout.running_head = rng.random() < 0.5
    if layout.producer not in LATEX:
        layout.font = rng.choice(SLIDE_FACES)
    return layout



def pages_seed(seed):
    """The seed of the pages family whose kind is the (seed div 4 mod 4)-th
    of these, with the producer of seed mod 4."""
    import kinds_pages
    first = kinds_pages.KINDS.index(KINDS[0])
    cycle = len(kinds_pages.PRODUCERS) * len(kinds_pages.KINDS)
    per = len(kinds_pages.PRODUCERS)
    return seed % per + per * (first + (seed // per) % len(KINDS)) + cycle * (seed // (per * len(KINDS)))


def generate(seed, producer=None):
    """`--family pages_heads`: these kinds only, as the pages family draws them."""
    import kinds_pages
    return kinds_pages.generate(pages_seed(seed), producer)
