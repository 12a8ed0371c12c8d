// A picture's label is a paragraph of its own: the paragraph right under it
// starts after it, whether the label is told by the picture drawn above it
// or by the white the picture leaves; a line broken inside a word under such
// a white goes on below as its sentence does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/markdown/convert/convert.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

TEST(PictureLabelParagraphs, TheLabelStandsApartFromTheTextBelow) {
  const Style bold{10, true};
  const Style plain{};
  // A frame 150 wide and 80 high centred on the measure (72 to 522), its
  // foot at 650: the label 14 below it.
  const std::vector<markdown::PageBox> frame = {{222, 650, 372, 650.4f}, {222, 729.6f, 372, 730}, {222, 650, 222.4f, 730},
                                                {371.6f, 650, 372, 730}};
  const std::string body = "Every line of the body runs from the left margin of the page to its right margin and on.";
  const struct {
    const char* name;
    std::string label;
    Style style;
    bool drawn;  // the frame recorded; else only the white above tells it
    std::string expected;
    std::string next = "A short line of text right below the label, set at the line pitch.";
  } cases[] = {
      {"a bold label under a drawn picture", "Untightened Nut", bold, true, "**Untightened Nut**\n\nA short line"},
      {"a plain label under a picture's white", "Untightened Nut", plain, false, "Untightened Nut\n\nA short line"},
      {"a word broken under the white", "Untightened nu-", plain, false, "nu-"},
      // A sentence the picture interrupted goes on in lower case.
      {"a line whose next runs on in lower case", "Untightened Nut", plain, false, "Untightened Nut a short",
       "a short line of text that goes on with the sentence, at the line pitch."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextLine> lines;
    for (int i = 0; i < 3; ++i) lines.push_back(text_line(1, 790 - 12.0f * static_cast<float>(i), body));
    lines.push_back(text_line(1, 636, c.label, c.style, 259.5f));
    lines.push_back(text_line(1, 624, c.next, plain, 72));
    lines.push_back(text_line(1, 612, body));
    markdown::MarkdownOptions o;
    o.base_font_size = 10;
    markdown::PageBoxMap drawn;
    if (c.drawn) drawn[1] = frame;
    const std::string out = markdown::convert::lines_to_markdown(std::move(lines), o, {}, {}, {}, {}, nullptr, drawn);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    EXPECT_EQ(out.find("# "), std::string::npos) << out;
    // The broken word's line runs on into the text below.
    if (c.label.ends_with('-')) {
      EXPECT_EQ(out.find("nu-\n\n"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace folioscan::testing
