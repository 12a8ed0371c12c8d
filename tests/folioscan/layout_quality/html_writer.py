"""A generated document as HTML for Chromium's print to PDF: CSS columns and tables."""
import html

from document_model import ColumnBreak, Contents, Heading, LineFigure, ListBlock, Paragraph, Table, TableStack


def words(ws):
    return html.escape(" ".join(ws))


def page_rules(lay, running_head, head_rule, number_label=""):
    """The @page rule (paper, margins, running head, head rule, page number) and the body's font."""
    size = "A4" if lay.paper == "a4" else "letter"
    boxes = ""
    if running_head:
        boxes += f'@top-left {{ content: "{" ".join(running_head)}"; font: italic 8pt serif; }}'
    if head_rule:
        boxes += "@top-center { content: ''; border-bottom: 0.5pt solid black; }"
    if lay.page_numbers:
        number = f'"{number_label}" counter(page)' if number_label else "counter(page)"
        boxes += f"@bottom-center {{ content: {number}; font: 9pt serif; }}"
    return f"""
@page {{ size: {size}; margin: 20mm; {boxes} }}
body {{ font-family: "{lay.font}", serif; font-size: {lay.font_size}pt; line-height: 1.25; margin: 0; }}"""


def style(doc):
    lay = doc.layout
    paragraph = ("p { margin: 0; text-indent: 1.5em; } h1 + p, h2 + p, h3 + p { text-indent: 0; }"
                 if lay.paragraph_style == "indent" else "p { margin: 0 0 0.55em 0; }")
    fill = "auto" if lay.fill == "uneven" else "balance"
    return page_rules(lay, doc.running_head, doc.running_head and lay.head_rule) + f"""
.columns {{ column-count: {lay.columns}; column-gap: {lay.gutter}pt; column-fill: {fill};
  text-align: {"justify" if lay.justified else "left"}; }}
h1 {{ font-size: 1.9em; text-align: center; margin: 0 0 0.8em 0; }}
h2 {{ font-size: 1.35em; margin: 0.8em 0 0.3em 0; }}
h3 {{ font-size: 1.12em; margin: 0.6em 0 0.25em 0; }}
{paragraph}
ul, ol {{ margin: 0.3em 0; padding-left: 1.6em; }}
.across {{ column-span: all; }}
.break {{ break-before: column; }}
figure, .float {{ margin: 0.6em 0; break-inside: avoid; text-align: center; }}
table {{ border-collapse: collapse; margin: 0 auto; font-size: 0.9em; text-indent: 0; }}
td, th {{ padding: 1pt 5pt; text-align: right; font-weight: normal; }}
td:first-child, th:first-child {{ text-align: left; }}
table.ruled td, table.ruled th {{ border: 0.6pt solid black; }}
table.booktabs, table.statistical {{ border-top: 1.2pt solid black; border-bottom: 1.2pt solid black; }}
table.booktabs thead tr:last-child th, table.statistical thead tr:last-child th {{ border-bottom: 0.6pt solid black; }}
table.statistical th.group {{ text-align: center; border-bottom: 0.5pt solid black; }}
caption {{ padding: 3pt; }}
.stack table {{ width: 100%; margin-bottom: 0.8em; }}
.contents div {{ display: flex; }} .contents .leader {{ flex: 1; overflow: hidden; white-space: nowrap; }}
.contents .leader::after {{ content: "{' .' * 80}"; }}
"""


def table_html(t, numbered):
    caption_side = "top" if t.caption_above else "bottom"
    out = [f'<table class="{t.style}">']
    if t.caption:
        out.append(f'<caption style="caption-side: {caption_side}; padding: {t.caption_skip}pt">'
                   f'Table {numbered}: {words(t.caption)}</caption>')
    out.append("<thead>")
    for row in t.rows[:t.header_rows]:
        cells = "".join(f'<th colspan="{c.span}" class="group">{html.escape(c.text)}</th>' if c.span > 1
                        else f"<th>{html.escape(c.text)}</th>" for c in row)
        out.append(f"<tr>{cells}</tr>")
    out.append("</thead><tbody>")
    for row in t.rows[t.header_rows:]:
        first = html.escape(row[0].text) + (" . . . . . . . ." if t.style == "statistical" else "")
        cells = f"<td>{first}</td>" + "".join(f"<td>{html.escape(c.text)}</td>" for c in row[1:])
        out.append(f"<tr>{cells}</tr>")
    out.append("</tbody></table>")
    return "\n".join(out)


def chart_svg(fig):
    """The chart of a line figure as inline SVG, and its width and height in user units."""
    width, height = 260, 130
    parts = [f'<svg width="{width + 40}" height="{height + 30}" viewBox="-30 -10 {width + 40} {height + 30}">']
    for i, label in enumerate(fig.y_labels):
        y = height - height * i / max(1, len(fig.y_labels) - 1)
        parts.append(f'<line x1="0" y1="{y}" x2="{width}" y2="{y}" stroke="black" stroke-width="0.5"/>')
        parts.append(f'<text x="-4" y="{y + 3}" font-size="7" text-anchor="end">{html.escape(label)}</text>')
    for i, label in enumerate(fig.x_labels):
        x = width * i / max(1, len(fig.x_labels) - 1)
        parts.append(f'<line x1="{x}" y1="0" x2="{x}" y2="{height}" stroke="black" stroke-width="0.5"/>')
        parts.append(f'<text x="{x}" y="{height + 12}" font-size="7" text-anchor="middle">{html.escape(label)}</text>')
    for i, h in enumerate(fig.bars):
        x = width * (i + 0.5) / len(fig.bars)
        parts.append(f'<line x1="{x}" y1="{height}" x2="{x}" y2="{height - h * height}" stroke="black" '
                     'stroke-width="3"/>')
    parts.append("</svg>")
    return "".join(parts), (width + 40, height + 30)


def figure_svg(fig, number):
    svg, _ = chart_svg(fig)
    return f'<figure>{svg}<figcaption>Figure {number}: {words(fig.caption)}</figcaption></figure>'


def html_source(doc):
    lay = doc.layout
    body = []
    tables = figures = 0
    section = subsection = 0
    headings = [b for b in doc.blocks[1:] if isinstance(b, Heading)]

    def heading_text(h):
        return (f"{h.number} " if h.number else "") + " ".join(h.words)

    body.append(f"<h1>{words(doc.blocks[0].words)}</h1>")
    body.append('<div class="columns">')
    for block in doc.blocks[1:]:
        if hasattr(block, "render"):   # a block of another kind's file
            body.append(block.render("chromium", None))
        elif isinstance(block, Heading):
            tag = "h2" if block.level == 2 else "h3"
            body.append(f"<{tag}>{html.escape(heading_text(block))}</{tag}>")
        elif isinstance(block, Paragraph):
            body.append("<p>" + " ".join(html.escape(value) for kind, value in block.parts if kind == "w") + "</p>")
        elif isinstance(block, ListBlock):
            tag = "ol" if block.ordered else "ul"
            body.append(f"<{tag}>" + "".join(f"<li>{words(i)}</li>" for i in block.items) + f"</{tag}>")
        elif isinstance(block, Contents):
            body.append('<h2>Contents</h2><div class="contents">')
            for i, h in enumerate(headings):
                indent = "1.5em" if h.level == 3 else "0"
                page = 1 + (2 * i) // max(1, len(headings))
                body.append(f'<div style="padding-left: {indent}"><span>{html.escape(heading_text(h))}</span>'
                            f'<span class="leader"></span><span>{page + 1}</span></div>')
            body.append('</div><div style="break-after: page"></div>')
        elif isinstance(block, ColumnBreak):
            body.append('<div class="break"></div>')
        elif isinstance(block, (Table, TableStack, LineFigure)):
            cls = "float across" if block.across and lay.columns > 1 else "float"
            if isinstance(block, Table):
                tables += 1
                inner = table_html(block, tables)
            elif isinstance(block, TableStack):
                parts = []
                for t in block.tables:
                    tables += 1
                    parts.append(table_html(t, tables))
                inner = '<div class="stack">' + "\n".join(parts) + "</div>"
            else:
                figures += 1
                inner = figure_svg(block, figures)
            body.append(f'<div class="{cls}">{inner}</div>')
    del section, subsection
    body.append("</div>")
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title><style>" + style(doc) +
            "</style></head><body>\n" + "\n".join(body) + "\n</body></html>\n")
