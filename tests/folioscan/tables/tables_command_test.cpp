// `folioscan tables` end to end on pages pdflatex typesets on the spot: each
// detector's tables with their "page N detector RxC" heading and Markdown,
// nothing for running prose, and the command's usage and file errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <iterator>

#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/support/typeset_dir.h"
#include "folioscan/pdf/run_folioscan.h"
#include "folioscan/pdf/typeset.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 stands for a command that could not be started or did not exit normally, so it
// cannot be mistaken for an exit code.
struct Run {
  int status = -1;
  std::string out;
};

// The arguments go through the shell as they are, so callers quote paths themselves. Error output
// is thrown away: the tests judge by exit status and standard output.
Run run_tables(const std::string& args) {
  Run r;
  const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan tables " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is drained before pclose, so the command is not cut off while still writing.
  // Appending by length keeps zero bytes too.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  // pclose returns a wait status, not the exit code, which has to be unpacked and exists only
  // after a normal exit.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Gives each test a way to turn a LaTeX fragment into a PDF: the test supplies the body and, if it
// needs packages, a preamble that lands before the document begins.
class TablesCommandTest : public folioscan_test::TypesetDirTest {
 protected:
  TablesCommandTest() : TypesetDirTest("folioscan-tables-") {}

  // The PDF's path, or empty when the source does not typeset.
  fs::path typeset(const std::string& name, const std::string& body, const std::string& preamble = "") {
    // The empty page style removes the page number, which would otherwise be one more piece of
    // text for the detectors to weigh.
    return TypesetDirTest::typeset(name, "\\documentclass{article}" + preamble +
                                             "\\pagestyle{empty}\\begin{document}\n" + body + "\n\\end{document}\n");
  }
};

TEST_F(TablesCommandTest, PaintedRowsGiveOneRectTable) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // The row colours paint a filled band behind each row, and no rules are drawn, so the fills are
  // what the rect detector has to go by.
  const auto pdf = typeset("rows",
                           "\\rowcolors{1}{gray!25}{gray!10}\\begin{tabular}{llll}\n"
                           "Region & Units & Share & Trend \\\\\nNorth & 120 & 31 & up \\\\\n"
                           "South & 95 & 24 & down \\\\\nEast & 88 & 22 & flat \\\\\n"
                           "West & 61 & 15 & up \\\\\nCentral & 30 & 8 & down \\\\\n\\end{tabular}",
                           "\\usepackage[table]{xcolor}");
  ASSERT_FALSE(pdf.empty()) << "xcolor did not typeset the rows";
  const auto r = run_tables("'" + pdf.string() + "'");
  ASSERT_EQ(r.status, 0);
  // Six rows are the heading and five regions, by four columns. The newline in the searched text
  // keeps a longer column count from matching.
  EXPECT_NE(r.out.find("page 1 rect 6x4\n"), std::string::npos) << r.out;
  for (const char* cell : {"Region", "North", "120", "Central", "down"})
    EXPECT_NE(r.out.find(cell), std::string::npos) << cell << "\n" << r.out;
  // The same page, asked for by number, and a page past the end.
  EXPECT_EQ(run_tables("'" + pdf.string() + "' --pages 1").out, r.out);
  // A page number past the end is an error with status 1, not an empty success.
  EXPECT_EQ(run_tables("'" + pdf.string() + "' --pages 2").status, 1);
}

// No rules, no fills: the borderless and the column detectors each see the
// table (the column one with its columns refined by the header row), each
// printed by itself.
TEST_F(TablesCommandTest, AlignedFiguresGiveOneColumnTable) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const char* rows[] = {"Country & Area & People & Towns & Roads", "Aland & 120 & 31 & 7 & 88",
                        "Borduria & 95 & 24 & 3 & 41",            "Carpania & 88 & 22 & 9 & 17",
                        "Dorland & 61 & 15 & 2 & 60",             "Elbonia & 30 & 8 & 5 & 12",
                        "Freedonia & 44 & 19 & 6 & 33",           "Genovia & 12 & 2 & 1 & 5"};
  // Wider column padding leaves clear gaps between the columns, the one visual cue in a table
  // without lines.
  std::string body = "\\setlength{\\tabcolsep}{16pt}\\begin{tabular}{lrrrr}\n";
  std::string table;
  // The LaTeX source and the expected Markdown grow from the same rows, so the two cannot drift
  // apart.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    body += std::string(rows[i]) + " \\\\\n";
    std::string line = "|", rule = "|";
    for (std::string_view rest = rows[i]; !rest.empty();) {
      const auto amp = rest.find(" & ");
      line += std::string(rest.substr(0, amp)) + "|";
      rule += "---|";
      // At the last cell find returns npos: the substr above has then taken all that was left, and
      // emptying rest ends the loop. Otherwise the 3 characters of the separator are skipped.
      rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 3);
    }
    table += line + "\n";
    // Markdown wants its rule line once, straight after the heading row.
    if (i == 0) table += rule + "\n";
  }
  body += "\\end{tabular}";
  const auto pdf = typeset("aligned", body);
  ASSERT_FALSE(pdf.empty());
  const auto r = run_tables("'" + pdf.string() + "'");
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so a third table, another order or a different spacing fails.
  // Each table is followed by one blank line.
  EXPECT_EQ(r.out, "page 1 heuristic 8x5\n" + table + "\npage 1 column 8x5\n" + table + "\n");
}

TEST_F(TablesCommandTest, ProsePageHasNoTable) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  std::string body;
  for (int i = 0; i < 12; ++i)
    body += "The committee met again on the following morning and heard the remaining witnesses, whose "
            "accounts of the evening differed in small but telling ways from those already recorded. ";
  const auto pdf = typeset("prose", body);
  ASSERT_FALSE(pdf.empty());
  const auto r = run_tables("'" + pdf.string() + "'");
  // Finding no table counts as success and prints nothing at all, not even a heading.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // No table, though the page's text is there.
  int code = -1;
  const auto markdown = folioscan::testing::run_folioscan("convert '" + pdf.string() + "' 2>/dev/null", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(markdown.find("The committee met again"), std::string::npos) << markdown;
}

// The structure tree is read only when asked for.
TEST(TablesCommandCorpusTest, TaggedAddsTheStructureTreeTable) {
  // A missing corpus file fails the test here instead of skipping it.
  ASSERT_TRUE(folioscan::testing::corpus_has("misc/pdfplumber_word365_structure.pdf"));
  const auto pdf = folioscan::testing::corpus_dir() / "misc" / "pdfplumber_word365_structure.pdf";
  const std::string heading = "page 1 struct 3x3\n|En-t\xC3\xAAte 1|En-t\xC3\xAAte 2|En-t\xC3\xAAte 3|\n|---|---|---|\n";
  const auto tagged = run_tables("--tagged '" + pdf.string() + "'");
  ASSERT_EQ(tagged.status, 0);
  // Searching backwards from position 0 can match only there, so this is a prefix test: the
  // structure tree's table must be printed first.
  EXPECT_EQ(tagged.out.rfind(heading, 0), 0u) << tagged.out;
  const auto plain = run_tables("'" + pdf.string() + "'");
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.find("struct"), std::string::npos) << plain.out;
}

TEST(TablesCommandArgsTest, UsageAndFileErrors) {
  // Bad arguments give 2 and an unreadable file gives 1. The test creates no a.pdf, so the
  // argument errors have to be found before a file is opened. Page 0 is refused because pages
  // count from 1.
  EXPECT_EQ(run_tables("").status, 2);
  EXPECT_EQ(run_tables("a.pdf b.pdf").status, 2);
  EXPECT_EQ(run_tables("a.pdf --pages 0").status, 2);
  EXPECT_EQ(run_tables("a.pdf --bogus").status, 2);
  EXPECT_EQ(run_tables("/nonexistent/file.pdf").status, 1);
}

}  // namespace
