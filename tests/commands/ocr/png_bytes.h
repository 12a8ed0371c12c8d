// The PNG file of a cairo surface, in memory: the OCR tests and benchmarks draw their
// pages with cairo.
#pragma once

#include <cairo.h>

#include <string>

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

}  // namespace testing_ocr
