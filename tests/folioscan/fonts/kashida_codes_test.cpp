// Kashida codes a font's map leaves out: read as no text, not as the byte's
// character.
#include "folioscan/fonts/kashida_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/shown_text.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::fonts::tounicode {
namespace {

using folioscan::testing::PdfBuilder;

void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v >> 16);
  put16(s, v & 0xFFFF);
}

struct Rect {
  std::int16_t x0, y0, x1, y1;
};

// One glyph of one rectangular contour.
std::string rect_glyph(const Rect& r) {
  std::string g;
  put16(g, 1);
  for (auto v : {r.x0, r.y0, r.x1, r.y1}) put16(g, static_cast<std::uint16_t>(v));
  put16(g, 3);  // last point of the contour
  put16(g, 0);  // no instructions
  g.append(4, '\x01');  // on-curve points, two-byte coordinates
  const std::int16_t xs[] = {r.x0, r.x0, r.x1, r.x1}, ys[] = {r.y0, r.y1, r.y1, r.y0};
  std::int16_t at = 0;
  for (auto x : xs) put16(g, static_cast<std::uint16_t>(static_cast<std::int16_t>(x - at))), at = x;
  at = 0;
  for (auto y : ys) put16(g, static_cast<std::uint16_t>(static_cast<std::int16_t>(y - at))), at = y;
  return g;
}

// A TrueType program of 1000 units an em without glyph names: glyph 1 a
// letter, 2 a flat bar on the baseline (the kashida), 3 a bar above it (a
// hyphen); its (1,0) cmap reads code 0x41 and 0x42 as glyph 1, 0x3A as 2 and
// 0x2D as 3.
std::string kashida_test_program() {
  const std::vector<std::string> glyphs = {"", rect_glyph({50, 0, 550, 600}), rect_glyph({0, 0, 300, 90}),
                                           rect_glyph({50, 250, 300, 330})};
  std::string glyf, loca;
  for (const auto& g : glyphs) {
    put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    glyf += g;
  }
  put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
  const auto n = static_cast<std::uint32_t>(glyphs.size());
  std::string head;
  put32(head, 0x00010000), put32(head, 0x00010000), put32(head, 0), put32(head, 0x5F0F3CF5);
  put16(head, 0), put16(head, 1000);
  head.append(16, '\0');
  for (std::uint32_t v : {0u, 0u, 550u, 600u}) put16(head, v);
  put16(head, 0), put16(head, 8), put16(head, 2), put16(head, 0), put16(head, 0);
  std::string hhea;
  put32(hhea, 0x00010000), put16(hhea, 800), put16(hhea, 0xFF38), put16(hhea, 0), put16(hhea, 600);
  for (int k = 0; k < 3; ++k) put16(hhea, 0);
  put16(hhea, 1), put16(hhea, 0), put16(hhea, 0);
  hhea.append(8, '\0');
  put16(hhea, 0), put16(hhea, n);
  std::string hmtx;
  for (std::uint32_t k = 0; k < n; ++k) put16(hmtx, 600), put16(hmtx, 0);
  std::string maxp;
  put32(maxp, 0x00010000), put16(maxp, n), put16(maxp, 4), put16(maxp, 1);
  for (int k = 0; k < 2; ++k) put16(maxp, 0);
  put16(maxp, 2);
  for (int k = 0; k < 8; ++k) put16(maxp, 0);
  std::string cmap;
  put16(cmap, 0), put16(cmap, 1), put16(cmap, 1), put16(cmap, 0), put32(cmap, 12);
  put16(cmap, 0), put16(cmap, 262), put16(cmap, 0);
  std::string ids(256, '\0');
  ids[0x41] = ids[0x42] = 1, ids[0x3A] = 2, ids[0x2D] = 3;
  cmap += ids;
  std::string post;
  put32(post, 0x00030000);
  post.append(28, '\0');
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"post", post}};
  std::string out;
  put32(out, 0x00010000), put16(out, static_cast<std::uint32_t>(tables.size())), put16(out, 128), put16(out, 3),
      put16(out, 0);
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    put32(out, 0), put32(out, offset + static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    data += bytes;
    data.append((4 - data.size() % 4) % 4, '\0');
  }
  return out + data;
}

std::string to_unicode(const std::string& pairs, int count) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "1 begincodespacerange <00> <FF> endcodespacerange\n" +
         std::to_string(count) + " beginbfchar " + pairs +
         " endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// A page whose simple TrueType font /F1 embeds the test program, with the
// ToUnicode map given.
pdf::Document font_document(const std::string& map) {
  PdfBuilder b = folioscan::testing::one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+Test /FirstChar 0 /LastChar 255 "
           "/FontDescriptor 5 0 R /ToUnicode 7 0 R >>");
  b.set(5, "<< /Type /FontDescriptor /FontName /AAAAAA+Test /Flags 4 /FontBBox [0 0 600 600] /ItalicAngle 0 "
           "/Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 /FontFile2 6 0 R >>");
  const std::string program = kashida_test_program();
  b.set_stream(6, "/Length1 " + std::to_string(program.size()), program);
  b.set_stream(7, "", map);
  return folioscan::testing::open_pdf(b);
}

// The texts the page's font gives the shown strings; "<none>" for no
// decoding at all.
std::vector<std::string> decoded(const pdf::Document& doc, const std::vector<std::string>& shown) {
  auto maps = scan_document_char_maps(doc);
  auto pages = doc.pages();
  auto fonts = doc.page_fonts((*pages)[0]);
  auto tables = fonts::build_font_tables(*fonts, maps);
  fonts::FontDecodeState state;
  std::vector<std::string> out;
  for (const auto& s : shown) {
    auto d = fonts::decode_shown_text(s, "F1", maps, tables, state);
    out.push_back(d ? d->text : "<none>");
  }
  return out;
}

TEST(KashidaCodes, GlyphNames) {
  const struct {
    const char* name;
    bool kashida;
  } cases[] = {{"uni0640", true}, {"tatweel", true}, {"tatweel.long", true}, {"kashida", true},
               {"afii57440", true}, {"uni0641", false}, {"hyphen", false}, {"underscore", false}};
  for (const auto& c : cases) EXPECT_EQ(is_kashida_glyph_name(c.name), c.kashida) << c.name;
}

TEST(KashidaCodes, AFlatBarOnTheBaselineIsTheShape) {
  const struct {
    GlyphBox box;
    std::uint32_t em;
    bool kashida;
    const char* what;
  } cases[] = {
      {{1, -20, 0, 620, 184}, 2048, true, "the bar of a 2048-unit face"},
      {{1, 0, 0, 300, 90}, 1000, true, "a bar on the baseline"},
      {{1, 0, 0, 300, 90}, 0, false, "a face without its size"},
      {{1, 50, 250, 300, 330}, 1000, false, "a hyphen above the baseline"},
      {{1, 0, -150, 500, -75}, 1000, false, "an underscore below it"},
      {{2, 0, 0, 300, 90}, 1000, false, "two contours"},
      {{1, 0, 0, 100, 90}, 1000, false, "a square dot"},
      {{1, 50, 0, 550, 600}, 1000, false, "a letter"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_kashida_shape(c.box, c.em), c.kashida) << c.what;
}

TEST(KashidaCodes, OutlineBoxesOfTheProgram) {
  const std::string program = kashida_test_program();
  auto face = FontFace::open(program);
  ASSERT_TRUE(face);
  EXPECT_FALSE(truetype_glyph_box(*face, 0));  // .notdef draws nothing
  auto bar = truetype_glyph_box(*face, 2);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->contours, 1);
  EXPECT_EQ(bar->x_max, 300);
  EXPECT_EQ(bar->y_max, 90);
  EXPECT_FALSE(truetype_glyph_box(*face, 9));  // past the glyphs
}

TEST(KashidaCodes, AnArabicMapLeavesTheKashidaWithoutText) {
  // U+0628 and U+062A for the letter's codes; the bar (0x3A) and the hyphen
  // (0x2D) left out.
  const auto doc = font_document(to_unicode("<41> <0628> <42> <062A>", 2));
  const auto got = decoded(doc, {"\x41\x3A\x3A\x42", "\x3A\x3A", "\x41\x2D\x42"});
  EXPECT_EQ(got[0], fonts::text::utf8_of(0x0628) + fonts::text::utf8_of(0x062A));
  EXPECT_EQ(got[1], "");  // ink with no text: the stretch of a word
  EXPECT_EQ(got[2], fonts::text::utf8_of(0x0628) + "-" + fonts::text::utf8_of(0x062A));
}

TEST(KashidaCodes, ALatinMapKeepsItsCodes) {
  // The same bar in a face of Latin letters is no kashida to tell.
  const auto doc = font_document(to_unicode("<41> <0041> <42> <0042>", 2));
  EXPECT_EQ(decoded(doc, {"\x41\x3A\x42"})[0], "A:B");
}

}  // namespace
}  // namespace folioscan::fonts::tounicode
