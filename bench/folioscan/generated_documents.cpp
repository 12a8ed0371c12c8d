// The generated benchmark documents.
#include "folioscan/generated_documents.h"

#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace folioscan::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kLinesPerPage = 45;
// 40 rows of 17 points run from y 740 down to 60, so the table stays on a 792-point page.
constexpr int kTableRows = 40;
constexpr int kTableColumns = 6;

// A stream object: its dictionary entries (without << >>) and its data,
// Flate-compressed when asked.
std::string stream_object(const std::string& entries, const std::string& data, bool compress) {
  std::string body = data;
  std::string filter;
  if (compress) {
    // `size` goes in as the capacity of the buffer, the worst case for this input, and comes back
    // from `compress2` as the bytes written. The second resize cuts the unused tail, which would
    // otherwise be counted in /Length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    body.resize(size);
    compress2(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    body.resize(size);
    filter = " /Filter /FlateDecode";
  }
  // /Length counts the body as stored, after compression, and leaves out the newline before
  // endstream.
  return "<< " + entries + filter + " /Length " + std::to_string(body.size()) + " >>\nstream\n" + body +
         "\nendstream";
}


// Lines of Helvetica text shown with TJ kerning, one uncompressed content
// stream per page, each page naming its own resources.
std::string text_lines_document(int pages) {
  // An object's number is its index plus one. Object 2, the page tree, holds its place with an
  // empty string until the loop has collected the page references.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");  // 3
  for (int i = 0; i < pages; ++i) {
    std::string content = "BT /F1 11 Tf 72 760 Td 13 TL ";
    // In TJ, -250 widens the gap by 250 thousandths of the font size, here 2.75 points, so the
    // space between the two strings is a movement and not a character.
    for (int l = 0; l < kLinesPerPage; ++l)
      content += "[(Line " + std::to_string(l) + " of page " + std::to_string(i + 1) +
                 ": the quick brown fox jumps) -250 (over the lazy dog.)] TJ T* ";
    content += "ET 72 100 m 540 100 l S";
    // The number the next pushed object will get. With three objects in place the first page is 4
    // and its content 5, so page and content must be pushed in this order.
    const std::size_t page_obj = objs.size() + 1;
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents " + std::to_string(page_obj + 1) + " 0 R >>");
    objs.push_back(stream_object("", content, false));
    kids += std::to_string(page_obj) + " 0 R ";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return pdf_file(objs);
}

// A ruled table per page: cells of short Times and Courier strings with
// character and word spacing, filled header rectangles and ruling lines, in a
// compressed content stream; the fonts are inherited from the page tree.
std::string ruled_table_document(int pages) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");  // 3
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");      // 4
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>");   // 5
  const double left = 50, top = 740, col = 85, row = 17;
  for (int i = 0; i < pages; ++i) {
    // The header fill is painted first so that rules and text lie on top of it; `0 g` then returns
    // to black. It covers y 723 to 740, the first row.
    std::string c = "0.85 g 50 " + std::to_string(top - row) + " " + std::to_string(col * kTableColumns) + " " +
                    std::to_string(row) + " re f 0 g 0.5 w ";
    // One more rule than rows, to close the table at the bottom: 41 across and, in the next loop,
    // 7 down.
    for (int r = 0; r <= kTableRows; ++r) {
      const double y = top - row * r;
      c += std::to_string(left) + " " + std::to_string(y) + " m " + std::to_string(left + col * kTableColumns) + " " +
           std::to_string(y) + " l S ";
    }
    for (int k = 0; k <= kTableColumns; ++k) {
      const double x = left + col * k;
      c += std::to_string(x) + " " + std::to_string(top) + " m " + std::to_string(x) + " " +
           std::to_string(top - row * kTableRows) + " l S ";
    }
    c += "BT ";
    for (int r = 0; r < kTableRows; ++r) {
      for (int k = 0; k < kTableColumns; ++k) {
        // Font and spacing persist from one cell to the next, so each choice sets all three;
        // without the zeros, the spacing of the last cell in a row would carry into the next ID.
        const char* font = r == 0 ? "/F3 9 Tf 0 Tc 0 Tw " : (k == 0 ? "/F2 8 Tf 0 Tc 0 Tw " : "/F1 9 Tf 0.2 Tc 1.5 Tw ");
        // IDs differ between pages because rows stay below 100: row 5 of the second page is
        // "ID-105". In the other cells the remainder applies to the whole product: page 1, row 1,
        // column 2 gives 1 * 4 * 8, "32 units".
        std::string cell = r == 0 ? "Column " + std::to_string(k + 1)
                                  : (k == 0 ? "ID-" + std::to_string(i * 100 + r)
                                            : std::to_string((i + 1) * (r + 3) * (k + 7) % 100000) + " units");
        c += std::string(font) + "1 0 0 1 " + std::to_string(left + col * k + 3) + " " +
             std::to_string(top - row * (r + 1) + 5) + " Tm (" + cell + ") Tj ";
      }
    }
    c += "ET";
    const std::size_t page_obj = objs.size() + 1;
    // No /MediaBox or /Resources here: both come from the page tree node written after the loop.
    objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page_obj + 1) + " 0 R >>");
    objs.push_back(stream_object("", c, true));
    kids += std::to_string(page_obj) + " 0 R ";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
            " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> >>";
  return pdf_file(objs);
}

// Pages whose body is a form XObject of their own, painted scaled, under a
// running header form shared by every page; the body font has a Differences
// encoding.
std::string form_pages_document(int pages) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                 "/BaseEncoding /WinAnsiEncoding /Differences [39 /quoteright 96 /quoteleft] >> >>");  // 3
  objs.push_back(stream_object("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                               "/Resources << /Font << /H1 3 0 R >> >>",
                               "BT /H1 9 Tf 72 770 Td (Generated report - running header) Tj ET 72 765 m 540 765 l S",
                               true));  // 4
  for (int i = 0; i < pages; ++i) {
    // The closing ' of each string is the operator that moves down a line and then shows the text.
    // The first line is therefore at -12 and the last at -540, inside the form's /BBox.
    std::string body = "BT /B1 10 Tf 12 TL 0 0 Td ";
    for (int l = 0; l < kLinesPerPage; ++l)
      body += "(Paragraph line " + std::to_string(l) + " on page " + std::to_string(i + 1) +
              ", shown in a form: it's `quoted' text.) ' ";
    body += "ET";
    // Three objects per page, pushed as page, content and body form: the first page is 5, its
    // content 6 and its form 7.
    const std::size_t page_obj = objs.size() + 1;
    const std::string form = std::to_string(page_obj + 2) + " 0 R";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Hd 4 0 R /Bd " +
                   form + " >> >> /Contents " + std::to_string(page_obj + 1) + " 0 R >>");
    // The header is drawn unscaled. The body's origin moves to (60, 700) at 0.95 scale, so its
    // 10-point text appears at 9.5; q and Q keep that matrix to the body.
    objs.push_back(stream_object("", "/Hd Do q 0.95 0 0 0.95 60 700 cm /Bd Do Q", false));
    objs.push_back(stream_object("/Type /XObject /Subtype /Form /BBox [0 -600 520 20] "
                                 "/Resources << /Font << /B1 3 0 R >> >>",
                                 body, true));
    kids += std::to_string(page_obj) + " 0 R ";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return pdf_file(objs);
}

// About 72 KB on disk: one page whose compressed content stream expands to some 57 MB
// of operators each preceded by a few thousand numbers, after one line of text.
constexpr int kPiledOperators = 7000;
// Each "0 " is two bytes, so one pile is 8,200 bytes and 7,000 of them make about 57.4 MB.
constexpr int kOperandsPerOperator = 4100;

std::string operand_pile() {
  std::string pile;
  for (int i = 0; i < kOperandsPerOperator; ++i) pile += "0 ";
  std::string c = "BT /F1 12 Tf 72 700 Td (Operand pile) Tj ET ";
  // Three bytes cover the longer operator, "Tz ", so the string never reallocates while it grows.
  c.reserve(c.size() + static_cast<std::size_t>(kPiledOperators) * (pile.size() + 3));
  for (int i = 0; i < kPiledOperators; ++i) c += pile + (i % 2 ? "w " : "Tz ");
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                                   "/F1 5 0 R >> >> /Contents 4 0 R >>",
                                   stream_object("", c, true),
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  return pdf_file(objs);
}

// Written once per run, removed when the benchmark exits.
class GeneratedFile {
 public:
  // The process id keeps benchmarks running at the same time apart, and `kind` separates the files
  // of one process.
  GeneratedFile(const char* kind, std::string (*build)())
      : path_((fs::temp_directory_path() / ("folioscan-bench-" + std::to_string(getpid()) + "-" + kind + ".pdf"))
                  .string()) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path can be used.
    std::ofstream(path_, std::ios::binary) << build();
  }
  ~GeneratedFile() {
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// Numbers the objects by position, so callers must write their references to match and put the
// catalog first: the trailer names object 1 as /Root.
std::string pdf_file(const std::vector<std::string>& objs) {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objs.size(); ++i) {
    // Taken before the object is appended, so the offset points at its number, as the table
    // requires.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The count includes entry 0, the head of the free list, hence one more than the objects.
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[32];
    // An entry must be exactly 20 bytes, which is why a space precedes the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The file is built on the first call, and later calls return the same path. A first call inside a
// timed loop would count the writing too.
const std::string& generated_document() {
  static const GeneratedFile text("text", [] { return text_lines_document(kGeneratedPages); });
  return text.path();
}

const std::string& ruled_table_document_path() {
  static const GeneratedFile table("table", [] { return ruled_table_document(kGeneratedPages); });
  return table.path();
}

const std::vector<std::string>& generated_documents() {
  static const GeneratedFile forms("forms", [] { return form_pages_document(kGeneratedPages); });
  // The order is what benchmark arguments index: 0 text, 1 tables, 2 forms. The first call writes
  // whichever files do not exist yet, even if only one is wanted.
  static const std::vector<std::string> all = {generated_document(), ruled_table_document_path(), forms.path()};
  return all;
}

// Same order as `generated_documents`, but built in memory on every call, with no file written.
std::vector<std::string> generated_document_bytes(int pages) {
  return {text_lines_document(pages), ruled_table_document(pages), form_pages_document(pages)};
}

const std::string& operand_pile_document() {
  static const GeneratedFile pile("pile", operand_pile);
  return pile.path();
}

}  // namespace folioscan::bench
