"""A generated document as LaTeX for pdflatex or xelatex."""
from document_model import ColumnBreak, Contents, Heading, LineFigure, ListBlock, Paragraph, Table, TableStack

SECTION = {2: "section", 3: "subsection"}


def escape(text):
    return (text.replace("\\", r"\textbackslash{}").replace("%", r"\%").replace("&", r"\&")
            .replace("#", r"\#").replace("_", r"\_").replace("$", r"\$"))


def words(ws):
    return " ".join(escape(w) for w in ws)


class LatexWriter:
    def __init__(self, doc):
        self.doc = doc
        self.layout = doc.layout
        self.multicol = self.layout.columns > 1 and not self.layout.class_columns
        self.out = []

    def emit(self, text):
        self.out.append(text)

    def preamble(self):
        lay = self.layout
        options = [f"{lay.font_size}pt", f"{lay.paper}paper"]
        if lay.class_columns:
            options.append("twocolumn")
        self.emit(rf"\documentclass[{','.join(options)}]{{extarticle}}")
        self.emit(r"\usepackage[margin=2cm,headheight=14pt]{geometry}")
        self.emit(r"\usepackage{booktabs,multicol,amsmath,amssymb,fancyhdr,caption}")
        if lay.producer == "pdflatex" and lay.to_unicode:
            self.emit(r"\input{glyphtounicode}\pdfgentounicode=1")
        self.emit(rf"\setlength{{\columnsep}}{{{lay.gutter}pt}}")
        if lay.paragraph_style == "spaced":
            self.emit(r"\usepackage{parskip}")
        # The kernel's bullet is a TS1 glyph, which without Type 1 EC fonts is a bitmap.
        self.emit(r"\renewcommand{\labelitemi}{$\bullet$}")
        if self.doc.running_head:
            self.emit(r"\pagestyle{fancy}\fancyhf{}")
            self.emit(rf"\fancyhead[L]{{\small\itshape {words(self.doc.running_head)}}}")
            if lay.page_numbers:
                self.emit(r"\fancyhead[R]{\small\thepage}" if lay.head_rule else r"\fancyfoot[C]{\thepage}")
            self.emit(rf"\renewcommand{{\headrulewidth}}{{{'0.4pt' if lay.head_rule else '0pt'}}}")
        else:
            self.emit(r"\pagestyle{plain}" if lay.page_numbers else r"\pagestyle{empty}")
        self.emit(r"\begin{document}")
        if self.doc.running_head:
            self.emit(r"\thispagestyle{fancy}")
        if not self.layout.justified:
            self.emit(self.ragged())

    def ragged(self):
        # Ragged right drops the indent; spaced paragraphs have none to keep.
        return r"\raggedright" if self.layout.paragraph_style == "spaced" else r"\raggedright\setlength{\parindent}{1.5em}"

    def title(self, heading):
        block = rf"{{\centering\LARGE\bfseries {words(heading.words)}\par}}\vspace{{1.5em}}"
        if self.layout.class_columns:
            self.emit(rf"\twocolumn[{{{block}}}]")
        else:
            self.emit(block)

    def begin_columns(self):
        if self.multicol:
            env = "multicols*" if self.layout.fill == "uneven" else "multicols"
            self.emit(rf"\begin{{{env}}}{{{self.layout.columns}}}")
            if not self.layout.justified:
                self.emit(self.ragged())

    def end_columns(self):
        if self.multicol:
            self.emit(r"\end{multicols*}" if self.layout.fill == "uneven" else r"\end{multicols}")

    def heading(self, h):
        command = SECTION[h.level]
        if h.number:
            self.emit(rf"\{command}{{{words(h.words)}}}")
        else:
            self.emit(rf"\{command}*{{{words(h.words)}}}")
            if self.layout.kind == "contents":
                self.emit(rf"\addcontentsline{{toc}}{{{command}}}{{{words(h.words)}}}")

    def paragraph(self, p):
        text = []
        for kind, value in p.parts:
            if kind == "w":
                text.append(escape(value))
            elif kind == "math":
                text.append(f"${value.latex}$")
            elif kind == "note":
                text[-1] += rf"\footnote{{{words(value)}}}"
        self.emit(" ".join(text) + "\n")

    def list_block(self, block):
        env = "enumerate" if block.ordered else "itemize"
        self.emit(rf"\begin{{{env}}}")
        for item in block.items:
            self.emit(rf"\item {words(item)}")
        self.emit(rf"\end{{{env}}}")

    def tabular(self, t, width=None):
        ncols = sum(c.span for c in t.rows[0])
        lines = []
        if t.style == "ruled":
            spec = "|l|" + "r|" * (ncols - 1)
            lines.append(rf"\begin{{tabular}}{{{spec}}}\hline")
            for row in t.rows:
                lines.append(" & ".join(escape(c.text) for c in row) + r" \\\hline")
            lines.append(r"\end{tabular}")
            return "\n".join(lines)
        if t.style == "statistical":
            spec = "@{}p{2.6cm}" + "r" * (ncols - 1) + "@{}"
            lines.append(rf"{{\footnotesize\setlength{{\tabcolsep}}{{3pt}}\begin{{tabular}}{{{spec}}}\toprule")
            top = t.rows[0]
            cells, rules, col = [], [], 1
            for c in top:
                if c.span > 1:
                    cells.append(rf"\multicolumn{{{c.span}}}{{c}}{{{escape(c.text)}}}")
                    rules.append(rf"\cmidrule(lr){{{col}-{col + c.span - 1}}}")
                else:
                    cells.append(escape(c.text))
                col += c.span
            lines.append(" & ".join(cells) + r" \\ " + " ".join(rules))
            lines.append(" & ".join(escape(c.text) for c in t.rows[1]) + r" \\\midrule")
            for row in t.rows[2:]:
                values = " & ".join(escape(c.text) for c in row[1:])
                lines.append(escape(row[0].text) + r"\dotfill & " + values + r" \\")
            lines.append(r"\bottomrule\end{tabular}}")
            return "\n".join(lines)
        if width:
            lines.append(rf"\begin{{tabular*}}{{{width}}}{{@{{\extracolsep{{\fill}}}}l{'r' * (ncols - 1)}}}\toprule")
        else:
            lines.append(rf"\begin{{tabular}}{{l{'r' * (ncols - 1)}}}\toprule")
        lines.append(" & ".join(escape(c.text) for c in t.rows[0]) + r" \\\midrule")
        for row in t.rows[1:]:
            lines.append(" & ".join(escape(c.text) for c in row) + r" \\")
        lines.append(r"\bottomrule\end{tabular*}" if width else r"\bottomrule\end{tabular}")
        return "\n".join(lines)

    def captioned(self, env, caption, above, skip, body, floating):
        if not caption:
            return body
        cap = rf"\captionsetup{{skip={skip}pt,position={'top' if above else 'bottom'}}}"
        cap += (rf"\caption{{{words(caption)}}}" if floating else rf"\captionof{{{env}}}{{{words(caption)}}}")
        return f"{cap}\n{body}" if above else f"{body}\n{cap}"

    def float_block(self, block):
        across = block.across and self.layout.columns > 1
        env = "figure" if isinstance(block, LineFigure) else "table"
        floating = not self.multicol or (across and False)
        if isinstance(block, Table):
            body = self.captioned(env, block.caption, block.caption_above, block.caption_skip,
                                  r"{\footnotesize " + self.tabular(block) + "}"
                                  if self.layout.columns == 3 and not across else self.tabular(block), floating)
        elif isinstance(block, TableStack):
            width = r"\linewidth"
            parts = [self.captioned(env, t.caption, t.caption_above, t.caption_skip, self.tabular(t, width), floating)
                     for t in block.tables]
            body = "\n\n\\medskip\n".join(parts)
        else:
            body = self.captioned(env, block.caption, False, 4, self.picture(block, across), floating)
        if self.multicol:
            inner = rf"\par\medskip\noindent\begin{{minipage}}{{\linewidth}}\centering" + "\n" + body + \
                "\n" + r"\end{minipage}\par\medskip"
            if across:
                self.end_columns()
                self.emit(inner)
                self.begin_columns()
            else:
                self.emit(inner)
            return
        star = "*" if across and self.layout.class_columns else ""
        self.emit(rf"\begin{{{env}{star}}}[{'t' if star else '!htb'}]\centering" + "\n" + body +
                  "\n" + rf"\end{{{env}{star}}}")

    def picture(self, fig, across):
        lay = self.layout
        column = (480 - (lay.columns - 1) * lay.gutter) / lay.columns
        width = int((300 if across else column) * 0.8)
        height = int(width * 0.5)
        out = [r"\setlength{\unitlength}{1pt}", rf"\begin{{picture}}({width},{height + 20})(-20,-14)"]
        for i, label in enumerate(fig.y_labels):
            y = int(height * i / max(1, len(fig.y_labels) - 1))
            out.append(rf"\put(0,{y}){{\line(1,0){{{width}}}}}")
            out.append(rf"\put(-4,{y}){{\makebox(0,0)[r]{{\tiny {escape(label)}}}}}")
        for i, label in enumerate(fig.x_labels):
            x = int(width * i / max(1, len(fig.x_labels) - 1))
            out.append(rf"\put({x},0){{\line(0,1){{{height}}}}}")
            out.append(rf"\put({x},-8){{\makebox(0,0){{\tiny {escape(label)}}}}}")
        out.append(r"\linethickness{2pt}")
        for i, h in enumerate(fig.bars):
            x = int(width * (i + 0.5) / len(fig.bars))
            out.append(rf"\put({x},0){{\line(0,1){{{max(1, int(h * height))}}}}}")
        out.append(r"\end{picture}")
        return "\n".join(out)

    def write(self):
        self.preamble()
        blocks = self.doc.blocks
        self.title(blocks[0])
        started = False
        for block in blocks[1:]:
            if isinstance(block, Contents):
                self.emit(r"\tableofcontents\newpage")
                continue
            if not started:
                self.begin_columns()
                started = True
            if hasattr(block, "render"):   # a block of another kind's file
                self.emit(block.render(self.layout.producer, self))
            elif isinstance(block, Heading):
                self.heading(block)
            elif isinstance(block, Paragraph):
                self.paragraph(block)
            elif isinstance(block, ListBlock):
                self.list_block(block)
            elif isinstance(block, (Table, TableStack, LineFigure)):
                self.float_block(block)
            elif isinstance(block, ColumnBreak):
                self.emit(r"\columnbreak" if self.multicol else r"\newpage")
        self.end_columns()
        self.emit(r"\end{document}")
        return "\n".join(self.out) + "\n"


def latex_source(doc):
    return LatexWriter(doc).write()


def passes(doc):
    """pdflatex runs needed: a contents list is filled on the second."""
    return 2 if any(isinstance(b, Contents) for b in doc.blocks) else 1
