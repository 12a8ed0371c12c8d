#!/usr/bin/python3
"""Rewrites the embedded Type 1 programs of a PDF (FontFile) as bare CFF
programs (FontFile3 /Type1C) that keep each program's built-in encoding: the
form Ghostscript and Distiller give TeX's fonts. The font dictionaries are left
as they are (no /Encoding, no ToUnicode when pdfTeX wrote none).

  type1_to_cff.py IN.pdf OUT.pdf

Uses qpdf (JSON in and out) and fontTools.
"""
import base64
import io
import json
import os
import subprocess
import sys
import tempfile
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.t1Lib import T1Font

# pdfTeX leaves out the trailer of zeros (Length3 0) that fontTools' reader
# looks for after the encrypted part.
TRAILER = b"\n" + (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"


def cff_of(program):
    if b"cleartomark" not in program[-1024:]:
        program += TRAILER
    with tempfile.NamedTemporaryFile(suffix=".pfa") as f:
        f.write(program)
        f.flush()
        t1 = T1Font(f.name, kind="OTHER")
        t1.parse()
    glyphs = t1.getGlyphSet()
    order = [".notdef"] + sorted(n for n in glyphs.keys() if n != ".notdef")
    charstrings = {}
    for name in order:
        glyphs[name].draw(T2CharStringPen(None, glyphs))  # sets the width
        pen = T2CharStringPen(glyphs[name].width, glyphs)
        glyphs[name].draw(pen)
        charstrings[name] = pen.getCharString()
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCFF(t1["FontName"], {"FullName": t1["FontName"]}, charstrings, {})
    cff = fb.font["CFF "].cff
    top = cff.topDictIndex[0]
    top.Encoding = [n if n in glyphs else ".notdef" for n in t1["Encoding"]]
    top.FontMatrix = t1["FontMatrix"]
    out = io.BytesIO()
    cff.compile(out, fb.font)
    return out.getvalue()


def main():
    src, dst = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "in.json")
        subprocess.run(["qpdf", "--json-output", "--json-stream-data=inline", src, dump], check=True)
        with open(dump) as f:
            doc = json.load(f)
        objects = doc["qpdf"][1]
        changed = {}
        for key, obj in objects.items():
            d = obj.get("value")
            if not isinstance(d, dict) or d.get("/Type") != "/FontDescriptor" or "/FontFile" not in d:
                continue
            program_key = "obj:" + d["/FontFile"]
            stream = objects[program_key]["stream"]
            data = base64.b64decode(stream["data"])
            if stream["dict"].get("/Filter") == "/FlateDecode":
                data = zlib.decompress(data)
            changed[program_key] = {"stream": {"dict": {"/Subtype": "/Type1C"},
                                               "data": base64.b64encode(cff_of(data)).decode()}}
            d["/FontFile3"] = d.pop("/FontFile")
            changed[key] = obj
        update = os.path.join(tmp, "update.json")
        with open(update, "w") as f:
            json.dump({"qpdf": [doc["qpdf"][0], changed]}, f)
        subprocess.run(["qpdf", src, "--update-from-json=" + update, dst], check=True)


if __name__ == "__main__":
    main()
