"""Page kinds of scripts and page furniture, registered in kinds_pages.py.

- rtl: Arabic or Hebrew sections under a Latin title. Seeds of pdflatex (which
  sets no Arabic) are drawn by rtl_pdf.py's writer in one of its glyph orders
  (visual order in one string, glyph by glyph from the left, word by word
  from either edge, in reading order from the right, behind ActualText);
  xelatex sets them with TeX--XeT (\\beginR) in DejaVu Sans, Chromium with
  dir="rtl", Writer with a right-to-left paragraph style. Every form shows
  the same text, which must read in its own order.
- addresses: two narrow columns of prose with web and mail addresses, which
  the typesetter breaks at a line's end after a slash, a dot or an "@" (LaTeX,
  as the url package does), anywhere (Chromium's overflow-wrap) or where
  Writer's own line breaking allows; each address is one word to the ground
  truth.
- section-heads: a long LaTeX script whose running heads name the current
  section and subsection ("3.2. FUNDAMENTALGRUPPE"), changing every few pages
  (\\markboth, \\markright under fancyhdr), on odd and even pages or on every
  page, with the page number in the head or the foot. To the ground truth the
  heads are furniture.
"""
import html
import json
import random

import rtl_pdf
import vocabulary
from document_model import Heading, Paragraph
from normalise import clean_text

# Words of the two scripts, each a word of its own language; none is a word of
# another list (they share no letter with them).
ARABIC_WORDS = """
وعليه فإن الدراسة تظهر نتائج مهمة في هذا المجال العلمي الحديث من خلال البيانات التي جمعت
على مدى سنوات طويلة وقد أشارت التقارير إلى أن المعدل السنوي للنمو ارتفع بشكل ملحوظ بين
المناطق الريفية والحضرية كما أن الباحثين لاحظوا تغيرا واضحا في سلوك المستهلكين خلال الفترة
الأخيرة ويعود ذلك إلى عوامل اقتصادية واجتماعية متعددة منها ارتفاع الأسعار وتراجع الدخل
وزيادة الطلب على الخدمات الأساسية مثل التعليم والصحة والنقل والمياه والكهرباء في المدن الكبرى
""".split()
HEBREW_WORDS = """
המחקר מראה תוצאות חשובות בתחום המדעי החדש על סמך נתונים שנאספו במשך שנים רבות והדוחות
הצביעו על כך שקצב הצמיחה השנתי עלה באופן ניכר בין האזורים הכפריים והעירוניים החוקרים
הבחינו בשינוי ברור בהתנהגות הצרכנים בתקופה האחרונה בשל גורמים כלכליים וחברתיים שונים
ובהם עליית המחירים וירידת ההכנסה וגידול בביקוש לשירותים בסיסיים כמו חינוך בריאות תחבורה
מים וחשמל בערים הגדולות
""".split()
ARABIC_COMMA = "\u060c"


class RtlHeading(Heading):
    """A head of a right-to-left section, in the setting of its paragraphs
    (`flush_start`, see RtlParagraph)."""

    def __init__(self, level, words, flush_start=True):
        super().__init__(level, words)
        self.flush_start = flush_start

    def render(self, producer, writer):
        text = " ".join(self.words)
        if producer == "xelatex":
            end = r"\par}" if self.flush_start else r"\endR\par}"
            return r"\par\bigskip{\rtlheadfont\noindent\beginR " + text + end + r"\nobreak\medskip"
        if producer == "chromium":
            return f'<h2 dir="rtl" style="font-family: \'DejaVu Sans\'; text-align: start">{html.escape(text)}</h2>'
        align = "end" if self.flush_start else "start"
        name = f"Rtl_head_{align}"
        writer.add_style(name, f'<style:style style:name="{name}" style:family="paragraph" '
                         'style:parent-style-name="Heading_20_2" style:default-outline-level="2">'
                         f'<style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="{align}"/>'
                         "<style:text-properties style:font-name-complex=\"DejaVu Sans\" "
                         "style:font-family-complex=\"'DejaVu Sans'\" style:font-weight-complex=\"bold\" "
                         f'style:font-size-complex="{1.4 * writer.layout.font_size:g}pt"/></style:style>')
        return f'<text:h text:style-name="{name}" text:outline-level="2">{html.escape(text)}</text:h>'


class RtlParagraph(Paragraph):
    """A paragraph of right-to-left words, justified or ragged, in one of
    two settings (`flush_start`): as the script reads, flush right with the
    indent at the right and a short last line at the left; or with its
    lines' start taken at the page's left, as some producers leave them:
    TeX--XeT's run closed before the paragraph's end puts the last line's
    fill at the right (the indent stays at the right, the last line at the
    left), Writer's "start" in a right-to-left paragraph sets a ragged
    paragraph flush left."""

    def __init__(self, parts, justified, flush_start=True):
        super().__init__(parts)
        self.justified = justified
        self.flush_start = flush_start

    def render(self, producer, writer):
        text = " ".join(v for k, v in self.parts if k == "w")
        justified = self.justified
        if producer == "xelatex":
            # The indent, when paragraphs have one, at the right: TeX--XeT
            # would set \parindent at the left of the reversed line.
            # Ragged text is ragged at the left, its lines flush right. A run
            # left open to the paragraph's end (as the bidi package sets it)
            # reverses the last line's fill with it.
            ragged = "" if justified else r"\raggedleft"
            end = r"\par}" if self.flush_start else r"\endR\par}"
            return r"{\rtlfont" + ragged + r"\noindent\beginR\hskip\parindent " + text + end
        if producer == "chromium":
            # The body's alignment is "left" when ragged: here the start.
            align = "" if justified else "; text-align: start"
            return f'<p dir="rtl" style="font-family: \'DejaVu Sans\'{align}">{html.escape(text)}</p>'
        # Writer reads "start" as the left and "end" as the right here.
        align = "justify" if justified else "end" if self.flush_start else "start"
        name = f"Rtl_body_{align}"
        writer.add_style(name, f'<style:style style:name="{name}" style:family="paragraph" '
                         'style:parent-style-name="Text_20_body"><style:paragraph-properties style:writing-mode='
                         f'"rl-tb" fo:text-align="{align}"/><style:text-properties '
                         "style:font-name-complex=\"DejaVu Sans\" style:font-family-complex=\"'DejaVu Sans'\" "
                         f'style:font-size-complex="{writer.layout.font_size:g}pt"/></style:style>')
        return f'<text:p text:style-name="{name}">{html.escape(text)}</text:p>'


class XetexFonts:
    """No text: the XeTeX fonts and TeX--XeT switch the right-to-left blocks
    use, set where the body starts (XeTeX loads a system font by name
    without fontspec)."""

    def __init__(self, size):
        self.size = size

    def render(self, producer, writer):
        if producer != "xelatex":
            return ""
        return (r"\TeXXeTstate=1" + "\n" +
                rf'\font\rtlfont="DejaVu Sans:script=arab" at {self.size}pt' + "\n" +
                rf'\font\rtlheadfont="DejaVu Sans/B:script=arab" at {round(1.4 * self.size)}pt')


class OwnPdf:
    """The typesetting of a document that rtl_pdf.py draws: `source` is the
    description it is drawn from, `make` writes the PDF."""

    source_name = "doc.json"

    def __init__(self, doc, form):
        self.doc = doc
        self.form = form

    def blocks(self):
        size = self.doc.layout.font_size
        spaced = self.doc.layout.paragraph_style == "spaced"
        out = [(round(1.6 * size), self.doc.blocks[0].words, size, False, 0.0)]
        for k, b in enumerate(self.doc.blocks[1:], 1):
            if isinstance(b, RtlHeading):
                out.append((round(1.4 * size), b.words, 0.5 * size, True, 0.0))
            elif isinstance(b, RtlParagraph):
                indent = 0.0 if spaced or isinstance(self.doc.blocks[k - 1], RtlHeading) else 1.5 * size
                out.append((size, [v for k, v in b.parts if k == "w"], 0.8 * size if spaced else 0.0, True, indent))
        return out

    def source(self):
        return json.dumps({"form": self.form, "blocks": self.blocks()}, ensure_ascii=False, indent=1)

    def make(self, folder):
        blocks = self.blocks()
        chars = "".join(w for _, words, _, _, _ in blocks for w in words)
        rtl_pdf.write_pdf(folder / "doc.pdf", rtl_pdf.page_streams(blocks, self.form), chars)
        (folder / self.source_name).write_text(self.source(), encoding="utf-8")


KINDS = ("rtl", "section-heads", "addresses")


def producer_for(kind, producer):
    """The producer that sets `kind` for a seed of `producer`: LaTeX for the
    scripts, this file's writer for right-to-left text where pdflatex has no
    face for it."""
    if kind == "rtl" and producer == "pdflatex":
        return "pdfwriter"
    if kind == "section-heads" and producer not in ("pdflatex", "xelatex"):
        return "pdflatex" if producer == "chromium" else "xelatex"
    return producer


def generate_kind(doc, rng, words, paragraph):
    """The blocks of `doc`, of one of KINDS; `paragraph(lines)` gives a
    body paragraph of about that many lines."""
    if doc.layout.kind == "rtl":
        return rtl_document(doc, rng, words)
    if doc.layout.kind == "addresses":
        return addresses_document(doc, rng, words)
    return section_heads_document(doc, rng, words, paragraph)


def _rtl_words(rng, pool, n, sentence=True):
    """`n` words of `pool`, a comma now and then; a sentence ends with a
    full stop."""
    words = [rng.choice(pool) for _ in range(n)]
    for k in range(5, n - 1, rng.randint(6, 11)):
        if pool is ARABIC_WORDS and rng.random() < 0.5:
            words[k] += ARABIC_COMMA
    if sentence:
        words[-1] += "."
    return words


def rtl_document(doc, rng, words):
    """Sections of Arabic or Hebrew under the document's Latin title."""
    pool = ARABIC_WORDS if rng.random() < 0.6 else HEBREW_WORDS
    doc.blocks.append(Heading(1, words.title_words(2, 5)))
    if doc.layout.producer == "xelatex":
        doc.blocks.append(XetexFonts(doc.layout.font_size))
    # The setting is drawn apart from the text, so that a seed's words stay
    # whichever it takes.
    flush_start = random.Random(f"rtl-setting-{doc.seed}").random() < 0.5
    for _ in range(rng.randint(2, 3)):
        doc.blocks.append(RtlHeading(2, _rtl_words(rng, pool, rng.randint(2, 4), sentence=False), flush_start))
        for _ in range(rng.randint(1, 3)):
            doc.blocks.append(RtlParagraph([("w", w) for w in _rtl_words(rng, pool, rng.randint(8, 45))],
                                           doc.layout.justified, flush_start))
    if doc.layout.producer == "pdfwriter":
        doc.own_pdf = OwnPdf(doc, rtl_pdf.FORMS[rng.randrange(len(rtl_pdf.FORMS))])
    return doc


# The running heads' looks: (LaTeX of the head's text, what its case does).
HEAD_STYLES = (r"\small\MakeUppercase{#1}", r"\small\itshape #1", r"\footnotesize\scshape #1", r"\small\slshape #1")


class SectionHead(Heading):
    """A numbered section or subsection that sets the running head."""

    def __init__(self, level, words, number, style):
        super().__init__(level, words, number)
        self.style = style

    def render(self, producer, writer):
        text = " ".join(self.words)
        head = HEAD_STYLES[self.style].replace("#1", f"{self.number}.\\ {text}")
        if self.level == 2:
            return rf"\section*{{{self.number}\quad {text}}}\markboth{{{head}}}{{{head}}}"
        return rf"\subsection*{{{self.number}\quad {text}}}\markright{{{head}}}"


class HeadSetup:
    """No text: fancyhdr's heads from the marks, set where the body starts."""

    def __init__(self, twoside, number_in_head, rule):
        self.twoside, self.number_in_head, self.rule = twoside, number_in_head, rule

    def render(self, producer, writer):
        out = [r"\makeatletter\@twosidetrue\makeatother" if self.twoside else "", r"\pagestyle{fancy}\fancyhf{}", rf"\renewcommand{{\headrulewidth}}{{{'0.4pt' if self.rule else '0pt'}}}"]
        if self.twoside:
            out.append(r"\fancyhead[LE]{\leftmark}\fancyhead[RO]{\rightmark}")
            out.append(r"\fancyhead[RE,LO]{\small\thepage}" if self.number_in_head else r"\fancyfoot[C]{\thepage}")
        else:
            out.append(r"\fancyhead[L]{\rightmark}")
            out.append(r"\fancyhead[R]{\small\thepage}" if self.number_in_head else r"\fancyfoot[C]{\thepage}")
        return "\n".join(out)


def section_heads_document(doc, rng, words, paragraph):
    """A script of numbered sections and subsections, some twenty to forty
    pages."""
    doc.blocks.append(Heading(1, words.title_words(2, 5)))
    style = rng.randrange(len(HEAD_STYLES))
    doc.blocks.append(HeadSetup(rng.random() < 0.7, rng.random() < 0.5, rng.random() < 0.5))
    for s in range(1, rng.randint(2, 3) + 1):
        doc.blocks.append(SectionHead(2, words.title_words(1, 3), str(s), style))
        for sub in range(1, rng.randint(2, 3) + 1):
            doc.blocks.append(SectionHead(3, words.title_words(1, 3), f"{s}.{sub}", style))
            # Two to four pages, so that most heads stand on several.
            for _ in range(rng.randint(18, 26)):
                doc.blocks.append(paragraph(rng.randint(5, 9)))
    return doc


def _folded(text):
    return " ".join(text.replace("\\", "").split()).casefold()


def running_head_faults(doc, markdown):
    """Running heads the Markdown kept: lines outside headings that read as
    a section's head ("3.2. FUNDAMENTALGRUPPE", a page number beside it or
    not)."""
    heads = {_folded(f"{b.number}. {' '.join(b.words)}") for b in doc.blocks if isinstance(b, SectionHead)}
    faults = []
    for line in markdown.splitlines():
        if line.startswith("#"):
            continue
        tokens = _folded(line.strip("*_ ")).split()
        if not tokens:
            continue
        page = lambda t: t.isdigit() and len(t) <= 3
        forms = {" ".join(tokens), " ".join(tokens[1:]) if page(tokens[0]) else "",
                 " ".join(tokens[:-1]) if page(tokens[-1]) else ""}
        if forms & heads:
            faults.append(line.strip())
    return faults


TLDS = ("org", "com", "eu", "net", "int")
EXTENSIONS = ("pdf", "html", "csv", "xlsx")


def _address(rng, names):
    """A web or mail address made of body words."""
    a, b, c, d, e = (rng.choice(names) for _ in range(5))
    shape = rng.randrange(5)
    if shape == 0:
        return f"https://www.{a}-{b}.{rng.choice(TLDS)}/{c}/{d}-{e}.{rng.choice(EXTENSIONS)}"
    if shape == 1:
        return f"http://{a}.{b}.gov.uk/{c}/{d}/"
    if shape == 2:
        return f"www.{a}{b}.{rng.choice(TLDS)}/{c}/{d}"
    if shape == 3:
        return f"{a}.{b}@{c}-{d}.{rng.choice(TLDS)}"
    return f"https://{a}.{rng.choice(TLDS)}/{b}?{c}={d}&{e}={rng.randint(1, 99)}"


class AddressParagraph(Paragraph):
    """Prose with addresses that may break at a line's end: LaTeX allows a
    break after each slash, dot, "@", "?" and "&" (as the url package
    does), Chromium anywhere in the address, Writer where its own line
    breaking allows (after a slash or a hyphen) or anywhere in an address
    longer than the line."""

    def render(self, producer, writer):
        if producer == "libreoffice":
            text = " ".join(html.escape(w, quote=False) for _, w in self.parts)
            return f'<text:p text:style-name="Text_20_body">{text}</text:p>'
        out = []
        for _, w in self.parts:
            if not is_address(w):
                out.append(html.escape(w) if producer == "chromium" else _latex_text(w))
            elif producer == "chromium":
                out.append(f'<span style="overflow-wrap: anywhere">{html.escape(w)}</span>')
            else:
                pieces = []
                for ch in w:
                    pieces.append(_latex_text(ch))
                    if ch in "/.@?&":
                        pieces.append(r"\allowbreak{}")
                out.append(r"\mbox{}" + "".join(pieces))
        text = " ".join(out)
        return f"<p>{text}</p>" if producer == "chromium" else text + "\n"


def _latex_text(text):
    return (text.replace("\\", r"\textbackslash{}").replace("%", r"\%").replace("&", r"\&").replace("#", r"\#")
            .replace("_", r"\_").replace("$", r"\$").replace("~", r"\textasciitilde{}"))


def is_address(word):
    core = word.rstrip(".,;:")
    return "://" in core or core.startswith("www.") or ("@" in core and "." in core.split("@")[-1])


def addresses_document(doc, rng, words):
    """Two narrow columns of prose, an address every few words."""
    doc.layout.columns, doc.layout.fill = 2, "full"
    names = [w for w in vocabulary.BODY_WORDS if w.isalpha() and w.islower() and len(w) > 3]
    doc.blocks.append(Heading(1, words.title_words(2, 5)))
    for _ in range(rng.randint(5, 8)):
        parts = [("w", w) for w in words.words(rng.randint(40, 70))]
        for k in range(4, len(parts) - 2, rng.randint(7, 14)):
            if parts[k - 1][1][-1:].isalnum():
                parts.insert(k, ("w", _address(rng, names)))
        doc.blocks.append(AddressParagraph(parts))
    return doc


def address_faults(truth, markdown):
    """The addresses of the ground truth that the Markdown does not hold
    whole (a link's text or a bare address)."""
    text = " ".join(clean_text(markdown).split())
    return [w.rstrip(".,;:") for w in truth["words"] if is_address(w) and w.rstrip(".,;:") not in text]
