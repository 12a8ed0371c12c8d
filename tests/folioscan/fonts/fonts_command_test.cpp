// `folioscan fonts` on fixture PDFs made by real producers (pdfTeX, LuaLaTeX,
// XeLaTeX, dvipdfmx, Ghostscript, a fontTools subset): the decoded texts of the
// codes shown are exactly the characters of the source text.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "../pdf/run_folioscan.h"

namespace {

std::string run(const std::string& pdf) {
  int code = -1;
  std::string out = folioscan::testing::run_folioscan("fonts " + pdf + " 2>/dev/null", code);
  EXPECT_EQ(code, 0) << pdf;
  return out;
}

// Every character of a UTF-8 text, as one-character strings.
std::set<std::string> chars_of(const std::string& s) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.insert(s.substr(i, len));
    i += len;
  }
  return out;
}

struct Fixture {
  const char* file;
  const char* source;  // the text the producer set
  const char* subtype;
};

TEST(FontsCommand, DecodesFixtureCodesToTheSourceText) {
  const Fixture fixtures[] = {
      {"pdftex_type1.pdf", "Quick brown jumps over the lazy dog. Zebras VEX 2024 & 99%", "Type1"},
      {"lualatex_opentype.pdf", "Grüße aus Köln, naïve café. Δ", "Type0"},
      {"xelatex_cjk_ttc.pdf", "中文测试，汉字。Hello", "Type0"},
      {"dvipdfmx_predefined.pdf", "日本語の文章です。カタカナ", "Type0"},
      {"ghostscript_type3.pdf", "Hello World", "Type3"},
      {"truetype_subset.pdf", "Subset Glyphs", "TrueType"},
  };
  for (const auto& f : fixtures) {
    std::string path = std::string(VANTRELO_SOURCE_DIR) + "/tests/folioscan/fixtures/fonts/" + f.file;
    std::string out = run(path);
    std::set<std::string> decoded;
    bool subtype_seen = false;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t nl = out.find('\n', start);
      auto j = nlohmann::json::parse(out.substr(start, nl - start));
      subtype_seen = subtype_seen || j["subtype"] == f.subtype;
      EXPECT_NE(j["char_map"], "none") << f.file;
      for (auto& [code, text] : j["codes"].items()) decoded.insert(text.get<std::string>());
      start = nl == std::string::npos ? out.size() : nl + 1;
    }
    std::set<std::string> want = chars_of(f.source);
    if (std::string(f.file) == "ghostscript_type3.pdf" || std::string(f.file) == "truetype_subset.pdf") {
      // These producers show the spaces as codes too.
    } else {
      want.erase(" ");
    }
    EXPECT_TRUE(subtype_seen) << f.file;
    EXPECT_EQ(decoded, want) << f.file << "\n" << out;
  }
}

TEST(FontsCommand, RefusesWhatIsNotAPdf) {
  std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan fonts /nonexistent.pdf 2>/dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
