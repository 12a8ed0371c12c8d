"""Typesetting a generated document with its producer, in a folder of its own.

Every producer writes its caches into that folder: TeX's font generation is
switched off (a missing Type 1 font would otherwise become a bitmap font
made and cached in the home folder) and Chromium gets a fresh profile.
"""
import os
import subprocess
from pathlib import Path

from html_writer import html_source
from latex_writer import latex_source, passes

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


def typeset(doc, folder):
    """The PDF of `doc`, made in `folder`."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    producer = doc.layout.producer
    if producer in ("pdflatex", "xelatex"):
        _latex(doc, folder, producer)
    elif producer == "chromium":
        _chromium(doc, folder)
    else:
        raise TypesetError(f"unknown producer {producer}")
    pdf = folder / "doc.pdf"
    if not pdf.exists():
        raise TypesetError(f"{producer} wrote no PDF")
    return pdf
