// The image facility: images the page holds by number, made from encoded bytes or a
// file (through gdk-pixbuf; the size in the header is checked against a cap before
// any pixels are decoded) or from RGBA pixels; their pixels and size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/core/facility_router.h"
#include "framework/core/resource_table.h"

namespace shell::facilities {

inline constexpr std::uint64_t kMaxImagePixels = 8192ull * 8192ull;
inline constexpr std::size_t kMaxEncodedImageBytes = 64u * 1024u * 1024u;

class Image : public framework::Resource {
 public:
  Image(std::uint32_t width, std::uint32_t height, std::string rgba)
      : width(width), height(height), rgba(std::move(rgba)) {}
  std::uint32_t width;
  std::uint32_t height;
  std::string rgba;  // width * height * 4 bytes, rows top to bottom
};

// Decodes PNG, JPEG, ICO and the other formats gdk-pixbuf knows.
base::Result<std::shared_ptr<Image>, std::string> decode_image(std::string_view bytes);
base::Result<std::shared_ptr<Image>, std::string> load_image(const std::string& path);

// An image argument: a resource number, or encoded bytes (a list of numbers).
base::Result<std::shared_ptr<Image>, std::string> image_arg(framework::FacilityCall& call, std::string_view key);

void register_image_facility(framework::FacilityRouter& router);

}  // namespace shell::facilities
