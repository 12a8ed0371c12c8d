// TextItem and the page records: the converter's positioned runs of text,
// image placeholders, links and form-field values, and the rectangles and
// stroked lines the interpreter collects beside them.
//
// Coordinates are page space: default user space (1/72 inch, y up) after the
// CTM and the text matrix; x, y is the lower-left corner of the axis-aligned
// box. Items are plain values: copies are independent.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folioscan::common {

enum class TextItemKind : std::uint8_t { Text, Image, Link, FormField };

using Rgb = std::array<std::uint8_t, 3>;

// Three-valued font pitch.
inline constexpr std::uint8_t kProportional = 0;
inline constexpr std::uint8_t kFixedPitch = 1;
inline constexpr std::uint8_t kPitchUndetermined = 2;
inline constexpr std::uint8_t kNoBoldEvidence = 255;

struct TextItem {
  std::optional<std::int64_t> mcid;
  std::string text;
  std::string font;
  std::string font_resource;
  std::string uri;  // Link only
  std::optional<std::uint16_t> font_weight;
  std::optional<Rgb> fill_color;
  std::optional<Rgb> stroke_color;
  float x = 0, y = 0, width = 0, height = 0;
  float rotation = 0;  // degrees, counter-clockwise
  float font_size = 0;
  std::uint32_t page = 0;  // from 1
  float rise = 0;
  std::optional<std::uint8_t> render_mode;
  // Beside the one-byte fields: the document holds every item at once, and
  // the padding a lone byte leaves between the strings costs 8 bytes each.
  TextItemKind kind = TextItemKind::Text;
  bool measured_width = false;
  bool symbols_remapped = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  std::uint8_t monospace = kPitchUndetermined;
  std::uint8_t bold_evidence = kNoBoldEvidence;
};

struct PageRect {
  float x = 0, y = 0, width = 0, height = 0;  // width/height negative when mirrored
  std::uint32_t page = 0;
};

struct PageLine {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint32_t page = 0;
};

struct PageSegment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, stroke_width = 0;
  std::uint32_t page = 0;
};

// Whether the interpreter turned a page's coordinates a quarter turn; the codes
// 0, 1, 2 stand for these in order.
enum class PageRotation : std::uint8_t { Upright = 0, Ccw = 1, Cw = 2 };

// A direction in degrees reduced into [0, 360).
inline float reduce_degrees(float r) {
  r = std::fmod(r, 360.0f);
  return r < 0 ? r + 360.0f : r;
}
// Within 45 degrees of the x axis (the ends included).
inline bool is_upright(float rotation) {
  const float r = reduce_degrees(rotation);
  return r >= 315.0f || r <= 45.0f;
}

inline void push_text_item(std::vector<TextItem>& items, TextItem item) { items.push_back(std::move(item)); }

}  // namespace folioscan::common
