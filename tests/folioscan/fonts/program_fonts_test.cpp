// What embedded programs tell: blank glyphs (as spaces in ToUnicode repairs and
// as blank codes of symbolic TrueType fonts), glyph-index names, and the
// program's own style; each program read once per document through the cache.
#include <gtest/gtest.h>

#include <optional>
#include <unordered_map>

#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/map_repairs.h"
#include "folioscan/fonts/program_glyphs.h"

namespace folioscan::fonts {
namespace {

using folioscan::testing::font_object;
using folioscan::testing::one_font_pdf;
using folioscan::testing::open_pdf;
using folioscan::testing::PdfBuilder;
using folioscan::testing::test_program;

const char* kBlankToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "5 beginbfchar <0001> <0041> <0002> <0042> <0003> <0001> <0004> <0002> <0005> <0003> endbfchar\n"
    "5 beginbfchar <0010> <0061> <0011> <0062> <0012> <0063> <0013> <0064> <0014> <0065> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// A Type0 font over an embedded TrueType program; its ToUnicode map gives
// codes 3 to 5, whose glyphs are blank, only control characters.
PdfBuilder type0_pdf(const std::string& program) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+VtTest /Encoding /Identity-H "
           "/DescendantFonts [5 0 R] /ToUnicode 6 0 R >>");
  b.set(5, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+VtTest "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
           "/FontDescriptor 7 0 R /W [1 [600 600 250 250 250]] >>");
  b.set_stream(6, "", kBlankToUnicode);
  b.set(7, "<< /Type /FontDescriptor /FontName /ABCDEF+VtTest /Flags 4 /FontFile2 8 0 R >>");
  b.set_flate_stream(8, "", program);
  return b;
}

TEST(ProgramFonts, BlankGlyphRepairsControlOnlyCodeAsSpace) {
  auto doc = open_pdf(type0_pdf(test_program("cid_blank.ttf")));
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  ASSERT_EQ(maps.count(6), 1u);
  const auto& m = *maps[6].primary;
  EXPECT_EQ(m.lookup(1).text, "A");
  EXPECT_EQ(m.lookup(2).text, "B");
  for (std::uint16_t code : {3, 4, 5}) {
    auto l = m.lookup(code);
    EXPECT_TRUE(l.mapped()) << code;
    EXPECT_EQ(l.text, " ") << code;
  }
}

TEST(ProgramFonts, ProgramWithoutOutlinesRepairsNothing) {
  auto doc = open_pdf(type0_pdf(test_program("cid_hollow.ttf")));
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  ASSERT_EQ(maps.count(6), 1u);
  for (std::uint16_t code : {3, 4, 5}) {
    EXPECT_EQ(maps[6].primary->lookup(code).kind, fonts::tounicode::LookupKind::ControlOnly) << code;
  }
}

// A simple TrueType font over a test program, with extra font entries and
// descriptor flags.
PdfBuilder truetype_pdf(const std::string& program, const std::string& font_extra, const std::string& flags) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /VtTest /FontDescriptor 5 0 R " + font_extra + " >>");
  b.set(5, "<< /Type /FontDescriptor /FontName /VtTest /Flags " + flags + " /FontFile2 6 0 R >>");
  b.set_flate_stream(6, "", program);
  b.set(7, "4");
  return b;
}

TEST(ProgramFonts, BlankGlyphCodesOfSymbolicTrueType) {
  struct Case {
    const char* program;
    const char* font_extra;
    const char* flags;
    std::set<std::uint8_t> want;
  };
  const Case cases[] = {
      {"blank.ttf", "", "4", {32}},
      {"hollow.ttf", "", "4", {}},                                 // no glyph has an outline
      {"blank.ttf", "/Encoding /WinAnsiEncoding", "4", {}},        // an Encoding says more
      {"blank.ttf", "", "32", {}},                                 // not symbolic
      {"blank.ttf", "", "7 0 R", {}},                              // flags by reference
  };
  for (const auto& c : cases) {
    auto doc = open_pdf(truetype_pdf(test_program(c.program), c.font_extra, c.flags));
    FontProgramCache cache;
    EXPECT_EQ(blank_glyph_codes(font_object(doc), cache), c.want) << c.program << " " << c.font_extra << c.flags;
  }
}

TEST(ProgramFonts, BlankGlyphCodesComeFromTheCacheOnceRead) {
  auto doc = open_pdf(truetype_pdf(test_program("blank.ttf"), "", "4"));
  FontProgramCache cache;
  EXPECT_EQ(blank_glyph_codes(font_object(doc), cache), std::set<std::uint8_t>{32});
  ASSERT_EQ(cache.program_blank_codes.size(), 1u);
  cache.program_blank_codes.begin()->second = {99};
  EXPECT_EQ(blank_glyph_codes(font_object(doc), cache), std::set<std::uint8_t>{99});
}

TEST(ProgramFonts, GlyphIndexNamesResolveThroughTheProgramCmap) {
  auto doc = open_pdf(truetype_pdf(test_program("unnamed.ttf"),
                                   "/Encoding << /Differences [65 /g36 /g37 /g17] >>", "32"));
  FontProgramCache cache;
  std::vector<std::pair<std::uint8_t, std::string>> names{{0x41, "g36"}, {0x42, "g37"}, {0x43, "g17"}};
  auto codes = program_glyph_codes(font_object(doc), names, cache);
  EXPECT_EQ(codes, (std::map<std::uint8_t, std::string>{{0x41, "A"}, {0x42, "B"}}));
  // Asked again, the names are answered from the cache, misses included.
  auto& texts = cache.program_glyph_texts.begin()->second;
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_FALSE(texts.at("g17"));
  texts["g36"] = "Z";
  codes = program_glyph_codes(font_object(doc), names, cache);
  EXPECT_EQ(codes.at(0x41), "Z");
}

TEST(ProgramFonts, CollectionFacesThatDoNotParseAreLeftOut) {
  // A collection header naming two faces: the first offset points nowhere.
  std::string ttf = test_program("unnamed.ttf");
  std::string ttc("ttcf\0\1\0\0\0\0\0\2", 12);
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::uint32_t header = 20;
  ttc += be32(0xFFFFFF00u) + be32(header);
  // The face's table offsets count from the start of the file: shift them.
  std::string face = ttf;
  const auto tables = static_cast<std::uint16_t>((static_cast<unsigned char>(face[4]) << 8) |
                                                 static_cast<unsigned char>(face[5]));
  for (std::uint16_t t = 0; t < tables; ++t) {
    std::size_t at = 12 + 16 * std::size_t{t} + 8;
    std::uint32_t off = (std::uint32_t{static_cast<unsigned char>(face[at])} << 24) |
                        (std::uint32_t{static_cast<unsigned char>(face[at + 1])} << 16) |
                        (std::uint32_t{static_cast<unsigned char>(face[at + 2])} << 8) |
                        static_cast<unsigned char>(face[at + 3]);
    face.replace(at, 4, be32(off + header));
  }
  auto entries = program_entries(ttc + face);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(resolve_program_glyph_name(entries, "g36"), "A");
  EXPECT_EQ(resolve_program_glyph_name(entries, "glyph37"), "B");
  EXPECT_FALSE(resolve_program_glyph_name(entries, "notaglyph"));
}

TEST(ProgramFonts, BareCffEntryNamesItsGlyphs) {
  auto entries = program_entries(test_program("greek.cff"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(resolve_program_glyph_name(entries, "beta"), "\xCE\xB2");
  EXPECT_EQ(resolve_program_glyph_name(entries, "g3"), "\xCE\xB1");  // glyph 3 is alpha
  EXPECT_FALSE(entry_glyph_by_cid(entries[0], 3));                   // not CID-keyed
}

// A Type1 font over encoded.cff, a bare CFF program with its own encoding;
// `font_extra` adds entries to the font dictionary.
PdfBuilder type1c_pdf(const std::string& font_extra) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+VtTest-Math /FontDescriptor 5 0 R " + font_extra +
               " >>");
  b.set(5, "<< /Type /FontDescriptor /FontName /ABCDEF+VtTest-Math /Flags 4 /FontFile3 6 0 R >>");
  b.set_flate_stream(6, "/Subtype /Type1C", test_program("encoded.cff"));
  b.set_stream(7, "", kBlankToUnicode);
  return b;
}

// Without an /Encoding the codes are those of the program's own encoding,
// named by its glyphs; the Unicode map FreeType makes up from the glyph names
// says nothing about them (it has U+002E for the period, shown as 0x3A).
TEST(ProgramFonts, BareCffBuiltInEncodingGivesTheCodes) {
  const std::string u0338 = "\xCC\xB8";
  const struct {
    std::uint8_t code;
    std::optional<std::string> text;
  } codes[] = {
      {0x0B, "\xCE\xB1"},      // alpha
      {0x2E, "\xE2\x96\xB7"},  // triangleright, a TeX name
      {0x32, "\xE2\x88\x88"},  // element
      {0x36, u0338},            // negationslash: the mark alone stays
      {0x3A, "."},
      {0x41, "A"},
      {0x30, std::nullopt},  // parenlefttp: a private-use value
      {0x37, std::nullopt},  // mapsto: no text
      {0x42, std::nullopt},  // no glyph
  };
  auto doc = open_pdf(type1c_pdf(""));
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  ASSERT_EQ(maps.count(6), 1u);
  for (const auto& c : codes) {
    auto l = maps[6].primary->lookup(c.code);
    EXPECT_EQ(l.mapped(), c.text.has_value()) << int(c.code);
    if (c.text) {
      EXPECT_EQ(l.text, *c.text) << int(c.code);
    }
  }
  // With a ToUnicode map the program's encoding is the fallback map.
  auto with_map = open_pdf(type1c_pdf("/ToUnicode 7 0 R"));
  auto fallback = fonts::tounicode::simple_font_fallback_char_map(font_object(with_map));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->lookup(0x2E).text, "\xE2\x96\xB7");
  // An /Encoding of the font's own overrides the program's.
  for (const char* encoding : {"/Encoding /WinAnsiEncoding", "/Encoding << /Differences [65 /B] >>"}) {
    auto named = open_pdf(type1c_pdf(encoding));
    EXPECT_EQ(fonts::tounicode::scan_document_char_maps(named).count(6), 0u) << encoding;
    auto f = fonts::tounicode::simple_font_fallback_char_map(font_object(named));
    EXPECT_TRUE(!f || f->lookup(0x2E).text != "\xE2\x96\xB7") << encoding;
  }
}

// The charset's CIDs of glyphs start to end; a CID two glyphs share keeps the
// higher glyph.
TEST(ProgramFonts, CidGlyphMapKeepsTheHigherGlyph) {
  using Map = std::unordered_map<std::uint32_t, std::uint32_t>;
  auto cid = folioscan::fonts::FontFace::open(test_program("cid_repeat.cff"));
  auto named = folioscan::fonts::FontFace::open(test_program("greek.cff"));
  ASSERT_TRUE(cid && named);
  const struct {
    const folioscan::fonts::FontFace* face;
    std::uint32_t start, end;
    Map want;
  } cases[] = {
      {&*cid, 0, 4, {{0, 0}, {1, 1}, {5, 3}}},
      {&*cid, 0, 3, {{0, 0}, {1, 1}, {5, 2}}},
      {&*cid, 2, 4, {{5, 3}}},
      {&*cid, 0, 0, {}},
      {&*named, 0, 7, {}},  // name-keyed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fonts::tounicode::collect_cid_glyph_map(*c.face, c.start, c.end), c.want) << c.start << "-" << c.end;
  }
}

TEST(ProgramFonts, ProgramStyleFromTables) {
  auto doc = open_pdf(truetype_pdf(test_program("blank.ttf"), "", "4"));
  auto fd = *doc.object({5, 0});
  FontStyle s = program_style(*fd.get("FontFile2"));
  EXPECT_TRUE(s.bold);
  EXPECT_TRUE(s.italic);
  EXPECT_EQ(s.weight, 700);
  EXPECT_EQ(s.fixed_pitch, common::kFixedPitch);
  EXPECT_EQ(s.bold_source, kBoldFromFlags);
  auto plain = open_pdf(truetype_pdf(test_program("hollow.ttf"), "", "4"));
  FontStyle p = program_style(*doc.object({5, 0})->get("FontFile2"));
  FontStyle h = program_style(*plain.object({5, 0})->get("FontFile2"));
  EXPECT_NE(p, h);
  EXPECT_FALSE(h.bold || h.italic);
  EXPECT_EQ(h.weight, 400);
  EXPECT_EQ(h.fixed_pitch, common::kPitchUndetermined);
  // Not a stream: the neutral style.
  EXPECT_EQ(program_style(*doc.object({7, 0})), FontStyle{});
}

TEST(ProgramFonts, BareCffStyleFromItsName) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+VtTest /FontDescriptor 5 0 R >>");
  b.set(5, "<< /Type /FontDescriptor /Flags 32 /FontFile3 6 0 R >>");
  b.set_flate_stream(6, "/Subtype /Type1C", test_program("greek.cff"));
  auto doc = open_pdf(b);
  FontProgramCache cache;
  FontStyle s = font_style_info(font_object(doc), cache);
  EXPECT_TRUE(s.bold);
  EXPECT_TRUE(s.italic);
  EXPECT_EQ(s.weight, 700);
  EXPECT_EQ(s.bold_source, kBoldFromName);
  EXPECT_EQ(s.fixed_pitch, common::kPitchUndetermined);
}

}  // namespace
}  // namespace folioscan::fonts

namespace folioscan::fonts {
namespace {

TEST(ProgramFonts, DecompressionBombsAreDecodeFailures) {
  // A program and a ToUnicode map that inflate past their caps.
  auto b = folioscan::testing::one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /VtTest /ToUnicode 7 0 R /FontDescriptor 5 0 R >>");
  b.set(5, "<< /Type /FontDescriptor /Flags 4 /FontFile2 6 0 R >>");
  b.set_flate_stream(6, "", std::string(folioscan::fonts::kMaxFontProgramBytes + 1, '\0'));
  b.set_flate_stream(7, "", std::string(fonts::tounicode::kMaxCMapStreamBytes + 1, ' '));
  auto doc = folioscan::testing::open_pdf(b);
  auto font = folioscan::testing::font_object(doc);
  EXPECT_FALSE(stream_bytes_by_id(*doc.object({5, 0})->get("FontFile2")));
  FontProgramCache cache;
  EXPECT_TRUE(blank_glyph_codes(font, cache).empty());
  EXPECT_EQ(cache.program_blank_codes.size(), 1u);
  EXPECT_EQ(font_style_info(font, cache), FontStyle{});
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  EXPECT_FALSE(maps.count(7));
}

}  // namespace
}  // namespace folioscan::fonts
