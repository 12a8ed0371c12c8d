"""The table kinds' documents as HTML for Chromium's print to PDF."""
import html

from html_writer import page_rules

from kinds_tables import (SUPERSCRIPTS, Beside, FramedBox, Heading, IndexEntries, PageBreak, Paragraph, Table,
                          index_text)

ALIGN = {"l": "left", "c": "center", "r": "right", "p": "left"}


def text(t):
    out = html.escape(t)
    for raised, digit in SUPERSCRIPTS.items():
        out = out.replace(raised, f"<sup>{digit}</sup>")
    return out


def words(ws):
    return text(" ".join(ws))


def style(doc):
    lay = doc.layout
    return page_rules(lay, lay.running_head, lay.head_rule, "Page ") + f"""
.columns {{ column-count: {lay.columns}; column-gap: {lay.gutter}pt; text-align: justify; }}
h1 {{ font-size: 1.5em; margin: 0.6em 0 0.4em 0; }} h2 {{ font-size: 1.2em; margin: 0.6em 0 0.3em 0; }}
p {{ margin: 0 0 0.5em 0; }}
.float {{ margin: 0.8em 0; break-inside: avoid; }}
table {{ border-collapse: collapse; margin: 0 auto; font-size: 0.9em; }}
td, th {{ padding: 1.5pt 6pt; font-weight: normal; vertical-align: top; }}
caption {{ padding: 3pt; }}
table.booktabs {{ border-top: 1.2pt solid black; border-bottom: 1.2pt solid black; }}
table.booktabs thead tr:last-child th {{ border-bottom: 0.6pt solid black; }}
table.inner td + td, table.inner th + th {{ border-left: 0.5pt solid black; }}
table.inner tbody td {{ border-top: 0.5pt solid black; }}
table.inner.outer {{ border-top: 0.5pt solid black; border-bottom: 0.5pt solid black; }}
table.rows {{ width: 100%; border-top: 0.75pt solid black; }}
table.rows th {{ background: #d0d0d0; text-align: left; }}
table.rows td, table.rows th {{ border-bottom: 0.5pt solid black; }}
table.rows.open {{ border-top: none; }}
table.grid td, table.grid th {{ border: 0.1pt solid black; }}
table.wide {{ width: 100%; }}
table.bottom td, table.bottom th {{ border-bottom: 0.75pt solid #444; }}
.beside {{ display: flex; flex-wrap: wrap; gap: 18pt; align-items: flex-start; }}
.beside.below {{ flex-direction: column; align-items: center; }}
.box {{ border: 1pt solid black; width: 150pt; height: 95pt; display: flex; align-items: center;
  justify-content: center; text-align: center; }}
.framed {{ border: 0.8pt solid black; padding: 5pt; margin: 0 0 0.8em 0; }}
.framed div {{ margin: 0; }}
.index {{ column-count: 2; column-gap: {lay.gutter}pt; font-size: 0.9em; }}
.index div.sub {{ padding-left: 1em; }}
.page {{ break-before: page; }}
"""


# The text block under the 20 mm margins of every page, in points.
TEXT_WIDTHS = {"a4": 595.28 - 2 * 56.69, "letter": 612.0 - 2 * 56.69}
# Tables are set at 0.9 of the body's size, each cell padded 6 pt a side.
TABLE_SIZE = 0.9
CELL_PADDING = 12.0
# A table shrinks to fit its column down to this part of its size; one
# that would need more spans the page instead.
MIN_SHRINK = 0.7


def em_width(word):
    """A generous width of a word in ems: wide faces (C059, DejaVu) set capitals
    near 0.68 em and small letters and figures near 0.52."""
    return sum(0.68 if ch.isupper() else 0.52 if ch.isalnum() else 0.3 for ch in word)


def table_extent(t):
    """Ems of the widest unbreakable words of each column, and the padding:
    a browser wraps a cell at its spaces but never inside a word."""
    ncols = len(t.align)
    ems = [0.0] * ncols
    for row in t.rows:
        col = 0
        for c in row:
            words_em = max((em_width(w) for w in c.text.split()), default=0.0)
            span = max(1, c.span)
            for k in range(col, min(col + span, ncols)):
                ems[k] = max(ems[k], words_em / span)
            col += span
    return sum(ems), CELL_PADDING * ncols + 2


def column_width(lay):
    text = TEXT_WIDTHS[lay.paper]
    return (text - (lay.columns - 1) * lay.gutter) / lay.columns if lay.columns > 1 else text


def table_fit(t, lay, in_columns):
    """(font size in ems of the body, spans the page): the size at which the
    table's widest words fit its column, else the page's width."""
    ems, padding = table_extent(t)

    def fitted(width):
        # The last cell's outer padding may pass the column's edge unseen.
        room = 0.98 * width - padding + CELL_PADDING / 2
        return TABLE_SIZE if ems * lay.font_size * TABLE_SIZE <= room else room / (ems * lay.font_size)

    columned = in_columns and lay.columns > 1
    if columned:
        size = fitted(column_width(lay))
        if size >= MIN_SHRINK * TABLE_SIZE:
            return size, False
    return max(fitted(TEXT_WIDTHS[lay.paper]), 0.4), columned


def table_html(t, size=TABLE_SIZE):
    classes = t.style + (" outer" if t.style == "inner" and t.outer_rules else "") + (" wide" if t.full_width else "")
    classes += " open" if t.style == "rows" and not t.band_rule else ""
    shrink = f' style="font-size:{size:.3f}em"' if size < TABLE_SIZE else ""
    out = [f'<table class="{classes}"{shrink}>']
    if t.caption:
        out.append(f"<caption>{words(t.caption)}</caption>")
    out.append("<thead>")
    for row in t.rows[:t.header_rows]:
        cells, col = [], 0
        for c in row:
            align = "center" if c.span > 1 else ALIGN[t.align[col]]
            span = f' colspan="{c.span}"' if c.span > 1 else ""
            cells.append(f'<th{span} style="text-align:{align}">{text(c.text)}</th>')
            col += c.span
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</thead><tbody>")
    for row in t.rows[t.header_rows:]:
        cells = []
        for col, c in enumerate(row):
            width = ' width="30%"' if t.align[col] == "p" else ""
            cells.append(f'<td style="text-align:{ALIGN[t.align[col]]}"{width}>{text(c.text)}</td>')
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</tbody></table>")
    return "\n".join(out)


class TablesHtmlWriter:
    def __init__(self, doc):
        self.doc = doc
        self.out = []
        self.open = False

    def columns(self, on):
        if on and not self.open:
            self.out.append('<div class="columns">')
        elif not on and self.open:
            self.out.append("</div>")
        self.open = on

    def fit(self, t):
        return table_fit(t, self.doc.layout, self.open)

    def block(self, b):
        if isinstance(b, Heading):
            self.out.append(f"<h{b.level}>{words(b.words)}</h{b.level}>")
        elif isinstance(b, Paragraph):
            self.out.append(f"<p>{words(b.words)}</p>")
        elif isinstance(b, Table):
            self.out.append(f'<div class="float">{table_html(b, self.fit(b)[0])}</div>')
        elif isinstance(b, Beside):
            below = " below" if b.box_below else ""
            self.out.append(f'<div class="float beside{below}">{table_html(b.table, self.fit(b.table)[0])}'
                            f'<div class="box">{words(b.box.labels)}</div></div>')
        elif isinstance(b, FramedBox):
            self.out.append('<div class="framed">' + "".join(f"<div>{words(s)}{' ' + f.html if f else ''}</div>"
                                                             for s, f in zip(b.statements, b.formulas)) + "</div>")
        elif isinstance(b, IndexEntries):
            lines = []
            for e in b.entries:
                cls = ' class="sub"' if e[0] else ""
                lines.append(f"<div{cls}>{text(index_text(e))}</div>")
            self.out.append('<div class="index">' + "".join(lines) + "</div>")
        elif isinstance(b, PageBreak):
            pass
        else:
            raise TypeError(b)

    def write(self):
        doc = self.doc
        self.out.append(f'<!DOCTYPE html><html><head><meta charset="utf-8"><style>{style(doc)}</style></head><body>')
        multi = doc.layout.columns > 1 and doc.layout.kind != "index-columns"
        page_break = False
        for b in doc.blocks:
            if isinstance(b, PageBreak):
                self.columns(False)
                page_break = True
                continue
            if page_break:
                self.out.append('<div class="page"></div>')
                page_break = False
            table = b if isinstance(b, Table) else b.table if isinstance(b, Beside) else None
            # A table too wide for its column at a readable size spans the page.
            wide = table is not None and (table.full_width or (multi and table_fit(table, doc.layout, True)[1]))
            self.columns(multi and not wide)
            self.block(b)
        self.columns(False)
        self.out.append("</body></html>")
        return "\n".join(self.out) + "\n"


def html_source(doc):
    return TablesHtmlWriter(doc).write()
