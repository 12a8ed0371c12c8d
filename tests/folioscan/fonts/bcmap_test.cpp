// The built-in binary CMaps, the override folder, usecmap chains and the
// Japan1 and Korea1 collections.
#include "folioscan/fonts/bcmap.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "folioscan/fonts/builtin_bcmaps.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/document.h"
#include "folioscan/pdf/pdf_builder.h"
#include "support/remove_folder.h"

namespace folioscan::fonts::tounicode {
namespace {


// A fresh override folder, unset again when the test ends.
class OverrideDir {
 public:
  OverrideDir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("folioscan-bcmaps-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ::setenv("FOLIOSCAN_BCMAPS_DIR", dir_.c_str(), 1);
  }
  ~OverrideDir() {
    ::unsetenv("FOLIOSCAN_BCMAPS_DIR");
    test_support::remove_folder(dir_);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path dir_;
};

// A bcmap string record: kind 7 subkind 1 (usecmap) with the name.
std::string usecmap_record(const std::string& name) {
  std::string r(1, static_cast<char>(0xE1));
  r.push_back(static_cast<char>(name.size()));
  for (char c : name) r.push_back(c);
  return r;
}

TEST(BuiltinBcmaps, EveryFileIsThereAndParses) {
  std::size_t bcmaps = 0;
  for (const auto& f : kBuiltinBcmapFiles) {
    std::string name = f.name;
    if (name == "LICENSE") continue;
    ++bcmaps;
    ASSERT_GE(name.size(), 7u);
    std::string cmap = name.substr(0, name.size() - 6);
    std::string_view bytes(reinterpret_cast<const char*>(f.data), f.size);
    EXPECT_TRUE(parse_bcmap_to_unicode(bytes).ok()) << name;
    EXPECT_TRUE(load_predefined_cid_cmap(cmap).has_value()) << name;
    if (cmap.ends_with("UCS2") && cmap.starts_with("Adobe-")) {
      EXPECT_TRUE(load_ucs2_bcmap(cmap).has_value()) << name;
    }
  }
  EXPECT_EQ(bcmaps, 168u);
  EXPECT_TRUE(builtin_bcmaps_get_entry("Adobe-Japan1-UCS2.bcmap"));
  EXPECT_FALSE(builtin_bcmaps_get_entry("Adobe-Japan2-UCS2.bcmap"));
  EXPECT_FALSE(builtin_bcmaps_get_entry("unijis-ucs2-h.bcmap"));
}

TEST(Japan1, Ucs2MapReadsAsDocumented) {
  auto m = load_adobe_ucs2_cmap("Japan1");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code_length, 2);
  EXPECT_EQ(m->lookup(0).text, fonts::text::utf8_of(0xFFFD));
  EXPECT_EQ(m->lookup(1).text, " ");
  EXPECT_EQ(m->lookup(0x0CD4).text, fonts::text::utf8_of(0x65E5));  // 日
  // CIDs whose destination is a surrogate pair (Extension B) stay unmapped.
  std::size_t supplementary = 0;
  for (const auto& [c, t] : m->code_texts) supplementary += fonts::text::decode_utf8(t).front() > 0xFFFF;
  EXPECT_EQ(supplementary, 0u);
}

TEST(Japan1, VerticalBuildsOnHorizontalThroughUsecmap) {
  auto h = load_predefined_cid_cmap("90ms-RKSJ-H");
  auto v = load_predefined_cid_cmap("90ms-RKSJ-V");
  ASSERT_TRUE(h && v);
  EXPECT_EQ(v->code_bytes, 2);
  EXPECT_GE(v->code_to_cid.size(), h->code_to_cid.size());
  std::size_t same = 0, differ = 0;
  for (const auto& [code, cid] : h->code_to_cid) {
    auto it = v->code_to_cid.find(code);
    ASSERT_NE(it, v->code_to_cid.end());
    (it->second == cid ? same : differ)++;
  }
  EXPECT_GT(same, 7000u);
  EXPECT_GT(differ, 0u);  // the vertical forms
  EXPECT_FALSE(load_ucs2_bcmap("UniJIS-UCS2-H"));  // exists, but holds no bf records
  EXPECT_FALSE(load_ucs2_bcmap("UCS"));
}

TEST(Korea1, BuiltInTableNotTheBinaryFile) {
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.set(3, "<< /CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> >>");
  b.set(4, "<< /CIDSystemInfo << /Registry (Adobe) /Ordering (korea1) >> >>");
  b.set(5, "<< /CIDSystemInfo << /Registry (Adobe) /Ordering /Korea1 >> >>");
  b.set(6, "<< /CIDSystemInfo 7 0 R >>");
  b.set(7, "<< /Registry (Adobe) /Ordering (Japan1) >>");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  auto m = predefined_cmap_from_cid_system_info(*doc->object({3, 0}));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lookup(1).text, " ");
  EXPECT_EQ(m->lookup(95).text, "~");
  EXPECT_EQ(m->lookup(18154).text, fonts::text::utf8_of(0xD7A3));
  EXPECT_EQ(m->lookup(8637).text, fonts::text::utf8_of(0x2756));
  EXPECT_EQ(m->lookup(104).text, fonts::text::utf8_of(0x30FB));
  EXPECT_EQ(m->lookup(0).kind, LookupKind::Unmapped);  // the UCS2 file maps it; the table does not
  EXPECT_EQ(m->lookup(96).kind, LookupKind::Unmapped);
  EXPECT_FALSE(predefined_cmap_from_cid_system_info(*doc->object({4, 0})));
  EXPECT_FALSE(predefined_cmap_from_cid_system_info(*doc->object({5, 0})));
  auto j = predefined_cmap_from_cid_system_info(*doc->object({6, 0}));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->lookup(1).text, " ");
}

TEST(BcmapReader, TruncatedAndMinimalData) {
  EXPECT_EQ(parse_bcmap_to_unicode("").error().message, "unexpected EOF in bcmap header");
  auto one = parse_bcmap_to_unicode(std::string(1, '\x02'));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->size(), 0u);
  // A cidrange record (kind 3, d = 1) with one entry whose data stops short.
  EXPECT_EQ(parse_bcmap_to_unicode(std::string("\x02\x61\x01\xFF", 4)).error().message, "unexpected EOF in bcmap");
}

TEST(BcmapOverride, FolderWinsFileByFile) {
  OverrideDir dir;
  dir.write("H.bcmap", std::string("\x02\x61\x05", 3));  // damaged
  EXPECT_FALSE(load_predefined_cid_cmap("H"));            // the built-in one is not tried
  EXPECT_TRUE(load_predefined_cid_cmap("V"));              // not in the folder: built in
  // cidrange <FFFE>-<FFFF> -> 65535: header, record (kind 3, d = 1), count 1,
  // start FFFE, end = start + 1, cid 65535 (three 7-bit groups).
  std::string r("\x02\x61\x01\xFF\xFE\x01\x83\xFF\x7F", 9);
  dir.write("Edge.bcmap", r);
  auto e = load_predefined_cid_cmap("Edge");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code_to_cid.at(0xFFFE), 65535);
  EXPECT_EQ(e->code_to_cid.at(0xFFFF), 65535);
}

TEST(BcmapOverride, UsecmapLoopsEnd) {
  OverrideDir dir;
  // A names itself; B and C name each other. Each load must end.
  dir.write("Self-UCS2.bcmap", std::string(1, '\x04') + usecmap_record("Self-UCS2"));
  dir.write("B-UCS2.bcmap", std::string(1, '\x04') + usecmap_record("C-UCS2"));
  dir.write("C-UCS2.bcmap", std::string(1, '\x04') + usecmap_record("B-UCS2"));
  dir.write("Loop.bcmap", std::string(1, '\x02') + usecmap_record("Loop"));
  EXPECT_FALSE(load_ucs2_bcmap("Self-UCS2"));
  EXPECT_FALSE(load_ucs2_bcmap("B-UCS2"));
  auto loop = load_predefined_cid_cmap("Loop");
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->code_to_cid.empty());
  // A chain without a loop still ends at the depth cap: the links past it are
  // never read.
  for (std::size_t i = 0; i < 3 * kMaxUsecmapDepth; ++i) {
    dir.write("Deep" + std::to_string(i) + ".bcmap",
              std::string(1, '\x02') + usecmap_record("Deep" + std::to_string(i + 1)));
  }
  auto deep = load_predefined_cid_cmap("Deep0");
  ASSERT_TRUE(deep);
  EXPECT_TRUE(deep->code_to_cid.empty());
  // A name that is not a plain file name never reaches the folder.
  dir.write("x", "junk");
  EXPECT_FALSE(load_bcmap_bytes("../x"));
}

}  // namespace
}  // namespace folioscan::fonts::tounicode
