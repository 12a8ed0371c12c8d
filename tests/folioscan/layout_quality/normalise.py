"""Words as the scorer compares them, from the generator's text or the converter's Markdown.

Case is kept. Markup (emphasis, underline and superscript tags, links,
escapes), ligatures, typographic quotes, hyphen variants and the punctuation
around a word are not. Numbers that may be page numbers, section numbers,
footnote markers or table figures are set aside on both sides, so that
furniture the converter keeps or drops does not decide the reading order:
the body's own numbers ("4.2%", "2020", "U.S.") stay.
"""
import re
import unicodedata

_TAGS = re.compile(r"</?(u|sup|sub|b|i|em|strong|br|span)\b[^>]*>", re.I)
_LINK = re.compile(r"!?\[([^\]]*)\]\([^)]*\)")
_FOOTNOTE_REF = re.compile(r"\[\^[^\]]*\]:?")
_SET_ASIDE = re.compile(r"^(\d{1,3}|\d+(\.\d+)+|[\d,]+\.\d+|\d{4}/\d{2})$")
_SUP_MARKER = re.compile(r"<sup>[\s\d*†‡,]*</sup>", re.I)
_MARKER_GLUED = re.compile(r"^((?=.*[A-Za-z%]).*[A-Za-z.%])\d{1,2}$")
_MARKER_LEADING = re.compile(r"^\d{1,2}(?=[A-Z][a-z])")
# A raised figure at a word's start is a note's marker whatever the word's
# case ("¹correspondence"); read before NFKC makes it a figure like any other.
_RAISED_LEADING = re.compile(r"(?<!\S)[\u00b9\u00b2\u00b3\u2070\u2074-\u2079]{1,2}(?=\w)")
_EDGE = "#\"'()[]{}<>.,;:!?*_`~•·‣◦▪–—-|/\\+="

_REPLACE = {
    "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"', "\u00ad": "",
    "\u2010": "-", "\u2011": "-", "\u2212": "-", "\u00a0": " ", "\u2009": " ", "\u202f": " ",
}


def clean_text(text, keep_scripts=False):
    """Markdown or plain text with markup, ligatures and odd spaces undone;
    raised note markers set aside unless keep_scripts."""
    if not keep_scripts:
        text = _RAISED_LEADING.sub("", text)
    text = unicodedata.normalize("NFKC", text)
    for a, b in _REPLACE.items():
        text = text.replace(a, b)
    text = _LINK.sub(r"\1", text)
    text = _FOOTNOTE_REF.sub(" ", text)
    if not keep_scripts:
        text = _SUP_MARKER.sub(" ", text)
    text = _TAGS.sub("", text)
    text = text.replace("\\", "")
    return text


def word(token):
    """One token as compared: its edge punctuation gone, a hyphen inside
    joined; empty for a number set aside."""
    token = token.strip(_EDGE)
    if _SET_ASIDE.match(token):
        return ""
    # A word broken at a line end and joined with its hyphen kept: the body
    # vocabulary has no hyphenated words.
    if "-" in token and re.fullmatch(r"[A-Za-z]+(-[A-Za-z]+)+", token):
        token = token.replace("-", "")
    glued = _MARKER_GLUED.match(token)
    if glued:  # a footnote marker run into its word ("No.7" reads "No." on both sides)
        token = glued.group(1).strip(_EDGE)
        if _SET_ASIDE.match(token):
            return ""
    # A note's marker run into the note's first word ("¹Reprint").
    token = _MARKER_LEADING.sub("", token)
    return token


def words(text):
    """The compared words of a text, numbers set aside."""
    out = []
    for raw in clean_text(text).split():
        w = word(raw)
        if w.strip("."):
            out.append(w)
    return out


def cell(text):
    """A table cell as the table scores compare it: lowercase letters and
    digits, its scripts as printed (a unit's power is part of the cell)."""
    return "".join(ch for ch in clean_text(text, keep_scripts=True).lower() if ch.isalnum())


# Characters a reader of a formula sees; a few have two forms in fonts.
SYMBOL_FORMS = {"ϵ": "ε", "ϕ": "φ", "ϑ": "θ", "Σ": "∑", "∆": "Δ", "µ": "μ"}


def symbols(text):
    """Non-ASCII characters of a text, each in one form."""
    text = unicodedata.normalize("NFC", text)
    return [SYMBOL_FORMS.get(ch, ch) for ch in text if ord(ch) > 127]
