"""The table kinds' documents as LaTeX for pdflatex or xelatex."""
from dataclasses import replace

from kinds_tables import (SUPERSCRIPTS, Beside, FramedBox, Heading, IndexEntries, PageBreak, Paragraph, Table,
                          index_text)

SECTION = {1: "section*", 2: "subsection*"}


def escape(text):
    text = (text.replace("\\", r"\textbackslash{}").replace("%", r"\%").replace("&", r"\&")
            .replace("#", r"\#").replace("_", r"\_").replace("$", r"\$"))
    for raised, digit in SUPERSCRIPTS.items():
        text = text.replace(raised, f"$^{{{digit}}}$")
    return text


def words(ws):
    return " ".join(escape(w) for w in ws)


def row_line(cells):
    out = []
    for c in cells:
        out.append(rf"\multicolumn{{{c.span}}}{{c}}{{{escape(c.text)}}}" if c.span > 1 else escape(c.text))
    return " & ".join(out) + r" \\"


class TablesLatexWriter:
    def __init__(self, doc):
        self.doc = doc
        self.layout = doc.layout
        self.out = []

    def emit(self, text):
        self.out.append(text)

    def preamble(self):
        lay = self.layout
        options = [f"{lay.font_size}pt", f"{lay.paper}paper"] + (["twocolumn"] if lay.columns == 2 else [])
        self.emit(rf"\documentclass[{','.join(options)}]{{extarticle}}")
        self.emit(r"\usepackage[margin=2cm,headheight=14pt]{geometry}")
        self.emit(r"\usepackage{booktabs,array,colortbl,xcolor,fancyhdr,caption}")
        if any(isinstance(b, Beside) or (isinstance(b, Table) and b.full_width) for b in self.doc.blocks):
            self.emit(r"\usepackage{graphicx}")
        if any(hasattr(b, "latex") for b in self.doc.blocks):
            self.emit(r"\usepackage{tikz}")
        self.emit(rf"\setlength{{\columnsep}}{{{lay.gutter}pt}}")
        self.emit(r"\pagestyle{fancy}\fancyhf{}")
        if lay.running_head:
            self.emit(rf"\fancyhead[L]{{\small\itshape {words(lay.running_head)}}}")
        if lay.page_numbers:
            self.emit(r"\fancyfoot[C]{Page \thepage}")
        self.emit(rf"\renewcommand{{\headrulewidth}}{{{'0.4pt' if lay.head_rule else '0pt'}}}")
        self.emit(r"\begin{document}")

    def tabular(self, t):
        ncols = sum(c.span for c in t.rows[0])
        lines = []
        head, body = t.rows[:t.header_rows], t.rows[t.header_rows:]
        if t.style == "booktabs":
            spec = "".join(t.align)
            if t.full_width:
                lines.append(rf"\begin{{tabular*}}{{\textwidth}}{{@{{\extracolsep{{\fill}}}}{spec}}}\toprule")
            else:
                lines.append(rf"\begin{{tabular}}{{{spec}}}\toprule")
            lines += [row_line(r) for r in head]
            lines.append(r"\midrule")
            lines += [row_line(r) for r in body]
            lines.append(r"\bottomrule\end{tabular*}" if t.full_width else r"\bottomrule\end{tabular}")
        elif t.style == "inner":
            spec = "|".join(t.align)
            lines.append(rf"\begin{{tabular}}{{{spec}}}" + (r"\hline" if t.outer_rules else ""))
            for i, r in enumerate(t.rows):
                last = i == len(t.rows) - 1
                lines.append(row_line(r) + ("" if last and not t.outer_rules else r"\hline"))
            lines.append(r"\end{tabular}")
        elif t.style == "rows":
            first = 0.2
            rest = (0.92 - first) / (ncols - 1)
            spec = "".join(rf"p{{{first if c == 0 else rest:.3f}\linewidth}}" if a in "lp" else "r"
                           for c, a in enumerate(t.align))
            lines.append(rf"\begin{{tabular}}{{{spec}}}" + (r"\hline" if t.band_rule else ""))
            lines.append(r"\rowcolor[gray]{0.85}" + row_line(t.rows[0]) + r"\hline")
            lines += [row_line(r) + r"\hline" for r in body]
            lines.append(r"\end{tabular}")
        else:  # grid: every cell boxed, thin rules as a sheet prints them
            lines.append(r"\setlength{\arrayrulewidth}{0.1pt}")
            if t.full_width:
                spec = "|@{\\extracolsep{\\fill}}" + "|".join(t.align) + "|"
                lines.append(rf"\begin{{tabular*}}{{\linewidth}}{{{spec}}}\hline")
            else:
                lines.append(rf"\begin{{tabular}}{{{'|' + '|'.join(t.align) + '|'}}}\hline")
            for r in t.rows:
                cells = [rf"\multicolumn{{{c.span}}}{{c|}}{{{escape(c.text)}}}" if c.span > 1 else escape(c.text)
                         for c in r]
                lines.append(" & ".join(cells) + r" \\\hline")
            lines.append(r"\end{tabular*}" if t.full_width else r"\end{tabular}")
        return "\n".join(lines)

    def captioned(self, t, body):
        if not t.caption:
            return body
        return rf"\captionof{{table}}{{{words(t.caption)}}}" + "\n" + body

    def inline(self, body):
        self.emit(r"\par\medskip\noindent\begin{minipage}{\linewidth}\centering" + "\n" + body +
                  "\n" + r"\end{minipage}\par\medskip")

    def figure_box(self, box, width):
        return (rf"\fbox{{\parbox[c][3.2cm][c]{{{width}}}{{\centering\small {words(box.labels)}}}}}")

    def block(self, b):
        if isinstance(b, Heading):
            self.emit(rf"\{SECTION[b.level]}{{{words(b.words)}}}")
        elif isinstance(b, Paragraph):
            self.emit(words(b.words) + "\n")
        elif isinstance(b, Table):
            if b.full_width and self.layout.columns == 2:
                # A table wider than the page at its natural size is shrunk
                # to the text's width, as an author fits it, rather than run
                # off the page.
                natural = self.tabular(replace(b, full_width=False))
                self.emit(r"\ifdefined\widebox\else\newsavebox{\widebox}\fi" + "\n" +
                          r"\sbox{\widebox}{" + natural + "}\n" +
                          r"\begin{table*}[p]\centering" + "\n" +
                          self.captioned(b, r"\ifdim\wd\widebox>\textwidth\resizebox{\textwidth}{!}{\usebox{\widebox}}"
                                            "\n" + r"\else" + "\n" + self.tabular(b) + "\n" + r"\fi") +
                          "\n" + r"\end{table*}")
            else:
                self.inline(self.captioned(b, self.tabular(b)))
        elif isinstance(b, Beside):
            table = self.captioned(b.table, self.tabular(b.table))
            if b.box_below:
                self.inline(table + "\n\n\\medskip\n" + self.figure_box(b.box, r"0.8\linewidth"))
            else:
                # The box goes beside the table only where the table leaves
                # room for it; a wider table has the box under it, as an
                # author would set it rather than print one over the other.
                self.emit(r"\ifdefined\besidebox\else\newsavebox{\besidebox}\fi" + "\n" +
                          r"\sbox{\besidebox}{" + table + "}\n" +
                          r"\ifdim\dimexpr\wd\besidebox+3cm\relax>\linewidth" + "\n" +
                          r"\par\medskip\noindent\begin{minipage}{\linewidth}\centering" +
                          r"\ifdim\wd\besidebox>\linewidth\resizebox{\linewidth}{!}{\usebox{\besidebox}}" +
                          r"\else\usebox{\besidebox}\fi" +
                          "\n\n\\medskip\n" + self.figure_box(b.box, r"0.8\linewidth") + r"\end{minipage}" + "\n" +
                          r"\else\par\medskip\noindent\begin{minipage}[t]{\wd\besidebox}\vspace{0pt}" +
                          r"\usebox{\besidebox}\end{minipage}\hfill" +
                          r"\begin{minipage}[t]{\dimexpr\linewidth-\wd\besidebox-1.5em\relax}\vspace{0pt}" +
                          "\n" + self.figure_box(b.box, r"0.9\linewidth") + "\n" + r"\end{minipage}\fi\par\medskip")
        elif isinstance(b, FramedBox):
            lines = r"\\ ".join(words(s) + (" " + f.latex if f else "") for s, f in zip(b.statements, b.formulas))
            self.emit(r"\par\noindent\fbox{\parbox{\dimexpr\linewidth-2\fboxsep-2\fboxrule}{" + lines + r"}}\par"
                      r"\medskip")
        elif isinstance(b, IndexEntries):
            self.emit(r"{\small\raggedright\setlength{\parindent}{0pt}")
            for e in b.entries:
                indent = r"\hspace*{1em}" if e[0] else ""
                self.emit(indent + escape(index_text(e)) + r"\par")
            self.emit("}")
        elif hasattr(b, "latex"):  # a block that writes itself
            self.emit(b.latex(escape, self.layout.font_size))
        elif isinstance(b, PageBreak):
            pass  # a float page holds the lone table
        else:
            raise TypeError(b)

    def write(self):
        self.preamble()
        for b in self.doc.blocks:
            self.block(b)
        self.emit(r"\end{document}")
        return "\n".join(self.out) + "\n"


def latex_source(doc):
    return TablesLatexWriter(doc).write()

