// The document font scan (ToUnicode streams, form XObject walks) and shown
// text decoding on PDFs built in the test.
#include "folioscan/fonts/font_scan.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/shown_text.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::fonts::tounicode {
namespace {

using folioscan::testing::PdfBuilder;
namespace xf = fonts;

// Runs the document font scan and the decoding of shown strings on PDFs assembled in memory. The
// scan collects ToUnicode maps keyed by the object number of their stream; the decoder takes those
// maps, the font tables and a state that lives across calls. The scan tests cover cyclic forms,
// shared or mislabelled streams and the size cap on stream reads. The decoding tests cover what
// happens when a font has no ToUnicode map. This small map sends 0x41 to X and 0x42 to Y, so its
// output cannot be mistaken for plain ASCII.
const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <41> <0058> <42> <0059> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

pdf::Document open(const PdfBuilder& b) {
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(doc).value();
}

TEST(FontScan, FormsThatContainThemselvesAreWalkedOnce) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /X1 4 0 R >> >> >>");
  // Form 4 holds form 5, which holds form 4 again and itself.
  b.set_stream(4, "/Type /XObject /Subtype /Form /Resources << /XObject << /X2 5 0 R >> >>", "");
  // This closes two cycles, 5 to 4 to 5 and 5 to itself, so a walk that did not remember visited
  // forms would never end. The only font sits here, two forms deep, and is found only if nested
  // resources are followed.
  b.set_stream(5, "/Type /XObject /Subtype /Form /Resources << /XObject << /Back 4 0 R /Me 5 0 R >> "
                  "/Font << /F1 6 0 R >> >>", "");
  b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /ToUnicode 7 0 R >>");
  b.set_stream(7, "", kToUnicode);
  auto doc = open(b);
  auto maps = scan_document_char_maps(doc);
  // The key is 7, the ToUnicode stream, and not 6, the font that refers to it.
  ASSERT_EQ(maps.count(7), 1u);
  EXPECT_EQ(maps[7].primary->lookup(0x41).text, "X");
}

TEST(FontScan, SharedToUnicodeBrokenFilterAndInlineStreams) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font "
           "<< /A 4 0 R /B 5 0 R /C 6 0 R /D 8 0 R >> >> >>");
  // Fonts A and B name the same stream 7, which must give one shared entry and not one per font.
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /A /ToUnicode 7 0 R >>");
  b.set(5, "<< /Type /Font /Subtype /TrueType /BaseFont /B /ToUnicode 7 0 R >>");
  b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /C /ToUnicode << /Length 3 >> >>");
  // The filter claims Flate but the data is the plain program: read raw.
  b.set_stream(7, "/Filter /FlateDecode", kToUnicode);
  b.set(8, "<< /Type /Font /Subtype /Type1 /BaseFont /D /Encoding /WinAnsiEncoding >>");
  auto doc = open(b);
  auto maps = scan_document_char_maps(doc);
  // Four fonts leave one entry: A and B share stream 7, C holds a direct dictionary with no object
  // number to serve as key, and D has no ToUnicode at all.
  EXPECT_EQ(maps.size(), 1u);
  ASSERT_EQ(maps.count(7), 1u);
  EXPECT_EQ(maps[7].primary->lookup(0x42).text, "Y");
}

TEST(FontScan, StreamReadsAreCappedWithoutRawFallback) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // A mebibyte of spaces deflates to very little, so the stored stream is small and only its
  // inflated size passes the 4096-byte limit below.
  b.set_flate_stream(3, "", std::string(1 << 20, ' '));
  auto doc = open(b);
  auto s = *doc.object({3, 0});
  EXPECT_FALSE(stream_bytes(s, 4096));  // a bomb is a failure, not raw bytes
  // The same stream read with the default limit gives all 1,048,576 bytes, which shows that the
  // refusal above came from the cap and not from damaged data.
  auto all = stream_bytes(s);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), std::size_t{1} << 20);
}

TEST(ShownText, PredefinedCMapWithoutToUnicode) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /J 4 0 R >> >> >>");
  // /H is a predefined CMap that turns two-byte JIS codes into Adobe-Japan1 CIDs. With no
  // ToUnicode entry, the text has to come from the CID through that character collection.
  b.set(4, "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-H /Encoding /H /DescendantFonts [5 0 R] >>");
  b.set(5, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>");
  auto doc = open(b);
  auto maps = scan_document_char_maps(doc);
  auto pages = doc.pages();
  auto fonts = doc.page_fonts((*pages)[0]);
  // The tables are keyed by the page's resource names, which is why the decoder is later given "J"
  // and not the BaseFont.
  auto tables = xf::build_font_tables(*fonts, maps);
  xf::FontDecodeState state;
  // In JIS X 0208, 0x46 0x7C is 日 and 0x24 0x22 is あ.
  auto d = xf::decode_shown_text("\x46\x7C\x24\x22", "J", maps, tables, state);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->text, fonts::text::utf8_of(0x65E5) + fonts::text::utf8_of(0x3042));
}

TEST(ShownText, FallbacksWithoutTables) {
  fonts::tounicode::DocumentCharMaps maps;
  xf::FontTables tables;
  tables.base_fonts["W"] = "Wingdings";
  tables.base_fonts["M"] = "ABCDEF+CMMI10";
  tables.base_fonts["A"] = "Arial";
  xf::FontDecodeState state;
  // The marker text keeps "no result" distinct from a result that is an empty string.
  auto t = [&](std::string_view bytes, const char* font) {
    auto d = xf::decode_shown_text(bytes, font, maps, tables, state);
    return d ? d->text : std::string("<absent>");
  };
  // Font X is in none of the tables, so the bytes alone decide. Here FE FF marks big-endian UTF-16
  // and is dropped from the text; the next case has no mark and is still read as UTF-16. The
  // explicit lengths keep the embedded zero bytes.
  EXPECT_EQ(t(std::string("\xFE\xFF\0H\0i", 6), "X"), "Hi");
  EXPECT_EQ(t(std::string("\0H\0i", 4), "X"), "Hi");
  // Byte 0x93 is a left double quote in Windows-1252, which suits Arial. The math font CMMI10
  // keeps it as U+0093, even behind a subset prefix.
  EXPECT_EQ(t("\x93", "A"), fonts::text::utf8_of(0x201C));
  EXPECT_EQ(t("\x93", "M"), fonts::text::utf8_of(0x93));
  EXPECT_EQ(t("\xA7" "A", "W"), fonts::text::utf8_of(0x2022) + "A");
  // The state remembers each font's verdict: asked again, in turn, each
  // font answers as the first time.
  EXPECT_EQ(t("\x93", "M"), fonts::text::utf8_of(0x93));
  // One state serves all these calls, so a verdict stored without regard to the font would give
  // Arial the answer of M here.
  EXPECT_EQ(t("\x93", "A"), fonts::text::utf8_of(0x201C));
  EXPECT_EQ(t("\x93", "M"), fonts::text::utf8_of(0x93));
  tables.two_byte["T"] = true;
  // A font flagged two-byte needs an even length: three bytes give a single U+FFFD for the whole
  // string, while the two bytes of the next case come back unchanged, zero byte included.
  EXPECT_EQ(t(std::string("\0A\x81", 3), "T"), fonts::text::utf8_of(0xFFFD));
  EXPECT_EQ(t(std::string("\0A", 2), "T"), std::string("\0A", 2));
}

}  // namespace
}  // namespace folioscan::fonts::tounicode
