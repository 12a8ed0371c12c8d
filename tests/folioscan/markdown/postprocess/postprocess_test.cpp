// Post-processing of the final Markdown: each step on small texts, the
// dehyphenation rules, and hostile long runs (correctness only; their speed
// is measured by the post-processing benchmark).
#include "folioscan/markdown/postprocess/postprocess.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "folioscan/markdown/postprocess/language_words.h"
#include "folioscan/markdown/postprocess/regex.h"

namespace folioscan::markdown {
namespace {

// The four switched steps on (dot leaders apart), or all four off.
MarkdownOptions options(bool dot_leaders = false, bool switched_steps = true) {
  MarkdownOptions o;
  o.collapse_dot_leaders = dot_leaders;
  o.repair_hyphenation = switched_steps;
  o.remove_page_numbers = switched_steps;
  o.link_urls = switched_steps;
  return o;
}

MarkdownOptions only_cleanup() { return options(false, false); }

struct Case {
  const char* in;
  const char* out;
};

void expect_cases(const std::vector<Case>& cases, const MarkdownOptions& o) {
  for (const auto& c : cases) EXPECT_EQ(postprocess_markdown(c.in, o), c.out) << c.in;
}

TEST(Postprocess, EndsAndSpacing) {
  expect_cases({{"", "\n"},
                {" \n\t \n", "\n"},
                {"\n\nText\n\n\n\n\nMore\n\n", "Text\n\nMore\n"},
                {"  indented  line  with   runs \nnext", "indented line with runs \nnext\n"},
                {"a\n    code  here\nb", "a\n    code here\nb\n"},
                {"tab\tkept  here", "tab\tkept here\n"},
                {"see [the report ]", "see [the report]\n"},
                {"a , b ; c .", "a, b; c.\n"},
                {"a ,b", "a ,b\n"},
                {"| a , | b . |", "| a, | b. |\n"},
                {"x ... y", "x ... y\n"},
                // A spaced leader whose last dot touches its page number.
                {"Introduction . . . . .1", "Introduction..... 1\n"},
                {"Scope . . . . 12", "Scope.... 12\n"},
                // A decimal after a word or a short run is left alone.
                {"costs .5 more", "costs .5 more\n"},
                {"wait.. .5", "wait.. .5\n"}},
               only_cleanup());
  EXPECT_EQ(postprocess::collapse_inner_spaces("  a  b\n\u00a0 c   d  \n"), "  a b\n\u00a0 c d \n");
}

TEST(Postprocess, DotLeaders) {
  EXPECT_EQ(postprocess_markdown("Introduction.......... 4", options(true)), "Introduction ... 4\n");
  EXPECT_EQ(postprocess_markdown("Introduction.......... 4", options(false)), "Introduction.......... 4\n");
  EXPECT_EQ(postprocess_markdown("Wait... here", options(true)), "Wait... here\n");
}

TEST(Postprocess, Hyphenation) {
  expect_cases({
                   {"the exam- ple here", "the exam-ple here\n"},
                   // A suspended compound keeps its hyphen and space.
                   {"pre- and post-war, two- or three-fold", "pre- and post-war, two- or three-fold\n"},
                   {"Ost- und Westeuropa", "Ost- und Westeuropa\n"},
                   {"an example of an exam- ple", "an example of an example\n"},
                   {"an exam-ple and an exam- ple", "an exam-ple and an exam-ple\n"},
                   {"Anti- Inflammatory", "Anti-Inflammatory\n"},
                   {"self - evident", "self-evident\n"},
                   {"a - b - c", "a-b - c\n"},
                   {"an example and **exam-** **ple**", "an example and **example**\n"},
                   {"an example and **exam-** *ple*", "an example and **exam-** *ple*\n"},
                   {"example\n| exam- ple |", "example\n| exam- ple |\n"},
                   {"example\n```\nexam- ple\n```", "example\n```\nexam- ple\n```\n"},
                   // Pieces seen only inside code do not count as words.
                   {"```\nexample\n```\nexam- ple", "```\nexample\n```\nexam-ple\n"},
                   // Chains resolve over repeated passes.
                   {"Aa- Bb- Cc- Dd", "Aa-Bb-Cc-Dd\n"},
                   {"long- words only when both seen: long words", "long-words only when both seen: long words\n"},
                   // The pieces and the words seen elsewhere compare in lower case.
                   {"Information first; then Infor- mation", "Information first; then Information\n"},
                   {"information and INFOR- mation", "information and INFORmation\n"},
                   {"Self-Contained once, self- contained twice", "Self-Contained once, self-contained twice\n"},
               },
               options());
}

// Words of a language as a set, for the decision's own tests.
class SetLookup final : public postprocess::WordLookup {
 public:
  explicit SetLookup(std::initializer_list<const char*> words) : words_(words.begin(), words.end()) {}
  void read_from(std::string_view) override {}
  bool knows(std::string_view w) override { return words_.count(std::string(w)) != 0; }

 private:
  std::unordered_set<std::string> words_;
};

TEST(Postprocess, DehyphenationByTheLanguagesWords) {
  using postprocess::Dehyphenation;
  const postprocess::WordSet none;
  SetLookup language({"Nonintegrated", "integrated", "Effects", "cooperation", "well", "known", "long", "term", "con",
                      "sequence", "consequence"});
  struct D {
    const char* a;
    const char* b;
    Dehyphenation d;
  };
  const D cases[] = {
      // A word the document uses nowhere else, broken at a syllable.
      {"Ef", "fects", Dehyphenation::Join},
      {"cooper", "ation", Dehyphenation::Join},
      {"con", "sequence", Dehyphenation::Join},
      // A compound broken at its own hyphen keeps it.
      {"well", "known", Dehyphenation::KeepHyphen},
      {"long", "term", Dehyphenation::KeepHyphen},
      // Prefixes English writes with their hyphen, whatever the affixes say.
      {"Non", "integrated", Dehyphenation::KeepHyphen},
      // Words the language does not know (a name, Latin filler): as before.
      {"rhon", "cus", Dehyphenation::KeepHyphen},
      {"pre", "and", Dehyphenation::Unchanged},
  };
  for (const auto& c : cases)
    EXPECT_EQ(postprocess::dehyphenation_decision(none, none, c.a, c.b, &language), c.d) << c.a << "-" << c.b;
  // What the document says comes first.
  const postprocess::WordSet hyphenated = {"cooper-ation"};
  EXPECT_EQ(postprocess::dehyphenation_decision(none, hyphenated, "cooper", "ation", &language),
            Dehyphenation::KeepHyphen);
}

TEST(Postprocess, LanguageWordsFromTheSystemsDictionaries) {
  // scripts/setup installs the dictionaries; without them this fails.
  const std::string english = "The effects of the cooperation and the results that follow are set out for the "
                              "reader with care, and the tables of the appendix give the rest.";
  postprocess::LanguageWords words(english);
  EXPECT_EQ(words.language(), "en_US");
  EXPECT_TRUE(words.knows("cooperation"));
  EXPECT_TRUE(words.knows("Effects"));
  EXPECT_FALSE(words.knows("rhoncus"));
  EXPECT_FALSE(words.knows(""));
  const std::string german = "Die Wirkung der Zusammenarbeit und die Ergebnisse, die mit ihr folgen, sind nicht "
                             "das, was die Leser der Tabellen und der Anlage erwarten, und die den Rest geben.";
  postprocess::LanguageWords deutsch(german);
  EXPECT_EQ(deutsch.language(), "de_DE");
  EXPECT_TRUE(deutsch.knows("Zusammenarbeit"));
  EXPECT_TRUE(deutsch.knows("Ergebnisse"));
  // Too few common words to tell a language: nothing is known.
  postprocess::LanguageWords figures("Table 3 12.5 14.2 19.0 Total 46.7");
  EXPECT_EQ(figures.language(), "");
  EXPECT_FALSE(figures.knows("Total"));
  // A folder without the dictionaries: nothing is known, nothing fails;
  // English words are built in and need none.
  postprocess::LanguageWords missing(german, "/nonexistent");
  EXPECT_FALSE(missing.knows("Zusammenarbeit"));
  postprocess::LanguageWords built_in(english, "/nonexistent");
  EXPECT_TRUE(built_in.knows("cooperation"));
}

// `n` made-up terms, words of no language's list.
std::string plain_terms(int n) {
  static const char* const kTerms[] = {"Prelvox", "thurmic", "Lisvane", "intrabol", "chaxnel", "Danvor", "grulp", "provix"};
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(kTerms[i % 8]) + (i % 11 == 10 ? ". " : " ");
  return out;
}

TEST(Postprocess, LanguageGuessedFromFewCommonWords) {
  struct G {
    std::string text;
    const char* language;
  };
  const G cases[] = {
      // Three narrow columns of names and terms: a few common words tell it.
      {plain_terms(60) + "and the " + plain_terms(60) + "that " + plain_terms(20), "en_US"},
      {plain_terms(50) + "die und " + plain_terms(50) + "der ", "de_DE"},
      // Two are no evidence.
      {plain_terms(60) + "and the " + plain_terms(60), ""},
      // A caption's few among many words of another kind are no language.
      {"Share of the sample and the rest " + plain_terms(500), ""},
      {"Table 3 12.5 14.2 19.0 Total 46.7", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess::guess_language(c.text), c.language) << c.text.substr(0, 80);
  // Such a page's words broken at a line's end join as the language writes them.
  const std::string page = plain_terms(40) + "and the nar- row " + plain_terms(40) + "that in- dependently " +
                           plain_terms(30) + "\n";
  const std::string out = markdown::postprocess_markdown(page, options());
  EXPECT_NE(out.find("the narrow"), std::string::npos) << out;
  EXPECT_NE(out.find("that independently"), std::string::npos) << out;
}

// Terms and names with hardly a common word (keywords, headings over
// figures) are told by the built-in list that holds nearly all of them.
TEST(Postprocess, LanguageOfTermsToldByTheWordLists) {
  const auto repeat = [](const std::string& words, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += words + (i % 3 == 2 ? ". " : " ");
    return out;
  };
  struct G {
    std::string text;
    const char* language;
  };
  const G cases[] = {
      {repeat("Pressure thermal Lisbon interval channel Danube grain profile", 6) + "and of", "en_US"},
      {repeat("pression thermique intervalle canal grain profil mesure", 6), "fr_FR"},
      // German has no built-in list: its nouns are no other language's.
      {repeat("Zusammenarbeit Ergebnisse Wirkung Tabellen Leser Grenze Messung", 6), ""},
      // Too few words to tell, or words of no list among the known ones.
      {"Pressure thermal interval channel grain", ""},
      {repeat("Pressure thermal Prelvox thurmic Lisvane intrabol", 6), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess::guess_language(c.text), c.language) << c.text.substr(0, 80);
}

TEST(Postprocess, BuiltInEnglishWordsReadCaseAsTheDictionaryDoes) {
  const std::string english = "The effects of the cooperation and the results that follow are set out for the "
                              "reader with care, and the tables of the appendix give the rest.";
  postprocess::LanguageWords words(english, "/nonexistent");
  struct Case {
    const char* word;
    bool known;
  };
  const Case cases[] = {
      // Stems and the forms their affixes make.
      {"cooperation", true}, {"reconstruction", true}, {"effects", true}, {"administration", true},
      // Both spellings of English.
      {"harbour", true}, {"harbor", true}, {"organisation", true}, {"organization", true},
      // A sentence's first word, a word in capitals, a name as written or in capitals.
      {"Effects", true}, {"COOPERATION", true}, {"Paris", true}, {"PARIS", true},
      // A name in lower case, pieces of a split, filler, no letters.
      {"paris", false}, {"ation", false}, {"rhoncus", false}, {"", false}, {"zzzzzz", false},
      // The list's first and last words and past them.
      {"A", true}, {"AAAAA", false}, {"\u00FF\u00FF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(words.knows(c.word), c.known) << c.word;
  // French and Spanish words are built in too, accents and all; German is
  // read from its dictionary, whose compounds no list holds.
  const std::string french = "Les effets de la coopération et les résultats qui suivent sont dans le texte, et "
                             "les tableaux de la annexe donnent le reste pour une fois, et des notes.";
  postprocess::LanguageWords mots(french, "/nonexistent");
  EXPECT_EQ(mots.language(), "fr_FR");
  EXPECT_TRUE(mots.knows("coopération"));
  EXPECT_TRUE(mots.knows("Résultats"));
  EXPECT_FALSE(mots.knows("rhoncus"));
  const auto spanish = postprocess::built_word_list("es_ES");
  ASSERT_TRUE(spanish);
  EXPECT_TRUE(spanish->contains("cooperación"));
  EXPECT_FALSE(spanish->contains("cooperacion"));
  // Every block of a list starts with a whole word, after the one before.
  const auto list = postprocess::built_word_list("en_US");
  ASSERT_TRUE(list);
  ASSERT_GT(list->block_count, 1000u);
  for (std::size_t b = 0; b < list->block_count; ++b) {
    ASSERT_EQ(list->bytes[list->blocks[b]], '\0') << b;
    ASSERT_EQ(list->bytes[list->blocks[b + 1] - 1], '\n') << b;
  }
  EXPECT_EQ(list->blocks[list->block_count], list->bytes.size());
  EXPECT_FALSE(postprocess::built_word_list("de_DE"));
}

TEST(Postprocess, OneLanguageLookupServesAllPagesOfADocument) {
  // Pages rendered one after another: a page's text is gone before the next
  // page's first split reaches the dictionary, and a page without a split
  // never loads one.
  postprocess::LanguageWords words;
  {
    std::string page1 = "Table 3 12.5 14.2";
    words.read_from(page1);
  }
  {
    std::string page2 = "The effects of the cooperation and the results that follow are set out for the reader "
                        "with care, and the tables of the appendix give the rest.";
    words.read_from(page2);
  }
  // The language is the latest page's, read after that page's text is gone.
  EXPECT_TRUE(words.knows("cooperation"));
  EXPECT_EQ(words.language(), "en_US");
  postprocess::LanguageWords shared;
  const std::string english = "The effects of the cooperation and the results that follow are set out for the "
                              "reader with care, and the tables of the appendix give the rest.";
  // Pages rendered on several threads share one lookup.
  std::vector<std::thread> pages;
  std::vector<int> known(4, 0);
  for (int t = 0; t < 4; ++t)
    pages.emplace_back([&, t] {
      const std::string page = english;
      shared.read_from(page);
      known[t] = shared.knows("cooperation") && !shared.knows("rhoncus");
    });
  for (auto& p : pages) p.join();
  EXPECT_EQ(known, std::vector<int>(4, 1));
  EXPECT_EQ(shared.language(), "en_US");
}

TEST(Postprocess, TaskListBoxesKeepTheirSpace) {
  EXPECT_EQ(markdown::postprocess_markdown("- [ ] Never\n- [x] Daily, in [brackets ]\n", options()),
            "- [ ] Never\n- [x] Daily, in [brackets]\n");
}

TEST(Postprocess, FencedCodeKeepsItsSpacing) {
  const std::string text = "Prose  with a space . before [brackets ].\n\n```\nEMPLOYEES . TAX_ID  =  a[ i ]\n```\n\n"
                           "More  prose .\n";
  EXPECT_EQ(markdown::postprocess_markdown(text, options()),
            "Prose with a space. before [brackets].\n\n```\nEMPLOYEES . TAX_ID  =  a[ i ]\n```\n\nMore prose.\n");
}

TEST(Postprocess, LineEndSplitsOfWordsUsedOnce) {
  const std::string text =
      "The Ef- fects of the cooper- ation are well- known to the reader, and the tables of the appendix give "
      "the rest with care for the reader that follows.\n";
  const std::string out = markdown::postprocess_markdown(text, options());
  EXPECT_NE(out.find("The Effects of the cooperation are well-known"), std::string::npos) << out;
}

TEST(Postprocess, DehyphenationDecision) {
  using postprocess::Dehyphenation;
  const postprocess::WordSet words = {"example", "long", "words", "exam", "information", "prewar", "water", "proof"};
  const postprocess::WordSet hyphenated = {"well-known", "self-contained"};
  struct D {
    const char* a;
    const char* b;
    Dehyphenation d;
  };
  const D cases[] = {
      {"exam", "ple", Dehyphenation::Join},
      {"well", "known", Dehyphenation::KeepHyphen},
      {"Anti", "Inflammatory", Dehyphenation::KeepHyphen},
      {"anti", "Élan", Dehyphenation::KeepHyphen},
      {"long", "words", Dehyphenation::KeepHyphen},
      {"exam", "ple", Dehyphenation::Join},
      // Nothing known: a lower-case rest keeps the hyphen, a conjunction is left.
      {"foo", "bar", Dehyphenation::KeepHyphen},
      {"long", "word", Dehyphenation::KeepHyphen},
      {"sig", "nal", Dehyphenation::KeepHyphen},
      {"ci", "dessus", Dehyphenation::KeepHyphen},
      {"pre", "and", Dehyphenation::Unchanged},
      {"two", "or", Dehyphenation::Unchanged},
      {"Ost", "und", Dehyphenation::Unchanged},
      {"abcdefghijklmnopqrstu", "Vwxyzabcdefghijklmnopq", Dehyphenation::Unchanged},
      {"abcdefghijklmnopqrst", "uvwxyzabcdefghijklmno", Dehyphenation::Unchanged},
      {"infor", "mation", Dehyphenation::Join},
      {"Infor", "mation", Dehyphenation::Join},
      {"INFOR", "mation", Dehyphenation::Join},
      {"INFOR", "MATION", Dehyphenation::Join},
      {"Self", "contained", Dehyphenation::KeepHyphen},
      {"SELF", "CONTAINED", Dehyphenation::KeepHyphen},
      {"New", "York", Dehyphenation::KeepHyphen},
      {"pre", "war", Dehyphenation::Join},
      {"post", "war", Dehyphenation::KeepHyphen},
      {"Water", "proof", Dehyphenation::KeepHyphen},
      {"word", "", Dehyphenation::Unchanged},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess::dehyphenation_decision(words, hyphenated, c.a, c.b), c.d) << c.a;
}

TEST(Postprocess, PageNumberLines) {
  expect_cases({
                   {"Text\n\n12\n\nMore", "Text\n\nMore\n"},
                   {"Text\n12\nMore", "Text\n12\nMore\n"},
                   {"Text\nPage 3 of 10\n---\nMore", "Text\n---\nMore\n"},
                   {"Text\n- 7 -\n\n---", "Text\n\n---\n"},
                   {"12", "\n"},
                   {"Text\npage 12 of 40\nMore", "Text\npage 12 of 40\nMore\n"},
                   {"Text\n\nPAGE 7.\n\nMore", "Text\n\nMore\n"},
                   // A paragraph that begins with a page reference is text, not a label.
                   {"Text\n\nPage 3 shows the figures for the year, which rose.\n\nMore",
                    "Text\n\nPage 3 shows the figures for the year, which rose.\n\nMore\n"},
                   {"Text\n\nPage 4 - Results\n\nMore", "Text\n\nPage 4 - Results\n\nMore\n"},
                   {"Text\n\npage 3 of 10 final\n\nMore", "Text\n\npage 3 of 10 final\n\nMore\n"},
               },
               options());
}

TEST(Postprocess, AFigureAboveTheLargestPageNumberIsText) {
  MarkdownOptions o = options();
  o.largest_page_number = 100;
  expect_cases({
                   {"Text\n\n12\n\nMore", "Text\n\nMore\n"},
                   {"Text\n\n100\n\nMore", "Text\n\nMore\n"},
                   // A chart's legend year and an axis tick stay.
                   {"Figure 1\n\n1996\n\n0.6\n\n1993", "Figure 1\n\n1996\n\n0.6\n\n1993\n"},
                   {"Text\n\n8000\n\nMore", "Text\n\n8000\n\nMore\n"},
                   {"Text\n\nPage 3 of 400\n\nMore", "Text\n\nMore\n"},
                   {"Text\n\n- 101 -\n\nMore", "Text\n\n- 101 -\n\nMore\n"},
                   {"Text\n\n99999999999999999999\n\nMore", "Text\n\n99999999999999999999\n\nMore\n"},
               },
               o);
}

TEST(Postprocess, Links) {
  expect_cases({
                   {"see https://example.org/a.", "see [https://example.org/a](https://example.org/a).\n"},
                   {"[site](https://example.org)", "[site](https://example.org)\n"},
                   {"[see https://example.org] then", "[see https://example.org] then\n"},
                   {"[open\nhttp://x.org/p stays]\nhttp://y.org/q", "[open\nhttp://x.org/p stays]\n[http://y.org/q](http://y.org/q)\n"},
                   {"a http://a.io, b http://b.io;", "a [http://a.io](http://a.io), b [http://b.io](http://b.io);\n"},
                   {"ftp://not.a.link", "ftp://not.a.link\n"},
                   // Emphasis around an address is no part of it.
                   {"*https://www.regulations.gov.*",
                    "*[https://www.regulations.gov](https://www.regulations.gov).*\n"},
                   {"**http://x.org/a**", "**[http://x.org/a](http://x.org/a)**\n"},
                   {"see *http://x.org/a* now", "see *[http://x.org/a](http://x.org/a)* now\n"},
               },
               options());
}

TEST(Postprocess, AddressesBrokenAtALineEnd) {
  expect_cases(
      {
          // After a dot, a slash, an "@"; before the "@"; anywhere (a
          // browser's break).
          {"at https://www.agency.europa. eu/publications/reports/final.pdf and",
           "at [https://www.agency.europa.eu/publications/reports/final.pdf]"
           "(https://www.agency.europa.eu/publications/reports/final.pdf) and\n"},
          {"data at http://data.office.gov.uk/datasets/ regional/figures.csv for all.",
           "data at [http://data.office.gov.uk/datasets/regional/figures.csv]"
           "(http://data.office.gov.uk/datasets/regional/figures.csv) for all.\n"},
          {"Write to registry. office@court.example.org or to press@ example.com now.",
           "Write to registry.office@court.example.org or to press@example.com now.\n"},
          {"see www.insti tute.org/research/ current/overview.html today",
           "see www.institute.org/research/current/overview.html today\n"},
          {"at https:/ /x.eu/a/an nual/ and www.x.org/final. pdf here",
           "at [https://x.eu/a/annual/](https://x.eu/a/annual/) and www.x.org/final.pdf here\n"},
          {"to anna.berg@summer- profile. org now", "to anna.berg@summer-profile.org now\n"},
          // A query read as a sentence's end ends no paragraph.
          {"see https://x.eu/a?\n\nb=c&d=1 then", "see [https://x.eu/a?b=c&d=1](https://x.eu/a?b=c&d=1) then\n"},
          // An address and the words of the sentence stay apart.
          {"see https://example.org/a. The next", "see [https://example.org/a](https://example.org/a). The next\n"},
          {"at www.example.org. e.g. this", "at www.example.org. e.g. this\n"},
          {"visit www.x.org and/or call", "visit www.x.org and/or call\n"},
          {"http://a.org/ http://b.org", "[http://a.org/](http://a.org/) [http://b.org](http://b.org)\n"},
          {"the end. office hours", "the end. office hours\n"},
          {"at the registry. Office@court.org", "at the registry. Office@court.org\n"},
          {"mail me@home today", "mail me@home today\n"},
          {"see www.x.org/a. then go", "see www.x.org/a. then go\n"},
          {"see www.x.org/\n\nand then", "see www.x.org/\n\nand then\n"},
          // A break of paragraph however many blank lines or trailing spaces it has.
          {"see https://x.eu/a? \n\n\nb=c&d=1 then", "see [https://x.eu/a?b=c&d=1](https://x.eu/a?b=c&d=1) then\n"},
          {"at http://report.effect.gov.\n\nuk/effect/chapter/ then",
           "at [http://report.effect.gov.uk/effect/chapter/](http://report.effect.gov.uk/effect/chapter/) then\n"},
          {"see www.x.org.\n\nand then", "see www.x.org.\n\nand then\n"},
          // A scheme alone goes on with the host.
          {"at https:// www.x.org/a/b now", "at [https://www.x.org/a/b](https://www.x.org/a/b) now\n"},
      },
      options());
  // Inside fenced code nothing is joined.
  EXPECT_EQ(postprocess_markdown("```\ncd http://x.org/ a/b.c\n```", only_cleanup()),
            "```\ncd http://x.org/ a/b.c\n```\n");
  // A long chain of pieces is joined only up to an address's length.
  std::string chain = "http://x.org/";
  for (int i = 0; i < 20000; ++i) chain += " a/";
  const std::string out = postprocess_markdown(chain, options());
  EXPECT_NE(out.find(" a/"), std::string::npos);
}

TEST(Postprocess, AddressGoesOnOverALineEnd) {
  struct LineEnd {
    const char* text;  // the paragraph so far
    const char* next_line;
    bool joins;
  };
  const LineEnd cases[] = {
      // After a query's marks, an "@", a hyphen, or a slash with more of the
      // path to come: the next line goes on.
      {"see the notes at www.office.org/", "reports/annual in full", true},
      {"see the notes at www.office.org/reports/", "annual/2020 for the year", true},
      {"at https://x.eu/data?", "b=c&d=1 then", true},
      {"write to anna.berg@", "summer-profile.org today", true},
      {"at https://www.agency-", "office.eu/a", true},
      {"at https://", "www.x.org/a/b now", true},
      {"at http://x.gov.", "uk/a/b/ now", true},
      // Before a slash, a dot or a hyphen (a browser breaks anywhere), also
      // in an address begun a line above.
      {"at http://x.gov.uk/a/b", "/ then more", true},
      {"at https://www.distribution-implementation.com/approximately/general", "-response.html then", true},
      // An address ended, or may have: the sentence goes on.
      {"see the notes at www.office.org/reports/", "annual for the year", false},
      {"at www.provide.eu/crystal/threshold", "those", false},
      {"see www.x.org/a.", "then go on", false},
      {"see www.x.org/a.", "Then we", false},
      {"write to anna.berg@summer-profile.org", "today", false},
      {"at https://x.org/a/b", "- a dash", false},
      {"at https://x.org/a/", "https://y.org/b", false},
      {"at https://x.org/a/", "Annual figures", false},
      {"plain words/only", "more", false},
      {"plain words at the end", "more", false},
  };
  for (const LineEnd& c : cases)
    EXPECT_EQ(postprocess::address_goes_on(c.text, c.next_line), c.joins) << c.text << " / " << c.next_line;
}

TEST(Postprocess, KashidaFillsInArabicWords) {
  expect_cases(
      {
          {"الح--ديث والنق-ل", "الحديث والنقل\n"},
          // Between words, at a word's edge, beside a figure or a Latin
          // letter, a hyphen stays.
          {"الحديث - والنقل", "الحديث - والنقل\n"},
          {"الحديث- والنقل -العلمي", "الحديث- والنقل -العلمي\n"},
          {"عام 2020-2021 و a-b", "عام 2020-2021 و a-b\n"},
          {"```\nالح--ديث\n```", "```\nالح--ديث\n```\n"},
      },
      only_cleanup());
}

TEST(Postprocess, LongRunsStayCorrect) {
  const std::string run(1 << 20, 'a');
  // No hyphen after the run, a piece too short, and a join too long.
  EXPECT_EQ(postprocess_markdown(run + "- x", options()), run + "- x\n");
  EXPECT_EQ(postprocess_markdown(run + "- xy", options()), run + "- xy\n");
  EXPECT_EQ(postprocess_markdown("xy- " + run, options()), "xy- " + run + "\n");
  std::string letters_and_hyphens;
  for (int i = 0; i < 100000; ++i) letters_and_hyphens += "ab-";
  EXPECT_EQ(postprocess_markdown(letters_and_hyphens, options()), letters_and_hyphens + "\n");
  // Addresses glued together, ending in periods that the pattern must give back.
  std::string glued;
  while (glued.size() < (1 << 20)) glued += "http://x.";
  const std::string out = postprocess_markdown(glued, options());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_NE(out.find("http://x."), std::string::npos);
  // Invalid UTF-8 passes through.
  EXPECT_EQ(postprocess_markdown("caf\xC3 exam- ple \xFF", options()), "caf\xC3 exam-ple \xFF\n");
}

TEST(Postprocess, MatchLimitFailsInsteadOfRunningOn) {
  // Nested quantifiers backtrack exponentially on a run not followed by the
  // b (which must still occur later, or the match is refused at once).
  const postprocess::Regex nested("(a+)+b");
  ASSERT_TRUE(nested.valid());
  const std::string subject = std::string(40, 'a') + "!b";
  EXPECT_FALSE(nested.for_each_match(subject, [](const postprocess::RegexMatch&) {}));
  EXPECT_EQ(nested.replace_all(subject, [](const postprocess::RegexMatch&) { return std::optional<std::string>("x"); }),
            std::nullopt);
  EXPECT_EQ(nested.replace_all("aab ab", [](const postprocess::RegexMatch& m) {
    return std::optional<std::string>("<" + std::string(m.group(1)) + ">");
  }),
            "<aa> <a>");
  EXPECT_FALSE(postprocess::Regex("(unclosed").valid());
}

}  // namespace
}  // namespace folioscan::markdown
