// Reading order of ordinary typeset pages through `folioscan convert`, with
// the LaTeX source as the truth: a two-column article at LaTeX's default
// column separation under a spanning title and abstract with a table in the
// left column, the same with IEEE's 0.2 in gutter, forty pages of justified
// one-column prose under a ruled running header, and two columns over a
// full-page background rectangle. Each is compared word by word with its
// source (longest common subsequence), and each column must be read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folioscan/support/typeset_dir.h"
#include "folioscan/pdf/typeset.h"

namespace {

namespace fs = std::filesystem;

// Deterministic prose: the engine's raw output is the same everywhere.
class Prose {
 public:
  std::string sentence() {
    static const char* words[] = {"river",    "measured", "sample",  "flow",     "separator", "resistance",
                                  "gallery",  "current",  "engine",  "harbour",  "lantern",   "meadow",
                                  "quarry",   "ledger",   "garden",  "shows",    "results",   "values",
                                  "method",   "between",  "under",   "across",   "season",    "station",
                                  "water",    "depth",    "surface", "layer",    "northern",  "southern",
                                  "during",   "within",   "against", "carried",  "the",       "of",
                                  "gradient", "sediment", "channel", "discharge"};
    const std::size_t n = 9 + next() % 10;
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      std::string w = words[next() % std::size(words)];
      if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      s += (i ? " " : "") + w;
    }
    return s + ".";
  }
  std::string paragraph(std::size_t sentences) {
    std::string p;
    for (std::size_t i = 0; i < sentences; ++i) p += (i ? " " : "") + sentence();
    return p;
  }
  std::size_t next() { return static_cast<std::size_t>(engine_()); }

 private:
  std::mt19937 engine_{20261216u};
};

// Lower-case words of letters and digits; a hyphen that ends a line joins
// the two halves of a word.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  bool joining = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c)) {
      w += static_cast<char>(std::tolower(c));
      joining = false;
      continue;
    }
    if (c == '-' && !w.empty() && i + 1 < text.size() && std::isspace(static_cast<unsigned char>(text[i + 1]))) {
      joining = true;
      continue;
    }
    if (joining && std::isspace(c)) continue;
    joining = false;
    if (!w.empty()) out.push_back(std::move(w));
    w.clear();
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// 2 x LCS / (|a| + |b|), the LCS found by the O(ND) difference algorithm so
// that long documents that differ little cost little.
double similarity(const std::vector<std::string>& a_words, const std::vector<std::string>& b_words) {
  std::map<std::string, int> ids;
  auto encode = [&](const std::vector<std::string>& w) {
    std::vector<int> v;
    for (const auto& s : w) v.push_back(ids.emplace(s, static_cast<int>(ids.size())).first->second);
    return v;
  };
  const auto a = encode(a_words), b = encode(b_words);
  const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
  if (n + m == 0) return 1.0;
  const long max = n + m;
  std::vector<long> v(static_cast<std::size_t>(2 * max + 2), 0);
  auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + max + 1)]; };
  for (long d = 0; d <= max; ++d) {
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
      at(k) = x;
      if (x >= n && y >= m) return static_cast<double>(n + m - d) / static_cast<double>(n + m);
    }
  }
  return 0.0;
}

class GeneratedReadingOrderTest : public folioscan_test::TypesetDirTest {
 protected:
  GeneratedReadingOrderTest() : TypesetDirTest("folioscan-order-") {}

  static std::string convert(const fs::path& pdf) {
    const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan convert '" + pdf.string() + "' 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    return out;
  }

};

std::vector<std::string> lines_of(const std::string& md) {
  std::vector<std::string> out;
  std::istringstream in(md);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> headings(const std::string& md) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(md))
    if (l.rfind("#", 0) == 0) out.push_back(l);
  return out;
}

std::size_t find_words(const std::string& md, const std::string& phrase) {
  // The phrase's words in a row, wherever the lines break.
  const auto hay = words_of(md), needle = words_of(phrase);
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  return std::string::npos;
}

constexpr double kMinSimilarity = 0.97;

struct Article {
  std::string tex;
  std::string source;  // the text in reading order
  std::vector<std::string> paragraphs;
};

// A two-column article: title, author and abstract over both columns, three
// numbered sections, a small table after the first paragraph.
Article two_column_article(const std::string& preamble) {
  Prose prose;
  Article a;
  const std::string abstract = prose.paragraph(6);
  a.tex = "\\documentclass[twocolumn,10pt]{article}" + preamble +
          "\\title{A Study of Quiet Rivers}\\author{A. Writer}\\date{}\\begin{document}\n"
          "\\twocolumn[{\\begin{@twocolumnfalse}\\maketitle\\begin{abstract}" +
          abstract + "\\end{abstract}\\vspace{1em}\\end{@twocolumnfalse}}]\n";
  a.source = "A Study of Quiet Rivers A. Writer Abstract " + abstract + " ";
  const char* sections[] = {"Introduction", "Methods", "Results"};
  for (int s = 0; s < 3; ++s) {
    a.tex += std::string("\\section{") + sections[s] + "}\n";
    a.source += std::to_string(s + 1) + " " + sections[s] + " ";
    for (int p = 0; p < 3; ++p) {
      a.paragraphs.push_back(prose.paragraph(5 + prose.next() % 4));
      a.tex += a.paragraphs.back() + "\n\n";
      a.source += a.paragraphs.back() + " ";
      if (s == 0 && p == 0) {
        a.tex += "\\begin{table}[h]\\centering\\begin{tabular}{lrr}\\hline Site & Flow & Depth\\\\\\hline "
                 "North & 12.5 & 3.1\\\\ South & 8.2 & 2.4\\\\ East & 15.0 & 4.8\\\\\\hline\\end{tabular}"
                 "\\caption{River measurements.}\\end{table}\n";
        a.source += "Site Flow Depth North 12.5 3.1 South 8.2 2.4 East 15.0 4.8 Table 1: River measurements. ";
      }
    }
  }
  a.tex += "\\end{document}\n";
  return a;
}

void expect_article_read_in_order(const Article& a, const std::string& md) {
  // The one table of the source, no table framed by a page-size rectangle.
  std::size_t tables = 0;
  for (const auto& l : lines_of(md)) tables += l.rfind("|---", 0) == 0;
  EXPECT_EQ(tables, 1u) << md;
  // Each section heading stands alone.
  for (const auto& h : headings(md)) EXPECT_EQ(h.find("Introduction 3"), std::string::npos) << h;
  const auto hs = headings(md);
  for (const char* name : {"Introduction", "Methods", "Results"})
    EXPECT_TRUE(std::any_of(hs.begin(), hs.end(), [&](const std::string& h) {
      return h.find(name) != std::string::npos && h.size() < 30;
    })) << name << " heading missing in:\n" << md;
  // The table stays in the left column: after the paragraph it follows,
  // before the paragraph after it.
  const auto table = md.find("|Site");
  ASSERT_NE(table, std::string::npos) << md;
  const auto last_words = words_of(a.paragraphs[0]);
  std::string before;
  for (std::size_t i = last_words.size() - 6; i < last_words.size(); ++i) before += last_words[i] + " ";
  const std::size_t table_word = words_of(md.substr(0, table)).size();
  EXPECT_LT(find_words(md, before), table_word) << md;
  const auto next_words = words_of(a.paragraphs[1]);
  const std::string after = next_words[0] + " " + next_words[1] + " " + next_words[2] + " " + next_words[3];
  const auto after_at = find_words(md, after);
  EXPECT_NE(after_at, std::string::npos);
  EXPECT_GT(after_at, table_word) << md;
  const double sim = similarity(words_of(a.source), words_of(md));
  EXPECT_GE(sim, kMinSimilarity) << md;
}

TEST_F(GeneratedReadingOrderTest, TwoColumnArticleAtDefaultColumnSeparation) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const Article a = two_column_article("");
  const auto pdf = typeset("article", a.tex);
  ASSERT_FALSE(pdf.empty());
  expect_article_read_in_order(a, convert(pdf));
}

TEST_F(GeneratedReadingOrderTest, TwoColumnArticleWithIeeeGutter) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const Article a = two_column_article("\\setlength{\\columnsep}{0.2in}");
  const auto pdf = typeset("ieee", a.tex);
  ASSERT_FALSE(pdf.empty());
  expect_article_read_in_order(a, convert(pdf));
}

TEST_F(GeneratedReadingOrderTest, TwoColumnsOverAFullPageBackgroundRectangle) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // eso-pic paints the background first: "0 0 612 792 re f" ahead of the
  // page's text, a filled rectangle the size of the page under both columns.
  const Article a = two_column_article(
      "\\usepackage{xcolor,eso-pic}"
      "\\AddToShipoutPictureBG{\\color{yellow!10}\\AtPageLowerLeft{\\rule{\\paperwidth}{\\paperheight}}}");
  const auto pdf = typeset("background", a.tex);
  ASSERT_FALSE(pdf.empty());
  expect_article_read_in_order(a, convert(pdf));
}

TEST_F(GeneratedReadingOrderTest, ShortRightColumnIsReadAfterTheLeft) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // One page: three sections and a small booktabs table on the left, two
  // short sections on the right; too few items to band, columns that
  // overlap little, and too few rows full on both sides for a steady gutter.
  Prose prose;
  std::string tex =
      "\\documentclass[twocolumn,10pt]{article}\\usepackage{booktabs}"
      "\\title{Solid Electrolytes}\\author{A. Writer}\\date{}\\begin{document}\\maketitle\n";
  std::string source = "Solid Electrolytes A. Writer ";
  const char* names[] = {"Introduction", "Methods", "Discussion", "Results", "Outlook"};
  for (int s = 0; s < 5; ++s) {
    if (s == 3) tex += "\\newpage\n";
    tex += std::string("\\section{") + names[s] + "}\n";
    source += std::to_string(s + 1) + " " + names[s] + " ";
    const std::string para = prose.paragraph(s < 3 ? 3 : 1);
    tex += para + "\n\n";
    source += para + " ";
    if (s == 1) {
      tex += "\\begin{table}[h]\\centering\\begin{tabular}{lrr}\\toprule Dopant & Density & Life\\\\\\midrule "
             "Tantalum & 97 & 410\\\\ Gallium & 95 & 380\\\\\\bottomrule\\end{tabular}\\caption{Pellets.}\\end{table}\n";
      source += "Dopant Density Life Tantalum 97 410 Gallium 95 380 Table 1: Pellets. ";
    }
  }
  tex += "\\end{document}\n";
  const auto pdf = typeset("short-column", tex);
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  std::vector<std::size_t> at;
  for (int s = 0; s < 5; ++s) {
    const std::string h = "## " + std::to_string(s + 1) + " " + names[s];
    const auto hs = headings(md);
    EXPECT_TRUE(std::find(hs.begin(), hs.end(), h) != hs.end()) << h << " in:\n" << md;
    at.push_back(md.find(h));
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << md;
  EXPECT_GE(similarity(words_of(source), words_of(md)), kMinSimilarity) << md;
}

TEST_F(GeneratedReadingOrderTest, FortyPagesOfJustifiedProseReadAsOneColumn) {
  constexpr std::size_t kParagraphs = 170, kPages = 40;
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  Prose prose;
  std::string tex =
      "\\documentclass[11pt]{article}\\usepackage{fancyhdr}\\pagestyle{fancy}\\fancyhf{}"
      "\\fancyhead[L]{Journal of Examples}\\fancyhead[R]{\\thepage}\\begin{document}\n";
  std::string source;
  std::size_t sections = 0;
  for (std::size_t p = 0; p < kParagraphs; ++p) {
    if (p % (kParagraphs / 10) == 0) {
      ++sections;
      tex += "\\section{Part " + std::to_string(sections) + "}\n";
      source += std::to_string(sections) + " Part " + std::to_string(sections) + " ";
    }
    const std::string para = prose.paragraph(5 + prose.next() % 6);
    tex += para + "\n\n";
    source += para + " ";
  }
  tex += "\\end{document}\n";
  const auto pdf = typeset("prose", tex);
  ASSERT_FALSE(pdf.empty());
  const std::string md = convert(pdf);
  // The running header, repeated with its page number under a rule, is page
  // furniture: it stays on the first page only, and it is no heading.
  std::size_t header_lines = 0;
  for (const auto& l : lines_of(md)) header_lines += l.find("Journal of Examples") != std::string::npos;
  EXPECT_LE(header_lines, 1u) << md;
  // The section headings are the only headings: no paragraph end is one.
  const auto hs = headings(md);
  EXPECT_EQ(hs.size(), sections) << md;
  for (const auto& h : hs) EXPECT_NE(h.find("Part "), std::string::npos) << h;
  // No line end is cut off as a paragraph of its own: at most one block
  // more per page than the source has paragraphs and headings (a paragraph
  // broken by a page may come out as two).
  std::size_t blocks = 0;
  bool in_block = false;
  for (const auto& l : lines_of(md)) {
    blocks += !l.empty() && !in_block;
    in_block = !l.empty();
  }
  EXPECT_LE(blocks, kParagraphs + sections + 2 * kPages) << md;
  std::vector<std::string> want = words_of(source), got = words_of(md);
  // The running header is page furniture: kept or not, it is not prose.
  auto furniture = [](const std::string& w) { return w == "journal" || w == "examples"; };
  got.erase(std::remove_if(got.begin(), got.end(), furniture), got.end());
  EXPECT_GE(similarity(want, got), kMinSimilarity);
}

}  // namespace
