"""The table kinds' documents as Flat ODF: text documents (.fodt) for
LibreOffice Writer and spreadsheets (.fods) for LibreOffice Calc.

Writer's tables carry their rules as cell borders, as a table made by hand
does: booktabs' three rules, rules inside only, a shaded header with rules
between rows, bottom borders only. Calc's sheet has a hairline grid, a
header cell merged over two columns and a totals row.
"""
from xml.sax.saxutils import escape as xml_escape

from kinds_tables import (SUPERSCRIPTS, Beside, FramedBox, Heading, IndexEntries, PageBreak, Paragraph, Table,
                          index_text)

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')
PAPER_CM = {"a4": (21.0, 29.7), "letter": (21.59, 27.94)}
ALIGN = {"l": "start", "c": "center", "r": "end", "p": "start"}
HEAVY, LIGHT, HAIR = "1.2pt solid #000000", "0.5pt solid #000000", "0.06pt solid #000000"


def inline(text):
    """Cell or paragraph text with a raised 2 or 3 as a superscript span."""
    out = xml_escape(text)
    for raised, digit in SUPERSCRIPTS.items():
        out = out.replace(raised, f'<text:span text:style-name="Sup">{digit}</text:span>')
    return out


class CellStyles:
    """Automatic cell styles, one per set of borders and background."""

    def __init__(self, family="table-cell", calc=False):
        self.names = {}
        self.family = family
        self.calc = calc

    def name(self, top="none", bottom="none", left="none", right="none", background=None, align=None):
        key = (top, bottom, left, right, background, align)
        if key not in self.names:
            self.names[key] = f"ce{len(self.names) + 1}"
        return self.names[key]

    def xml(self):
        out = []
        for (top, bottom, left, right, background, align), name in self.names.items():
            bg = f' fo:background-color="{background}"' if background else ""
            fix = ' style:text-align-source="fix"' if self.calc and align else ""
            para = f'<style:paragraph-properties fo:text-align="{align}"/>' if self.calc and align else ""
            parent = ' style:parent-style-name="Default"' if self.calc else ""
            out.append(f'<style:style style:name="{name}" style:family="table-cell"{parent}>'
                       f'<style:table-cell-properties fo:border-top="{top}" fo:border-bottom="{bottom}" '
                       f'fo:border-left="{left}" fo:border-right="{right}" fo:padding="0.05cm"{bg}{fix}/>{para}'
                       "</style:style>")
        return "\n".join(out)


def writer_borders(t, r, c, ncols):
    """The borders of cell (r, c) of a Writer table of `t`'s style."""
    last = r == len(t.rows) - 1
    head = r < t.header_rows
    b = {}
    if t.style == "booktabs":
        if r == 0:
            b["top"] = HEAVY
        if r == t.header_rows - 1:
            b["bottom"] = LIGHT
        if last:
            b["bottom"] = HEAVY
    elif t.style == "inner":
        if c > 0:
            b["left"] = LIGHT
        if r > 0:
            b["top"] = LIGHT
        if t.outer_rules and r == 0:
            b["top"] = LIGHT
        if t.outer_rules and last:
            b["bottom"] = LIGHT
    elif t.style == "rows":
        if r == 0 and t.band_rule:
            b["top"] = LIGHT
        b["bottom"] = LIGHT
        if head:
            b["background"] = "#d0d0d0"
    elif t.style == "hair":
        b = {"top": HAIR, "bottom": HAIR, "left": HAIR, "right": HAIR}
    elif t.style == "bottom":
        b["bottom"] = "0.75pt solid #444444"
    else:
        b = {"top": LIGHT, "bottom": LIGHT, "left": LIGHT, "right": LIGHT}
    return b


class FodtWriter:
    def __init__(self, doc):
        self.doc = doc
        self.lay = doc.layout
        self.cells = CellStyles()
        self.body = []
        self.tables = 0

    def table(self, t, width_pct=100):
        self.tables += 1
        ncols = len(t.align)
        name = f"Table{self.tables}"
        widths = [3 if a == "p" else 2 for a in t.align]
        self.body.append(f'<table:table table:name="{name}" table:style-name="{name}">')
        for c in range(ncols):
            self.body.append(f'<table:table-column table:style-name="{name}.C{c}"/>')
        self.table_styles.append(
            f'<style:style style:name="{name}" style:family="table"><style:table-properties '
            f'style:rel-width="{width_pct}%" style:width="{self.text_width_cm * width_pct / 100:.2f}cm" '
            'table:align="center" fo:margin-top="0.2cm" fo:margin-bottom="0.3cm" style:may-break-between-rows="false"/>'
            '</style:style>')
        for c in range(ncols):
            w = self.text_width_cm * width_pct / 100 * widths[c] / sum(widths)
            self.table_styles.append(f'<style:style style:name="{name}.C{c}" style:family="table-column">'
                                     f'<style:table-column-properties style:column-width="{w:.2f}cm"/></style:style>')
        for r, row in enumerate(t.rows):
            self.body.append("<table:table-row>")
            col = 0
            for cell in row:
                style = self.cells.name(**writer_borders(t, r, col, ncols))
                span = f' table:number-columns-spanned="{cell.span}"' if cell.span > 1 else ""
                align = "center" if cell.span > 1 else ALIGN[t.align[col]]
                self.body.append(f'<table:table-cell table:style-name="{style}"{span} office:value-type="string">'
                                 f'<text:p text:style-name="Cell_{align}">{inline(cell.text)}</text:p>'
                                 "</table:table-cell>")
                self.body.extend("<table:covered-table-cell/>" for _ in range(cell.span - 1))
                col += cell.span
            self.body.append("</table:table-row>")
        self.body.append("</table:table>")
        if t.caption:
            self.body.append(f'<text:p text:style-name="Caption">{inline(" ".join(t.caption))}</text:p>')

    def block(self, b):
        if isinstance(b, Heading):
            self.body.append(f'<text:h text:style-name="Heading_{b.level}" text:outline-level="{b.level}">'
                             f'{inline(" ".join(b.words))}</text:h>')
        elif isinstance(b, Paragraph):
            self.body.append(f'<text:p text:style-name="Body">{inline(" ".join(b.words))}</text:p>')
        elif isinstance(b, Table):
            self.table(b, 100 if b.full_width or len(b.align) > 4 else 80)
        elif isinstance(b, IndexEntries):
            self.body.append('<text:section text:style-name="Cols2" text:name="Index">')
            for e in b.entries:
                style = "IndexSub" if e[0] else "Index"
                self.body.append(f'<text:p text:style-name="{style}">{inline(index_text(e))}</text:p>')
            self.body.append("</text:section>")
        elif isinstance(b, PageBreak):
            self.body.append('<text:p text:style-name="Break"/>')
        elif isinstance(b, (Beside, FramedBox)):
            raise TypeError(f"Writer documents of this generator hold no {type(b).__name__}")
        else:
            raise TypeError(b)

    def write(self):
        lay = self.lay
        width, height = PAPER_CM[lay.paper]
        self.text_width_cm = width - 4.0
        self.table_styles = []
        columns = lay.columns > 1 and lay.kind != "index-columns"
        if columns:
            self.body.append('<text:section text:style-name="Cols2" text:name="Body">')
        for b in self.doc.blocks:
            self.block(b)
        if columns:
            self.body.append("</text:section>")
        size = lay.font_size
        head = ""
        if lay.running_head:
            rule = ' fo:border-bottom="0.5pt solid #000000" fo:padding-bottom="2pt"' if lay.head_rule else ""
            head = (f'<style:header><text:p text:style-name="Header">{xml_escape(" ".join(lay.running_head))}'
                    f"</text:p></style:header>")
        else:
            rule = ""
        foot = ('<style:footer><text:p text:style-name="Footer">Page <text:page-number text:select-page="current">1'
                "</text:page-number></text:p></style:footer>") if lay.page_numbers else ""
        gap = f"{lay.gutter}pt"
        return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Body" svg:font-family="'{lay.font}'"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Body" fo:font-size="{size}pt" fo:language="en" fo:country="GB" fo:hyphenate="false"/></style:default-style>
<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" fo:margin-bottom="{0.5 * size:.1f}pt"/></style:style>
<style:style style:name="Heading_1" style:family="paragraph" style:default-outline-level="1"><style:paragraph-properties fo:margin-top="{0.8 * size:.1f}pt" fo:margin-bottom="{0.4 * size:.1f}pt" fo:keep-with-next="always"/><style:text-properties fo:font-size="150%" fo:font-weight="bold"/></style:style>
<style:style style:name="Heading_2" style:family="paragraph" style:default-outline-level="2"><style:paragraph-properties fo:margin-top="{0.6 * size:.1f}pt" fo:margin-bottom="{0.3 * size:.1f}pt" fo:keep-with-next="always"/><style:text-properties fo:font-size="120%" fo:font-weight="bold"/></style:style>
<style:style style:name="Caption" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="{0.5 * size:.1f}pt"/><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="Cell_start" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="Cell_center" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="Cell_end" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="Index" style:family="paragraph"><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="IndexSub" style:family="paragraph"><style:paragraph-properties fo:margin-left="1em"/><style:text-properties fo:font-size="90%"/></style:style>
<style:style style:name="Header" style:family="paragraph"><style:paragraph-properties{rule}/><style:text-properties fo:font-size="8pt" fo:font-style="italic"/></style:style>
<style:style style:name="Footer" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="9pt"/></style:style>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Sup" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
</office:styles>
<office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="{width}cm" fo:page-height="{height}cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties fo:margin-bottom="0.3cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:margin-top="0.3cm"/></style:footer-style></style:page-layout>
<style:style style:name="Cols2" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="{gap}"/></style:section-properties></style:style>
{chr(10).join(self.table_styles)}
{self.cells.xml()}
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">{head}{foot}</style:master-page></office:master-styles>
<office:body><office:text>
{chr(10).join(self.body)}
</office:text></office:body></office:document>
"""


def fodt_source(doc):
    return FodtWriter(doc).write()


def fods_source(doc):
    """The document's one sheet table as a Calc spreadsheet with a hairline grid."""
    (t,) = [b for b in doc.blocks if isinstance(b, Table)]
    lay = doc.layout
    width, height = PAPER_CM[lay.paper]
    cells = CellStyles(calc=True)
    widths = [5.2, 3.2, 2.4, 2.4, 2.4]
    rows = []
    for r, row in enumerate(t.rows):
        out, col = [], 0
        for cell in row:
            align = "center" if cell.span > 1 or r < t.header_rows else ALIGN[t.align[col]]
            style = cells.name(HAIR, HAIR, HAIR, HAIR, "#e8e8e8" if r < t.header_rows else None, align)
            span = f' table:number-columns-spanned="{cell.span}" table:number-rows-spanned="1"' if cell.span > 1 else ""
            body = f"<text:p>{xml_escape(cell.text)}</text:p>" if cell.text else ""
            value = ' office:value-type="string" calcext:value-type="string"' if cell.text else ""
            out.append(f'<table:table-cell table:style-name="{style}"{span}{value}>{body}</table:table-cell>')
            out.extend(f'<table:covered-table-cell table:style-name="{style}"/>' for _ in range(cell.span - 1))
            col += cell.span
        rows.append("<table:table-row>" + "".join(out) + "</table:table-row>")
    columns = "".join(f'<style:style style:name="co{i}" style:family="table-column"><style:table-column-properties '
                      f'style:column-width="{w}cm"/></style:style>' for i, w in enumerate(widths))
    column_refs = "".join(f'<table:table-column table:style-name="co{i}"/>' for i in range(len(widths)))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:font-face-decls><style:font-face style:name="Body" svg:font-family="'{lay.font}'"/></office:font-face-decls>
<office:styles>
<style:style style:name="Default" style:family="table-cell"><style:text-properties style:font-name="Body" fo:font-size="{lay.font_size}pt"/></style:style>
</office:styles>
<office:automatic-styles>
{columns}
{cells.xml()}
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="{width}cm" fo:page-height="{height}cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="1.5cm" fo:margin-right="1.5cm" style:print="objects charts drawings" style:print-orientation="portrait"/><style:header-style/><style:footer-style/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="pm1"><style:header style:display="false"/><style:footer style:display="false"/></style:master-page></office:master-styles>
<office:body><office:spreadsheet>
<table:table table:name="Sheet1">{column_refs}
{chr(10).join(rows)}
</table:table>
</office:spreadsheet></office:body></office:document>
"""
