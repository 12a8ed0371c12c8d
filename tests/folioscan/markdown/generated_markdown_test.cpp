// Markdown of PDFs typeset on the spot with pdflatex, through `folioscan
// convert` and `folioscan dump-items | folioscan render-items`, with the
// source text and pdftotext as the truth: a two-column paper with a ruled
// table, running headers and page numbers over twelve pages, and the
// command's own contract (output file, markers, errors).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folioscan/support/typeset_dir.h"
#include "folioscan/pdf/typeset.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  std::string out;
};

Run run(const std::string& cmd) {
  Run r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[1 << 16];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

const std::string kFolioscan = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan";

class GeneratedMarkdownTest : public folioscan_test::TypesetDirTest {
 protected:
  GeneratedMarkdownTest() : TypesetDirTest("folioscan-markdown-") {}

  void SetUp() override {
    FOLIOSCAN_NEEDS_TOOL("pdflatex");
    TypesetDirTest::SetUp();
  }

  static std::string convert(const fs::path& pdf, const std::string& flags = "") {
    auto r = run(kFolioscan + " convert '" + pdf.string() + "' " + flags + " 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    return r.out;
  }
  std::string render_items(const fs::path& pdf) {
    const fs::path dump = dir_ / (pdf.stem().string() + ".jsonl");
    EXPECT_EQ(run(kFolioscan + " dump-items '" + pdf.string() + "' > '" + dump.string() + "'").status, 0);
    auto r = run(kFolioscan + " render-items '" + dump.string() + "' 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    return r.out;
  }
};

std::vector<std::string> sentences(std::size_t n, const std::string& tag) {
  const char* nouns[] = {"river", "engine", "garden", "ledger", "harbour", "lantern", "meadow", "quarry"};
  const char* verbs[] = {"carries", "follows", "shelters", "measures", "crosses", "lights"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(tag + std::to_string(i + 1) + " says the " + nouns[i % 8] + " " + verbs[i % 6] + " the " +
                  nouns[(i / 8) % 8] + " again.");
  return out;
}

std::string joined(const std::vector<std::string>& s) {
  std::string t;
  for (const auto& x : s) t += x + " ";
  return t;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Words with Markdown markup and punctuation at their ends taken off.
std::map<std::string, int> word_counts(std::string text) {
  std::map<std::string, int> counts;
  for (char& c : text)
    if (c == '|') c = ' ';  // table cells are words of their own
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string k;
    for (char c : w)
      if (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) k += c;
    if (!k.empty()) ++counts[k];
  }
  return counts;
}

std::string collapse_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char d = (c == '\n' || c == '\t') ? ' ' : c;
    if (!(d == ' ' && !out.empty() && out.back() == ' ')) out += d;
  }
  return out;
}

TEST_F(GeneratedMarkdownTest, TwoColumnPaperReadsColumnsInOrderWithItsTableOnce) {
  FOLIOSCAN_NEEDS_TOOL("pdftotext");
  const auto left = sentences(40, "Left");
  const auto right = sentences(40, "Right");
  const std::string tex =
      "\\documentclass[twocolumn]{article}\\usepackage{booktabs}\\pagestyle{empty}\\begin{document}\n" +
      joined(left) +
      "\n\n\\begin{table}[h]\\centering\\begin{tabular}{lrr}\\toprule Sample & Mass & Volume\\\\ \\midrule "
      "Alpha & 12 & 30\\\\ Beta & 15 & 42\\\\ Gamma & 19 & 51\\\\ \\bottomrule\\end{tabular}\\end{table}\n\n" +
      joined(right) + "\n\\end{document}\n";
  const auto pdf = typeset("paper", tex);
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  const std::string flat = collapse_spaces(md);
  // Left column before right column, each in order.
  std::size_t at = 0, in_order = 0;
  for (const auto* side : {&left, &right})
    for (const auto& s : *side)
      if (auto p = flat.find(s, at); p != std::string::npos) {
        at = p + s.size();
        ++in_order;
      }
  EXPECT_GE(in_order, 76u) << md;
  // The table once, as a table, its cells in no paragraph.
  std::size_t separators = 0, alpha_rows = 0;
  for (const auto& l : lines_of(md)) {
    if (l.rfind("|", 0) == 0 && l.find("---") != std::string::npos) ++separators;
    if (l.find("Alpha") != std::string::npos) {
      EXPECT_EQ(l.rfind("|", 0), 0u) << l;
      ++alpha_rows;
    }
  }
  EXPECT_EQ(separators, 1u) << md;
  EXPECT_EQ(alpha_rows, 1u) << md;
  // pdftotext's words, all but half a percent of them.
  const auto truth = word_counts(run("pdftotext '" + pdf.string() + "' - 2>/dev/null").out);
  const auto got = word_counts(md);
  int total = 0, found = 0;
  for (const auto& [w, n] : truth) {
    total += n;
    auto g = got.find(w);
    found += g == got.end() ? 0 : std::min(n, g->second);
  }
  EXPECT_GT(total, 0) << "pdftotext read no words";
  EXPECT_GE(found * 1000, total * 995) << found << " of " << total;
}

std::string headed_document() {
  std::string tex =
      "\\documentclass{article}\\usepackage{fancyhdr}\\pagestyle{fancy}\\fancyhf{}"
      "\\fancyhead[C]{Quarterly Survey of Harbours}\\fancyfoot[C]{\\thepage}\\begin{document}\n";
  for (int p = 0; p < 12; ++p) tex += joined(sentences(14, "P" + std::to_string(p) + "s")) + "\n\\newpage\n";
  return tex + "\\end{document}\n";
}

TEST_F(GeneratedMarkdownTest, RunningHeadersStayOnceInConvertAndInRenderItems) {
  const auto pdf = typeset("headed", headed_document());
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  std::size_t headers = 0;
  for (const auto& l : lines_of(md)) {
    if (l.find("Quarterly Survey of Harbours") != std::string::npos) ++headers;
    std::string t = l;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    EXPECT_FALSE(!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) << "page number line: " << l;
  }
  // Each page is rendered apart, but the header's row is judged across the
  // pages: only the first page keeps it, as the whole-document render does.
  EXPECT_EQ(headers, 1u) << md;
  EXPECT_NE(md.find("P11s14 says"), std::string::npos);
  const std::string rendered = render_items(pdf);
  std::size_t rendered_headers = 0;
  for (const auto& l : lines_of(rendered))
    if (l.find("Quarterly Survey of Harbours") != std::string::npos) ++rendered_headers;
  EXPECT_EQ(rendered_headers, 1u) << rendered;
  EXPECT_NE(rendered.find("P11s14 says"), std::string::npos);
}

TEST_F(GeneratedMarkdownTest, FootnoteMarkersAtThePageFootStayAndAHeadRuleIsNoUnderline) {
  // Three notes low enough for the margin band of page numbers, their text
  // opening with a year; a running head over fancyhdr's rule.
  const auto pdf = typeset("notes", R"(\documentclass[11pt]{article}
\usepackage[bottom=0.7in]{geometry}
\usepackage{fancyhdr}
\pagestyle{fancy}\fancyhf{}
\fancyhead[L]{Laboratory report}\fancyhead[R]{Spring series}
\begin{document}
\section{Estimates}
The harvest rose in the northern valleys\footnote{2021 estimate by the regional office.} while the southern
plains fell back\footnote{2020 estimate, revised in spring.} and the coast held\footnote{2020 estimate from
the port authority.}.
\end{document}
)");
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  EXPECT_EQ(md.find("<u>"), std::string::npos) << md;
  EXPECT_NE(md.find("Laboratory report"), std::string::npos) << md;
  for (const char* note : {"1</sup>2021 estimate by", "2</sup>2020 estimate, revised", "3</sup>2020 estimate from"})
    EXPECT_NE(md.find(note), std::string::npos) << note << "\n" << md;
}

TEST_F(GeneratedMarkdownTest, ConvertWritesMarkersAndOutputFilesAndReportsErrors) {
  const auto pdf = typeset("small", "\\documentclass{article}\\pagestyle{empty}\\begin{document}First page text."
                                    "\\newpage Second page text.\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf, "--page-markers --pages 2");
  EXPECT_EQ(md.rfind("<!-- page 2 -->\n", 0), 0u) << md;
  EXPECT_NE(md.find("Second page text."), std::string::npos);
  EXPECT_EQ(md.find("First page"), std::string::npos);
  const fs::path out = dir_ / "out.md";
  EXPECT_EQ(run(kFolioscan + " convert '" + pdf.string() + "' -o '" + out.string() + "'").status, 0);
  std::ifstream in(out);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(written.find("First page text."), std::string::npos);
  EXPECT_NE(written.find("Second page text."), std::string::npos);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().rfind("tmp-", 0) == 0) ++files;
  EXPECT_EQ(files, 0u);
  // A file that is no PDF: a message, exit 1, and no output file.
  std::ofstream(dir_ / "junk.pdf") << "not a pdf at all";
  const fs::path none = dir_ / "none.md";
  const auto bad = run(kFolioscan + " convert '" + (dir_ / "junk.pdf").string() + "' -o '" + none.string() +
                       "' 2>&1");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("folioscan convert: "), std::string::npos) << bad.out;
  EXPECT_FALSE(fs::exists(none));
  EXPECT_EQ(run(kFolioscan + " convert '" + pdf.string() + "' --pages 3 2>/dev/null").status, 1);
  const auto stdin_run = run(kFolioscan + " convert - < '" + pdf.string() + "' 2>/dev/null");
  EXPECT_EQ(stdin_run.status, 0);
  EXPECT_NE(stdin_run.out.find("Second page text."), std::string::npos);
}

std::size_t separator_lines(const std::string& md) {
  std::size_t n = 0;
  for (const auto& l : lines_of(md))
    if (l.rfind("|", 0) == 0 && l.find("---") != std::string::npos) ++n;
  return n;
}

// A body-size tabular among justified prose, whose lines break into pieces
// at sentence gaps: the table's rows are one table, the prose stays text.
TEST_F(GeneratedMarkdownTest, SpaceAlignedTableIsOneTableAndTwoColumnProseNone) {
  std::string rows;
  const char* names[] = {"North", "South", "East", "West", "Central", "Coast"};
  for (int i = 0; i < 6; ++i)
    rows += std::string(names[i]) + " & " + std::to_string(100 + 7 * i) + " & " + std::to_string(30 + i) + " & " +
            std::to_string(4 + i) + "\\\\\n";
  const auto table = typeset("aligned", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n" +
                                            joined(sentences(12, "Before")) +
                                            "\n\n\\begin{tabular}{lrrr}Region & Units & Share & Trend\\\\\n" + rows +
                                            "\\end{tabular}\n\n" + joined(sentences(12, "After")) +
                                            "\n\\end{document}\n");
  ASSERT_FALSE(table.empty());
  const std::string md = convert(table);
  EXPECT_EQ(separator_lines(md), 1u) << md;
  for (const char* n : names) {
    std::size_t rows_with = 0;
    for (const auto& l : lines_of(md))
      if (l.find(n) != std::string::npos) {
        EXPECT_EQ(l.rfind("|", 0), 0u) << l;
        ++rows_with;
      }
    EXPECT_EQ(rows_with, 1u) << n << "\n" << md;
  }
  const auto prose = typeset("prose", "\\documentclass[twocolumn]{article}\\pagestyle{empty}\\begin{document}\n" +
                                          joined(sentences(90, "Prose")) + "\n\\end{document}\n");
  ASSERT_FALSE(prose.empty());
  EXPECT_EQ(separator_lines(convert(prose)), 0u);
}

// The article class's own contents page: bold numbered single-word titles,
// no leaders, one section a page (page values 2 to 6 in an unbroken run).
TEST_F(GeneratedMarkdownTest, ContentsPageGivesTitleAndPageLines) {
  std::string tex = "\\documentclass{article}\\begin{document}\\tableofcontents\\newpage\n";
  const char* titles[] = {"Introduction", "Materials", "Methods", "Results", "Discussion"};
  for (const char* t : titles) tex += std::string("\\section{") + t + "}\n" + joined(sentences(30, t)) + "\n\\newpage\n";
  tex += "\\end{document}\n";
  ASSERT_FALSE(typeset("toc", tex).empty());
  const auto pdf = typeset("toc", tex);  // the second run fills the contents
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf, "--pages 1");
  std::size_t entries = 0;
  for (const auto& l : lines_of(md))
    for (const char* t : titles)
      if (l.find(t) != std::string::npos && l.find(" ... ") != std::string::npos && l.find('\t') == std::string::npos &&
          std::isdigit(static_cast<unsigned char>(l.back())))
        ++entries;
  EXPECT_EQ(entries, 5u) << md;
}

TEST_F(GeneratedMarkdownTest, HeadingSizesKeepOneLevelOnEveryPage) {
  // The title stands on page 1 only; the pages are rendered one at a time, and
  // a later page's sections must not climb to the title's level.
  std::string tex = "\\documentclass{article}\\title{Seasonal Flow Records}\\author{A. Writer}\\date{}"
                    "\\begin{document}\\maketitle\n";
  const char* sections[] = {"Introduction", "Materials", "Methods"};
  for (const char* t : sections)
    tex += std::string("\\section{") + t + "}\n" + joined(sentences(8, t)) + "\n\\subsection{" + t +
           " in detail}\n" + joined(sentences(8, t)) + "\n\\newpage\n";
  tex += "\\end{document}\n";
  const auto pdf = typeset("levels", tex);
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  const auto lines = lines_of(md);
  const auto has_line = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has_line("# Seasonal Flow Records")) << md;
  for (std::size_t i = 0; i < std::size(sections); ++i) {
    const std::string number = std::to_string(i + 1), title = sections[i];
    EXPECT_TRUE(has_line("## " + number + " " + title)) << title << "\n" << md;
    EXPECT_TRUE(has_line("### " + number + ".1 " + title + " in detail")) << title << "\n" << md;
  }
}

TEST_F(GeneratedMarkdownTest, LongtableOverThreePagesIsOneTable) {
  std::string rows;
  for (int i = 1; i <= 120; ++i)
    rows += "Entry" + std::to_string(i) + " & " + std::to_string(1000 + i) + " & " + std::to_string(i % 7) + "\\\\\n";
  const auto pdf = typeset("long", "\\documentclass{article}\\usepackage{longtable}\\pagestyle{empty}\\begin{document}"
                                   "\\begin{longtable}{lrr}Name & Code & Group\\\\\n\\endhead\n" +
                                       rows + "\\end{longtable}\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const std::string md = render_items(pdf);
  EXPECT_EQ(separator_lines(md), 1u) << md;
  for (int i : {1, 60, 120}) {
    std::size_t rows = 0;
    for (const auto& l : lines_of(md))
      if (l.rfind("|", 0) == 0 && l.find("Entry" + std::to_string(i) + "|") != std::string::npos) ++rows;
    for (const auto& l : lines_of(md))
      if (l.rfind("|", 0) == 0 && l.find("Entry" + std::to_string(i) + " ") != std::string::npos) ++rows;
    EXPECT_EQ(rows, 1u) << i << "\n" << md;
  }
}

TEST_F(GeneratedMarkdownTest, RenderItemsRefusesLinesThatAreNoItems) {
  std::ofstream(dir_ / "bad.jsonl") << "{\"page\":1,\"rects\":[]}\nnot json\n";
  const auto r = run(kFolioscan + " render-items '" + (dir_ / "bad.jsonl").string() + "' 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
}

// Tables as a reader sees them: the header of a table striped from its
// second row, figures that only look like page numbers, and a short
// contents list whose dot leaders must not become cells.
TEST_F(GeneratedMarkdownTest, StripedHeaderDataTableAndLeaderContents) {
  const auto zebra = typeset("zebra", R"TEX(\documentclass{article}
\usepackage[table]{xcolor}
\pagestyle{empty}
\begin{document}
Measurements of the separator stage are listed below for each cell type.

\rowcolors{2}{gray!15}{white}
\begin{tabular}{lll}
Cell & Separator & Cycles \\
Alpha & Nylon & 120 \\
Beta & Glass & 340 \\
Gamma & Paper & 95 \\
Delta & Film & 410 \\
Epsilon & Mesh & 230 \\
\end{tabular}

The results follow in the next section.
\end{document}
)TEX");
  ASSERT_FALSE(zebra.empty());
  const std::string z = convert(zebra);
  EXPECT_NE(z.find("|Cell|Separator|Cycles|\n|---|---|---|\n|Alpha|Nylon|120|"), std::string::npos) << z;

  const auto data = typeset("datatable", R"TEX(\documentclass{article}
\pagestyle{empty}
\begin{document}
Table 7.4 Share of households with access, per cent

\begin{tabular}{lrr}
 & 1996 & 1993 \\
France & 51 & 48 \\
Germany & 53 & 49 \\
Italy & 40 & 41 \\
Spain & 45 & 47 \\
Sweden & 60 & 58 \\
UK & 56 & 50 \\
\end{tabular}

Households in the south have less access than in the north.
\end{document}
)TEX");
  ASSERT_FALSE(data.empty());
  const std::string d = convert(data);
  EXPECT_NE(d.find("|France|51|48|"), std::string::npos) << d;
  EXPECT_NE(d.find("|UK|56|50|"), std::string::npos) << d;
  EXPECT_EQ(d.find('\t'), std::string::npos) << d;

  const auto contents = typeset("shortcontents", R"TEX(\documentclass{article}
\pagestyle{empty}
\begin{document}
\section*{Contents}
\noindent
\makebox[6cm][l]{Introduction}\makebox[4cm][l]{. . . . . . . . . .}\makebox[1cm][r]{1}\\
\makebox[6cm][l]{Scope of the work}\makebox[4cm][l]{. . . . . . . . . .}\makebox[1cm][r]{1}\\
\makebox[6cm][l]{Methods and materials}\makebox[4cm][l]{. . . . . . . . . .}\makebox[1cm][r]{2}\\
\makebox[6cm][l]{Results of the survey}\makebox[4cm][l]{. . . . . . . . . .}\makebox[1cm][r]{2}\\
\makebox[6cm][l]{Discussion of findings}\makebox[4cm][l]{. . . . . . . . . .}\makebox[1cm][r]{2}\\

This report describes a survey of the households of five regions and the methods used to collect
and weigh the answers. The introduction sets out the questions, the scope of the work is given in
the second part, and the results and their discussion follow.
\end{document}
)TEX");
  ASSERT_FALSE(contents.empty());
  const std::string c = convert(contents);
  EXPECT_NE(c.find("Introduction ... 1\n"), std::string::npos) << c;
  EXPECT_NE(c.find("Discussion of findings ... 2\n"), std::string::npos) << c;
  EXPECT_EQ(c.find(". . ."), std::string::npos) << c;
  EXPECT_EQ(c.find("|"), std::string::npos) << c;
  EXPECT_EQ(c.find('\t'), std::string::npos) << c;
}

TEST_F(GeneratedMarkdownTest, FramedLineChartGivesNoTable) {
  // Grid lines, an axis box, a framed title and the frame around the whole
  // figure rule the chart like a table; its plotted series say otherwise.
  const auto chart = typeset("linechart", R"TEX(\documentclass{article}
\usepackage{pgfplots}
\pgfplotsset{compat=1.17}
\pagestyle{empty}
\begin{document}
The share of the largest firms grew over the period, as the figure shows.

\fbox{\begin{tikzpicture}
\begin{axis}[width=12cm,height=7cm,grid=major,title={\fbox{Figure 1 Cumulative concentration curves}},
  xlabel={number of firms},ylabel={share of turnover},legend pos=outer north east]
\addplot[mark=none] coordinates {(0,0) (5,0.21) (10,0.34) (15,0.42) (20,0.47) (25,0.51) (30,0.54) (35,0.56)
  (40,0.58) (45,0.59) (50,0.60)};
\addplot[mark=none,dashed] coordinates {(0,0) (5,0.18) (10,0.30) (15,0.38) (20,0.43) (25,0.47) (30,0.50)
  (35,0.52) (40,0.54) (45,0.55) (50,0.56)};
\legend{1996,1993}
\end{axis}
\end{tikzpicture}}

Concentration rose in most member states between the two years.
\end{document}
)TEX");
  ASSERT_FALSE(chart.empty()) << "pgfplots did not typeset the chart";
  const std::string md = convert(chart);
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
  EXPECT_NE(md.find("Figure 1 Cumulative concentration curves"), std::string::npos) << md;
  EXPECT_NE(md.find("number of firms"), std::string::npos) << md;
  EXPECT_NE(md.find("Concentration rose in most member states"), std::string::npos) << md;
  // The legend's years are no page numbers, and a math-font full stop in a
  // tick label is no emphasis.
  EXPECT_NE(md.find("1996"), std::string::npos) << md;
  EXPECT_NE(md.find("1993"), std::string::npos) << md;
  EXPECT_NE(md.find("0.6"), std::string::npos) << md;
}

TEST_F(GeneratedMarkdownTest, DotfillContentsPageIsNoGarbledText) {
  // TeX's leaders are runs of dots; a contents page made of them is text.
  const auto pdf = typeset("dotfill", R"TEX(\documentclass{article}
\pagestyle{empty}
\begin{document}
\section*{Contents}
\noindent Introduction \dotfill 1\\
Scope of the work \dotfill 1\\
Methods and materials \dotfill 2\\
Results of the survey \dotfill 2\\
Discussion of findings \dotfill 2\\
\end{document}
)TEX");
  ASSERT_FALSE(pdf.empty());
  const std::string json = convert(pdf, "--json");
  EXPECT_NE(json.find("\"page_classes\":[]"), std::string::npos) << json;
  EXPECT_EQ(json.find("garbled"), std::string::npos) << json;
  EXPECT_NE(json.find("Discussion of findings"), std::string::npos) << json;
  EXPECT_EQ(json.find('|'), std::string::npos) << json;
  // The leader's last dot, set close to the number, stays with the leader.
  const std::string md = convert(pdf);
  EXPECT_EQ(md.find(" .1"), std::string::npos) << md;
  EXPECT_EQ(md.find(" .2"), std::string::npos) << md;
}

}  // namespace
