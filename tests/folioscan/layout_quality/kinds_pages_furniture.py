"""Page kinds of what stands beside the text: the page-number line of a
one-page document, note markers at the starts of note lines in a column's
foot, and labels under pictures with a paragraph right after them.

The kinds are drawn by kinds_pages.py (they are in its KINDS); `fill` puts
the blocks of a kind into its document. `furniture_faults` reads what the
Markdown made of them: a page-number line left in the text, a note marker
lost, a label run into the paragraph after it.

  python3 kinds_pages_furniture.py DIR    # the faults of the kept seeds in DIR
"""
import html
import json
import re
import sys
from pathlib import Path

import vocabulary as v
from document_model import Heading, Paragraph
from kinds_pages_heads import LabelledFigures, _label

KINDS = ("page-foot", "column-notes", "picture-labels")
LATEX = ("pdflatex", "xelatex")

# How a page's number line reads; {n} its number, {m} the count.
NUMBER_LINES = ("Page {n}", "- {n} -", "{n}", "{n} of {m}", "Seite {n}", "Page {n} of {m}", "p. {n}")


class PageNumberLine:
    """The page's number line, set in the foot (or the head) of a document's
    only page as a letter or a form prints it, "Page 7" or "- 7 -": furniture,
    no body words."""

    def __init__(self, text, at_head):
        self.text, self.at_head = text, at_head

    def render(self, producer, writer):
        if producer in LATEX:
            place = r"\fancyhead[C]" if self.at_head else r"\fancyfoot[C]"
            return (rf"\fancypagestyle{{numberline}}{{\fancyhf{{}}{place}{{\small {self.text}}}"
                    r"\renewcommand{\headrulewidth}{0pt}}\thispagestyle{numberline}")
        if producer == "chromium":
            box = "top-center" if self.at_head else "bottom-center"
            return f'<style>@page {{ @{box} {{ content: "{self.text}"; font: 9pt serif; }} }}</style>'
        # Writer: the page style's header or footer of the one text.
        own = writer.page_styles
        part = "header" if self.at_head else "footer"
        style = "Header" if self.at_head else "Footer"

        def page_styles():
            layout, master = own()
            line = f'<style:{part}><text:p text:style-name="{style}">{html.escape(self.text)}</text:p></style:{part}>'
            return layout, master.replace("</style:master-page>", line + "</style:master-page>")

        writer.page_styles = page_styles
        return ""


def _note_paragraph(words, rng, running, n, notes):
    parts = [("w", w) for w in running(words.words(n), rng)]
    for _ in range(notes):
        k = rng.randrange(3, len(parts) - 2)
        if parts[k][0] == "w" and parts[k][1][-1].isalpha():
            parts.insert(k + 1, ("note", [rng.choice(v.NOTE_WORDS) for _ in range(rng.randint(4, 14))]))
    return Paragraph(parts)


def fill(doc, rng, words, running):
    """Puts the blocks of `doc.layout.kind` into `doc`; `running` gives words
    the function words running text has."""
    lay, blocks = doc.layout, doc.blocks
    blocks.append(Heading(1, words.title_words(2, 5)))
    if lay.kind == "page-foot":
        # One page: a letter or a form of short paragraphs.
        lay.page_numbers = False
        for _ in range(rng.randint(4, 8)):
            blocks.append(Paragraph([("w", w) for w in running(words.words(rng.randint(6, 40)), rng)]))
        n = rng.randint(1, 12)
        text = rng.choice(NUMBER_LINES).format(n=n, m=n + rng.randint(0, 8))
        blocks.append(PageNumberLine(text, rng.random() < 0.25))
    elif lay.kind == "column-notes":
        # Chromium prints no notes: its seeds are the columns alone.
        lay.columns, lay.fill, lay.footnotes = rng.choice([2, 2, 3]), "full", lay.producer != "chromium"
        lay.font_size = rng.randint(9, 11)
        lay.class_columns = lay.producer in LATEX and lay.columns == 2 and rng.random() < 0.5
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            for _ in range(rng.randint(2, 3)):
                notes = rng.choice([0, 1, 1, 2]) if lay.footnotes else 0
                blocks.append(_note_paragraph(words, rng, running, rng.randint(40, 90), notes))
    else:
        for _ in range(rng.randint(2, 3)):
            blocks.append(Heading(2, words.title_words(1, 4)))
            blocks.append(Paragraph([("w", w) for w in running(words.words(rng.randint(15, 40)), rng)]))
            for _ in range(rng.randint(1, 2)):
                blocks.append(LabelledFigures([_label(rng)], [rng.randrange(2)]))
                blocks.append(Paragraph([("w", w) for w in running(words.words(rng.randint(15, 45)), rng)]))
    return doc


# Faults ----------------------------------------------------------------------

SUPERSCRIPTS = str.maketrans("0123456789", "⁰¹²³⁴⁵⁶⁷⁸⁹")


def _blocks(markdown):
    return [b.strip() for b in re.split(r"\n\s*\n", markdown) if b.strip()]


def _plain(text):
    return re.sub(r"[*_`#>]", "", text)


def furniture_faults(doc, markdown):
    """What the Markdown made wrong of this file's kinds: the page-number line
    kept in the text, note markers lost (a note's first words without its
    number before them), a label sharing its block with other words."""
    faults = []
    blocks = _blocks(markdown)
    label_words = {w for b in doc.blocks if isinstance(b, LabelledFigures) for w in " ".join(b.x_labels).split()}
    for block in doc.blocks:
        if isinstance(block, PageNumberLine):
            words = [w for w in re.findall(r"[A-Za-z]+", block.text)]
            line = re.compile(r"^\W*" + r"\W+".join(re.escape(t) for t in block.text.split()) + r"\W*$")
            if any(line.match(_plain(b)) for b in blocks) or any(_plain(b).strip().startswith(w + " ") and
                                                                  len(_plain(b).split()) <= 4 for w in words for b in blocks):
                faults.append(f"page line kept: {block.text}")
        elif isinstance(block, LabelledFigures):
            label = block.x_labels[0]
            for b in blocks:
                text = " ".join(_plain(b).split())
                # Another label's words may follow where one label starts another.
                if text.startswith(label + " ") and not set(text[len(label):].split()) <= label_words:
                    faults.append(f"label run on: {text[:60]}")
    notes = [part[1] for b in doc.blocks if isinstance(b, Paragraph) for part in b.parts if part[0] == "note"]
    flat = " ".join(_plain(markdown).split())
    for number, note in enumerate(notes, 1):
        first = " ".join(note[:3])
        marker = rf"(?:{number}|{str(number).translate(SUPERSCRIPTS)})"
        if first in flat and not re.search(rf"(^|[\s\[^]){marker}[\]:.]?\s*{re.escape(first)}", flat):
            faults.append(f"note marker {number} lost")
    return faults


def main(folder):
    # The kinds' classes as kinds_pages made them, not this script's copies.
    import kinds_pages
    from kinds_pages_furniture import furniture_faults as faults_of
    total = 0
    for seed_dir in sorted(Path(folder).glob("seed-*")):
        truth, md = seed_dir / "truth.json", seed_dir / "doc.md"
        if not truth.exists() or not md.exists():
            continue
        seed = json.loads(truth.read_text(encoding="utf-8"))["seed"]
        doc = kinds_pages.generate(seed)
        if doc.layout.kind not in KINDS:
            continue
        faults = faults_of(doc, md.read_text(encoding="utf-8"))
        total += len(faults)
        print(f"seed {seed:5d} {doc.layout.producer:11s} {doc.layout.kind:15s} {len(faults)} " + "; ".join(faults))
    print(f"{total} faults")


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    main(sys.argv[1])


def pages_seed(seed):
    """The seed of the pages family whose kind is the (seed div 4 mod 3)-th
    of these, with the producer of seed mod 4."""
    import kinds_pages
    first = kinds_pages.KINDS.index(KINDS[0])
    per, cycle = len(kinds_pages.PRODUCERS), len(kinds_pages.PRODUCERS) * len(kinds_pages.KINDS)
    return seed % per + per * (first + (seed // per) % len(KINDS)) + cycle * (seed // (per * len(KINDS)))


def generate(seed, producer=None):
    """`--family pages_furniture`: these kinds only, as the pages family draws them."""
    import kinds_pages
    return kinds_pages.generate(pages_seed(seed), producer)
