// `folioscan convert --tagged`: the structure tree's tables and roles join the
// conversion only with the switch; `folioscan tables --tagged` lists the
// tree's tables. A pdflatex page tagged with tagpdf (two
// runs, so the tree is written) and the corpus's Word-made tagged file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/pdf/run_folioscan.h"
#include "folioscan/pdf/typeset.h"

namespace folioscan {
namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// A heading tagged H2 in body type, over a two-row table too small for the
// text-alignment detectors: only the tree makes either of them.
constexpr const char* kTaggedPage = R"(\DocumentMetadata{testphase=phase-I}
\documentclass{article}
\tagpdfsetup{activate-all}
\pagestyle{empty}
\newcommand\tagged[2]{\tagstructbegin{tag=#1}\tagmcbegin{tag=#1}#2\tagmcend\tagstructend}
\newcommand\pair[3]{\tagstructbegin{tag=TR}\noindent
  \makebox[3cm][l]{\tagged{#1}{#2}}\makebox[3cm][l]{\tagged{#1}{#3}}\tagstructend\par}
\begin{document}
\tagged{H2}{Stock of the week}\par
\tagstructbegin{tag=Table}\pair{TH}{Fruit}{Boxes}\pair{TD}{Apple}{12}\tagstructend
\end{document}
)";

class TaggedCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("folioscan-tagged-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string convert(const fs::path& pdf, const std::string& flags, int expected_code = 0) {
    int code = 0;
    const auto out = testing::run_folioscan("convert '" + pdf.string() + "' " + flags + " 2>/dev/null", code);
    EXPECT_EQ(code, expected_code) << flags;
    return out;
  }
  fs::path dir_;
};

TEST_F(TaggedCommandsTest, TreeTableAndHeadingOnlyWithTheSwitch) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const auto bytes = testing::typeset_latex(kTaggedPage, 2);
  ASSERT_TRUE(bytes) << "pdflatex with tagpdf did not typeset the page";
  const fs::path pdf = dir_ / "tagged.pdf";
  std::ofstream(pdf, std::ios::binary) << *bytes;

  const std::string plain = convert(pdf, "");
  EXPECT_EQ(count_of(plain, "|"), 0u) << plain;
  EXPECT_EQ(count_of(plain, "#"), 0u) << plain;
  for (const char* word : {"Stock of the week", "Fruit", "Boxes", "Apple", "12"})
    EXPECT_EQ(count_of(plain, word), 1u) << word << "\n" << plain;

  EXPECT_EQ(convert(pdf, "--tagged"), "## Stock of the week\n\n|Fruit|Boxes|\n|---|---|\n|Apple|12|\n");
  // The JSON record carries the tagged conversion's Markdown.
  const std::string json = convert(pdf, "--tagged --json");
  EXPECT_NE(json.find("## Stock of the week"), std::string::npos) << json;
  EXPECT_NE(json.find("|Fruit|Boxes|"), std::string::npos) << json;

  // The tables command finds the same table in the tree, and only when asked.
  int code = 0;
  const std::string listed = testing::run_folioscan("tables '" + pdf.string() + "' --tagged 2>/dev/null", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(listed, "page 1 struct 2x2\n|Fruit|Boxes|\n|---|---|\n|Apple|12|\n\n");
  EXPECT_EQ(testing::run_folioscan("tables '" + pdf.string() + "' 2>/dev/null", code), "");
}

TEST_F(TaggedCommandsTest, WordTaggedFileFromTheCorpus) {
  ASSERT_TRUE(testing::corpus_has("misc/pdfplumber_word365_structure.pdf"));
  const fs::path file = testing::corpus_dir() / "misc" / "pdfplumber_word365_structure.pdf";
  const std::string md = convert(file, "--tagged");
  // The tree's table holds 9 of the page's 22 items, less than half of the
  // band, so the cascade's own detectors make the table: each cell once, in
  // one table, none of them left in the prose.
  for (const char* cell : {"En-tête 1", "En-tête 3", "Ligne 1", "Alouette", "Farfadet", "Belette", "Bibitte"})
    EXPECT_EQ(count_of(md, cell), 1u) << cell << "\n" << md;
  EXPECT_EQ(count_of(md, "\n|---|"), 1u) << md;
  EXPECT_NE(md.find("|Ligne 1|"), std::string::npos) << md;
  // The tagged heading and list items keep their form.
  EXPECT_EQ(md.rfind("# Titre\n", 0), 0u) << md;
  EXPECT_NE(md.find("- Liste 2\n"), std::string::npos) << md;
}

}  // namespace
}  // namespace folioscan
