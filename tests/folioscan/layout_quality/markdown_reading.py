"""The converter's Markdown read back as headings, paragraphs, list items, tables and fenced code."""
import re
from dataclasses import dataclass, field

_HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
_ITEM = re.compile(r"^\s*([-*+•]|\d{1,3}[.)])\s+(.*)$")
_RULE = re.compile(r"^\s*([-*_]\s*){3,}$")
_SEPARATOR_CELL = re.compile(r"^\s*:?-{1,}:?\s*$")


@dataclass
class Block:
    kind: str          # heading, paragraph, item, table, code
    text: str = ""
    level: int = 0     # of a heading
    rows: list = field(default_factory=list)   # of a table: lists of cell texts


def split_row(line):
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|") and not line.endswith("\\|"):
        line = line[:-1]
    cells, current, escaped = [], [], False
    for ch in line:
        if escaped:
            current.append(ch)
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch == "|":
            cells.append("".join(current).strip())
            current = []
        else:
            current.append(ch)
    cells.append("".join(current).strip())
    return cells


def read_markdown(text):
    """Blocks in reading order. Lines of one paragraph are joined; a table is
    its pipe rows without the separator row."""
    blocks = []
    paragraph = []

    def close():
        if paragraph:
            blocks.append(Block("paragraph", " ".join(paragraph)))
            paragraph.clear()

    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if not stripped or _RULE.match(stripped):
            close()
            i += 1
            continue
        if stripped.startswith("```"):
            # A fenced block is one block, its lines as written.
            close()
            code = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith("```"):
                code.append(lines[i])
                i += 1
            blocks.append(Block("code", "\n".join(code)))
            i += 1
            continue
        heading = _HEADING.match(stripped)
        if heading:
            close()
            blocks.append(Block("heading", heading.group(2), level=len(heading.group(1))))
            i += 1
            continue
        if stripped.startswith("|"):
            close()
            rows = []
            while i < len(lines) and lines[i].strip().startswith("|"):
                cells = split_row(lines[i])
                if not all(_SEPARATOR_CELL.match(c) for c in cells):
                    rows.append(cells)
                i += 1
            blocks.append(Block("table", rows=rows))
            continue
        item = _ITEM.match(line)
        if item and not paragraph:
            close()
            item_lines = [item.group(2)]
            i += 1
            while i < len(lines) and lines[i].startswith((" ", "\t")) and lines[i].strip() \
                    and not _ITEM.match(lines[i]):
                item_lines.append(lines[i].strip())
                i += 1
            blocks.append(Block("item", " ".join(item_lines)))
            continue
        if item and paragraph and (not item.group(1)[0].isdigit() or item.group(1)[:-1] == "1"):
            # A list may start right under a paragraph line, without a blank
            # line between, but a numbered one only from 1 (a wrapped line
            # that starts "2020." is no list).
            close()
            continue
        paragraph.append(stripped)
        i += 1
    close()
    return blocks
