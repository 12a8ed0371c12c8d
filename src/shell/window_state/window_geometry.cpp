/*
 * Converts a WindowGeometry to JSON text and back. Reading is strict: a wrong type, a missing or
 * repeated key or an out-of-range number rejects the whole text, so callers get a complete
 * rectangle or none.
 */
#include "shell/window_state/window_geometry.h"

#include <array>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace shell::window_state {

namespace {

using Json = nlohmann::json;

// Also the element order of the array form, whose required length is this array's size.
constexpr std::array<const char*, 5> kKeys = {"x", "y", "width", "height", "maximized"};

// Unsigned values are tested first because the library also reports them as integers, and one
// above the int64 range would wrap if read as signed. For int32, 2147483648 gives none; for
// uint32, -5 does. A number with a fraction part, even 120.0, is neither kind and gives none.
template <typename T>
std::optional<T> integer_in_range(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        i > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
    return static_cast<T>(i);
  }
  return std::nullopt;
}

std::optional<WindowGeometry> from_fields(const Json& x, const Json& y, const Json& w, const Json& h, const Json& m) {
  auto gx = integer_in_range<std::int32_t>(x);
  auto gy = integer_in_range<std::int32_t>(y);
  auto gw = integer_in_range<std::uint32_t>(w);
  auto gh = integer_in_range<std::uint32_t>(h);
  if (!gx || !gy || !gw || !gh || !m.is_boolean()) return std::nullopt;
  return WindowGeometry{*gx, *gy, *gw, *gh, m.get<bool>()};
}

}  // namespace

std::string serialize_geometry(const WindowGeometry& g) {
  // The ordered type keeps insertion order; plain json would sort the keys and put height first.
  nlohmann::ordered_json j;
  j["x"] = g.x;
  j["y"] = g.y;
  j["width"] = g.width;
  j["height"] = g.height;
  j["maximized"] = g.maximized;
  return j.dump();
}

std::optional<WindowGeometry> parse_geometry(std::string_view text) {
  // The parsed value keeps only the last of repeated keys, so repeats of the five
  // keys are caught while parsing.
  bool repeated = false;
  std::set<std::string> seen;
  Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 is the top-level object, so an "x" nested under some other key is not counted as a
    // repeat.
    if (event == Json::parse_event_t::key && depth == 1) {
      auto key = parsed.get<std::string>();
      for (const char* k : kKeys) {
        if (key == k && !seen.insert(key).second) repeated = true;
      }
    }
    return true;
  };
  Json value = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  // With exceptions off, malformed text comes back as a discarded value.
  if (value.is_discarded() || repeated) return std::nullopt;

  std::optional<WindowGeometry> g;
  if (value.is_object()) {
    for (const char* k : kKeys) {
      if (!value.contains(k)) return std::nullopt;
    }
    g = from_fields(value["x"], value["y"], value["width"], value["height"], value["maximized"]);
  } else if (value.is_array() && value.size() == kKeys.size()) {
    g = from_fields(value[0], value[1], value[2], value[3], value[4]);
  }
  // The minimum itself passes: 400 by 300 is kept, 399 by 300 is not.
  if (!g || g->width < kMinSavedWidth || g->height < kMinSavedHeight) return std::nullopt;
  return g;
}

}  // namespace shell::window_state
