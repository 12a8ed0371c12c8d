"""A small PDF writer for right-to-left lines, drawn as producers draw them.

Each glyph of a line is placed where it shows; what differs between the
forms is the order in which the content stream lists the glyphs and how it
cuts them into text-showing operators:

- `line`: the whole line in one string, glyphs in visual order (left to
  right), as typesetters write a shaped run;
- `glyphs`: one string per glyph, drawn from the left edge to the right one
  (a slide program placing every glyph itself);
- `words`: one string per word, its glyphs in visual order, the words drawn
  from left to right;
- `words-back`: one string per word, its glyphs in visual order, the words
  drawn in reading order, from the right edge to the left one;
- `logical`: one string per glyph in the text's own order, so the pen moves
  from right to left.

The face is DejaVu Sans, embedded whole as a CID font with a ToUnicode map
from each glyph to its letter, so every form carries the same text.
"""
import struct
import zlib
from pathlib import Path

FONT_PATH = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
FORMS = ("line", "glyphs", "words", "words-back", "actual-words", "actual-line", "actual-glyphs", "logical")


class TrueTypeFace:
    """The few tables of a TrueType file the writer needs: the Unicode cmap
    (format 4), the advance widths and the units per em."""

    def __init__(self, path):
        self.data = path.read_bytes()
        d = self.data
        count = struct.unpack(">H", d[4:6])[0]
        self.tables = {}
        for k in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", d[12 + 16 * k:28 + 16 * k])
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack(">H", d[head + 18:head + 20])[0]
        hhea = self.tables["hhea"][0]
        metrics = struct.unpack(">H", d[hhea + 34:hhea + 36])[0]
        hmtx = self.tables["hmtx"][0]
        self.advances = [struct.unpack(">H", d[hmtx + 4 * k:hmtx + 4 * k + 2])[0] for k in range(metrics)]
        self.cmap = self._unicode_cmap()

    def _unicode_cmap(self):
        d = self.data
        base = self.tables["cmap"][0]
        count = struct.unpack(">H", d[base + 2:base + 4])[0]
        for k in range(count):
            platform, encoding, offset = struct.unpack(">HHI", d[base + 4 + 8 * k:base + 12 + 8 * k])
            sub = base + offset
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack(">H", d[sub:sub + 2])[0] == 4:
                return self._format4(sub)
        raise ValueError("no format 4 Unicode cmap")

    def _format4(self, sub):
        d = self.data
        segs = struct.unpack(">H", d[sub + 6:sub + 8])[0] // 2
        arr = lambda start: struct.unpack(f">{segs}H", d[start:start + 2 * segs])
        ends = arr(sub + 14)
        starts = arr(sub + 16 + 2 * segs)
        deltas = arr(sub + 16 + 4 * segs)
        ranges_at = sub + 16 + 6 * segs
        ranges = arr(ranges_at)
        out = {}
        for s in range(segs):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    at = ranges_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", d[at:at + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                if g:
                    out[c] = g
        return out

    def advance(self, gid):
        return self.advances[min(gid, len(self.advances) - 1)] / self.units_per_em


_FACE = None


def face():
    global _FACE
    if _FACE is None:
        _FACE = TrueTypeFace(FONT_PATH)
    return _FACE


def text_width(text, size):
    f = face()
    return sum(f.advance(f.cmap.get(ord(c), 0)) for c in text) * size


def break_lines(words, size, width, indent=0.0):
    """Words (logical order) filled into lines no wider than `width`, the
    first `indent` narrower."""
    lines, line = [], []
    space = text_width(" ", size)
    used = indent
    for w in words:
        ww = text_width(w, size)
        if line and used + space + ww > width:
            lines.append(line)
            line, used = [], 0.0
        used += (space if line else 0.0) + ww
        line.append(w)
    if line:
        lines.append(line)
    return lines


def _glyph_runs(line_words, size, right):
    """The glyphs of one right-to-left line, set from `right` leftwards: a
    list of words, each a list of (x, gid, char) in logical order."""
    f = face()
    x = right
    space = text_width(" ", size)
    out = []
    for w in line_words:
        glyphs = []
        for c in w:
            gid = f.cmap.get(ord(c), 0)
            x -= f.advance(gid) * size
            glyphs.append((x, gid, c))
        out.append(glyphs)
        x -= space
    return out


def _hex(gids):
    return "<" + "".join(f"{g:04X}" for g in gids) + ">"


def line_operators(line_words, size, right, y, form):
    """Content-stream operators that draw one right-to-left line."""
    words = _glyph_runs(line_words, size, right)
    ops = []
    if form == "line":
        # One string from the left edge, inner spaces as moves of the pen.
        visual = [list(reversed(w)) for w in reversed(words)]
        start = visual[0][0][0]
        parts, pen = [], start
        for w in visual:
            if w[0][0] > pen + 0.01:
                parts.append(f"{-(w[0][0] - pen) * 1000 / size:.1f}")
            parts.append(_hex(g for _, g, _ in w))
            pen = w[-1][0] + face().advance(w[-1][1]) * size
        ops.append(f"1 0 0 1 {start:.2f} {y:.2f} Tm [{' '.join(parts)}] TJ")
    elif form == "glyphs":
        for x, g, _ in sorted((gl for w in words for gl in w), key=lambda t: t[0]):
            ops.append(f"1 0 0 1 {x:.2f} {y:.2f} Tm {_hex([g])} Tj")
    elif form == "words":
        for w in reversed(words):
            v = list(reversed(w))
            ops.append(f"1 0 0 1 {v[0][0]:.2f} {y:.2f} Tm {_hex(g for _, g, _ in v)} Tj")
    elif form == "words-back":
        for w in words:
            v = list(reversed(w))
            ops.append(f"1 0 0 1 {v[0][0]:.2f} {y:.2f} Tm {_hex(g for _, g, _ in v)} Tj")
    elif form == "actual-glyphs":
        for x, g, c in sorted((gl for w in words for gl in w), key=lambda t: t[0]):
            ops.append("/Span << /ActualText <FEFF" + c.encode("utf-16-be").hex().upper() + "> >> BDC")
            ops.append(f"1 0 0 1 {x:.2f} {y:.2f} Tm {_hex([g])} Tj EMC")
    elif form in ("actual-words", "actual-line"):
        # Glyphs in visual order, the text in reading order beside them.
        def actual(text):
            return "/Span << /ActualText <FEFF" + text.encode("utf-16-be").hex().upper() + "> >> BDC"
        spans = [[w] for w in reversed(words)] if form == "actual-words" else [list(reversed(words))]
        for span in spans:
            ops.append(actual(" ".join("".join(c for _, _, c in w) for w in reversed(span))))
            for w in span:
                v = list(reversed(w))
                ops.append(f"1 0 0 1 {v[0][0]:.2f} {y:.2f} Tm {_hex(g for _, g, _ in v)} Tj")
            ops.append("EMC")
    elif form == "logical":
        for w in words:
            for x, g, _ in w:
                ops.append(f"1 0 0 1 {x:.2f} {y:.2f} Tm {_hex([g])} Tj")
    else:
        raise ValueError(f"unknown form {form}")
    return ops


def ltr_operators(line_words, size, left, y):
    """One left-to-right line in one string from the left edge."""
    f = face()
    text = " ".join(line_words)
    return [f"1 0 0 1 {left:.2f} {y:.2f} Tm {_hex(f.cmap.get(ord(c), 0) for c in text)} Tj"]


def page_streams(blocks, form, width=595.0, height=842.0, margin=72.0):
    """Content streams of the pages that hold `blocks`: (size, words,
    space after, right to left, first-line indent) in reading order, a
    right-to-left block set flush right, a left-to-right one flush left."""
    pages, ops = [], []
    y = height - margin
    for size, words, after, rtl, indent in blocks:
        for k, line in enumerate(break_lines(words, size, width - 2 * margin, indent)):
            inset = indent if k == 0 else 0.0
            y -= 1.3 * size
            if y < margin:
                pages.append(ops)
                ops, y = [], height - margin - 1.3 * size
            ops.append(f"/F1 {size} Tf")
            ops.extend(line_operators(line, size, width - margin - inset, y, form) if rtl else
                       ltr_operators(line, size, margin + inset, y))
        y -= after
    pages.append(ops)
    return ["BT\n" + "\n".join(p) + "\nET\n" for p in pages]


def _to_unicode(used):
    lines = ["/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
             "/CMapName /Adobe-Identity-UCS def", "/CMapType 2 def",
             "1 begincodespacerange", "<0000> <FFFF>", "endcodespacerange"]
    pairs = sorted(used.items())
    for k in range(0, len(pairs), 100):
        chunk = pairs[k:k + 100]
        lines.append(f"{len(chunk)} beginbfchar")
        lines.extend(f"<{g:04X}> <{ord(c):04X}>" for g, c in chunk)
        lines.append("endbfchar")
    lines += ["endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"]
    return "\n".join(lines).encode("ascii")


def write_pdf(path, streams, chars, width=595.0, height=842.0):
    """A PDF of the content `streams`, one a page, whose font covers `chars`."""
    f = face()
    used = {f.cmap[ord(c)]: c for c in sorted(set(chars) | {" "}) if ord(c) in f.cmap}
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    def stream(data, extra=b""):
        packed = zlib.compress(data)
        return b"<< /Length %d /Filter /FlateDecode %s>>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"

    font_file = add(stream(f.data, b"/Length1 %d " % len(f.data)))
    descriptor = add(b"<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                     b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % font_file)
    widths = " ".join(f"{g} [{round(f.advance(g) * 1000)}]" for g in sorted(used))
    cid = add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
              b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 600 /W [%s] /CIDToGIDMap /Identity >>"
              % (descriptor, widths.encode("ascii")))
    to_unicode = add(stream(_to_unicode(used)))
    font = add(b"<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [%d 0 R] "
               b"/ToUnicode %d 0 R >>" % (cid, to_unicode))
    pages_id = len(objects) + 2 * len(streams) + 1
    kids = []
    for s in streams:
        content = add(stream(s.encode("ascii")))
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %g %g] /Resources << /Font << /F1 %d 0 R >> >> "
                        b"/Contents %d 0 R >>" % (pages_id, width, height, font, content)))
    assert add(b"<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{k} 0 R" for k in kids).encode("ascii"),
                                                          len(kids))) == pages_id
    catalog = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    Path(path).write_bytes(bytes(out))
