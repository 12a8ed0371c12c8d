// Skewed pages: text drawn at an angle is read, its angle reported, and every word's
// box lands where the word was drawn in the image.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "base/text/base64.h"
#include "commands/ocr/engine_pool.h"
#include "commands/ocr/png_bytes.h"
#include "commands/ocr/recognize_image.h"
#include "commands/ocr/text_skew.h"

namespace {

using namespace commands::ocr;

constexpr int kWidth = 1600;
constexpr int kHeight = 1600;  // square: the text stays inside at any turn
constexpr double kPi = 3.14159265358979323846;

struct SkewedPage {
  std::string png;
  // Where each word's centre lies in the image.
  std::map<std::string, std::pair<double, double>> centres;
};

// Three lines of text turned `degrees` clockwise about the image's centre.
SkewedPage draw_skewed(double degrees) {
  const char* lines[][3] = {{"Patent", "claims", "recited"}, {"wireless", "charging", "pad"}, {"prior", "art", "search"}};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 52);
  cairo_translate(cr, kWidth / 2.0, kHeight / 2.0);
  cairo_rotate(cr, degrees * kPi / 180.0);
  cairo_translate(cr, -kWidth / 2.0, -kHeight / 2.0);
  SkewedPage page;
  double y = kHeight / 2.0 - 120;
  for (const auto& line : lines) {
    double x = 360;
    for (const char* word : line) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, word, &e);
      double cx = x + e.x_bearing + e.width / 2, cy = y + e.y_bearing + e.height / 2;
      cairo_user_to_device(cr, &cx, &cy);
      page.centres[word] = {cx, cy};
      cairo_move_to(cr, x, y);
      cairo_show_text(cr, word);
      x += e.x_advance + 30;
    }
    y += 110;
  }
  page.png = testing_ocr::png_bytes(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return page;
}

// Any angle a scanned or photographed page can have: slight and strong skew either
// way, quarter turns and text on its head.
void expect_read_at(double degrees) {
    SCOPED_TRACE(degrees);
    const SkewedPage page = draw_skewed(degrees);
    auto result = recognize_base64_image(base::encode_base64(page.png), {"en"}, shared_engine_pool());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(result->angle);
    EXPECT_NEAR(normalized_degrees(*result->angle - degrees), 0.0, 1.0) << *result->angle;
    std::map<std::string, OcrWordBox> found;
    for (const auto& line : result->lines) {
      for (const auto& w : line.words) {
        found[w.text] = w;
        // The line's box holds the hulls of its words.
        EXPECT_LE(line.quad[0], w.x + 1e-6);
        EXPECT_LE(line.quad[1], w.y + 1e-6);
        EXPECT_GE(line.quad[4], w.x + w.w - 1e-6);
        EXPECT_GE(line.quad[5], w.y + w.h - 1e-6);
      }
    }
    for (const auto& [text, centre] : page.centres) {
      auto it = found.find(text);
      if (it == found.end()) { ADD_FAILURE() << text << " was not read"; continue; }
      const OcrWordBox& box = it->second;
      EXPECT_NEAR(box.x + box.w / 2, centre.first, 12) << text;
      EXPECT_NEAR(box.y + box.h / 2, centre.second, 12) << text;
    }
    auto json = to_json(*result);
    EXPECT_TRUE(json["angle"].is_number());
}

TEST(OcrSkew, SkewedTextIsReadWithItsAngleAndBoxesInTheImage) {
  for (double degrees : {-8.0, 3.0, 6.0, 15.0, 25.0, 40.0, -40.0, 90.0, -100.0, 180.0}) expect_read_at(degrees);
}

// Text on a diagonal lies where the search across the page and the search down it
// meet: each may find it, or neither, and at either side of it.
TEST(OcrSkew, TextOnADiagonalIsRead) {
  for (double degrees : {44.5, 45.0, 45.5, 135.0, -45.0, -135.0, 225.0}) expect_read_at(degrees);
}

// Level lines that repeat each other line up their words in columns, which profile
// sharply on the page turned a quarter as well: the page is still read as level.
TEST(OcrSkew, LevelLinesThatRepeatEachOtherStayLevel) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, 700);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 30);
  for (int y = 60; y < 680; y += 45) {
    cairo_move_to(cr, 60, y);
    cairo_show_text(cr, "1. A charging coil wound about a ferrite core");
  }
  const std::string png = testing_ocr::png_bytes(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  auto result = recognize_image(png, {"en"}, shared_engine_pool());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(result->angle) << *result->angle;
  std::size_t read = 0;
  for (const auto& line : result->lines) read += line.text.find("charging coil") != std::string::npos;
  EXPECT_GE(read, 10u);
}

}  // namespace
