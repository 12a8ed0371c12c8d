#include "folioscan/markdown/convert/heading_decision.h"
#include "folioscan/markdown/convert/section_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/line_markdown.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

using markdown::convert::DocumentMeasures;
using markdown::convert::prepare_headings;
using markdown::convert::reads_as_quotation;

TEST(HeadingSets, QuotationTail) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"\u201CWe hold these truths to be self-evident\u201D,[12, 14\u201316]", true},
      {"\u201CWe hold these truths\u201D said the court", false},
      {"\"Plain quotes\" (3).", true},
      {"\u201CNested \u201Cinner\u201D quote\u201D", false},
      {"\u201CQuote\u201D\u00B9\u00B2 \u2020", true},
      {"\u201CQuote\u201D [12", false},
      {"\u201CQuote\u201D (1, 2)", false},
      {"\u201CQuote\u201D [1-3, 5]", true},
      {"\u201CQuote\u201D [ ]", false},
      {"\u201CQuote\u201D \u2026", true},
      {"No quotation at all", false},
      {"\u201CNever closed", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(reads_as_quotation(text), want) << text;
}

std::vector<std::string> trimmed_texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
  return out;
}

// The level of a line 30 below the one before, with no line sets.
std::optional<std::uint32_t> decide_alone(const TextLine& line, const DocumentMeasures& doc) {
  const std::string text(extractor::chars::trim(markdown::line_plain_text(line)));
  const markdown::convert::HeadingSets sets;
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &line;
  q.type = &none;
  q.text = text;
  q.dy = 30;
  return markdown::convert::decide_heading(q, sets, doc);
}

DocumentMeasures measures() {
  DocumentMeasures doc;
  doc.base = 10;
  doc.thr = 18;
  return doc;
}

// A page of 12 lines 30 apart (every line stands alone), `short_lines` of
// them short enough to be isolated.
std::vector<TextLine> spaced_page(std::size_t short_lines) {
  std::vector<TextLine> lines;
  for (std::size_t i = 0; i < 12; ++i) {
    const bool is_short = i % 3 == 0 && i / 3 < short_lines;
    lines.push_back(text_line(1, 700 - 30.0f * static_cast<float>(i),
                              is_short ? "Short Title Line" : "a long line of eight words of text."));
  }
  return lines;
}

TEST(HeadingSets, IsolatedLinesOfAListLikePageAreDropped) {
  EXPECT_EQ(prepare_headings(spaced_page(3), trimmed_texts(spaced_page(3)), measures(), {}).isolated.size(), 3u);
  EXPECT_TRUE(prepare_headings(spaced_page(4), trimmed_texts(spaced_page(4)), measures(), {}).isolated.empty());
}

TEST(HeadingSets, IsolatedLineTests) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Results of the", false},  // stop word last
      {"Results,", false},
      {"Fig. 2 Results", false},  // caption
      {"1. Results", false},      // list item
      {"Abc", false},             // 3 bytes
      {"Results", true},
  };
  for (const auto& [text, want] : cases) {
    const std::vector<TextLine> lines = {text_line(1, 700, "Body text above."), text_line(1, 650, text),
                                         text_line(1, 600, "Body text below.")};
    const auto sets = prepare_headings(lines, trimmed_texts(lines), measures(), {});
    EXPECT_EQ(sets.isolated.count(1) == 1, want) << text;
  }
}

TEST(HeadingSets, BoldRunsAndQuotations) {
  const Style bold{10, true};
  const auto run = [&](std::vector<std::string> texts) {
    std::vector<TextLine> lines;
    float y = 700;
    for (auto& t : texts) lines.push_back(text_line(1, y, t, bold)), y -= 12;
    return lines;
  };
  const std::string a = "\u201CWe hold these truths to be self-evident, that all men";
  const std::string b = "are created equal, that they are endowed by their Creator\u201D,[12, 14\u201316]";
  auto two = run({a, b});
  auto sets = prepare_headings(two, trimmed_texts(two), measures(), {});
  EXPECT_EQ(sets.quotation.size(), 2u);
  EXPECT_EQ(sets.bold_run.size(), 2u);
  EXPECT_EQ(sets.excluded.size(), 2u);

  auto unquoted = run({a, "are created equal, that they are endowed by him\u201D said the court"});
  sets = prepare_headings(unquoted, trimmed_texts(unquoted), measures(), {});
  EXPECT_TRUE(sets.quotation.empty());
  EXPECT_TRUE(sets.bold_run.empty());

  auto three = run({"Bold prose that runs on over", "three lines and has more than twenty", "words in all of it put together now"});
  sets = prepare_headings(three, trimmed_texts(three), measures(), {});
  EXPECT_TRUE(sets.quotation.empty());
  EXPECT_EQ(sets.bold_run.size(), 3u);
}

TEST(HeadingSets, OverusedStructLevelsAreSuppressed) {
  // 40 tagged lines, 8 of them H2 (20%): H2 is not trusted.
  markdown::StructRoles roles;
  std::vector<TextLine> lines;
  for (int i = 0; i < 40; ++i) {
    TextLine l = text_line(1, 700 - 12.0f * static_cast<float>(i), "Tagged line text.");
    l.items[0].mcid = i;
    roles[1][i] = markdown::struct_type_from_name(i % 5 == 0 ? "H2" : "P");
    lines.push_back(std::move(l));
  }
  DocumentMeasures doc = measures();
  doc.struct_roles = &roles;
  auto sets = prepare_headings(lines, trimmed_texts(lines), doc, {});
  EXPECT_EQ(sets.suppressed_struct_levels, (std::set<std::uint32_t>{2}));
  // With 19 tagged lines nothing is suppressed.
  lines.resize(19);
  sets = prepare_headings(lines, trimmed_texts(lines), doc, {});
  EXPECT_TRUE(sets.suppressed_struct_levels.empty());
}

TEST(HeadingDecision, StyleScoreStructureAndGates) {
  DocumentMeasures doc = measures();
  doc.tiers = {20};
  doc.line_stats.counts[100] = 10;  // every counted line at 10 pt: rarity 0 there, 1 elsewhere
  doc.line_stats.total = 10;
  doc.body_font = "Times-Roman";
  const Style bold{10, true};
  struct Case {
    const char* name;
    TextLine line;
    const char* role;  // "" for none
    bool isolated = false, in_sequence = false, quotation = false, paragraph_open = false, code_line = false;
    bool detect_headings = true, suppress_h2 = false, contents_here = false;
    std::optional<std::uint32_t> want;
  };
  const std::vector<Case> cases = {
      {"bold isolated short line", text_line(1, 700, "Bold Short Title", bold), "", true, false, false, false, false,
       true, false, false, 2},
      {"bold under an open paragraph", text_line(1, 700, "Bold Short Title", bold), "", true, false, false, true, false,
       true, false, false, std::nullopt},
      {"section number wins over an open paragraph", text_line(1, 700, "2.1 Design Notes", bold), "", false, false,
       false, true, false, true, false, false, 2},
      {"one rare word is too short", text_line(1, 700, "Results", Style{10.5f}), "", false, false, false, false, false,
       true, false, false, std::nullopt},
      {"the sequence pass can still take it", text_line(1, 700, "Results", Style{10.5f}), "", false, true, false, false,
       false, true, false, false, 3},
      {"rare two words", text_line(1, 700, "Rare Words", Style{10.5f}), "", false, false, false, false, false, true,
       false, false, 2},
      {"size tier", text_line(1, 700, "Big Heading", Style{20}), "", false, false, false, true, false, true, false,
       false, 1},
      {"headings off", text_line(1, 700, "Bold Short Title", bold), "", true, false, false, false, false, false, false,
       false, std::nullopt},
      {"headings off, tagged H2", text_line(1, 700, "Tagged Title", Style{}), "H2", false, false, false, false, false,
       false, false, false, 2},
      {"suppressed H2 with headings off", text_line(1, 700, "Tagged Title", Style{}), "H2", false, false, false, false,
       false, false, true, false, std::nullopt},
      {"tagged list item is no style heading", text_line(1, 700, "Bold Short Title", bold), "LI", true, false, false,
       false, false, true, false, false, std::nullopt},
      {"code line", text_line(1, 700, "Bold Short Title", bold), "", true, false, false, false, true, true, false, false,
       std::nullopt},
      {"quotation", text_line(1, 700, "Bold Short Title", bold), "", true, false, true, false, false, true, false, false,
       std::nullopt},
      {"contents page", text_line(1, 700, "Bold Short Title", bold), "", true, false, false, false, false, true, false,
       true, std::nullopt},
      {"bulleted", text_line(1, 700, "- Bold Short Title", bold), "", true, false, false, false, false, true, false,
       false, std::nullopt},
      // Standing alone is no evidence: a plain isolated line needs numbering
      // or a rare size.
      {"plain isolated line", text_line(1, 700, "Hello world"), "", true, false, false, false, false, true, false,
       false, std::nullopt},
      {"plain isolated numbered line", text_line(1, 700, "3.1 Results and Discussion"), "", true, false, false, false,
       false, true, false, false, 2},
      {"plain isolated line of a rare size", text_line(1, 700, "Rare Words", Style{10.5f}), "", true, false, false,
       false, false, true, false, false, 2},
      {"plain isolated roman-numbered line", text_line(1, 700, "IV. TEXT DATA"), "", true, false, false, false, false,
       true, false, false, 2},
      {"plain isolated line in a font of its own", text_line(1, 700, "Financial Literacy", Style{10, false, false,
       "ABCDEF+CMBX12"}), "", true, false, false, false, false, true, false, false, 2},
      {"an italic line in a font of its own", text_line(1, 700, "FEMIP Support Fund", Style{10, false, true,
       "ABCDEF+DejaVuSerif-Italic"}), "", true, false, false, false, false, true, false, false, 2},
      {"one word in a heading's size and a font of its own", text_line(1, 700, "Crystal", Style{11.5f, false, false,
       "F5"}), "", true, false, false, false, false, true, false, false, 2},
      {"one word in a font of its own at the body size", text_line(1, 700, "Crystal", Style{10, false, false, "F5"}), "",
       true, false, false, false, false, true, false, false, std::nullopt},
      {"the body font under another subset tag", text_line(1, 700, "Financial Literacy", Style{10, false, false,
       "ABCDEF+Times-Roman"}), "", true, false, false, false, false, true, false, false, std::nullopt},
      // Lines of figures are never headings, whatever their size or weight.
      {"figures in a large size", text_line(1, 700, "1996 1993", Style{20}), "", false, false, false, false, false,
       true, false, false, std::nullopt},
      {"a bold page number", text_line(1, 700, "47698", bold), "", true, false, false, false, false, true, false, false,
       std::nullopt},
      {"a table row of figures", text_line(1, 700, "UK 56 50", Style{20}), "", false, false, false, false, false, true,
       false, false, std::nullopt},
      {"figures in a sequence", text_line(1, 700, "12 345", Style{10.5f}), "", false, true, false, false, false, true,
       false, false, std::nullopt},
      {"a numbered heading with a year", text_line(1, 700, "2 Results for 2020", Style{20}), "", false, false, false,
       false, false, true, false, false, 1},
      {"a numbered heading ending in a figure", text_line(1, 700, "1 Part 1", Style{20}), "", false, false, false,
       false, false, true, false, false, 1},
  };
  for (const auto& c : cases) {
    markdown::convert::HeadingSets sets;
    sets.page_edges.insert(1);  // the line tested is none of the page's edges
    if (c.isolated) sets.isolated.insert(0);
    if (c.in_sequence) sets.sequence[0] = 3;
    if (c.quotation) sets.quotation.insert(0);
    if (c.suppress_h2) sets.suppressed_struct_levels.insert(2);
    std::optional<markdown::StructType> type;
    if (*c.role) type = markdown::struct_type_from_name(c.role);
    const std::string text(extractor::chars::trim(markdown::line_plain_text(c.line)));
    markdown::convert::HeadingQuery q;
    q.line = &c.line;
    q.index = 0;
    q.type = &type;
    q.text = text;
    q.dy = 40;
    q.code_line = c.code_line;
    q.paragraph_open = c.paragraph_open;
    if (c.contents_here) q.contents_page = 1;
    q.detect_headings = c.detect_headings;
    EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), c.want) << c.name;
  }
}

// A lone plain line at a common size is a heading only when that size is
// larger than the body's.
TEST(HeadingDecision, LonePlainLinesNeedAHeadingSize) {
  DocumentMeasures doc = measures();
  doc.tiers = {20};
  doc.line_stats.counts[100] = 5;
  doc.line_stats.counts[105] = 5;
  doc.line_stats.counts[110] = 5;
  doc.line_stats.total = 15;
  markdown::convert::HeadingSets sets;
  sets.isolated.insert(0);
  const std::optional<markdown::StructType> none;
  for (const auto& [size, want] : std::vector<std::pair<float, bool>>{{11.0f, true}, {10.5f, false}, {10.0f, false}}) {
    const TextLine l = text_line(1, 700, "Header One", Style{size});
    markdown::convert::HeadingQuery q;
    q.line = &l;
    q.type = &none;
    q.text = "Header One";
    q.dy = 40;
    EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc).has_value(), want) << size;
  }
}

// Lines that stand close to their paragraphs (not isolated) at a size that
// is not rare enough for a plain heading: their weight decides, and half a
// heading or a head run into its paragraph is none.
TEST(HeadingDecision, WeightShortTitlesAndRunInHeads) {
  DocumentMeasures doc = measures();
  doc.tiers = {20, 14};
  doc.line_stats.counts[100] = 9;
  doc.line_stats.counts[110] = 1;  // rarity 0.9 at 11 points
  doc.line_stats.total = 10;
  doc.body_font = "CMR10";
  const Style tex_bold{11, false, false, "ABCDEF+CMBX12"};
  const Style bold{11, true};
  const std::vector<std::tuple<const char*, TextLine, std::optional<std::uint32_t>>> cases = {
      // pdflatex's bold faces carry no bold flag.
      {"a TeX bold face", text_line(1, 700, "2.1 Winter Global", tex_bold), 3},
      {"a TeX bold sans face", text_line(1, 700, "Winter Global", Style{11, false, false, "CMSSBX10"}), 3},
      {"the same line in the roman face", text_line(1, 700, "Winter Global", Style{11, false, false, "CMR12"}),
       std::nullopt},
      {"a font name with bx but no size", text_line(1, 700, "Winter Global", Style{11, false, false, "Boxed"}),
       std::nullopt},
      {"a word broken at the end", text_line(1, 700, "2.2 Experimental Detected Annual Ef-", tex_bold), std::nullopt},
      {"a run-in head with its prose", text_line(1, 700, "Absolute Losses. We measure losses due to the crisis",
                                                 tex_bold), std::nullopt},
      {"an abbreviation inside a title", text_line(1, 700, "Directives; Pilatus Aircraft Ltd. Airplanes", bold), 3},
      {"U.S. is no sentence end", text_line(1, 700, "The U.S. economy and its growth", bold), 3},
      // Two or three letters make a heading in a heading's weight or size.
      {"a short bold word", text_line(1, 700, "To", bold), 3},
      {"a short word in a TeX bold face", text_line(1, 700, "May", tex_bold), 3},
      {"a short word in a tier's size", text_line(1, 700, "By", Style{14}), 2},
      {"a short plain word at the body size", text_line(1, 700, "To"), std::nullopt},
      {"a small roman numeral", text_line(1, 700, "ii", bold), std::nullopt},
      {"a bold figure", text_line(1, 700, "12", bold), std::nullopt},
      {"one letter", text_line(1, 700, "A", bold), std::nullopt},
  };
  for (const auto& [name, line, want] : cases) EXPECT_EQ(decide_alone(line, doc), want) << name;
}

// Type 3 fonts carry no name and no weight: a line close above its text in
// the face the page's larger headings are set in has a heading's weight; a
// turned line gives no such face and is no heading.
TEST(HeadingDecision, TheFaceOfThePagesLargerHeadings) {
  DocumentMeasures doc = measures();
  doc.tiers = {16};
  doc.line_stats.counts[100] = 9;
  doc.line_stats.counts[112] = 1;  // rarity 0.9
  doc.line_stats.total = 10;
  doc.body_font = "F6";
  auto page = [](Style label_style, bool turned_section) {
    std::vector<TextLine> lines = {
        text_line(1, 700, "Section Heading", Style{16, false, false, "F5"}),
        text_line(1, 680, "Body text of the section, long enough to be prose.", Style{10, false, false, "F6"}),
        text_line(1, 640, "Metal", label_style),
        text_line(1, 628, "Body text of the subsection, long enough too.", Style{10, false, false, "F6"}),
    };
    if (turned_section) lines[0].items.front().rotation = 90;
    return lines;
  };
  const Style f5{11.2f, false, false, "F5"};
  const std::vector<std::tuple<const char*, std::vector<TextLine>, std::optional<std::uint32_t>>> cases = {
      {"in the face of the section heading", page(f5, false), 2},
      {"in another face", page(Style{11.2f, false, false, "F7"}, false), std::nullopt},
      {"in that face at the body size", page(Style{10, false, false, "F5"}, false), std::nullopt},
      {"in that face, italic", page(Style{11.2f, false, true, "F5"}, false), std::nullopt},
      {"beside a turned section line", page(f5, true), std::nullopt},
  };
  const std::optional<markdown::StructType> none;
  for (const auto& [name, lines, want] : cases) {
    const auto texts = trimmed_texts(lines);
    const auto sets = prepare_headings(lines, texts, doc, {});
    markdown::convert::HeadingQuery q;
    q.line = &lines[2];
    q.index = 2;
    q.type = &none;
    q.text = texts[2];
    q.dy = 20;
    EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), want) << name;
  }
  // A heading of that face wrapped over two lines, which the merge (it
  // reads bold flags) left apart, makes no two headings.
  {
    auto lines = page(f5, false);
    lines.insert(lines.begin() + 3, text_line(1, 626, "Distribution", f5));
    lines[4].y = 614;
    for (auto& it : lines[4].items) it.y = 614;
    const auto texts = trimmed_texts(lines);
    const auto sets = prepare_headings(lines, texts, doc, {});
    for (const std::size_t i : {2u, 3u}) {
      markdown::convert::HeadingQuery q;
      q.line = &lines[i];
      q.index = i;
      q.type = &none;
      q.text = texts[i];
      q.dy = i == 2 ? 20 : 14;
      EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt) << texts[i];
    }
  }
  // A turned line is no heading, whatever its size.
  auto lines = page(f5, true);
  const auto texts = trimmed_texts(lines);
  const auto sets = prepare_headings(lines, texts, doc, {});
  markdown::convert::HeadingQuery q;
  q.line = &lines[0];
  q.type = &none;
  q.text = texts[0];
  q.dy = 40;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);
}

// A later page of a Type 3 document has no larger heading to show its
// heading face: a face that sets two title lines of the page a little
// larger than the body, and nothing else, is that face.
TEST(HeadingDecision, AFaceOfTitleLinesAloneIsAHeadingFace) {
  const Style face{11.2f, false, false, "F4"};
  const Style body{10, false, false, "F5"};
  const std::string prose = "flow have method efficient fully in approximately layer be a";
  TextLine emphasis = line(1, 590, {"a", "stressed", "word"}, body);
  emphasis.items[1].font = "F4";
  auto page = [&](std::vector<TextLine> extra, float gap_above = 18) {
    std::vector<TextLine> lines = {
        text_line(1, 700, prose, body),
        text_line(1, 688, prose, body),
        text_line(1, 688 - gap_above, "Signal Surface and Characteristic", face),
        text_line(1, 656, prose, body),
        text_line(1, 644, prose, body),
        text_line(1, 644 - gap_above, "Section", face),
        text_line(1, 612, prose, body),
    };
    for (auto& l : extra) lines.push_back(std::move(l));
    return lines;
  };
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    bool face;
  };
  const std::vector<Case> cases = {
      {"two title lines", page({}), true},
      {"and a line of prose in that face", page({text_line(1, 590, prose, face)}), false},
      {"and a word of body size in that face", page({emphasis}), false},
      // Lines close under the line above (affiliations under author names).
      {"not set apart", page({}, 13), false},
  };
  DocumentMeasures doc = measures();
  doc.body_font = "F5";
  for (const auto& c : cases) {
    const auto texts = trimmed_texts(c.lines);
    const auto faces = markdown::convert::heading_faces(c.lines, texts, doc.base, doc.body_font, {});
    EXPECT_EQ(faces.count("F4"), c.face ? 1u : 0u) << c.name;
  }
  // Only one such line: no face, and the lone word is no heading.
  auto lines = page({});
  lines.erase(lines.begin() + 2);
  const auto texts = trimmed_texts(lines);
  EXPECT_TRUE(markdown::convert::heading_faces(lines, texts, doc.base, doc.body_font, {}).empty());
  const auto sets = prepare_headings(lines, texts, doc, {});
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &lines[4];
  q.index = 4;
  q.type = &none;
  q.text = texts[4];
  q.dy = 18;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);
  // A lone numbered title in that face is a heading all the same, its size
  // rare but not rare enough for a plain title (one line in 25).
  doc.line_stats.counts[100] = 24;
  doc.line_stats.counts[112] = 1;
  doc.line_stats.total = 25;
  for (const auto& [title, heading] :
       std::vector<std::pair<std::string, bool>>{{"Carbon Refine Broad Winter", false},
                                                 {"3.2 Carbon Refine Broad Winter", true}}) {
    lines[4] = text_line(1, 626, title, face);
    const auto title_texts = trimmed_texts(lines);
    const auto title_sets = prepare_headings(lines, title_texts, doc, {});
    q.line = &lines[4];
    q.text = title_texts[4];
    EXPECT_EQ(markdown::convert::decide_heading(q, title_sets, doc).has_value(), heading) << title;
  }
  // With two, both are headings below the tiers.
  lines = page({});
  const auto two_texts = trimmed_texts(lines);
  const auto two_sets = prepare_headings(lines, two_texts, doc, {});
  for (const std::size_t i : {2u, 5u}) {
    q.line = &lines[i];
    q.index = i;
    q.text = two_texts[i];
    EXPECT_TRUE(markdown::convert::decide_heading(q, two_sets, doc).has_value()) << two_texts[i];
  }
}

// A lone plain line a little larger than the body is a heading, unless a
// full stop closes it as a sentence.
TEST(HeadingDecision, APlainSentenceIsNoHeading) {
  DocumentMeasures doc = measures();
  doc.tiers = {20};
  doc.line_stats.counts[110] = 9;
  doc.line_stats.total = 10;
  markdown::convert::HeadingSets sets;
  sets.isolated.insert(0);
  const std::optional<markdown::StructType> none;
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Layer From Electrical Signal", true},
      {"Layer from electrical signal.", false},
      {"Layer from electrical signal.\u2077", false},  // a note's marker after the stop
      {"Layer from electrical signal.\u00B9\u00B2", false},
      {"IV. TEXT DATA", true},
  };
  for (const auto& [text, want] : cases) {
    const TextLine l = text_line(1, 700, text, Style{11.2f});
    markdown::convert::HeadingQuery q;
    q.line = &l;
    q.type = &none;
    q.text = text;
    q.dy = 40;
    EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc).has_value(), want) << text;
  }
}

// The level the continuation merge compares: a bold line a little larger
// than the body and matching no tier sits below the tiers, so that the
// lines of one wrapped heading share it; a contents entry has none.
TEST(HeadingDecision, LineLevelsOfBoldLinesBetweenTheTiers) {
  const std::vector<float> tiers = {17.2f, 14.3f};
  const std::vector<std::tuple<const char*, TextLine, std::optional<std::uint32_t>>> cases = {
      {"a TeX bold face", text_line(1, 700, "2.2 Experimental Detected Annual Ef-", Style{12, false, false, "CMBX12"}),
       3},
      {"its wrapped line", text_line(1, 686, "ficient", Style{12, false, false, "CMBX12"}), 3},
      {"bold flags", text_line(1, 700, "Distribution Layer", Style{12, true}), 3},
      {"a tier's size", text_line(1, 700, "Results", Style{14.3f, false, false, "CMBX12"}), 2},
      {"the roman face", text_line(1, 700, "Winter Global", Style{12, false, false, "CMR12"}), std::nullopt},
      {"at the body size", text_line(1, 700, "Winter Global", Style{10.5f, true}), std::nullopt},
      {"a bold contents entry", text_line(1, 700, "1. Mise en contexte.............. 4", Style{12, true}),
       std::nullopt},
  };
  for (const auto& [name, line, want] : cases)
    EXPECT_EQ(markdown::convert::line_heading_level(line, 10.9f, tiers, nullptr), want) << name;
}

TEST(HeadingDecision, ListContinuationBlocksStyleHeadings) {
  DocumentMeasures doc = measures();
  markdown::convert::HeadingSets sets;
  sets.isolated.insert(0);
  const TextLine l = text_line(1, 700, "Bold Short Title", Style{10, true}, 80);
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &l;
  q.type = &none;
  q.text = "Bold Short Title";
  q.dy = 12;
  q.list = {true, 72, true, std::nullopt};
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);
  q.dy = 30;  // beyond the paragraph threshold: not a continuation
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), 2u);
}

}  // namespace
}  // namespace folioscan::testing

namespace folioscan::testing {
namespace {

TEST(ContentsLists, EntryLines) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"1 While Effort Fully Which 2", true},
      {"Observed. . . . . . . . . 12", true},
      {"At Rarely Spring. . . .2", true},
      {"Preface iv", true},
      {". . . . . . . .", true},
      {"Results of the study", false},
      {"A Year Such as 2014", true},  // four figures may be a page
      {"Period reported northern steady decrease 1998", false},  // prose ending in a year
      {"Sales rose by 12345", false},
      {"Part Mix", false},  // "Mix" is no small roman numeral
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(markdown::convert::reads_as_contents_entry(text), want) << text;
}

// A line of prose that ends in a year is no entry: the heading above it
// stays below the list.
TEST(ContentsLists, ProseEndingInAYearEndsTheList) {
  const std::vector<TextLine> lines = {
      text_line(1, 730, "Contents", Style{16}),
      text_line(1, 710, "1 Valley to Detected. . . . . . . . . 2"),
      text_line(1, 680, "1 Valley to Detected", Style{16, true}),
      text_line(1, 660, "Period reported northern steady decrease grain before considerable 1998"),
      text_line(1, 648, "significantly fibre spring."),
  };
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
  EXPECT_EQ(markdown::convert::lines_after_contents(lines, texts), (markdown::heading::LineIndexSet{2, 3, 4}));
}

TEST(ContentsLists, TheTextBelowTheListIsNoLongerContents) {
  std::vector<TextLine> lines = {
      text_line(1, 760, "Title Of The Paper", Style{20}),
      text_line(1, 730, "Contents", Style{16}),
      text_line(1, 710, "Observed. . . . . . . . . 2"),
      text_line(1, 698, "At Rarely Spring Single Long Entry That"),  // wraps
      text_line(1, 686, "Goes On. . . . . . . 2"),
      text_line(1, 674, "Layer Produced. . . . . 3"),
      text_line(1, 640, "Observed", Style{13, true}),
      text_line(1, 620, "Body text of the first section starts here and runs on."),
      text_line(1, 608, "More body text of the first section."),
      text_line(1, 596, "Still more body text of the first section."),
      text_line(2, 700, "Next page line."),
  };
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
  const auto after = markdown::convert::lines_after_contents(lines, texts);
  EXPECT_EQ(after, (markdown::heading::LineIndexSet{6, 7, 8, 9}));
  // Without entries the whole rest of the page is text.
  lines.erase(lines.begin() + 2, lines.begin() + 7);
  texts.erase(texts.begin() + 2, texts.begin() + 7);
  EXPECT_EQ(markdown::convert::lines_after_contents(lines, texts), (markdown::heading::LineIndexSet{2, 3, 4}));
}

TEST(ContentsLists, EntriesWhosePageNumbersStandApart) {
  // The numbers went to a column of their own: the entries are the title-like
  // lines of the first entry's size.
  const std::vector<TextLine> lines = {
      text_line(1, 730, "Contents", Style{17}),
      text_line(1, 710, "1 General Such", Style{12, true}),
      text_line(1, 698, "2 Which Remain Over Here", Style{12, true}),
      text_line(1, 680, "1 General Such", Style{17}),
      text_line(1, 660, "recent increase crystal surface harbour field", Style{12}),
      text_line(1, 648, "average environmental single monthly over the", Style{12}),
      text_line(1, 636, "not suffix steady result estimate Over are", Style{12}),
  };
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
  EXPECT_EQ(markdown::convert::lines_after_contents(lines, texts), (markdown::heading::LineIndexSet{3, 4, 5, 6}));
}

// Entries without page numbers are title-like lines of the first one's
// size, smaller than the list's title; prose below is no entry, and a line
// set larger than the entries is the heading after the list.
TEST(ContentsLists, TheListEndsAtTheTextAndTheNextHeading) {
  const Style title{14.35f, true};
  const Style entry{10.9f, true};
  const Style body{10.9f};
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    markdown::heading::LineIndexSet want;
  };
  const std::vector<Case> cases = {
      // The entries were taken out as a block: the next line is a heading of
      // the title's size.
      {"a heading of the title's size first",
       {text_line(1, 745, "Contents", Style{10.8f}), text_line(1, 630, "1 Detected", Style{10.8f}),
        text_line(1, 616, "Most which more remain then particular, strong", Style{8})},
       {1, 2}},
      {"prose in title case over a broken word",
       {text_line(1, 745, "Contents", title), text_line(1, 721, "Network Pressure Circuit", entry),
        text_line(1, 707, "Rapid. . . . . . . . . 1", body), text_line(1, 745, "Network Pressure Circuit", title),
        text_line(1, 720, "Fully concentration coefficient produced these", body),
        text_line(1, 706, "design Oslo 21st Information Management chap-", body),
        text_line(1, 692, "ter such both implementation.", body)},
       {3, 4, 5, 6}},
      {"a title-like line of prose under the next heading",
       {text_line(1, 745, "Contents", title), text_line(1, 721, "Measurement Period", entry),
        text_line(1, 707, "Strong Often. . . . . . . . . 2", body), text_line(1, 745, "Measurement Period", title),
        text_line(1, 720, "Effect follow March other clearly U.S. Volume", body)},
       {3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const auto& l : c.lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
    EXPECT_EQ(markdown::convert::lines_after_contents(c.lines, texts), c.want) << c.name;
  }
}

// Labels spread over a table's columns make no heading, however bold; a
// justified heading's words stand evenly apart, a wrapped one's second line
// goes back left.
TEST(HeadingDecision, ARowOfColumnLabelsIsNoHeading) {
  DocumentMeasures doc = measures();
  doc.tiers = {16};
  const Style bold{16, true};
  // Runs of one row at their x.
  auto at = [&](std::vector<std::pair<std::string, float>> runs) {
    TextLine l;
    l.y = 700;
    l.page = 1;
    for (const auto& [text, x] : runs) {
      TextItem it = item(text, x, 700, bold);
      it.page = 1;
      l.items.push_back(std::move(it));
    }
    return l;
  };
  TextLine wrapped = at({{"1 Variance Channel", 72}});
  wrapped.items.push_back(item("Considerable", 72, 680, bold));
  const std::vector<std::tuple<const char*, TextLine, bool>> cases = {
      {"labels over columns", at({{"Claim ID", 28}, {"Claim type", 160}, {"Claim date", 300}, {"Amount", 420}}), false},
      {"a justified heading", at({{"1", 57}, {"Variance", 111}, {"Channel", 225}}), true},
      {"a number and its title a wide white apart", at({{"1", 57}, {"Variance Channel", 150}}), true},
      {"a wrapped heading merged", wrapped, true},
  };
  for (const auto& [name, line, want] : cases) EXPECT_EQ(decide_alone(line, doc).has_value(), want) << name;
}

// A lone italic line at the top of its page is a running head, whatever its
// font.
TEST(HeadingDecision, AnItalicLineAtThePageTopIsARunningHead) {
  DocumentMeasures doc = measures();
  doc.tiers = {20};
  doc.body_font = "Times-Roman";
  markdown::convert::HeadingSets sets;
  sets.isolated.insert(0);
  const TextLine l = text_line(1, 780, "Memorandum Confidential", Style{10, false, true, "ABCDEF+Times-Italic"});
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &l;
  q.type = &none;
  q.text = "Memorandum Confidential";
  q.dy = 40;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), 2u);
  sets.page_edges.insert(0);
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);
  // A line of as many figures as words there is a running head, in any
  // size; below the page's edge it may be a heading.
  {
    const TextLine head = text_line(1, 780, "Seite 1092 GMBl 2008 Nr. 52", Style{20});
    markdown::convert::HeadingQuery h = q;
    h.line = &head;
    h.text = "Seite 1092 GMBl 2008 Nr. 52";
    EXPECT_EQ(markdown::convert::decide_heading(h, sets, doc), std::nullopt);
    markdown::convert::HeadingSets inside;
    EXPECT_EQ(markdown::convert::decide_heading(h, inside, doc), 1u);
  }
  // Nor does a rare size make it a heading there.
  doc.line_stats.counts[80] = 1;
  doc.line_stats.total = 100;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);

  // The page's highest line is one of its edges though a title below it is
  // read first.
  const std::vector<TextLine> lines = {
      text_line(1, 740, "Title Of The Paper", Style{20}),
      l,
      text_line(1, 700, "Body text of the page, long enough to be prose.", Style{10}),
      text_line(1, 688, "More body text of the page.", Style{10}),
  };
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(line)));
  EXPECT_EQ(prepare_headings(lines, texts, doc, {}).page_edges, (markdown::heading::LineIndexSet{0, 1, 3}));
}

// A bold numbered title whose gap above clearly exceeds the spacing of the
// lines above it is a heading, though a paragraph is open.
TEST(HeadingSets, NumberedTitlesApartFromTheLinesAbove) {
  const Style bold{10, true};
  const auto page = [&](float title_gap, std::string title, Style above) {
    std::vector<TextLine> lines = {text_line(1, 700, "plain body line of the paragraph above"),
                                   text_line(1, 686, "its last line", above),
                                   text_line(1, 686 - title_gap, std::move(title), bold)};
    return lines;
  };
  const struct {
    const char* name;
    std::vector<TextLine> lines;
    bool want;
  } cases[] = {
      {"apart", page(20, "2. Alcalose Métabolique", Style{}), true},
      {"at the line spacing", page(15, "2. Alcalose Métabolique", Style{}), false},
      {"under a bold line", page(20, "2. Alcalose Métabolique", bold), false},
      {"no numbered title", page(20, "Alcalose Métabolique", Style{}), false},
      {"a figure, not a title", page(20, "2. 3.5 mmol", Style{}), false},
  };
  for (const auto& c : cases) {
    const auto sets = prepare_headings(c.lines, trimmed_texts(c.lines), measures(), {});
    EXPECT_EQ(sets.titles_apart.count(2) == 1, c.want) << c.name;
  }

  DocumentMeasures doc = measures();
  doc.tiers = {20};
  markdown::convert::HeadingSets sets;
  const TextLine l = text_line(1, 666, "2. Alcalose Métabolique", bold);
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &l;
  q.index = 0;
  q.type = &none;
  q.text = "2. Alcalose Métabolique";
  q.dy = 20;
  q.paragraph_open = true;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);
  sets.titles_apart.insert(0);
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), 2u);
}

TEST(ContentsLists, HeadingsBelowTheListAreKept) {
  markdown::convert::DocumentMeasures doc;
  doc.base = 10;
  doc.thr = 18;
  doc.tiers = {20};
  markdown::convert::HeadingSets sets;
  sets.isolated.insert(0);
  const TextLine l = text_line(1, 640, "Bold Short Title", Style{10, true});
  const std::optional<markdown::StructType> none;
  markdown::convert::HeadingQuery q;
  q.line = &l;
  q.type = &none;
  q.text = "Bold Short Title";
  q.dy = 40;
  q.contents_page = 1;
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), std::nullopt);  // an entry of the list
  sets.after_contents.insert(0);
  EXPECT_EQ(markdown::convert::decide_heading(q, sets, doc), 2u);
}

}  // namespace
}  // namespace folioscan::testing

namespace folioscan::markdown::convert {
namespace {

TEST(SectionNesting, SectionNumbersOfAHeading) {
  using N = std::vector<std::uint32_t>;
  const std::pair<const char*, std::optional<N>> cases[] = {
      {"3.1.2 Diet", N{3, 1, 2}}, {"3.1.2. Diet", N{3, 1, 2}}, {"2 Methods", N{2}}, {"3.2    Social", N{3, 2}},
      {"Results", std::nullopt},  {"2.5", std::nullopt},        {"4.2% of all", std::nullopt},
      {"2014 Report", std::nullopt}, {"1.2.3.4.5.6.7 Deep", std::nullopt}, {"3.1 2020", std::nullopt},
  };
  for (const auto& [text, numbers] : cases) EXPECT_EQ(heading_section_numbers(text), numbers) << text;
}

TEST(SectionNesting, ASubsectionGoesBelowItsSection) {
  SectionNesting nesting;
  EXPECT_EQ(nesting.level_of("3.1 Health", 2), 2u);
  EXPECT_EQ(nesting.level_of("3.1.2 Diet", 2), 3u);
  EXPECT_EQ(nesting.level_of("3.1.2.1 Weight", 2), 4u);
  EXPECT_EQ(nesting.level_of("Summary", 2), 2u);      // no number: as given
  EXPECT_EQ(nesting.level_of("3.1.3 Sleep", 2), 3u);  // a sibling under 3.1
  EXPECT_EQ(nesting.level_of("3.1.3.1 Naps", 5), 5u); // already below
  EXPECT_EQ(nesting.level_of("4 Methods", 1), 1u);    // no open parent
  EXPECT_EQ(nesting.level_of("4.1.1 Data", 6), 6u);
  SectionNesting deep;
  deep.level_of("1 A", 5);
  EXPECT_EQ(deep.level_of("1.1.1.1 B", 5), 6u);  // at most level 6
}

}  // namespace
}  // namespace folioscan::markdown::convert
