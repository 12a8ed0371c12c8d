"""Typesetting a generated document with its producer, in a folder of its own.

Every producer writes its caches into that folder: TeX's font generation is
switched off (a missing Type 1 font would otherwise become a bitmap font
made and cached in the home folder), Chromium and LibreOffice get a fresh
profile and a home in the folder.

A folder that already holds the same source and its PDF is not typeset again:
a harness run kept with --keep DIR is then only converted and scored, which
is most of the time saved when the converter is what changes.
"""
import os
import subprocess
from pathlib import Path

from document_model import Table
from html_writer import html_source
from latex_writer import latex_source, passes
from odt_writer import odt_source

TIMEOUT = 120


class TypesetError(Exception):
    pass


def _run(cmd, cwd, env):
    try:
        done = subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=TIMEOUT)
    except subprocess.TimeoutExpired as e:
        raise TypesetError(f"{cmd[0]} took over {TIMEOUT} s") from e
    if done.returncode != 0:
        tail = done.stdout.decode(errors="replace")[-1500:]
        raise TypesetError(f"{cmd[0]} failed ({done.returncode}):\n{tail}")


def _typeset_before(source_path, text):
    """True when `source_path` holds `text` and its PDF was finished from it."""
    done = source_path.with_name("doc.pdf.done")
    try:
        return source_path.read_text(encoding="utf-8") == text and done.read_text(encoding="utf-8") == text
    except OSError:
        return False


def _latex(doc, folder, engine):
    (folder / "doc.tex").write_text(latex_source(doc), encoding="utf-8")
    env = dict(os.environ, MKTEXPK="0", MKTEXTFM="0", MKTEXMF="0", TEXMFVAR=str(folder / "texmf-var"),
               TEXMFCACHE=str(folder / "texmf-var"))
    for _ in range(passes(doc)):
        _run([engine, "-interaction=nonstopmode", "-halt-on-error", "doc.tex"], folder, env)


def chromium_command(html, pdf, profile):
    # --no-sandbox: the sandbox refuses to run as root, as CI runs.
    return ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--no-pdf-header-footer", f"--print-to-pdf={pdf}", str(html)]


def _chromium(doc, folder):
    html = folder / "doc.html"
    html.write_text(html_source(doc), encoding="utf-8")
    home = folder / "chromium-home"
    home.mkdir(exist_ok=True)
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"))
    _run(chromium_command(html, folder / "doc.pdf", home / "profile"), folder, env)


def soffice_command(source, folder):
    # A profile of the folder's own, so that runs at once never share one
    # (Writer would hand the document to the instance already running).
    return ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{folder}/lo-profile",
            "--convert-to", "pdf", "--outdir", str(folder), str(source)]


def _prints_every_table(doc, pdf):
    text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True).stdout.decode(errors="replace")
    return all(c.text in text for b in doc.blocks for t in getattr(b, "tables", [b]) if isinstance(t, Table)
               for row in t.rows for c in row)


def _libreoffice(doc, folder):
    source = folder / "doc.fodt"
    source.write_text(odt_source(doc), encoding="utf-8")
    (folder / "doc-again.fodt").unlink(missing_ok=True)
    home = folder / "lo-home"
    home.mkdir(exist_ok=True)
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"))
    _run(soffice_command(source, folder.resolve()), folder, env)
    pdf = folder / "doc.pdf"
    # Writer 7.4 now and then prints a table empty or not at all beside
    # balanced section columns, more often when tables may not split: then
    # the tables may split, and then the columns are not balanced either.
    for fallback in ({"whole_tables": False}, {"whole_tables": False, "balanced": False}):
        if not pdf.exists() or _prints_every_table(doc, pdf):
            return
        again = folder / "doc-again.fodt"
        again.write_text(odt_source(doc, **fallback), encoding="utf-8")
        _run(soffice_command(again, folder.resolve()), folder, env)
        (folder / "doc-again.pdf").replace(pdf)
    if pdf.exists() and not _prints_every_table(doc, pdf):
        raise TypesetError("soffice left a table's text out of the PDF")


def typeset(doc, folder):
    """The PDF of `doc`, made in `folder` unless it was made there from the same source."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    producer = doc.layout.producer
    pdf = folder / "doc.pdf"
    done = folder / "doc.pdf.done"
    own = getattr(doc, "own_pdf", None)  # a kind that draws its PDF itself
    if own is not None:
        source, make = own.source(), lambda: own.make(folder)
        source_path = folder / own.source_name
    elif producer in ("pdflatex", "xelatex"):
        source, make = latex_source(doc), lambda: _latex(doc, folder, producer)
        source_path = folder / "doc.tex"
    elif producer == "chromium":
        source, make = html_source(doc), lambda: _chromium(doc, folder)
        source_path = folder / "doc.html"
    elif producer == "libreoffice":
        source, make = odt_source(doc), lambda: _libreoffice(doc, folder)
        source_path = folder / "doc.fodt"
    else:
        raise TypesetError(f"unknown producer {producer}")
    if pdf.exists() and _typeset_before(source_path, source):
        return pdf
    done.unlink(missing_ok=True)
    pdf.unlink(missing_ok=True)
    make()
    if not pdf.exists():
        raise TypesetError(f"{producer} wrote no PDF")
    done.write_text(source, encoding="utf-8")
    return pdf
