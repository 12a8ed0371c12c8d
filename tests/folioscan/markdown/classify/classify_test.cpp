// List, bullet, caption, monospace and code-line tests; bullets as Markdown
// items; fenced code blocks.
#include "folioscan/markdown/classify/classify.h"

#include <gtest/gtest.h>

#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::classify {
namespace {

using testing::ItemSpec;
using testing::make_line;

struct TextCase {
  const char* text;
  bool expected;
};

TEST(Classify, ListItems) {
  const TextCase cases[] = {
      // A bullet set off by a tab or a move leaves no space before the text.
      {"\u2022 item", true},  {"\u2022item", true},   {"\u2022, then", false}, {"- dash", true},
      {"* star", true},       {"\u2013 en dash", true}, {"\u2013dash", false},
      {"\u25B8 slide", true}, {"\u25AA square", true}, {"\u25A0 black square", false}, {"\uF0B7 Symbol", true}, {"\u2713 tick", true},
      {"\u25CF item", true},  {"\u25E6 item", true},  {"  12) Results", true}, {"3. Aims", true},
      {"a) first", true},     {"B. second", true},    {"(i) third", true},   {"(7) fourth", true},
      {"(ii) fifth", false},  {"1.5 mg of salt", true}, {".5 mm", true},     {"2019 annual report", false},
      {"x", false},           {"", false},            {"-dash", false},      {"Results", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_list_item(c.text), c.expected) << c.text;
}

TEST(Classify, BulletStartsAndTheirMarkdown) {
  const TextCase starts[] = {{"\u2022 a", true}, {"\u2022a", true}, {"\u25CFWhile", true}, {" - a", true},
                             {"* a", true},      {"\u25CB a", true}, {"1. a", false},         {"", false},
                             // A dash may begin a wrapped line of a sentence.
                             {"\u2013 a", false},
                             // A form's check boxes, empty and ticked.
                             {"\u2610 Yes", true}, {"\u25A1No", true}, {"\u2612 Done", true}, {"\u2610", false}};
  for (const auto& c : starts) EXPECT_EQ(starts_with_bullet(c.text), c.expected) << c.text;
  const TextCase dashes[] = {{"- a", true}, {"\u2013 a", true}, {"\u2013a", false}, {"-a", false}, {"\u2022 a", false}};
  for (const auto& c : dashes) EXPECT_EQ(starts_with_dash_marker(c.text), c.expected) << c.text;

  const std::pair<const char*, const char*> rewrites[] = {
      {"\u2022 first point", "- first point"},
      {"\u2022item", "- item"},
      {"\u25B8 slide point", "- slide point"},
      {"\u2013 dashed point", "- dashed point"},
      {"**\u2022 Bold point**", "- **Bold point**"},
      {"<u>\u25E6 under</u>", "- <u>under</u>"},
      {"  \u25CF  spaced", "- spaced"},
      {"- already", "- already"},
      {"* star", "* star"},
      {"plain text", "plain text"},
      // A check box is a task list's box.
      {"\u2610 Never", "- [ ] Never"},
      {"\u25A2  Once a week", "- [ ] Once a week"},
      {"\u2611 Daily", "- [x] Daily"},
      {"\uF0FEWingdings tick", "- [x] Wingdings tick"},
      // A row of choices stays as printed.
      {"\u25A1 \u662F \u221A \u5426", "\u25A1 \u662F \u221A \u5426"},
      {"\u2610 Yes \u2610 No", "\u2610 Yes \u2610 No"},
  };
  for (const auto& [in, out] : rewrites) EXPECT_EQ(bullet_to_markdown(in), out) << in;
  // A marker as an item of its own, before the text it marks.
  const TextCase glyphs[] = {{"\u2610", true}, {" \u2022 ", true}, {"\u25A1", true}, {"\u2611", true},
                             {"\u2610 Yes", false}, {"x", false}, {"", false}, {"-", false}};
  for (const auto& c : glyphs) EXPECT_EQ(is_marker_glyph(c.text), c.expected) << c.text;
}

TEST(Classify, Captions) {
  const TextCase cases[] = {
      {"Fig. 3", true},        {"Source: survey data", true},     {"Fonte: dados do autor", true},
      {"Gráfico 2", true},     {"FIGURE 4", true},                {"table (a)", true},
      {"Figure 2: x", true},   {"Table #3", true},                {"Figure shows the trend", false},
      {"SOURCE: registry", true}, {"Tables of data", false},      {"  Note: see above  ", true},
      {"Notes", false},        {"", false},
      // A sentence that names the figure runs on as prose after its number.
      {"Figure 3.9 shows that percentage wise, there are more male", false},
      {"Table 3.4 presents a rather grim picture of more than half the", false},
      {"Fig. 2 and Table 1 give the totals", false}, {"Figure 4, drawn from the survey, shows", false},
      {"Figure 3.9: Factors influencing students' performance", true},
      {"Figure 3. the fitted curve", true},       {"Fig. 7 The network at noon", true},
      {"Table 2 (continued)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_caption(c.text), c.expected) << c.text;
}

TEST(Classify, MonospaceFonts) {
  const TextCase cases[] = {
      {"Monotype Corsiva", false}, {"Liberation Mono", true}, {"Andale Mono", true},
      {"Fixedsys", true},          {"ABCDEF+Courier-Bold", true}, {"DejaVuSansMono", true},
      {"Times-Roman", false},      {"", false},
      // pdflatex's typewriter fonts are not in the family list.
      {"NimbusMonL-Regu", false},  {"CMTT10", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_monospace_font(c.text), c.expected) << c.text;
}

TEST(Classify, CodeLinesNeedNineTenthsMonospace) {
  const std::string mono = "Courier";
  EXPECT_TRUE(is_code_line(make_line({ItemSpec{"int x = 1;", 72, 10, false, mono}}, 700)));
  EXPECT_FALSE(is_code_line(make_line({ItemSpec{"int x = 1;", 72, 10, false, "Times"}}, 700)));
  EXPECT_FALSE(is_code_line(make_line({}, 700)));
  EXPECT_FALSE(is_code_line(make_line({ItemSpec{"   ", 72, 10, false, mono}}, 700)));
  // 9 of 10 characters in monospace is enough; 8 of 9 is not.
  EXPECT_TRUE(is_code_line(make_line({ItemSpec{"abcdefghi", 72, 10, false, mono}, ItemSpec{"j", 200}}, 700)));
  EXPECT_FALSE(is_code_line(make_line({ItemSpec{"abcdefgh", 72, 10, false, mono}, ItemSpec{"j", 200}}, 700)));
  // A web address in the same font counts in the total but not as code.
  EXPECT_FALSE(is_code_line(
      make_line({ItemSpec{"x=1", 72, 10, false, mono}, ItemSpec{"www.example.org", 100, 10, false, mono}}, 700)));
  EXPECT_FALSE(is_code_line(make_line({ItemSpec{"http://example.org", 72, 10, false, mono}}, 700)));
  auto underlined = make_line({ItemSpec{"code_here", 72, 10, false, mono}}, 700);
  underlined.items[0].underline = true;
  EXPECT_FALSE(is_code_line(underlined));
  auto link = make_line({ItemSpec{"code_here", 72, 10, false, mono}}, 700);
  link.items[0].kind = common::TextItemKind::Link;
  EXPECT_FALSE(is_code_line(link));
  // A face whose name says nothing (TeX's CMTT, a subset's made-up name)
  // but whose font or widths show it fixed-pitch.
  auto cmtt = make_line({ItemSpec{"EMPLOYEES . TAX_ID", 72, 10, false, "HPHGQB+CMTT10"}}, 700);
  cmtt.items[0].monospace = common::kFixedPitch;
  EXPECT_TRUE(is_code_line(cmtt, true));
  // Not in a typewritten document, where the caller says the face marks nothing.
  EXPECT_FALSE(is_code_line(cmtt));
  cmtt.items[0].monospace = common::kPitchUndetermined;
  EXPECT_FALSE(is_code_line(cmtt, true));
}

TEST(Classify, AFixedPitchFaceSetsCodeApartFromProse) {
  auto line_in = [](bool fixed, const char* text) {
    auto l = make_line({ItemSpec{text, 72, 10, false, "ABCDEF+a"}}, 700);
    l.items[0].monospace = fixed ? common::kFixedPitch : common::kProportional;
    return l;
  };
  const auto typed = line_in(true, "a typed body line of forty characters..");
  // A page that is mostly a listing under a line of prose.
  EXPECT_TRUE(fixed_pitch_sets_code_apart({line_in(false, "The listing below shows the sample."), typed, typed}));
  // A typewritten text, and a page of CJK text whose face sets Latin at one width.
  EXPECT_FALSE(fixed_pitch_sets_code_apart({typed, typed, typed, typed, typed, line_in(false, "7")}));
  EXPECT_FALSE(fixed_pitch_sets_code_apart({line_in(false, "\u80A1\u7968\u4EE3\u7801"), typed}));
  EXPECT_FALSE(fixed_pitch_sets_code_apart(std::vector<layout::TextLine>{}));
  // The same over a page's items.
  auto items_of = [](const std::vector<layout::TextLine>& lines) {
    std::vector<common::TextItem> out;
    for (const auto& l : lines) out.insert(out.end(), l.items.begin(), l.items.end());
    return out;
  };
  EXPECT_TRUE(fixed_pitch_sets_code_apart_among(items_of({line_in(false, "The listing below shows it."), typed})));
  EXPECT_FALSE(fixed_pitch_sets_code_apart_among(items_of({typed, typed, typed, typed, typed, line_in(false, "7")})));
  EXPECT_FALSE(fixed_pitch_sets_code_apart_among(items_of({line_in(false, "\u80A1\u7968"), typed})));
  EXPECT_FALSE(fixed_pitch_sets_code_apart_among({}));
}

TEST(Classify, ATableHypothesisOverCodeIsCodeText) {
  // The cells of "EMPLOYEES . TAX_ID = x" lined up: items by index, as a
  // table hypothesis holds them.
  std::vector<common::TextItem> items;
  for (const char* t : {"EMPLOYEES", ".", "TAX_ID", "Total", "12.5", "14.0"}) {
    common::TextItem it;
    it.text = t;
    it.font = "ABCDEF+CMTT10";
    it.monospace = common::kFixedPitch;
    items.push_back(it);
  }
  items[3].font = items[4].font = items[5].font = "Times-Roman";
  items[3].monospace = items[4].monospace = items[5].monospace = common::kProportional;
  EXPECT_TRUE(is_code_text(items, {0, 1, 2}, true));
  // Not where the caller says the face marks nothing, nor with a row of
  // figures in the body's face, nor for no text; indices past the items
  // are passed over.
  EXPECT_FALSE(is_code_text(items, {0, 1, 2}, false));
  EXPECT_FALSE(is_code_text(items, {0, 1, 2, 3, 4, 5}, true));
  EXPECT_FALSE(is_code_text(items, {}, true));
  EXPECT_TRUE(is_code_text(items, {0, 1, 2, 99}, true));
  // A face known by name counts whatever its flags say.
  items[3].font = items[4].font = items[5].font = "DejaVuSansMono";
  EXPECT_TRUE(is_code_text(items, {3, 4, 5}, false));
}

TEST(Classify, FlushCodeBlock) {
  struct Case {
    const char* pending;
    const char* out;
  };
  const Case cases[] = {
      {"x = 1\n", "```\nx = 1\n```\n"},
      {" }\n", "}\n\n"},
      {"  \n \n", ""},
      {"", ""},
      // A fence inside the code would close a three-backquote block early.
      {"s = \"```\"\n", "````\ns = \"```\"\n````\n"},
      {"a ````` b\n", "``````\na ````` b\n``````\n"},
  };
  for (const auto& c : cases) {
    std::string out = "before\n", pending = c.pending;
    convert::flush_code_block(out, pending);
    EXPECT_EQ(out, std::string("before\n") + c.out) << c.pending;
    EXPECT_TRUE(pending.empty());
  }
}

}  // namespace
}  // namespace folioscan::markdown::classify
