// WindowGeometry and its file form, window-state.json:
// {"x":120,"y":80,"width":1440,"height":900,"maximized":false}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::window_state {

// Saved rectangles smaller than this count as no geometry.
inline constexpr std::uint32_t kMinSavedWidth = 400;
inline constexpr std::uint32_t kMinSavedHeight = 300;

struct WindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// Compact JSON, keys in the order x, y, width, height, maximized.
std::string serialize_geometry(const WindowGeometry& g);

// Reads an object with the five keys (any order, each once, other keys ignored) or an
// array of exactly five elements, with nothing but white space after it. Any failure,
// and a rectangle below the minimum size, gives none.
std::optional<WindowGeometry> parse_geometry(std::string_view text);

}  // namespace shell::window_state
