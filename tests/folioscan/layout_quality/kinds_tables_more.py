"""Two more table kinds of real documents, registered in kinds_tables.py:

- superscripts: raised marks within a table's cells (units "(m²)", note
  letters "12.5ᵃ", figure references "Abb. 0.1ᵃ", in the header, the body, the
  last row and the last column) and after it (a note opening with its raised
  mark, prose with raised units). A raised item within a cell's box is that
  cell's text.
- hairline-grid: spreadsheet printouts ruled with hairlines (0.1 pt) or with
  zero-width strokes, as LibreOffice Calc and print drivers draw a sheet's
  grid: every drawn row and column rule bounds cells, however thin.

Modules import kinds_tables lazily: it imports this one to register the kinds.
"""
from dataclasses import dataclass

PRODUCERS = {
    "superscripts": ("pdflatex", "chromium", "libreoffice", "xelatex"),
    "hairline-grid": ("pdflatex", "calc", "xelatex", "libreoffice"),
}
# Raised note letters, written as the modifier letters whose compatibility
# form is the letter a converter reads from the raised glyph.
RAISED_LETTERS = {"ᵃ": "a", "ᵇ": "b", "ᶜ": "c", "ᵈ": "d"}
FIGURE_WORDS = ["Abb.", "Fig.", "Tab.", "Bild"]
# Stroke widths of a drawn sheet grid: zero-width (the thinnest a device
# draws) and hairlines.
STROKE_WIDTHS = [0.0, 0.0, 0.1, 0.05]


def marked(rng, text):
    return text + rng.choice(list(RAISED_LETTERS))


def superscript_table(rng):
    import kinds_tables as kt
    ncols = rng.randint(3, 5)
    style = rng.choice(["grid", "booktabs", "inner"])
    align = ["l"] + ["r"] * (ncols - 1)
    header = [kt.Cell(kt.float_text(rng, 1, 2))]
    for _ in range(ncols - 1):
        unit = rng.choice(["m²", "km²", "m³", "%", "t"])
        header.append(kt.Cell(f"{kt.float_text(rng, 1, 1)} ({unit})"))
    rows = [header]
    for k in range(rng.randint(4, 8)):
        label = (f"{rng.choice(FIGURE_WORDS)} {rng.randint(0, 9)}.{rng.randint(1, 9)}"
                 if rng.random() < 0.4 else kt.float_text(rng, 1, 2))
        rows.append([kt.Cell(label)] + [kt.Cell(kt.figure(rng)) for _ in range(ncols - 1)])
    body = rows[1:]
    # Raised marks where they are easy to lose: the last row, the last
    # column, a figure reference, and one or two cells anywhere.
    places = [(len(rows) - 1, rng.randrange(ncols)), (rng.randrange(1, len(rows)), ncols - 1)]
    places += [(rng.randrange(1, len(rows)), rng.randrange(ncols)) for _ in range(rng.randint(1, 2))]
    for r, c in places:
        if not any(ch in rows[r][c].text for ch in RAISED_LETTERS):
            rows[r][c].text = marked(rng, rows[r][c].text)
    for r, row in enumerate(body, 1):
        if row[0].text.split()[0] in FIGURE_WORDS and rng.random() < 0.7 and not row[0].text[-1] in RAISED_LETTERS:
            row[0].text = marked(rng, row[0].text)
    return kt.Table(style, rows, 1, align, caption=kt.float_text(rng, 3, 6).split() if rng.random() < 0.5 else [])


def superscript_blocks(rng, layout):
    import kinds_tables as kt
    intro = [kt.Heading(1, kt.title(rng, 3, 5)), kt.prose(rng, 30, 70)]
    table = superscript_table(rng)
    marks = [ch for row in table.rows for c in row for ch in c.text if ch in RAISED_LETTERS]
    after = []
    # The note of a mark the table holds, opening with the raised mark.
    for mark in sorted(set(marks))[:rng.randint(1, 2)]:
        after.append(kt.Paragraph([mark] + kt.prose(rng, 5, 12).words))
    closing = kt.prose(rng, 20, 50)
    if rng.random() < 0.6:
        at = rng.randrange(1, len(closing.words))
        closing.words[at] = f"{rng.randint(2, 90)} {rng.choice(['m²', 'km²', 'm³'])}"
    return intro + [table] + after + [closing]


@dataclass
class StrokedGrid:
    """A sheet's grid drawn stroke by stroke (LaTeX: TikZ) at `stroke` points."""
    table: object
    stroke: float

    def latex(self, escape, font_size):
        t = self.table
        ncols = len(t.align)
        char = 0.62 * font_size
        widths = [0.0] * ncols
        for row in t.rows:
            col = 0
            for cell in row:
                if cell.span == 1:
                    widths[col] = max(widths[col], char * len(cell.text) + 8)
                col += cell.span
        xs = [0.0]
        for w in widths:
            xs.append(xs[-1] + max(w, 30.0))
        pitch = 1.45 * font_size
        out = [r"\par\medskip\noindent\begin{center}",
               rf"\begin{{tikzpicture}}[x=1pt,y=1pt,line width={self.stroke}pt]"]
        rows = len(t.rows)
        for r in range(rows + 1):
            out.append(rf"\draw (0,{-pitch * r:.2f}) -- ({xs[-1]:.2f},{-pitch * r:.2f});")
        for r, row in enumerate(t.rows):
            top, bottom = -pitch * r, -pitch * (r + 1)
            base = bottom + 0.35 * pitch
            col = 0
            edges = {0}
            for cell in row:
                left, right = xs[col], xs[col + cell.span]
                edges.add(col + cell.span)
                if cell.text:
                    if cell.span > 1:
                        out.append(rf"\node[anchor=base,inner sep=0] at ({(left + right) / 2:.2f},{base:.2f}) "
                                   rf"{{{escape(cell.text)}}};")
                    elif t.align[col] == "r":
                        out.append(rf"\node[anchor=base east,inner sep=0] at ({right - 3:.2f},{base:.2f}) "
                                   rf"{{{escape(cell.text)}}};")
                    else:
                        out.append(rf"\node[anchor=base west,inner sep=0] at ({left + 3:.2f},{base:.2f}) "
                                   rf"{{{escape(cell.text)}}};")
                col += cell.span
            # Each row's column rules as a sheet draws them, none inside a
            # merged cell.
            for e in sorted(edges):
                out.append(rf"\draw ({xs[e]:.2f},{top:.2f}) -- ({xs[e]:.2f},{bottom:.2f});")
        out.append(r"\end{tikzpicture}\end{center}\par\medskip")
        return "\n".join(out)


def hairline_blocks(rng, layout):
    import kinds_tables as kt
    table = kt.grid_table(rng) if rng.random() < 0.6 else kt.ruled_table(rng)
    # Cut the sheet to a page: a printout of one sheet page.
    del table.rows[22:]
    if layout.producer in ("calc", "libreoffice"):
        table.style = "hair"
        grid = table
    else:
        grid = StrokedGrid(table, rng.choice(STROKE_WIDTHS))
    if layout.producer == "calc":
        return [grid]
    return [kt.Heading(1, kt.title(rng, 2, 4)), kt.prose(rng, 20, 50), grid, kt.prose(rng, 20, 50)]


def blocks_for(kind, rng, layout):
    if kind == "superscripts":
        return superscript_blocks(rng, layout)
    if kind == "hairline-grid":
        return hairline_blocks(rng, layout)
    raise ValueError(kind)
