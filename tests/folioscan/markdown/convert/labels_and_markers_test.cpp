// Lines that look like heads or lose their list: a picture's label set bold
// in the body's size, labels side by side under pictures, and a slide's
// bullet that the line grouping left on a baseline of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folioscan/markdown/convert/convert.h"
#include "folioscan/markdown/convert/marker_lines.h"
#include "folioscan/markdown/drawn_boxes.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

std::string labels_markdown(std::vector<TextLine> lines, float base = 10, const markdown::PageBlocks& tables = {},
                            const markdown::PageBoxMap& drawn = {}) {
  markdown::MarkdownOptions o;
  o.base_font_size = base;
  return markdown::convert::lines_to_markdown(std::move(lines), o, tables, {}, {}, {}, nullptr, drawn);
}

// Body lines of the measure 72 to 522, 12 apart from `y` down; or lines of
// a middle column that starts at 259.5.
void add_measure_lines(std::vector<TextLine>& lines, float y, int n, bool middle_column = false) {
  const std::string text = middle_column
                               ? "A middle column line of the text."
                               : "Every line of the body runs from the left margin of the page to its right margin and on.";
  for (int i = 0; i < n; ++i)
    lines.push_back(text_line(1, y - 12.0f * static_cast<float>(i), text, Style{}, middle_column ? 259.5f : 72));
}

TEST(PictureLabels, ABoldLabelUnderAPictureIsNoHead) {
  const Style bold{10, true};
  // "Untightened Nut" is 15 characters, 75 wide: centred on the measure at 259.5.
  const struct {
    const char* name;
    std::vector<TextItem> row;
    float white;  // above the row, below the last body line
    bool heading;
    bool table_in_white = false;
    bool middle_column = false;
    bool own_lines = false;  // each item of the row a line of its own
  } cases[] = {
      {"a head at a middle column's margin, centred on the page",
       {item("Untightened Nut", 259.5f, 0, bold)}, 110, true, false, true},
      {"a label centred under a picture", {item("Untightened Nut", 259.5f, 0, bold)}, 110, false},
      {"a centred title under a table", {item("Untightened Nut", 259.5f, 0, bold)}, 110, true, true},
      {"labels side by side under two pictures",
       {item("Untightened Nut", 120, 0, bold), item("Tightened Nut", 360, 0, bold)}, 110, false},
      {"labels under two pictures read as lines of their own",
       {item("Untightened Nut", 120, 0, bold), item("Tightened Nut", 360, 0, bold)}, 110, false, false, false, true},
      {"labels in a row opening the page, read as lines of their own",
       {item("Untightened Nut", 120, 0, bold), item("Tightened Nut", 360, 0, bold)}, -1, false, false, false, true},
      {"heads of two columns over text that keeps to its column",
       {item("Untightened Nut", 72, 0, bold), item("Tightened Nut", 300, 0, bold)}, 110, true, false, true, true},
      {"a bold head at the margin after a head's white", {item("Untightened Nut", 72, 0, bold)}, 26, true},
      {"a bold head at the margin below a picture", {item("Untightened Nut", 72, 0, bold)}, 110, true},
      {"a numbered head whose number stands apart",
       {item("2.1", 72, 0, bold), item("Tightening Order", 120, 0, bold)}, 26, true},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    // A white of -1: the row opens its page, the picture above it.
    if (c.white >= 0) add_measure_lines(lines, 760, 4);
    const float y = c.white >= 0 ? 724 - c.white : 640;
    TextLine row;
    row.y = y;
    row.page = 1;
    row.word_gap_ratio = 0.1f;
    for (TextItem it : c.row) {
      it.y = y;
      it.page = 1;
      row.items.push_back(it);
      if (!c.own_lines) continue;
      lines.push_back(row);
      row.items.clear();
    }
    if (!c.own_lines) lines.push_back(row);
    add_measure_lines(lines, y - 24, 4, c.middle_column);
    markdown::PageBlocks tables;
    if (c.table_in_white) {
      markdown::PlacedBlock table;
      table.markdown = "|Nut|Torque|\n|---|---|\n|M8|25 Nm|\n";
      table.y = y + 80;
      table.x = 100;
      tables[1].push_back(table);
    }
    const std::string out = labels_markdown(lines, 10, tables);
    EXPECT_EQ(out.find("# ") != std::string::npos, c.heading) << c.name << "\n" << out;
  }
}

TEST(PictureLabels, ALineCentredRightUnderADrawnPictureIsItsLabel) {
  const Style bold{10, true};
  // A frame of four rules round a diagonal, 150 wide and 80 high, centred on
  // the measure (72 to 522); its foot at `foot`.
  const auto frame = [](float foot, float x0 = 222, float w = 150, float h = 80) {
    std::vector<markdown::PageBox> shapes = {{x0, foot, x0 + w, foot + 0.4f},
                                             {x0, foot + h - 0.4f, x0 + w, foot + h},
                                             {x0, foot, x0 + 0.4f, foot + h},
                                             {x0 + w - 0.4f, foot, x0 + w, foot + h},
                                             {x0 + 20, foot + 10, x0 + w - 20, foot + h - 10}};
    return shapes;
  };
  const struct {
    const char* name;
    std::vector<markdown::PageBox> shapes;
    float label_x;
    bool text_above;  // body lines above the picture; else it opens the page
    bool heading;
    bool text_in_box = false;
    bool table_in_frame = false;  // the frame's rules a ruled table's
  } cases[] = {
      {"a label under a picture that opens its page", frame(650), 259.5f, false, false},
      {"a label under a picture, the text below short", frame(650), 259.5f, true, false},
      {"a head at the margin under a picture that opens its page", frame(650), 72, false, true},
      {"a centred head under a rule", {{72, 650, 522, 650.5f}}, 259.5f, false, true},
      {"a centred head far below a picture", frame(700), 259.5f, false, true},
      {"a centred head under a box round text", frame(650, 72, 450, 60), 259.5f, false, true, true},
      {"a centred title under a ruled table", frame(650), 259.5f, false, true, false, true},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    if (c.text_above) add_measure_lines(lines, 760, 2);
    lines.push_back(text_line(1, 636, "Untightened Nut", bold, c.label_x));
    lines.push_back(text_line(1, 612, "A short line of text below.", Style{}, 72));
    if (c.text_in_box) lines.insert(lines.begin(), text_line(1, 680, "Text set in a box.", Style{}, 100));
    markdown::PageBoxMap drawn;
    drawn[1] = c.shapes;
    markdown::PageBlocks tables;
    if (c.table_in_frame) {
      markdown::PlacedBlock table;
      table.markdown = "|Nut|Torque|\n|---|---|\n|M8|25 Nm|\n";
      table.y = 700;
      table.x = 230;
      table.x_end = 330;
      tables[1].push_back(table);
    }
    const std::string out = labels_markdown(lines, 10, tables, drawn);
    EXPECT_EQ(out.find("# Untightened") != std::string::npos, c.heading) << c.name << "\n" << out;
  }
}

TEST(DrawnBoxes, TouchingShapesGatherIntoOnePicture) {
  // A frame's sides touch each other; the diagonal inside reaches none of
  // them but lies within the frame's box; a shape apart stays apart.
  const std::vector<markdown::PageBox> shapes = {{100, 100, 250, 100.4f}, {100, 179.6f, 250, 180},
                                                 {100, 100, 100.4f, 180}, {249.6f, 100, 250, 180},
                                                 {120, 110, 230, 170},    {300, 100, 400, 180}};
  auto boxes = markdown::gather_drawn_boxes(shapes);
  ASSERT_EQ(boxes.size(), 2u);
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.x0 < b.x0; });
  EXPECT_EQ(boxes[0].x0, 100);
  EXPECT_EQ(boxes[0].x1, 250);
  EXPECT_EQ(boxes[0].y1, 180);
  EXPECT_EQ(boxes[1].x0, 300);

  // Rectangles of negative extent are turned; a page drawing a field of
  // shapes gives none.
  std::vector<common::PageRect> rects = {{100, 180, 150, -80, 1}};
  std::vector<markdown::LineSegment> segments(markdown::kMaxDrawnShapes + 1, markdown::LineSegment{0, 0, 5, 5, 2});
  const auto drawn = markdown::drawn_shapes_by_page(rects, segments, {});
  ASSERT_EQ(drawn.count(1), 1u);
  EXPECT_EQ(drawn.at(1).front().y0, 100);
  EXPECT_EQ(drawn.at(1).front().y1, 180);
  EXPECT_EQ(drawn.count(2), 0u);
}

TEST(MarkerLines, ARaisedBulletOnALineOfItsOwnStartsItsItem) {
  // Impress sets a bullet at 45% of the text's size, its baseline 4.5 above
  // the text's; the line grouping gives it a line of its own.
  const auto bullet = [](float y, float x) {
    TextLine l = text_line(1, y, "\u25CF", Style{10.8f, false, false, "DejaVuSans"}, x);
    l.items.front().width = 9.4f;
    return l;
  };
  const Style body{24};
  std::vector<TextLine> lines = {text_line(1, 378, "Results of the Tests", Style{41}),
                                 bullet(323.7f, 52.4f),
                                 text_line(1, 319.2f, "Every nut held at the first torque", body, 78),
                                 bullet(289.8f, 52.4f),
                                 text_line(1, 285.4f, "Two nuts turned a quarter further", body, 78),
                                 text_line(1, 258.5f, "and held there after an hour", body, 78)};
  const std::string out = labels_markdown(lines, 24);
  EXPECT_NE(out.find("- Every nut held at the first torque\n- Two nuts turned a quarter further and held there"),
            std::string::npos)
      << out;

  // A marker that no text stands beside, or one far from the text, stays a line of its own.
  const struct {
    const char* name;
    float text_y;
    float text_x;
  } apart[] = {{"below the marker's line", 290, 78}, {"far to the right", 319.2f, 300}, {"left of it", 319.2f, 20}};
  for (const auto& c : apart) {
    std::vector<TextLine> pair = {bullet(323.7f, 52.4f), text_line(1, c.text_y, "Every nut held", body, c.text_x)};
    EXPECT_EQ(markdown::convert::join_marker_lines(pair).size(), 2u) << c.name;
  }
  // The marker read after the text it marks goes to its front all the same.
  std::vector<TextLine> after = {text_line(1, 319.2f, "Every nut held", body, 78), bullet(323.7f, 52.4f)};
  const auto joined = markdown::convert::join_marker_lines(after);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined.front().items.front().text, "\u25CF ");
}

}  // namespace
}  // namespace folioscan::testing

namespace folioscan::testing {
namespace {

// Entries of a glossary set without a gap or an indent: the bold term run
// in below a finished sentence starts the next one.
TEST(RunInTerms, ABoldTermBelowAFinishedSentenceStartsAnEntry) {
  // As long as the line above them: a line ending short ends its paragraph anyway.
  const std::string kFullSentence = "and every one of them is then held at the first torque by the fitter here.";
  const std::string kFullClause = "and every one of them is then held at the first torque by the fitter in";
  const Style bold{10, true}, tex_bold{10, false, false, "ABCDEF+CMBX10"};
  const struct {
    const char* name;
    Style term_style;
    std::string term, rest, line_above;
    bool apart;
  } cases[] = {
      {"a bold term and a colon", bold, "Torque:", "the turning force on the nut.", kFullSentence, true},
      {"a TeX bold term, the colon plain", tex_bold, "Torque", ": the turning force on the nut.",
       kFullSentence, true},
      {"a term and a dash", bold, "Torque", "\u2014 the turning force on the nut.", kFullSentence, true},
      {"a bold word inside a sentence", bold, "Torque:", "the turning force on the nut.", kFullClause,
       false},
      {"a bold word that runs on", bold, "Torque", "is the turning force on the nut.", kFullSentence,
       false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines = {
        text_line(1, 700, "Every nut of the wheel is fitted by hand and checked by the inspector, then"),
        text_line(1, 688, c.line_above)};
    TextLine entry = text_line(1, 676, c.term, c.term_style);
    TextItem rest = item(c.rest, 72 + entry.items.front().width + 3, 676);
    rest.page = 1;
    entry.items.push_back(rest);
    lines.push_back(entry);
    const std::string out = labels_markdown(lines);
    EXPECT_EQ(out.find(c.line_above + "\n\n") != std::string::npos, c.apart) << c.name << "\n" << out;
  }
}

}  // namespace
}  // namespace folioscan::testing
