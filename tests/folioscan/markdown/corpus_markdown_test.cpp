// `folioscan convert` over every PDF of the shared corpus: each readable file ends
// with Markdown (exit 0), each that is no readable PDF by design with a one-line
// error (exit 1); never a crash or a hang.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/pdf/corpus_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(CorpusMarkdownTest, EveryPdfGivesMarkdownOrAClearError) {
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs());
  const fs::path markdown = fs::temp_directory_path() / ("corpus-markdown-" + std::to_string(::getpid()) + ".md");
  for (const auto& pdf : folioscan::testing::corpus_pdfs()) {
    const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan convert '" + pdf.string() +
                            "' 2>&1 >'" + markdown.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
    const int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st)) << pdf << " ended by signal " << WTERMSIG(st);
    const int code = WEXITSTATUS(st);
    if (folioscan::testing::is_unreadable_by_design(pdf)) {
      EXPECT_EQ(code, 1) << pdf << ": " << err;
      EXPECT_EQ(err.rfind("folioscan convert: ", 0), 0u) << pdf << ": " << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << pdf << ": " << err;
    } else {
      EXPECT_EQ(code, 0) << pdf << ": " << err;
      const bool wrote = fs::file_size(markdown) > 0;
      EXPECT_NE(wrote, folioscan::testing::needs_recognition_throughout(pdf)) << pdf << " wrote Markdown: " << wrote;
    }
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << pdf << ": " << err;
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << pdf << ": " << err;
  }
  fs::remove(markdown);
}

// Pages of the corpus whose tables a reader would see wrong without a
// particular mend: what their Markdown must and must not hold.
TEST(CorpusMarkdownTest, NamedPagesReadAsAReaderSeesThem) {
  const fs::path root = folioscan::testing::corpus_dir();
  struct Case {
    const char* file;
    const char* pages;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      // A line chart's axis labels, legend and title are no table.
      {"icdar2013-eu/eu-005.pdf", "1", {"Figure 7.1 Cumulative Aggregate Concentration Curves\n"}, {"|"}},
      // A data table, not a contents list.
      {"icdar2013-eu/eu-005.pdf", "2", {"|France|51|48|", "|UK|56|50|"}, {"\t"}},
      // Two text columns sharing one ruled cell are two columns.
      {"misc/pdfplumber_issue-33-lorem-ipsum.pdf",
       "1",
       {"|Quaerat ip Amet est l|Quisquam t Magnam vel|Sit dolore Labore ali|Quaerat do Quaerat la|"},
       {"Quaerat ip Quisquam t"}},
      // Paragraphs of prose between rules are no table.
      {"misc/pdfplumber_federal-register-2020-17221.pdf", "1", {}, {"|"}},
      // A journal's margin marks (volume mark, page number, running title) are
      // furniture on every page, also beside a margin crowded with captions:
      // no heading of them, no title glued into a sentence.
      {"misc/pdfplumber_issue-316-example.pdf",
       "1-17",
       {"questions regarding both positive",
        // A sentence cut by a page break goes on past the next page's margin marks.
        "involving the family in training and development focused on a broader range of relevant behaviours had"},
       {"## ER", "ER 29,2", "questionsShift", "\n170\n", "\n164\n"}},
  };
  for (const auto& c : cases) {
    const fs::path pdf = root / c.file;
    EXPECT_TRUE(folioscan::testing::corpus_has(c.file));
    if (!fs::exists(pdf)) continue;
    const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan convert '" + pdf.string() +
                            "' --pages " + c.pages + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string md;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) md.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << c.file;
    for (const auto& s : c.present) EXPECT_NE(md.find(s), std::string::npos) << c.file << " p" << c.pages << ": " << md;
    for (const auto& s : c.absent) EXPECT_EQ(md.find(s), std::string::npos) << c.file << " p" << c.pages << ": " << md;
  }
}

}  // namespace
