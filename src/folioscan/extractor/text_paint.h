// The painting part of the graphics state as text extraction follows it:
// colour spaces and colours (as RGB), the render mode, line width, dash and
// extended graphics states, read from a page's or a form's resources once and
// updated operator by operator; and the stroke-emboldening test.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/content_object.h"
#include "folioscan/extractor/matrix.h"
#include "folioscan/pdf/object.h"

namespace folioscan::extractor::text_paint {

// An Indexed palette has at most 256 entries of at most 4 components, so more
// lookup bytes than this are never read, whatever the stream claims.
inline constexpr std::size_t kMaxLookupBytes = 256 * 4;
// References followed to reach one resource value.
inline constexpr int kMaxReferenceHops = 7;

enum class SpaceKind : std::uint8_t { Invalid, DeviceGray, DeviceRGB, DeviceCMYK, ICCBased, Indexed };

struct ColorSpace {
  SpaceKind kind = SpaceKind::DeviceGray;
  std::uint32_t icc_number = 0;
  std::uint16_t icc_generation = 0;
  std::uint32_t icc_components = 0;
  std::shared_ptr<const std::vector<common::Rgb>> palette;  // Indexed only

  std::size_t components() const;
  bool same_kind(const ColorSpace& o) const;
};

struct ColorValue {
  bool valid = true;
  ColorSpace space;
  std::array<float, 4> c{};
};

struct TextPaintState {
  ColorSpace fill_space;
  ColorSpace stroke_space;
  ColorValue fill_value;
  ColorValue stroke_value;
  std::optional<common::Rgb> fill_rgb = common::Rgb{0, 0, 0};
  std::optional<common::Rgb> stroke_rgb = common::Rgb{0, 0, 0};
  std::int32_t render_mode_raw = 0;
  float line_width = 1.0f;
  bool solid_dash = true;
  bool plain_ext_g_state = true;
  std::uint8_t render_mode = 0;
};

struct PaintResources {
  std::map<std::string, ColorSpace, std::less<>> color_spaces;
  std::map<std::string, bool, std::less<>> ext_g_states;
};

// Adds one resource dictionary's colour spaces and extended graphics states;
// a name already present keeps its first definition.
void load_paint_resources(PaintResources& tables, const pdf::Object& resources);

std::optional<common::Rgb> components_to_rgb(const float* c, std::size_t n);
std::optional<common::Rgb> color_to_rgb(const ColorSpace& space, const float* c, std::size_t n);
ColorSpace device_color_space(std::string_view name);
ColorSpace color_space_from_object(const pdf::Object& o);

void apply_paint_operator(TextPaintState& state, std::string_view op, const std::vector<ContentObject>& operands,
                          const PaintResources& resources);

bool is_stroke_emboldened(const TextPaintState& state, std::string_view text, float font_size,
                          std::string_view font_name, const Matrix& ctm);

}  // namespace folioscan::extractor::text_paint
