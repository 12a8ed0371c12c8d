"""Checks of the harness itself: the generator is deterministic and truthful,
the scorer gives the right figures on hand-made Markdown."""
import sys

sys.dont_write_bytecode = True  # keep the source folder clean

import random
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import generate_document
import kinds_intake
import normalise
import scores
import vocabulary as v
from document_model import ground_truth
from html_writer import html_source
from latex_writer import latex_source
from odt_writer import NAMESPACES, odt_source
from markdown_reading import read_markdown
from typeset import typeset
from word_distance import levenshtein, similarity

HERE = Path(__file__).resolve().parent


def perfect_markdown(truth, doc):
    """The Markdown a faithful converter gives for `doc`."""
    from document_model import Contents, Heading, ListBlock, Paragraph, Table, TableStack
    out = []
    for block in doc.blocks:
        if isinstance(block, Heading):
            number = f"{block.number} " if block.number else ""
            out.append("#" * block.level + " " + number + " ".join(block.words))
        elif isinstance(block, Paragraph):
            text = []
            for kind, value in block.parts:
                if kind == "w":
                    text.append(value)
                elif kind == "note":
                    text[-1] += "<sup>1</sup>"
            out.append(" ".join(text))
        elif isinstance(block, ListBlock):
            out.append("\n".join("- " + " ".join(item) for item in block.items))
        elif isinstance(block, Contents):
            out.append("## Contents")
            out.append("\n".join(" ".join(([h.number] if h.number else []) + h.words) + " 2"
                                 for h in doc.headings() if h.level >= 2))
        elif isinstance(block, (Table, TableStack)):
            for t in (block.tables if isinstance(block, TableStack) else [block]):
                grid = []
                for row in t.rows:
                    cells = []
                    for c in row:
                        cells.extend([c.text] + [""] * (c.span - 1))
                    grid.append(cells)
                out.append("\n".join(["| " + " | ".join(grid[0]) + " |", "|" + "---|" * len(grid[0])] +
                                     ["| " + " | ".join(r) + " |" for r in grid[1:]]))
    notes = [" ".join(n) for n in truth["footnotes"]]
    if notes:
        out.append("\n".join(f"<sup>{i + 1}</sup> {n}" for i, n in enumerate(notes)))
    return "\n\n".join(out) + "\n"


def doc_with(kind, producer="pdflatex", where=lambda truth: True, **layout):
    """The first generated document of a kind, with these layout values, whose
    ground truth meets `where`."""
    for seed in range(3000):
        doc = generate_document.generate(seed, producer)
        if doc.layout.kind == kind and all(getattr(doc.layout, k) == x for k, x in layout.items()) \
                and where(ground_truth(doc)):
            return doc
    raise AssertionError(f"no {kind} document with {layout}")


class WordDistanceTest(unittest.TestCase):
    def test_matches_the_table_method(self):
        def table(a, b):
            prev = list(range(len(b) + 1))
            for i, x in enumerate(a, 1):
                cur = [i]
                for j, y in enumerate(b, 1):
                    cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
                prev = cur
            return prev[-1]
        rng = random.Random(7)
        for _ in range(400):
            a = [rng.choice("abcde") for _ in range(rng.randint(0, 90))]
            b = [rng.choice("abcde") for _ in range(rng.randint(0, 90))]
            self.assertEqual(levenshtein(a, b), table(a, b), (a, b))

    def test_hand_cases(self):
        cases = [([], [], 0), (["a"], [], 1), ([], ["a", "b"], 2), (["a", "b", "c"], ["a", "c"], 1),
                 (["a", "b"], ["b", "a"], 2), (["x"] * 100, ["x"] * 99 + ["y"], 1)]
        for a, b, d in cases:
            self.assertEqual(levenshtein(a, b), d, (a, b))
        self.assertEqual(similarity([], []), 1.0)
        self.assertAlmostEqual(similarity(list("abcd"), list("abce")), 0.75)


class NormaliseTest(unittest.TestCase):
    def test_words(self):
        cases = [
            ("**bold** _it_ <u>under</u> [link](http://x.y)", ["bold", "it", "under", "link"]),
            ("ﬁrst eﬃcient “quoted”", ["first", "efficient", "quoted"]),
            ("infor-mation", ["information"]),
            ("Geneva<sup>2</sup> Geneva2 Geneva[^2]", ["Geneva", "Geneva", "Geneva"]),
            ("## 1.2 Scope 164 467.9 11,062.6 2019/20 ......", ["Scope"]),
            ("4.2% U.S. 2020. No.7 p.m., 1998 U.K.1 37%2", ["4.2%", "U.S", "2020", "No", "p.m", "1998", "U.K", "37%"]),
            # A note's marker run into its first word goes; a body word led by figures stays.
            ("¹Reprint 12Cited 21st 3D", ["Reprint", "Cited", "21st", "3D"]),
            # A raised marker goes before a note's word in lower case too.
            ("¹correspondence ²³ibid x²", ["correspondence", "ibid", "x"]),
        ]
        for text, want in cases:
            self.assertEqual(normalise.words(text), want, text)

    def test_cells_and_symbols(self):
        self.assertEqual(normalise.cell("Total . . . . . ."), "total")
        self.assertEqual(normalise.cell("**11,062.6**"), "110626")
        # A cell's scripts count as printed, in whichever form they come.
        for got, want in [("(m<sup>2</sup>)", "(m²)"), ("12.5<sup>a</sup>", "12.5ᵃ"), ("¹Total", "<sup>1</sup>Total")]:
            self.assertEqual(normalise.cell(got), normalise.cell(want), got)
        self.assertNotEqual(normalise.cell("Area (m<sup>2</sup>)"), normalise.cell("Area (m)"))
        self.assertEqual(normalise.symbols("∀u ∈ U, ϵ ∑ Σ"), ["∀", "∈", "ε", "∑", "∑"])


class MarkdownReadingTest(unittest.TestCase):
    def test_blocks(self):
        md = ("# Title\n\nSome text\nmore text\n2020. was a year\n- item one\n  continued\n- item two\n\n"
              "| a | b |\n|---|--:|\n| 1 | x \\| y |\n\n## 2 Head\nPara\n")
        got = [(b.kind, b.text or b.rows, b.level) for b in read_markdown(md)]
        self.assertEqual(got, [
            ("heading", "Title", 1),
            ("paragraph", "Some text more text 2020. was a year", 0),
            ("item", "item one continued", 0), ("item", "item two", 0),
            ("table", [["a", "b"], ["1", "x | y"]], 0),
            ("heading", "2 Head", 2), ("paragraph", "Para", 0)])


class GeneratorTest(unittest.TestCase):
    def test_same_seed_same_document(self):
        for seed in range(0, 60, 7):
            for producer in (None, "chromium", "xelatex", "libreoffice"):
                a, b = generate_document.generate(seed, producer), generate_document.generate(seed, producer)
                self.assertEqual(ground_truth(a), ground_truth(b))
                self.assertEqual(latex_source(a), latex_source(b))
                self.assertEqual(html_source(a), html_source(b))
                self.assertEqual(odt_source(a), odt_source(b))
        self.assertNotEqual(ground_truth(generate_document.generate(1))["words"],
                            ground_truth(generate_document.generate(2))["words"])

    def test_seeds_cover_the_layouts(self):
        docs = [generate_document.generate(s) for s in range(40)]
        layouts = [d.layout for d in docs]
        self.assertEqual({l.producer for l in layouts}, set(generate_document.PRODUCERS))
        self.assertEqual({l.kind for l in layouts}, set(generate_document.KINDS))
        self.assertEqual({l.columns for l in layouts}, {1, 2, 3})
        self.assertEqual({l.fill for l in layouts}, {"full", "short", "uneven", "two-lines"})
        self.assertEqual({l.font_size for l in layouts}, {8, 9, 10, 11, 12})
        self.assertTrue(all(8 <= l.gutter <= 30 for l in layouts))
        for flag in ("justified", "numbered", "running_head", "footnotes", "math"):
            self.assertEqual({getattr(l, flag) for l in layouts}, {True, False}, flag)
        self.assertFalse(any(l.math or l.footnotes for l in layouts if l.producer == "chromium"))

    def test_a_named_producer_changes_only_what_is_its_own(self):
        # The layout's other draws and the text stay those of the seed's own
        # producer; a producer that prints no notes or formulas goes without.
        own_values = {"producer", "font", "to_unicode", "class_columns", "paragraph_style", "footnotes", "math"}
        for seed in range(48):
            own = generate_document.generate(seed)
            for producer in generate_document.ALL_PRODUCERS:
                doc = generate_document.generate(seed, producer)
                self.assertEqual(doc.layout.producer, producer)
                for name in set(vars(own.layout)) - own_values:
                    self.assertEqual(getattr(doc.layout, name), getattr(own.layout, name), (seed, producer, name))
                if producer in generate_document.NOTE_PRODUCERS or not (own.layout.footnotes or own.layout.math):
                    a, b = ground_truth(own), ground_truth(doc)
                    del a["layout"], b["layout"]
                    self.assertEqual(a, b, (seed, producer))
                if producer == "libreoffice":
                    self.assertIn(doc.layout.font, generate_document.WRITER_FACES)
                    self.assertFalse(doc.layout.class_columns or doc.layout.to_unicode)

    def test_truth_holds_only_body_words(self):
        outside = {w.lower() for w in v.NOTE_WORDS + v.FLOAT_WORDS + v.FURNITURE_WORDS}
        for seed in range(40):
            truth = ground_truth(generate_document.generate(seed))
            words = normalise.words(" ".join(truth["words"]))
            self.assertFalse({w.lower() for w in words} & outside, seed)
            self.assertGreater(len(words), 40)


def q(name):
    """An ODF element or attribute name in Clark notation: q("text:p")."""
    prefix, local = name.split(":")
    return f"{{{NAMESPACES[prefix]}}}{local}"


def odf_text(element, math=True):
    """The text of an ODF element as a reader sees it in the flow: notes,
    tables and frames left out (formulas too unless `math`), a tab read as a space."""
    out = [element.text or ""]
    for child in element:
        formula = child.tag == q("text:span") and child.get(q("text:style-name"), "").startswith("Math")
        if child.tag in (q("text:tab"), q("text:line-break"), q("text:s")) or (formula and not math):
            out.append(" ")
        elif child.tag not in (q("text:note"), q("table:table"), q("draw:frame")):
            out.append(odf_text(child, math))
        out.append(child.tail or "")
    return "".join(out)


class OdtWriterTest(unittest.TestCase):
    def parse(self, doc):
        return ET.fromstring(odt_source(doc).encode("utf-8"))

    def test_body_words_in_order_and_writer_structure(self):
        # Every kind, one to three columns, every fill: the body in source
        # order, as Writer's own headings, lists, notes and tables.
        docs = [doc_with(kind, "libreoffice") for kind in generate_document.KINDS]
        docs += [doc_with("prose", "libreoffice", columns=c, fill=f, footnotes=True)
                 for c, f in ((1, "short"), (2, "uneven"), (3, "two-lines"), (3, "full"))]
        docs.append(doc_with("prose", "libreoffice", math=True))
        for doc in docs:
            name = f"{doc.layout.kind} {doc.layout.columns} {doc.layout.fill} seed {doc.seed}"
            truth = ground_truth(doc)
            root = self.parse(doc)
            body = root.find(f"{q('office:body')}/{q('office:text')}")
            # Captions, cells and notes are no body words, nor is what a formula prints.
            elsewhere = {id(p) for t in list(body.iter(q("table:table"))) + list(body.iter(q("text:note")))
                         for p in t.iter(q("text:p"))}
            flow = [el for el in body.iter() if el.tag in (q("text:h"), q("text:p")) and id(el) not in elsewhere
                    and not el.get(q("text:style-name"), "").startswith("Caption")]
            text = " ".join(odf_text(p, math=False) for p in flow)
            self.assertEqual(normalise.words(text), normalise.words(" ".join(truth["words"])), name)

            levels = [int(h.get(q("text:outline-level"))) for h in body.iter(q("text:h"))]
            self.assertEqual(levels, [h["level"] - 1 for h in truth["headings"][1:] if h["text"] != "Contents"], name)
            notes = [odf_text(n.find(q("text:note-body"))).split() for n in body.iter(q("text:note"))]
            self.assertEqual(notes, truth["footnotes"], name)
            items = [odf_text(i).split() for i in body.iter(q("text:list-item"))]
            self.assertEqual(len(items), truth["list_items"], name)
            # A statistical stub ends on its leader, a tab.
            grids = [[[odf_text(c).strip() for c in row
                       if c.tag in (q("table:table-cell"), q("table:covered-table-cell"))]
                      for row in t.iter(q("table:table-row"))] for t in body.iter(q("table:table"))]
            want = [[[c["text"] for c in row] for row in t["cells"]] for t in truth["tables"]]
            self.assertEqual(grids, want, name)
            sections = list(body.iter(q("text:section")))
            if doc.layout.columns == 1:
                self.assertEqual(sections, [], name)
                continue
            self.assertTrue(sections, name)
            styles = {s.get(q("style:name")): s for s in root.iter(q("style:style"))}
            for section in sections:
                props = styles[section.get(q("text:style-name"))].find(q("style:section-properties"))
                columns = props.find(q("style:columns"))
                self.assertEqual(columns.get(q("fo:column-count")), str(doc.layout.columns), name)
                self.assertEqual(columns.get(q("fo:column-gap")), f"{doc.layout.gutter}pt", name)
                self.assertEqual(props.get(q("text:dont-balance-text-columns")),
                                 "true" if doc.layout.fill in ("uneven", "two-lines") else "false", name)

    def test_table_rules(self):
        # Ruled: every cell boxed. Booktabs: the top, mid and bottom rules only.
        for style in ("ruled", "booktabs"):
            doc = doc_with(style, "libreoffice")
            root = self.parse(doc)
            styles = {s.get(q("style:name")): s.find(q("style:table-cell-properties"))
                      for s in root.iter(q("style:style")) if s.get(q("style:family")) == "table-cell"}
            table = next(root.iter(q("table:table")))
            rows = list(table.iter(q("table:table-row")))
            for r, row in enumerate(rows):
                for cell in row.iter(q("table:table-cell")):
                    props = styles[cell.get(q("table:style-name"))]
                    ruled = {side for side in ("top", "bottom", "left", "right")
                             if props.get(q(f"fo:border-{side}")) not in (None, "none")}
                    if style == "ruled":
                        want = {"top", "bottom", "left", "right"}
                    else:
                        want = ({"top"} if r == 0 else set()) | ({"bottom"} if r in (0, len(rows) - 1) else set())
                    self.assertEqual(ruled, want, (style, r))

    def test_furniture_on_the_master_page(self):
        doc = doc_with("ruled", "libreoffice", page_numbers=True, head_rule=False)
        master = self.parse(doc).find(f"{q('office:master-styles')}/{q('style:master-page')}")
        self.assertEqual(odf_text(master.find(q("style:header"))).split(), doc.running_head)
        self.assertIsNotNone(master.find(f"{q('style:footer')}//{q('text:page-number')}"))


def beside_math(doc):
    """Words near a formula, which pdftotext may run into it (a big operator
    reaches into the lines around it)."""
    out = set()
    for block in doc.blocks:
        parts = getattr(block, "parts", [])
        for i, (kind, _) in enumerate(parts):
            if kind == "math":
                out.update(normalise.words(" ".join(p[1] for p in parts[max(0, i - 5):i + 6] if p[0] == "w")))
    return out


class TypesetTest(unittest.TestCase):
    def test_every_producer_prints_the_truth(self):
        # Every word of the ground truth is in the PDF (pdftotext, any order),
        # and every word of the PDF is a word the document was made from.
        docs = [doc_with(kind, producer) for producer in generate_document.ALL_PRODUCERS
                for kind in generate_document.KINDS]
        known = {w.lower() for w in v.BODY_WORDS + v.BODY_NAMES + v.NOTE_WORDS + v.FLOAT_WORDS + v.FURNITURE_WORDS}
        with tempfile.TemporaryDirectory() as tmp:
            def check(doc):
                folder = Path(tmp) / f"{doc.layout.producer}-{doc.layout.kind}"
                pdf = typeset(doc, folder)
                text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, check=True).stdout.decode()
                return doc, text
            with ThreadPoolExecutor(max_workers=2) as pool:
                for doc, text in pool.map(check, docs):
                    name = f"{doc.layout.producer} {doc.layout.kind} seed {doc.seed}"
                    # Joined at line-end hyphens; ligatures are the reader's business.
                    text = re.sub(r"-\n", "", text)
                    got = set(normalise.words(text))
                    truth = ground_truth(doc)
                    missing = set(normalise.words(" ".join(truth["words"]))) - got
                    missing = {w for w in missing if not re.search("ff|fi|fl", w)} - beside_math(doc)
                    # Broken at a line end, its pieces read apart in another column's order.
                    missing = {w for w in missing
                               if not any(w[:k] in got and w[k:] in got for k in range(2, len(w) - 1))}
                    self.assertFalse(missing, name)
                    for t in truth["tables"]:
                        for row in t["cells"]:
                            for c in row:
                                for w in normalise.words(c["text"]):
                                    self.assertIn(w, got, name)
                    if not doc.layout.math:
                        # Pieces of a word broken at a line end are parts of a known word.
                        strange = {w for w in got if re.fullmatch(r"[A-Za-z]{4,}", w)
                                   and not any(w.lower() in k for k in known | {"contents"})
                                   and not re.search("ff|fi|fl", w)}
                        self.assertFalse(strange, name)

    def test_a_kept_folder_is_typeset_again_only_when_its_source_changed(self):
        first, second = doc_with("prose", columns=2), doc_with("prose", columns=1)
        with tempfile.TemporaryDirectory() as tmp:
            pdf = typeset(first, tmp)
            made = pdf.stat().st_mtime_ns
            self.assertEqual(typeset(first, tmp).stat().st_mtime_ns, made)
            # A run cut off before its PDF was finished leaves no mark: typeset again.
            (Path(tmp) / "doc.pdf.done").unlink()
            pdf = typeset(first, tmp)
            self.assertNotEqual(pdf.stat().st_mtime_ns, made)
            made = pdf.stat().st_mtime_ns
            self.assertNotEqual(typeset(second, tmp).stat().st_mtime_ns, made)


class IntakeKindsTest(unittest.TestCase):
    def test_every_kind_keeps_the_text_and_makes_its_change(self):
        # pdftotext reads the same words before and after (every kind keeps
        # them where they were); each kind's mark is in the rewritten file.
        with tempfile.TemporaryDirectory() as tmp:
            for producer in ("pdflatex", "chromium"):
                pdf = typeset(doc_with("prose", producer), Path(tmp) / producer)
                words = lambda path: normalise.words(subprocess.run(
                    ["pdftotext", str(path), "-"], capture_output=True, check=True).stdout.decode())
                before = words(pdf)
                for kind in kinds_intake.KINDS:
                    out = kinds_intake.apply(pdf, 7, kind)
                    data = out.read_bytes()
                    if kind == "glyph-name" and producer == "pdflatex":
                        self.assertRegex(data.decode("latin-1"), r"/g\d+", producer)
                    if kind == "shifted":
                        self.assertEqual(len(data) - len(pdf.read_bytes()), data.index(b"\n", data.index(b"%x")) + 1
                                         - data.index(b"%x"), producer)
                    if kind == "shapes":
                        self.assertGreater(len(data), len(pdf.read_bytes()) + 100000, producer)
                    if kind != "shifted":  # pdftotext reads no moved cross-reference stream
                        self.assertEqual(words(out), before, f"{producer} {kind}")

    def test_all_pairs_every_kind_with_every_producer(self):
        pairs = {(generate_document.PRODUCERS[s % 3], kinds_intake.kind_of(s, "all")) for s in range(9)}
        self.assertEqual(len(pairs), 9)

    def test_pages_without_markdown_are_read_from_the_note(self):
        note = "folioscan convert: pages 1, 3-5 need recognition (scanned: 1; vector text: 3-5)\n"
        self.assertEqual(scores.pages_without_markdown(note), [1, 3, 4, 5])
        self.assertEqual(scores.pages_without_markdown("folioscan convert: page 2 needs recognition (x)\n"), [2])
        self.assertEqual(scores.pages_without_markdown("folioscan convert: page 2 may hold garbled text (x)\n"), [])


class ScoresTest(unittest.TestCase):
    def setUp(self):
        self.doc = doc_with("ruled", where=lambda t: t["footnotes"] and t["paragraphs"] >= 4)
        self.truth = ground_truth(self.doc)
        self.md = perfect_markdown(self.truth, self.doc)

    def test_faithful_markdown_scores_full(self):
        for kind in generate_document.KINDS:
            doc = doc_with(kind)
            truth = ground_truth(doc)
            result = scores.score(truth, perfect_markdown(truth, doc))
            self.assertEqual(result["text_order"], 1.0, kind)
            self.assertEqual((result["headings"]["lost"], result["headings"]["invented"]), ([], []), kind)
            self.assertEqual(result["headings"]["levels"], 1.0, kind)
            self.assertEqual(result["paragraphs"]["ratio"], 1.0, kind)
            self.assertIn(result["tables"]["cells"], (None, 1.0), kind)
            self.assertEqual(scores.floor_failures(result), [], kind)

    def test_columns_read_across_score_low(self):
        words = " ".join(self.truth["words"]).split()
        half = len(words) // 2
        left, right = words[:half], words[half:]
        lines = []
        for i in range(0, max(len(left), len(right)), 8):
            lines.append(" ".join(left[i:i + 8] + right[i:i + 8]))
        result = scores.score(self.truth, "\n".join(lines))
        self.assertLess(result["text_order"], 0.6)

    def test_furniture_kept_lowers_text_order_a_little(self):
        head = " ".join(self.truth["furniture"])
        md = "\n\n".join(f"{head} {i}\n\n{part}" for i, part in enumerate(self.md.split("\n\n")))
        result = scores.score(self.truth, md)
        self.assertGreater(result["furniture_kept"], 0)
        self.assertLess(result["text_order"], 1.0)

    def test_markers_page_numbers_and_notes_placement_are_free(self):
        body, notes = self.md.rsplit("\n\n", 1)
        md = body.replace("<sup>1</sup>", "1") + "\n\n17\n\n" + notes
        notes_first = notes + "\n\n" + body
        for text in (md, notes_first):
            result = scores.score(self.truth, text)
            self.assertEqual(result["text_order"], 1.0)
            self.assertEqual(result["footnotes"], 1.0)

    def test_headings_lost_invented_and_levels(self):
        first = next(b for b in self.doc.blocks[1:] if hasattr(b, "level"))
        line = next(l for l in self.md.splitlines() if l.startswith("#" * first.level + " ") and
                    l.endswith(" ".join(first.words)))
        lost = scores.score(self.truth, self.md.replace(line, line.lstrip("# ")))
        self.assertEqual(len(lost["headings"]["lost"]), 1)
        self.assertEqual(lost["headings"]["invented"], [])
        self.assertIn("1 heading(s) lost", scores.floor_failures(lost))
        invented = scores.score(self.truth, self.md + "\n## Winter Harbour\n")
        self.assertEqual(invented["headings"]["invented"], ["Winter Harbour"])
        flat = scores.score(self.truth, re.sub(r"^#+ ", "## ", self.md, flags=re.M))
        self.assertLess(flat["headings"]["levels"], 1.0)

    def test_paragraphs_merged(self):
        merged = scores.score(self.truth, self.md.replace("\n\n", "\n"))
        self.assertLess(merged["paragraphs"]["ratio"], 0.5)

    def test_tables(self):
        table_lines = [l for l in self.md.splitlines() if l.startswith("|")]
        block = "\n".join(table_lines)
        shifted = "\n".join("| " + l for l in table_lines)
        one_table = len(self.truth["tables"]) == 1
        cases = [
            (self.md.replace(block, ""), 0.0),  # missed
            (self.md.replace(block, shifted), None),  # one column to the right
            (self.md + "\n| Winter | 12.5 |\n|---|---|\n| Harbour | 3.5 |\n", None),  # one invented
        ]
        for md, want in cases:
            cells = scores.score(self.truth, md)["tables"]["cells"]
            if want is not None:
                self.assertEqual(cells, want)
            else:
                self.assertLess(cells, 0.95)
        self.assertTrue(one_table or self.truth["tables"])
        figure = ground_truth(doc_with("line-figure"))
        self.assertEqual(scores.score(figure, "| 10 | 20 |\n|---|---|\n| 30 | 40 |\n")["tables"]["cells"], 0.0)

    def test_figure_labels_are_no_body_words(self):
        # A plot's axis labels read as a line of text (years among them) count
        # neither in the reading order nor as a paragraph.
        doc = doc_with("line-figure", where=lambda t: any(re.fullmatch(r"\d{4}", x) for x in t["figure_labels"]))
        truth = ground_truth(doc)
        md = perfect_markdown(truth, doc)
        body, rest = md.split("\n\n", 1)
        with_labels = body + "\n\n" + " ".join(truth["figure_labels"]) + "\n\n" + rest
        result = scores.score(truth, with_labels)
        self.assertEqual(result["text_order"], 1.0)
        self.assertEqual(result["paragraphs"]["ratio"], 1.0)

    def test_spanning_header_at_any_column_it_spans(self):
        doc = doc_with("statistical")
        truth = ground_truth(doc)
        md = perfect_markdown(truth, doc)
        header = next(l for l in md.splitlines() if l.startswith("|"))
        cells = header.strip("|").split("|")
        filled = []
        for c in cells:
            filled.append(c if c.strip() or not filled else filled[-1])
        moved = md.replace(header, "|" + "|".join(filled) + "|")
        self.assertEqual(scores.score(truth, moved)["tables"]["cells"], 1.0)

    def test_math_residue_is_free_and_symbols_counted(self):
        doc = doc_with("prose", math=True)
        truth = ground_truth(doc)
        self.assertTrue(truth["math_symbols"])
        md = perfect_markdown(truth, doc)
        garbled = md.replace("\n\n", " 8u 2 U X;Y f(x) dx\n\n", 3)
        result = scores.score(truth, garbled)
        self.assertEqual(result["text_order"], 1.0)
        self.assertEqual(result["math_symbols"], 0.0)
        self.assertEqual(scores.score(truth, md + truth["math_symbols"])["math_symbols"], 1.0)


class CommandLineTest(unittest.TestCase):
    def run_harness(self, *args):
        return subprocess.run([sys.executable, str(HERE / "harness.py"), *args], capture_output=True)

    def test_help_and_bad_arguments(self):
        self.assertEqual(self.run_harness("--help").returncode, 0)
        for bad in (["--bogus"], ["0"], ["--producer", "word"], ["--jobs", "x"]):
            self.assertEqual(self.run_harness(*bad).returncode, 2, bad)

    def test_runs_and_exits_on_the_floors(self):
        # A converter that prints a faithful conversion passes; one that
        # prints nothing is under every floor.
        with tempfile.TemporaryDirectory() as tmp:
            silent = Path(tmp) / "silent"
            silent.write_text("#!/bin/sh\nexit 0\n")
            silent.chmod(0o755)
            done = self.run_harness("2", "--seeds-from", "3", "--folioscan", str(silent), "--keep", tmp)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn(b"worst ten", done.stdout)
            self.assertTrue(list(Path(tmp).glob("seed-00003-*/doc.pdf")))


if __name__ == "__main__":
    unittest.main()
