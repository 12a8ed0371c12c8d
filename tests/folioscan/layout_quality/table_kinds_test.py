"""Checks of the table kinds' generator, writers and floors (no typesetting)."""
import sys

sys.dont_write_bytecode = True

import unittest
import xml.dom.minidom

import kinds_tables as kt
import kinds_tables_more as more
import scores
import table_kinds
from tables_html import html_source
from tables_latex import latex_source
from tables_odf import fodt_source, fods_source

CYCLE = len(kt.KINDS) * max(len(p) for p in kt.KIND_PRODUCERS.values())


def markdown_of(truth):
    """The Markdown a faithful conversion gives for the truth's tables."""
    out = []
    for t in truth["tables"]:
        rows = [[c["text"] for c in row] for row in t["cells"]]
        out.append("| " + " | ".join(rows[0]) + " |")
        out.append("|" + "---|" * len(rows[0]))
        out.extend("| " + " | ".join(r) + " |" for r in rows[1:])
        out.append("")
    return "\n".join(out)


class GeneratorTest(unittest.TestCase):
    def test_every_kind_with_every_producer_within_one_cycle(self):
        made = {(kt.KINDS[s % len(kt.KINDS)], kt.producer_for(s, kt.KINDS[s % len(kt.KINDS)])) for s in range(CYCLE)}
        want = {(k, p) for k, ps in kt.KIND_PRODUCERS.items() for p in ps}
        self.assertEqual(made, want)

    def test_a_seed_gives_the_same_sources(self):
        for s in range(len(kt.KINDS)):
            a, b = kt.generate(s), kt.generate(s)
            self.assertEqual(table_kinds.source_of(a), table_kinds.source_of(b))

    def test_tables_are_rectangular_and_no_table_kinds_hold_none(self):
        for s in range(CYCLE):
            doc = kt.generate(s)
            truth = kt.ground_truth(doc)
            if doc.layout.kind in kt.NO_TABLE_KINDS:
                self.assertEqual(truth["tables"], [], doc.layout.kind)
                continue
            self.assertTrue(truth["tables"], doc.layout.kind)
            for t in truth["tables"]:
                widths = {len(row) for row in t["cells"]}
                self.assertEqual(len(widths), 1, (s, doc.layout.kind))

    def test_every_producer_writes_its_kinds(self):
        for kind, producers in kt.KIND_PRODUCERS.items():
            for p in producers:
                doc = kt.generate(3, p, kind)
                name, source = table_kinds.source_of(doc)
                if name.endswith((".fodt", ".fods")):
                    xml.dom.minidom.parseString(source.encode("utf-8"))
                self.assertTrue(source)
        with self.assertRaises(ValueError):
            kt.generate(0, "calc", "framed-box")

    def test_superscripts_are_written_as_each_producer_raises_them(self):
        doc = kt.generate(0, "pdflatex", "booktabs-text")
        doc.blocks[2].rows[0][1].text = "Basin (km²)"
        self.assertIn(r"Basin (km$^{2}$)", latex_source(doc))
        self.assertIn("Basin (km<sup>2</sup>)", html_source(doc))
        self.assertIn('km<text:span text:style-name="Sup">2</text:span>', fodt_source(doc))

    def test_raised_marks_sit_in_cells_and_the_note_after_the_table(self):
        for seed in range(8):
            doc = kt.generate(seed, None, "superscripts")
            table = next(b for b in doc.blocks if isinstance(b, kt.Table))
            marks = {ch for row in table.rows[1:] for c in row for ch in c.text if ch in more.RAISED_LETTERS}
            self.assertTrue(marks, seed)
            self.assertTrue(any(ch in table.rows[-1][c].text for c in range(len(table.align)) for ch in marks), seed)
            notes = [b for b in doc.blocks[doc.blocks.index(table) + 1:] if isinstance(b, kt.Paragraph)]
            self.assertIn(notes[0].words[0], marks)
            name, source = table_kinds.source_of(doc)
            self.assertTrue(source)

    def test_sheet_grids_are_drawn_as_thin_as_sheets_print_them(self):
        widths = set()
        for seed in range(48):
            doc = kt.generate(seed, None, "hairline-grid")
            name, source = table_kinds.source_of(doc)
            if name == "doc.tex":
                self.assertIn(r"\usepackage{tikz}", source)
                widths.add(next(b for b in doc.blocks if isinstance(b, more.StrokedGrid)).stroke)
            else:
                self.assertIn("0.06pt solid", source)
            self.assertEqual(len(kt.ground_truth(doc)["tables"]), 1)
        self.assertIn(0.0, widths)
        self.assertIn(0.1, widths)

    def test_sheets_merge_their_group_header(self):
        doc = kt.generate(4, "calc", "thin-grid")
        source = fods_source(doc)
        self.assertIn('table:number-columns-spanned="2"', source)
        self.assertIn("<table:covered-table-cell", source)


class FloorTest(unittest.TestCase):
    def test_faithful_tables_pass_and_tables_in_no_table_kinds_fail(self):
        for kind in kt.KINDS:
            doc = kt.generate(0, kt.KIND_PRODUCERS[kind][0], kind)
            truth = kt.ground_truth(doc)
            if kind in kt.NO_TABLE_KINDS:
                s = scores.score(truth, "| a | b |\n|---|---|\n| c | d |\n")
                self.assertTrue(table_kinds.floor_failures(kind, s), kind)
                self.assertFalse(table_kinds.floor_failures(kind, scores.score(truth, "Plain text.\n")), kind)
            else:
                s = scores.score(truth, markdown_of(truth))
                self.assertEqual(table_kinds.floor_failures(kind, s), [], kind)
                self.assertTrue(table_kinds.floor_failures(kind, scores.score(truth, "No table.\n")), kind)

    def test_mean_floors_hold_the_kinds_not_held_document_by_document(self):
        def result(kind, cells):
            return {"layout": {"kind": kind}, "scores": {"tables": {"cells": cells, "invented": 0}}}
        kind = "bottom-borders"
        floor = table_kinds.MEAN_FLOORS[kind]
        # One document under the floor, the mean over it; then both under.
        self.assertEqual(table_kinds.mean_floor_failures([result(kind, 1.0), result(kind, floor - 0.01)]), [])
        self.assertEqual(len(table_kinds.mean_floor_failures([result(kind, floor - 0.1), result(kind, floor - 0.2)])), 1)
        self.assertFalse(set(table_kinds.MEAN_FLOORS) & set(table_kinds.FLOOR_KINDS))

    def test_a_column_lost_puts_a_table_under_its_floor(self):
        doc = kt.generate(0, "pdflatex", "booktabs-text")
        truth = kt.ground_truth(doc)
        for t in truth["tables"]:
            for row in t["cells"]:
                row[-2:] = [{"text": row[-2]["text"] + " " + row[-1]["text"], "span": 1}]
        self.assertTrue(table_kinds.floor_failures("booktabs-text", scores.score(kt.ground_truth(doc),
                                                                                  markdown_of(truth))))


if __name__ == "__main__":
    unittest.main()
