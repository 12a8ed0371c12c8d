// The PNG file of a cairo surface, in memory: the OCR tests and benchmarks draw their
// pages with cairo.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace testing_ocr {

inline std::string png_bytes(cairo_surface_t* surface) {
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  return png;
}

// Black text lines on white, as the interface renders a scanned strip.
inline std::string text_lines_png(const std::vector<std::string>& lines, int width = 1400, int height = 400) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 56);
  double y = 100;
  for (const auto& line : lines) {
    cairo_move_to(cr, 60, y);
    cairo_show_text(cr, line.c_str());
    y += 110;
  }
  std::string png = png_bytes(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace testing_ocr
