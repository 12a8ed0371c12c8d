#!/usr/bin/env python3
"""local_pdf_pages_markdown on a stored two-page PDF (page lists, pages past the end, an
HTML file stored as media, an unknown key) and local_markdown_from_spans."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

invoke = sys.argv[1]
tmp = tempfile.mkdtemp()
env = dict(os.environ, XDG_DATA_HOME=f"{tmp}/data", XDG_CONFIG_HOME=f"{tmp}/config")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(command, args=None, body=None, headers=()):
    argv = [invoke, command, json.dumps(args or {})]
    if body is not None:
        argv += ["--body", "-"]
    for h in headers:
        argv += ["--header", h]
    done = subprocess.run(argv, env=env, input=body, capture_output=True, timeout=120)
    return done.returncode == 0, json.loads(done.stdout.decode() or "null")


def typeset(name, body):
    src = os.path.join(tmp, name + ".tex")
    with open(src, "w") as f:
        f.write("\\documentclass{article}\\pagestyle{empty}\\begin{document}" + body + "\\end{document}\n")
    subprocess.run(["pdflatex", "-interaction=batchmode", "-output-directory", tmp, src],
                   capture_output=True, timeout=120, check=True)
    with open(os.path.join(tmp, name + ".pdf"), "rb") as f:
        return f.read()


PROSE = ("The patent describes a method for joining two sheets of metal without heat. A press holds the "
         "sheets while a rotating tool stirs the softened edges together, and the joint that results is "
         "stronger than a weld made in the usual way. The inventors claim the tool, the press and the order "
         "of the steps, and they describe several shapes of tool for thin and for thick sheets. ") * 2


def caesar(text, shift=3):
    out = []
    for c in text:
        if c.isascii() and c.isalpha():
            base = ord("a") if c.islower() else ord("A")
            c = chr(base + (ord(c) - base + shift) % 26)
        out.append(c)
    return "".join(out)


try:
    ok, created = run("local_db_create", {"name": "Pdf", "org": "o"})
    check(ok, f"local_db_create: {created}")
    db = created["id"]

    def put(name, body, mime):
        encoded = base64.b64encode(name.encode()).decode()
        ok, answer = run("local_media_put", body=body, headers=[f"db={db}", f"name={encoded}", f"mime={mime}"])
        check(ok, f"local_media_put {name}: {answer}")
        return answer["key"] if isinstance(answer, dict) else answer

    pdf_key = put("two.pdf", typeset("two", "First page words here.\\newpage Second page words here."),
                  "application/pdf")
    garbled_key = put("garbled.pdf", typeset("garbled", PROSE + "\\newpage " + caesar(PROSE)), "application/pdf")
    html_key = put("page.pdf", b"<!DOCTYPE html><html><body>saved page</body></html>", "application/pdf")

    ok, whole = run("local_pdf_pages_markdown", {"db": db, "key": pdf_key})
    check(ok and [p["page"] for p in whole["pages"]] == [1, 2], f"all pages: {whole}")
    check(ok and "First page words" in whole["pages"][0]["markdown"], f"page 1 text: {whole}")
    check(ok and list(whole["pages"][0].keys()) == ["page", "markdown", "needsOcr"], f"keys: {whole}")

    ok, chosen = run("local_pdf_pages_markdown", {"db": db, "key": pdf_key, "pages": [1, 1, 3]})
    pages = chosen["pages"] if ok else []
    check([p["page"] for p in pages] == [1, 1, 3], f"[1,1,3]: {chosen}")
    check([p["needsOcr"] for p in pages] == [False, False, True], f"[1,1,3] marks: {chosen}")
    check(len(pages) == 3 and pages[2]["markdown"] == "", f"page past the end is empty: {chosen}")

    ok, first = run("local_pdf_pages_markdown", {"db": db, "key": pdf_key, "pages": [0]})
    check(ok and [p["page"] for p in first["pages"]] == [1], f"[0] is page 1: {first}")

    ok, verdicts = run("local_pdf_pages_markdown", {"db": db, "key": garbled_key})
    marks = [p["needsOcr"] for p in verdicts["pages"]] if ok else []
    # Odd letter sequences alone are no evidence of garbled glyphs: the text is kept.
    check(marks == [False, False], f"letter-substituted prose is kept: {verdicts}")
    check(ok and "Wkh sdwhqw" in verdicts["pages"][1]["markdown"], f"its text: {verdicts}")

    ok, html = run("local_pdf_pages_markdown", {"db": db, "key": html_key})
    check(not ok and html.get("kind") == "io" and
          html.get("message") == "folioscan: Not a PDF: file appears to be HTML", f"html: {html}")

    ok, missing = run("local_pdf_pages_markdown", {"db": db, "key": "nope"})
    check(not ok and missing.get("message") == "media nope not found", f"unknown key: {missing}")

    spans = [{"text": "Hello", "x": 72, "y": 90, "width": 30, "height": 12},
             ["world", 110, 90, 32, 12, None, None]]
    ok, text = run("local_markdown_from_spans", {"pageHeight": 792, "spans": spans})
    check(ok and "Hello world" in text, f"spans: {text}")
    ok, bad = run("local_markdown_from_spans", {"pageHeight": 792, "spans": [{"x": 1}]})
    check(not ok and "span 0: missing field `text`" in str(bad), f"a span without text is refused: {bad}")

    good = ["ok", 72, 90, 30, 12]
    refused = [
        ("a text that is no string", [{"text": 5, "x": 1, "y": 1, "width": 1, "height": 1}],
         "span 0: invalid type: integer `5`, expected a string"),
        ("four elements", [good, ["a", 1, 2, 3]], "span 1: invalid length 4, expected struct MarkdownSpanIn"),
        ("eight elements", [good + [None, None, 1]], "span 0: invalid length 8, expected fewer elements"),
        ("a size past single precision", [good, good, ["big", 1, 2, 3, 1e39]], "span 2: `height`"),
        ("a number given as text", [["a", "1", 2, 3, 4]], "span 0: invalid type: string \"1\""),
    ]
    for what, span_list, message in refused:
        ok, bad = run("local_markdown_from_spans", {"pageHeight": 792, "spans": span_list})
        check(not ok and message in str(bad), f"{what} is refused naming the span: {bad}")

    # A paragraph that opens with a page reference is text, not a page label.
    ok, text = run("local_markdown_from_spans", {"pageHeight": 792, "spans": [
        ["Page 3 shows the figures for the year, which rose.", 72, 90, 300, 12],
        ["A second paragraph follows here.", 72, 130, 200, 12]]})
    check(ok and "Page 3 shows the figures" in text, f"page reference kept: {text}")
finally:
    shutil.rmtree(tmp, True)

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
