// `folioscan dump-items` end to end: every line is JSON, items come page by
// page followed by the page's rectangles and lines, and strings with quotes,
// backslashes and control characters survive the writer; the decoding
// tallies come last on request.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../pdf/pdf_builder.h"
#include "../pdf/run_folioscan.h"

namespace {

using folioscan::testing::run_folioscan;

// dump-items with `args`; standard error is left out.
std::string run(const std::string& args, int& status) { return run_folioscan("dump-items " + args + " 2>/dev/null", status); }

// Cuts the output at each newline and parses every piece. The parser throws on a piece that is not
// valid JSON, an empty line included, so a bad line fails the calling test here. Text after the
// last newline is not looked at, because the loop ends when no further newline is found.
std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(nlohmann::json::parse(out.substr(start, nl - start)));
  return lines;
}

// The random number keeps runs that share the temporary directory apart. The stream is a temporary
// that closes at the end of its statement, so the file is complete before the path is returned.
// The caller has to remove the file.
std::filesystem::path write_temp_pdf(const std::string& bytes) {
  std::random_device rd;
  const auto path = std::filesystem::temp_directory_path() / ("dump-items-" + std::to_string(rd()) + ".pdf");
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Two pages with three output lines each, so page 1 fills indices 0 to 2 and page 2 starts at
// index 3.
TEST(DumpItemsCliTest, LinesPerPage) {
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  const std::string page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>";
  b.set(3, "<< " + page + " /Contents 6 0 R >>");
  b.set(4, "<< " + page + " /Contents 7 0 R >>");
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.set_stream(6, "", "BT /F1 12 Tf 72 700 Td (Say \\\"hi\\\" \\\\ there\\t) Tj ET 10 10 50 20 re f");
  b.set_stream(7, "", "BT /F1 12 Tf 72 700 Td (Second) Tj ET 0 0 m 100 0 l S");
  const auto path = write_temp_pdf(b.build());
  int status = -1;
  const std::string out = run(path.string(), status);
  ASSERT_EQ(status, 0);
  const auto lines = json_lines(out);
  // Has to be an ASSERT, since the checks below index up to lines[5].
  ASSERT_EQ(lines.size(), 6u);
  // The shown tab is a word space in item text; quotes and backslash are escaped.
  EXPECT_EQ(lines[0]["text"], "Say \"hi\" \\ there ");
  EXPECT_EQ(lines[0]["page"], 1);
  EXPECT_EQ(lines[0]["x"], 72);
  EXPECT_EQ(lines[1]["rects"], nlohmann::json::parse("[[10,10,50,20]]"));
  // Page 1 strokes nothing, yet its record is still printed, with an empty array.
  EXPECT_EQ(lines[2]["lines"], nlohmann::json::array());
  EXPECT_EQ(lines[3]["text"], "Second");
  EXPECT_EQ(lines[5]["lines"], nlohmann::json::parse("[[0,0,100,0]]"));

  // A page past the last one is a clear error naming the page count.
  int code = -1;
  // Joins standard error to the captured output so that the message can be checked; run() would
  // discard it. Page 2 exists and page 3 does not, so a range that is only partly valid is refused
  // as well.
  const std::string past = run_folioscan("dump-items " + path.string() + " --pages 2-3 2>&1", code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(past.find("page 3 is past the last page (the document has 2)"), std::string::npos) << past;

  std::filesystem::remove(path);
  const std::string only2 = run(path.string() + " --pages 2", status);
  EXPECT_NE(status, 0);  // the file is gone: a clear failure, no output
  EXPECT_TRUE(only2.empty());
  run("--pages 0-", status);
  EXPECT_NE(status, 0);
}

TEST(DumpItemsCliTest, HelpPrintsTheUsage) {
  struct Case {
    const char* args;
    const char* shows;
  };
  // The help flag works with no command, after a command, and after a command that already has a
  // file argument. some.pdf is never created, so help must win before the file is opened.
  const Case cases[] = {
      {"--help", "dump-items FILE"},
      {"-h", "fonts FILE"},
      {"dump-items --help", "dump-items FILE [--pages LIST]"},
      {"fonts some.pdf --help", "fonts FILE  one JSON line per font"},
  };
  for (const auto& c : cases) {
    int code = -1;
    const std::string out = run_folioscan(std::string(c.args) + " 2>&1", code);
    EXPECT_EQ(code, 0) << c.args;
    EXPECT_NE(out.find(c.shows), std::string::npos) << c.args << ": " << out;
  }
  int code = -1;
  // An unknown command exits with 2, which tells it apart from the 1 given for a page out of
  // range.
  run_folioscan("no-such-command 2>/dev/null", code);
  EXPECT_EQ(code, 2);
}

TEST(DumpItemsCliTest, GlyphRecordTotalsOnRequest) {
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
           "/Contents 4 0 R >>");
  // Three two-byte codes: 0001, 0002 and 0009. The ToUnicode map below covers the first two,
  // giving A and B, and 0009 comes out as U+FFFD.
  b.set_stream(4, "", "BT /F1 12 Tf 72 700 Td <000100020009> Tj ET");
  b.set(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Tally /Encoding /Identity-H /DescendantFonts [6 0 R] "
           "/ToUnicode 7 0 R >>");
  b.set(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Tally "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  b.set_stream(7, "",
               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
               "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
               "2 beginbfchar <0001> <0041> <0002> <0042> endbfchar\n"
               "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  const auto path = write_temp_pdf(b.build());
  int status = -1;
  const auto plain = json_lines(run(path.string(), status));
  EXPECT_EQ(status, 0);
  const auto with = json_lines(run(path.string() + " --glyph-records", status));
  std::filesystem::remove(path);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(plain.size(), 3u);
  // The same three lines as without the option, then the tallies as a fourth and last line.
  ASSERT_EQ(with.size(), 4u);
  EXPECT_EQ(with[0]["text"], "AB\uFFFD");
  EXPECT_EQ(with[3]["glyph_records"], "Tally");
  EXPECT_EQ(with[3]["counts"], nlohmann::json::parse("[3,0,1]"));
}

}  // namespace
