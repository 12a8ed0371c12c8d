"""A generated document as a Flat ODF text document (.fodt) for LibreOffice Writer.

Everything is what Writer itself would store for a document made by hand:
outline headings (Heading 1/2, numbered by the outline style), sections with
columns, Writer lists, notes, tables with cell borders, a header and footer on
the master page. Formulas are plain text in a math font, with sub- and
superscripts as raised or lowered runs; a line figure is the chart the HTML
writer draws, embedded as an SVG image.
"""
import base64
from xml.sax.saxutils import escape as xml_escape

from document_model import ColumnBreak, Contents, Heading, LineFigure, ListBlock, Paragraph, Table, TableStack
from html_writer import chart_svg

NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
    "loext": "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0",
}
PAPER_CM = {"a4": (21.0, 29.7), "letter": (21.59, 27.94)}
MARGIN_CM = 2.0
MATH_FONT = "Latin Modern Math"
SMALL = "58%"

# Each formula as Writer prints it typed as text: (run, position) with
# position "" (on the line), "sub" or "super".
FORMULA_RUNS = {
    r"\forall u \in U": [("∀u ∈ U", "")],
    r"\gamma_1": [("γ", ""), ("1", "sub")],
    r"\alpha + \beta \leq \gamma": [("α + β ≤ γ", "")],
    r"\sum_{i=1}^{n} x_i": [("∑", ""), ("i=1", "sub"), ("n", "super"), (" x", ""), ("i", "sub")],
    r"\int_0^1 f(x)\,dx": [("∫", ""), ("0", "sub"), ("1", "super"), (" f(x) dx", "")],
    r"\lambda \to \infty": [("λ → ∞", "")],
    r"x \in A \cup B": [("x ∈ A ∪ B", "")],
    r"\sigma^2 \approx \mu": [("σ", ""), ("2", "super"), (" ≈ μ", "")],
    r"\Delta t \geq \delta": [("Δt ≥ δ", "")],
    r"\mu \pm \sigma": [("μ ± σ", "")],
    r"A \subseteq B": [("A ⊆ B", "")],
    r"\exists\, \epsilon > 0": [("∃ϵ > 0", "")],
    r"\partial f / \partial x": [("∂f/∂x", "")],
    r"\theta \times \omega": [("θ × ω", "")],
    r"\mathbb{R}^n": [("ℝ", ""), ("n", "super")],
}


def esc(text):
    return xml_escape(text)


def words(ws):
    return esc(" ".join(ws))


def pt(x):
    return f"{x:g}pt"


class OdtWriter:
    def __init__(self, doc, whole_tables=True, balanced=True):
        self.doc = doc
        self.whole_tables = whole_tables
        self.balanced = balanced
        self.layout = doc.layout
        self.width_cm, self.height_cm = PAPER_CM[self.layout.paper]
        self.text_width_pt = (self.width_cm - 2 * MARGIN_CM) / 2.54 * 72
        self.body = []
        self.automatic = []
        self.sections = self.tables = self.figures = self.notes = 0
        self.in_section = False
        self.made_styles = set()   # automatic styles written once, by name

    def emit(self, xml):
        self.body.append(xml)

    def add_style(self, name, xml):
        """An automatic style a block of another kind's file needs, written once."""
        if name not in self.made_styles:
            self.made_styles.add(name)
            self.automatic.append(xml)

    # Styles --------------------------------------------------------------

    def paragraph_alignment(self):
        return "justify" if self.layout.justified else "start"

    def common_styles(self):
        lay = self.layout
        size = lay.font_size
        if lay.paragraph_style == "indent":
            body_spacing = f'fo:margin-top="0pt" fo:margin-bottom="0pt" fo:text-indent="{pt(1.5 * size)}"'
        else:
            body_spacing = f'fo:margin-top="0pt" fo:margin-bottom="{pt(round(0.55 * size, 2))}" fo:text-indent="0pt"'
        right_tab = f'<style:tab-stops><style:tab-stop style:position="{self.text_width_pt:.1f}pt" ' \
                    'style:type="right"/></style:tab-stops>'
        leader_tab = f'<style:tab-stops><style:tab-stop style:position="{self.text_width_pt:.1f}pt" ' \
                     'style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops>'
        # The small sizes of the table styles, for tables set as LaTeX's \footnotesize.
        small_table_styles = "\n".join(
            f'<style:style style:name="{name}_20_small" style:display-name="{name.replace("_20_", " ")} small" '
            f'style:family="paragraph" style:parent-style-name="{name}" style:class="extra">\n'
            f' <style:text-properties fo:font-size="{pt(round(0.8 * size, 1))}"/>\n</style:style>'
            for name in ("Table_20_Contents", "Table_20_Stub", "Table_20_Group"))
        head_rule = ' fo:border-bottom="0.5pt solid #000000" fo:padding-bottom="2pt"' if lay.head_rule else ""
        return f"""<office:styles>
<style:default-style style:family="paragraph">
 <style:paragraph-properties style:writing-mode="lr-tb"/>
 <style:text-properties style:font-name="Body" fo:font-size="{size}pt" fo:language="en" fo:country="GB" fo:hyphenate="false"/>
</style:default-style>
<style:style style:name="Standard" style:family="paragraph" style:class="text"/>
<style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard" style:class="text">
 <style:paragraph-properties fo:text-align="{self.paragraph_alignment()}" {body_spacing}/>
</style:style>
<style:style style:name="First_20_paragraph" style:display-name="First paragraph" style:family="paragraph" style:parent-style-name="Text_20_body" style:class="text">
 <style:paragraph-properties fo:text-indent="0pt"/>
</style:style>
<style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Text_20_body" style:class="chapter">
 <style:paragraph-properties fo:text-align="center" fo:margin-top="0pt" fo:margin-bottom="{pt(1.2 * size)}"/>
 <style:text-properties fo:font-size="190%" fo:font-weight="bold"/>
</style:style>
<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Text_20_body" style:class="text">
 <style:paragraph-properties fo:keep-with-next="always"/>
 <style:text-properties fo:font-weight="bold"/>
</style:style>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading" style:next-style-name="Text_20_body" style:default-outline-level="1" style:list-style-name="" style:class="text">
 <style:paragraph-properties fo:margin-top="{pt(0.8 * size)}" fo:margin-bottom="{pt(0.35 * size)}"/>
 <style:text-properties fo:font-size="135%"/>
</style:style>
<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading" style:next-style-name="Text_20_body" style:default-outline-level="2" style:list-style-name="" style:class="text">
 <style:paragraph-properties fo:margin-top="{pt(0.6 * size)}" fo:margin-bottom="{pt(0.25 * size)}"/>
 <style:text-properties fo:font-size="112%"/>
</style:style>
<style:style style:name="List_20_Contents" style:display-name="List Contents" style:family="paragraph" style:parent-style-name="Standard" style:class="list">
 <style:paragraph-properties fo:text-align="{self.paragraph_alignment()}" fo:margin-top="0pt" fo:margin-bottom="{pt(0.2 * size)}"/>
</style:style>
<style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard" style:class="extra">
 <style:paragraph-properties fo:margin-left="0.6cm" fo:text-indent="-0.6cm" fo:text-align="{self.paragraph_alignment()}"/>
 <style:text-properties fo:font-size="80%"/>
</style:style>
<style:style style:name="Header" style:family="paragraph" style:parent-style-name="Standard" style:class="extra">
 <style:paragraph-properties{head_rule}>{right_tab}</style:paragraph-properties>
 <style:text-properties fo:font-size="{pt(min(size, 9))}"/>
</style:style>
<style:style style:name="Footer" style:family="paragraph" style:parent-style-name="Standard" style:class="extra">
 <style:paragraph-properties fo:text-align="center"/>
 <style:text-properties fo:font-size="{pt(min(size, 9))}"/>
</style:style>
<style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard" style:class="extra">
 <style:paragraph-properties fo:text-align="end"/>
 <style:text-properties fo:font-size="90%"/>
</style:style>
<style:style style:name="Table_20_Stub" style:display-name="Table Stub" style:family="paragraph" style:parent-style-name="Table_20_Contents" style:class="extra">
 <style:paragraph-properties fo:text-align="start"/>
</style:style>
<style:style style:name="Table_20_Group" style:display-name="Table Group" style:family="paragraph" style:parent-style-name="Table_20_Contents" style:class="extra">
 <style:paragraph-properties fo:text-align="center"/>
</style:style>
{small_table_styles}
<style:style style:name="Caption" style:family="paragraph" style:parent-style-name="Standard" style:class="extra">
 <style:paragraph-properties fo:text-align="center" fo:margin-top="{pt(0.4 * size)}" fo:margin-bottom="{pt(0.4 * size)}"/>
 <style:text-properties fo:font-size="90%"/>
</style:style>
<style:style style:name="Contents_20_Heading" style:display-name="Contents Heading" style:family="paragraph" style:parent-style-name="Heading" style:class="index">
 <style:paragraph-properties fo:margin-top="0pt" fo:margin-bottom="{pt(0.5 * size)}"/>
 <style:text-properties fo:font-size="135%"/>
</style:style>
<style:style style:name="Contents_20_1" style:display-name="Contents 1" style:family="paragraph" style:parent-style-name="Standard" style:class="index">
 <style:paragraph-properties fo:margin-left="0pt">{leader_tab}</style:paragraph-properties>
</style:style>
<style:style style:name="Contents_20_2" style:display-name="Contents 2" style:family="paragraph" style:parent-style-name="Standard" style:class="index">
 <style:paragraph-properties fo:margin-left="{pt(1.5 * size)}">{leader_tab}</style:paragraph-properties>
</style:style>
<style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="Math" style:family="text"><style:text-properties style:font-name="Math"/></style:style>
{self.outline_style()}
<text:notes-configuration text:note-class="footnote" style:num-format="1" text:start-value="0" text:footnotes-position="page" text:start-numbering-at="document"/>
</office:styles>"""

    def outline_style(self):
        levels = []
        for level in range(1, 11):
            numbered = self.layout.numbered and level <= 2
            fmt = 'style:num-format="1"' if numbered else 'style:num-format=""'
            shown = f' text:display-levels="{level}"' if numbered and level > 1 else ""
            # The number, then a tab to a stop a little past the widest number.
            tab = self.layout.font_size * (1.35 * 2.2 if level == 1 else 1.12 * 2.8)
            follow = (f'text:label-followed-by="listtab" text:list-tab-stop-position="{tab:.1f}pt"' if numbered
                      else 'text:label-followed-by="nothing"')
            levels.append(
                f'<text:outline-level-style text:level="{level}" {fmt}{shown}>'
                '<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
                f'<style:list-level-label-alignment {follow} fo:text-indent="0cm" fo:margin-left="0cm"/>'
                '</style:list-level-properties></text:outline-level-style>')
        return '<text:outline-style style:name="Outline">' + "".join(levels) + "</text:outline-style>"

    def list_styles(self):
        size = self.layout.font_size
        props = ('<style:list-level-properties text:list-level-position-and-space-mode="label-alignment">'
                 f'<style:list-level-label-alignment text:label-followed-by="listtab" '
                 f'text:list-tab-stop-position="{pt(1.6 * size)}" fo:text-indent="{pt(-0.9 * size)}" '
                 f'fo:margin-left="{pt(1.6 * size)}"/></style:list-level-properties>')
        return (f'<text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" '
                f'text:bullet-char="•">{props}</text:list-level-style-bullet></text:list-style>'
                f'<text:list-style style:name="Numbers"><text:list-level-style-number text:level="1" '
                f'style:num-suffix="." style:num-format="1">{props}</text:list-level-style-number></text:list-style>')

    def page_styles(self):
        lay = self.layout
        page_in_header = bool(self.doc.running_head) and lay.page_numbers and lay.head_rule
        page_in_footer = lay.page_numbers and not page_in_header
        layout = (f'<style:page-layout style:name="Page"><style:page-layout-properties '
                  f'fo:page-width="{self.width_cm}cm" fo:page-height="{self.height_cm}cm" '
                  f'style:print-orientation="portrait" fo:margin-top="1.2cm" fo:margin-bottom="1.2cm" '
                  f'fo:margin-left="{MARGIN_CM}cm" fo:margin-right="{MARGIN_CM}cm"/>'
                  '<style:header-style><style:header-footer-properties fo:min-height="0cm" '
                  'fo:margin-bottom="0.5cm"/></style:header-style>'
                  '<style:footer-style><style:header-footer-properties fo:min-height="0cm" '
                  'fo:margin-top="0.5cm"/></style:footer-style></style:page-layout>')
        master = '<style:master-page style:name="Standard" style:page-layout-name="Page">'
        if self.doc.running_head:
            number = ('<text:tab/><text:page-number text:select-page="current">1</text:page-number>'
                      if page_in_header else "")
            master += (f'<style:header><text:p text:style-name="Header"><text:span text:style-name="Emphasis">'
                       f'{words(self.doc.running_head)}</text:span>{number}</text:p></style:header>')
        if page_in_footer:
            master += ('<style:footer><text:p text:style-name="Footer"><text:page-number '
                       'text:select-page="current">1</text:page-number></text:p></style:footer>')
        master += "</style:master-page>"
        return layout, master

    # Body ------------------------------------------------------------------

    def begin_section(self):
        if self.layout.columns == 1 or self.in_section:
            return
        self.sections += 1
        name = f"Sect{self.sections}"
        # Writer balances a section's columns unless told not to: the uneven
        # fill and the last column of two lines are left unbalanced.
        unbalanced = "true" if self.layout.fill in ("uneven", "two-lines") or not self.balanced else "false"
        self.automatic.append(
            f'<style:style style:name="{name}" style:family="section"><style:section-properties '
            f'text:dont-balance-text-columns="{unbalanced}" style:editable="false">'
            f'<style:columns fo:column-count="{self.layout.columns}" fo:column-gap="{self.layout.gutter}pt"/>'
            '</style:section-properties></style:style>')
        self.emit(f'<text:section text:style-name="{name}" text:name="Section{self.sections}">')
        self.in_section = True

    def end_section(self):
        if self.in_section:
            self.emit("</text:section>")
            self.in_section = False

    def heading(self, h):
        level = h.level - 1
        self.emit(f'<text:h text:style-name="Heading_20_{level}" text:outline-level="{level}">'
                  f'{words(h.words)}</text:h>')

    def math(self, span):
        out = []
        for run, position in FORMULA_RUNS[span.latex]:
            if position:
                name = f"Math_{position}"
                out.append(f'<text:span text:style-name="{name}">{esc(run)}</text:span>')
            else:
                out.append(f'<text:span text:style-name="Math">{esc(run)}</text:span>')
        return "".join(out)

    def paragraph(self, p, style):
        text = []
        for kind, value in p.parts:
            if kind == "w":
                text.append(esc(value))
            elif kind == "math":
                text.append(self.math(value))
            elif kind == "note":
                self.notes += 1
                text[-1] += (f'<text:note text:id="ftn{self.notes}" text:note-class="footnote">'
                             f'<text:note-citation>{self.notes}</text:note-citation><text:note-body>'
                             f'<text:p text:style-name="Footnote">{words(value)}</text:p></text:note-body></text:note>')
        self.emit(f'<text:p text:style-name="{style}">' + " ".join(text) + "</text:p>")

    def list_block(self, block):
        name = "Numbers" if block.ordered else "Bullets"
        items = "".join(f'<text:list-item><text:p text:style-name="List_20_Contents">{words(i)}</text:p>'
                        '</text:list-item>' for i in block.items)
        self.emit(f'<text:list text:style-name="{name}">{items}</text:list>')

    def contents(self, headings):
        entries = []
        for i, h in enumerate(headings):
            page = 2 + (2 * i) // max(1, len(headings))
            number = f"{h.number} " if h.number else ""
            entries.append(f'<text:p text:style-name="Contents_20_{h.level - 1}">{esc(number)}{words(h.words)}'
                           f'<text:tab/>{page}</text:p>')
        self.emit('<text:table-of-content text:style-name="Sect_contents" text:protected="true" '
                  'text:name="Table of Contents1"><text:table-of-content-source text:outline-level="2">'
                  '<text:index-title-template text:style-name="Contents_20_Heading">Contents'
                  '</text:index-title-template></text:table-of-content-source><text:index-body>'
                  '<text:index-title text:style-name="Sect_contents" text:name="Table of Contents1_Head">'
                  '<text:p text:style-name="Contents_20_Heading">Contents</text:p></text:index-title>' +
                  "".join(entries) + "</text:index-body></text:table-of-content>")
        self.emit('<text:p text:style-name="Page_break"/>')

    def caption(self, kind, number, ws, style):
        return (f'<text:p text:style-name="{style}">{kind} <text:sequence text:ref-name="ref{kind}{number - 1}" '
                f'text:name="{kind}" text:formula="ooow:{kind}+1" style:num-format="1">{number}</text:sequence>: '
                f'{words(ws)}</text:p>')

    def caption_style(self, above, skip):
        name = f"Caption_{'above' if above else 'below'}_{str(skip).replace('.', '_')}"
        if name not in self.made_styles:
            self.made_styles.add(name)
            margin = (f'fo:margin-bottom="{pt(skip)}" fo:keep-with-next="always"' if above and self.whole_tables
                      else f'fo:margin-bottom="{pt(skip)}"' if above else f'fo:margin-top="{pt(skip)}"')
            self.automatic.append(f'<style:style style:name="{name}" style:family="paragraph" '
                                  f'style:parent-style-name="Caption"><style:paragraph-properties {margin}/>'
                                  '</style:style>')
        return name

    def cell_style(self, name, borders):
        """An automatic cell style, once: `borders` maps a side to its rule width in pt."""
        if name in self.made_styles:
            return name
        self.made_styles.add(name)
        rules = " ".join(f'fo:border-{side}="{pt(w)} solid #000000"' for side, w in borders.items())
        nones = " ".join(f'fo:border-{side}="none"' for side in ("top", "bottom", "left", "right")
                         if side not in borders)
        self.automatic.append(f'<style:style style:name="{name}" style:family="table-cell">'
                              f'<style:table-cell-properties fo:padding-top="1pt" fo:padding-bottom="1pt" '
                              f'fo:padding-left="4pt" fo:padding-right="4pt" {rules} {nones}/></style:style>')
        return name

    def cell_borders(self, t, r, cell):
        """The rules around a cell: all four for a ruled table, booktabs' three
        rules (and a group's rule under a spanning header) otherwise."""
        if t.style == "ruled":
            return {"top": 0.5, "bottom": 0.5, "left": 0.5, "right": 0.5}
        borders = {}
        if r == 0:
            borders["top"] = 1.2
        if r == t.header_rows - 1:
            borders["bottom"] = 0.6
        elif r < t.header_rows and cell.span > 1:
            borders["bottom"] = 0.5
        if r == len(t.rows) - 1:
            borders["bottom"] = 1.2
        return borders

    @staticmethod
    def column_shares(t, ncols):
        """Each column's share of the table's width: as Writer's optimal width
        sets it, from the longest cell (a stub's leader asks a little more)."""
        widest = [1] * ncols
        for row in t.rows:
            c = 0
            for cell in row:
                if cell.span == 1:
                    leader = 6 if c == 0 and t.style == "statistical" else 0
                    widest[c] = max(widest[c], len(cell.text) + 2 + leader)
                c += cell.span
        return [100 * w for w in widest]

    def table(self, t):
        self.tables += 1
        name = f"Table{self.tables}"
        ncols = sum(c.span for c in t.rows[0])
        width = self.column_width_pt() if self.in_section else self.text_width_pt
        # Set smaller where LaTeX sets its tables in \footnotesize: statistical
        # tables, and any table in one of three columns.
        small = t.style == "statistical" or (self.in_section and self.layout.columns == 3)
        suffix = "_20_small" if small else ""
        # Kept whole and with its caption, as a float is: a table Writer may
        # split runs on in the next column under a repeated header.
        keep = ""
        if self.whole_tables:
            keep = ' style:may-break-between-rows="false"'
            if t.caption and not t.caption_above:
                keep += ' fo:keep-with-next="always"'
        self.automatic.append(f'<style:style style:name="{name}" style:family="table"><style:table-properties '
                              f'style:width="{width:.1f}pt" table:align="margins" fo:margin-top="2pt" '
                              f'fo:margin-bottom="2pt"{keep}/></style:style>')
        out = []
        if t.caption and t.caption_above:
            out.append(self.caption("Table", self.tables, t.caption, self.caption_style(True, t.caption_skip)))
        out.append(f'<table:table table:name="{name}" table:style-name="{name}">')
        shares = self.column_shares(t, ncols)
        widths = [width * share / sum(shares) for share in shares]
        for c, (share, column_width) in enumerate(zip(shares, widths)):
            column = f"{name}.C{c}"
            self.automatic.append(f'<style:style style:name="{column}" style:family="table-column">'
                                  f'<style:table-column-properties style:column-width="{column_width:.2f}pt" '
                                  f'style:rel-width="{share}*"/></style:style>')
            out.append(f'<table:table-column table:style-name="{column}"/>')
        stub_leader = None
        if t.style == "statistical":
            # The stub's leader: a dotted tab to the cell's right edge.
            stub_leader = f"{name}.Stub"
            self.automatic.append(
                f'<style:style style:name="{stub_leader}" style:family="paragraph" '
                f'style:parent-style-name="Table_20_Stub{suffix}"><style:paragraph-properties><style:tab-stops>'
                f'<style:tab-stop style:position="{widths[0] - 9:.1f}pt" style:type="right" '
                'style:leader-style="dotted" style:leader-text="."/></style:tab-stops></style:paragraph-properties>'
                '</style:style>')
        for r, row in enumerate(t.rows):
            if r == 0:
                out.append("<table:table-header-rows>")
            out.append("<table:table-row>")
            for c, cell in enumerate(row):
                borders = self.cell_borders(t, r, cell)
                style = self.cell_style("Cell" + "".join(f"_{k}{str(w).replace('.', '')}"
                                                         for k, w in sorted(borders.items())), borders)
                text = esc(cell.text)
                para = ("Table_20_Group" if cell.span > 1 else "Table_20_Stub" if c == 0
                        else "Table_20_Contents") + suffix
                if stub_leader and c == 0 and r >= t.header_rows:
                    para, text = stub_leader, text + "<text:tab/>"
                span = f' table:number-columns-spanned="{cell.span}"' if cell.span > 1 else ""
                out.append(f'<table:table-cell table:style-name="{style}" office:value-type="string"{span}>'
                           f'<text:p text:style-name="{para}">{text}</text:p></table:table-cell>')
                out.extend("<table:covered-table-cell/>" for _ in range(cell.span - 1))
            out.append("</table:table-row>")
            if r == t.header_rows - 1:
                out.append("</table:table-header-rows>")
        out.append("</table:table>")
        if t.caption and not t.caption_above:
            out.append(self.caption("Table", self.tables, t.caption, self.caption_style(False, t.caption_skip)))
        return "".join(out)

    def column_width_pt(self):
        return (self.text_width_pt - (self.layout.columns - 1) * self.layout.gutter) / self.layout.columns

    def figure(self, fig, across):
        self.figures += 1
        column = self.column_width_pt()
        width = min(self.text_width_pt if across else column, 320.0) * 0.9
        svg, (w, h) = chart_svg(fig)
        svg = svg.replace("<svg ", '<svg xmlns="http://www.w3.org/2000/svg" ', 1)
        height = width * h / w
        data = base64.b64encode(svg.encode("utf-8")).decode("ascii")
        frame = (f'<draw:frame draw:name="Figure{self.figures}" text:anchor-type="as-char" '
                 f'svg:width="{width:.1f}pt" svg:height="{height:.1f}pt" draw:z-index="0">'
                 f'<draw:image draw:mime-type="image/svg+xml"><office:binary-data>{data}</office:binary-data>'
                 '</draw:image></draw:frame>')
        return (f'<text:p text:style-name="Caption">{frame}</text:p>' +
                self.caption("Figure", self.figures, fig.caption, "Caption"))

    def float_block(self, block):
        across = block.across and self.layout.columns > 1
        if across:
            self.end_section()
        if isinstance(block, Table):
            self.emit(self.table(block))
        elif isinstance(block, TableStack):
            self.emit('<text:p text:style-name="Caption"/>'.join(self.table(t) for t in block.tables))
        else:
            self.emit(self.figure(block, across))
        if across:
            self.begin_section()

    def write(self):
        blocks = self.doc.blocks
        headings = [b for b in blocks[1:] if isinstance(b, Heading)]
        self.emit(f'<text:p text:style-name="Title">{words(blocks[0].words)}</text:p>')
        after_heading = True
        for block in blocks[1:]:
            if isinstance(block, Contents):
                self.contents(headings)
                continue
            self.begin_section()
            if hasattr(block, "render"):   # a block of another kind's file
                self.emit(block.render("libreoffice", self))
                after_heading = isinstance(block, Heading)
                continue
            if isinstance(block, Heading):
                self.heading(block)
                after_heading = True
                continue
            if isinstance(block, Paragraph):
                self.paragraph(block, "First_20_paragraph" if after_heading else "Text_20_body")
            elif isinstance(block, ListBlock):
                self.list_block(block)
            elif isinstance(block, (Table, TableStack, LineFigure)):
                self.float_block(block)
            elif isinstance(block, ColumnBreak):
                self.emit('<text:p text:style-name="Column_break"/>' if self.layout.columns > 1
                          else '<text:p text:style-name="Page_break"/>')
                continue
            after_heading = False
        self.end_section()
        page_layout, master = self.page_styles()
        automatic = [
            '<style:style style:name="Page_break" style:family="paragraph" style:parent-style-name="Standard">'
            '<style:paragraph-properties fo:break-after="page"/></style:style>',
            '<style:style style:name="Column_break" style:family="paragraph" style:parent-style-name="Standard">'
            '<style:paragraph-properties fo:break-before="column"/><style:text-properties fo:font-size="1pt"/>'
            '</style:style>',
            '<style:style style:name="Sect_contents" style:family="section"><style:section-properties '
            'style:editable="false"/></style:style>',
            f'<style:style style:name="Math_sub" style:family="text"><style:text-properties style:font-name="Math" '
            f'style:text-position="sub {SMALL}"/></style:style>',
            f'<style:style style:name="Math_super" style:family="text"><style:text-properties '
            f'style:font-name="Math" style:text-position="super {SMALL}"/></style:style>',
        ] + self.automatic + [self.list_styles(), page_layout]
        xmlns = " ".join(f'xmlns:{k}="{v}"' for k, v in NAMESPACES.items())
        body_face = self.layout.font
        return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<office:document {xmlns} office:version="1.3" '
                f'office:mimetype="application/vnd.oasis.opendocument.text">\n'
                '<office:font-face-decls>'
                f'<style:font-face style:name="Body" svg:font-family="{esc(quote_family(body_face))}"/>'
                f'<style:font-face style:name="Math" svg:font-family="{esc(quote_family(MATH_FONT))}"/>'
                '</office:font-face-decls>\n' +
                self.common_styles() + "\n<office:automatic-styles>\n" + "\n".join(automatic) +
                "\n</office:automatic-styles>\n<office:master-styles>" + master + "</office:master-styles>\n"
                "<office:body><office:text>\n" + "\n".join(self.body) + "\n</office:text></office:body>"
                "</office:document>\n")


def quote_family(name):
    return f"'{name}'" if " " in name else name


def odt_source(doc, whole_tables=True, balanced=True):
    """The document as Flat ODF; with `whole_tables` false Writer may split a
    table across columns and pages, with `balanced` false no section's columns
    are balanced."""
    return OdtWriter(doc, whole_tables, balanced).write()
