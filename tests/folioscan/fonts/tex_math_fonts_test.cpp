// Mathematics set by pdflatex in Computer Modern and the AMS fonts, embedded
// without ToUnicode maps: as pdfTeX writes them (Type 1 programs) and as
// Ghostscript and Distiller pass them on (bare CFF programs, Type1C). Either
// way the codes are those of the program's own encoding, and each symbol reads
// as its glyph's name says. pdftotext is the reference: every character it
// reads beyond ASCII, the conversion reads too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../pdf/run_folioscan.h"
#include "../support/typeset_dir.h"
#include "folioscan/fonts/utf8.h"

namespace {

namespace fs = std::filesystem;

struct Symbol {
  const char* tex;       // in math mode
  const char* text;      // what it reads as
  bool display = false;  // set as a display (the operators' large forms)
};

// Symbols of CMMI, CMSY, CMEX, MSAM and MSBM, and upright Greek of CMR.
const Symbol kSymbols[] = {
    {"\\alpha", "α"},          {"\\beta", "β"},           {"\\gamma", "γ"},
    {"\\delta", "δ"},          {"\\epsilon", "ϵ"},        {"\\varepsilon", "ε"},
    {"\\lambda", "λ"},         {"\\pi", "π"},             {"\\sigma", "σ"},
    {"\\omega", "ω"},          {"\\ell", "ℓ"},            {"\\partial", "∂"},
    {"\\triangleright", "▷"}, {"\\star", "⋆"},           {"\\Gamma", "Γ"},
    {"\\Lambda", "Λ"},         {"\\Psi", "Ψ"},            {"\\forall", "∀"},
    {"\\exists", "∃"},         {"\\in", "∈"},             {"\\ni", "∋"},
    {"\\leq", "≤"},            {"\\geq", "≥"},            {"\\to", "→"},
    {"\\Rightarrow", "⇒"},     {"\\infty", "∞"},          {"\\nabla", "∇"},
    {"\\cup", "∪"},            {"\\cap", "∩"},            {"\\subseteq", "⊆"},
    {"\\pm", "±"},             {"\\times", "×"},          {"\\neg", "¬"},
    {"\\emptyset", "∅"},       {"\\approx", "≈"},         {"\\equiv", "≡"},
    {"\\ll", "≪"},             {"\\vdash", "⊢"},          {"\\diamond", "⋄"},
    {"\\neq", "\u0338="},      {"\\notin", "∈/"},   {"\\sum", "∑", true},
    {"\\prod", "∏", true},  {"\\int", "∫", true},  {"\\bigcup", "⋃", true},
    {"\\oint", "∮", true},  {"\\coprod", "∐", true}, {"\\mathbb{R}", "R"},
    {"\\mathbb{N}", "N"},      {"\\nleq", "≰"},           {"\\nexists", "∄"},
    {"\\beth", "ℶ"},           {"\\leqslant", "⩽"},       {"\\geqslant", "⩾"},
    {"\\square", "□"},         {"\\checkmark", "✓"},      {"\\lessgtr", "≶"},
};

// Text in the text font, with its ligatures, quotes and dashes.
const char* kProse = "Fine office ``quotes'' -- and --- dashes.";
const char* kProseText = "Fine office “quotes” – and — dashes.";

class TexMathFontsTest : public folioscan_test::TypesetDirTest {
 protected:
  TexMathFontsTest() : TypesetDirTest("folioscan-texmath-") {}

  // The document as pdfTeX wrote it, and its copy with CFF programs.
  std::pair<fs::path, fs::path> typeset_both(const std::string& name, const std::string& body, int points) {
    const std::string tex = "\\pdfgentounicode=0\n\\documentclass[" + std::to_string(points) +
                            "pt]{article}\n\\usepackage{amssymb}\n\\begin{document}\n" + body + "\n\\end{document}\n";
    const fs::path type1 = typeset(name, tex);
    if (type1.empty()) return {};
    const fs::path cff = dir_ / (name + "-cff.pdf");
    const std::string cmd = "/usr/bin/python3 '" + std::string(VANTRELO_SOURCE_DIR) +
                            "/tests/folioscan/fonts/type1_to_cff.py' '" + type1.string() + "' '" + cff.string() +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {type1, {}};
    return {type1, cff};
  }
};

// The Markdown without its emphasis marks: math is italic, and the marks
// fall between a mark and its relation.
std::string convert(const fs::path& pdf) {
  int code = -1;
  std::string out = folioscan::testing::run_folioscan("convert '" + pdf.string() + "' 2>/dev/null", code);
  EXPECT_EQ(code, 0) << pdf;
  std::erase(out, '*');
  return out;
}

std::string pdftotext(const fs::path& pdf) {
  std::string out;
  FILE* p = popen(("pdftotext '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::set<char32_t> non_ascii_chars(const std::string& s) {
  std::set<char32_t> out;
  for (char32_t c : folioscan::fonts::text::decode_utf8(s)) {
    if (c >= 0x80) out.insert(c);
  }
  return out;
}

// The position after `texts` found one after another in `s`, or npos.
std::size_t find_in_order(const std::string& s, const std::vector<std::string>& texts, std::string& missing) {
  std::size_t at = 0;
  for (const auto& t : texts) {
    const std::size_t f = s.find(t, at);
    if (f == std::string::npos) {
      missing = t;
      return std::string::npos;
    }
    at = f + t.size();
  }
  return at;
}

// Documents of symbols drawn at random (fixed seeds), in 10 and 12 point, in
// running text, in subscripts and in displays: each symbol reads in order,
// both program forms read alike, and pdftotext reads nothing the conversion
// misses.
TEST_F(TexMathFontsTest, SymbolsReadInBothProgramForms) {
  constexpr int kDocuments = 8;
  constexpr std::size_t kSymbolsPerDocument = 14;
  for (int seed = 1; seed <= kDocuments; ++seed) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<Symbol> chosen(std::begin(kSymbols), std::end(kSymbols));
    std::shuffle(chosen.begin(), chosen.end(), random);
    chosen.resize(kSymbolsPerDocument);
    std::string body = std::string(kProse) + "\n\n";
    std::vector<std::string> expected = {kProseText};
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const std::string tex = chosen[i].tex;
      const std::string item = "Item " + std::to_string(i);
      // One paragraph of running text, broken by the displays.
      if (chosen[i].display) {
        body += item + " is\n\\[ " + tex + " \\]\n";
      } else if (folioscan::fonts::text::char_count(chosen[i].text) == 1 && random() % 4 == 0) {
        // In a subscript, which pdfTeX sets in the 7-point fonts.
        body += item + " is $x_{" + tex + "}$, ";
      } else {
        body += item + " is $" + tex + "$, ";
      }
      expected.push_back(item);
      expected.push_back(chosen[i].text);
    }
    const std::string name = "doc" + std::to_string(seed);
    auto [type1, cff] = typeset_both(name, body, seed % 2 ? 10 : 12);
    ASSERT_FALSE(type1.empty()) << name << " does not typeset";
    ASSERT_FALSE(cff.empty()) << name << ": the CFF copy failed";
    const std::string from_type1 = convert(type1);
    const std::string from_cff = convert(cff);
    std::string missing;
    EXPECT_NE(find_in_order(from_type1, expected, missing), std::string::npos)
        << name << " (Type 1): " << missing << " missing from\n" << from_type1;
    EXPECT_EQ(from_cff, from_type1) << name;
    for (const fs::path& pdf : {type1, cff}) {
      const auto ours = non_ascii_chars(convert(pdf));
      for (char32_t c : non_ascii_chars(pdftotext(pdf))) {
        EXPECT_TRUE(ours.count(c)) << pdf.filename() << ": U+" << std::hex << static_cast<std::uint32_t>(c)
                                   << " read by pdftotext only";
      }
    }
  }
}

// The sentence of the report: quantifiers, membership, Greek with indices.
TEST_F(TexMathFontsTest, QuantifiersAndGreekIndices) {
  auto [type1, cff] = typeset_both("sentence", "Sei $\\forall u \\in U$ und $\\gamma_1$ und $\\gamma_2$.", 10);
  ASSERT_FALSE(type1.empty());
  ASSERT_FALSE(cff.empty());
  for (const fs::path& pdf : {type1, cff}) {
    const std::string out = convert(pdf);
    EXPECT_NE(out.find("∀u ∈ U"), std::string::npos) << pdf.filename() << ": " << out;
    EXPECT_NE(out.find("γ₁ und γ₂"), std::string::npos) << pdf.filename() << ": " << out;
  }
}

}  // namespace
