// The dump-items reader.
#include "item_reader.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace folioscan::cli {
namespace {

using Json = nlohmann::json;

// A line longer than this is refused instead of parsed.
constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// A missing key and null both give NaN, which keeps an unknown coordinate distinct from 0. Another
// type throws, and read_dumped_items turns that into the error for the line.
float number(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::numeric_limits<float>::quiet_NaN();
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " is not a number");
  return it->get<float>();
}

template <typename T>
std::optional<T> optional_int(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  // A number with a fraction or exponent, such as 3.0, is refused here, because the parser stores
  // it as floating point.
  if (!it->is_number_integer()) throw std::invalid_argument(std::string(key) + " is not an integer");
  return it->get<T>();
}

std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string(key) + " is not a string");
  return it->get<std::string>();
}

// More lenient than the other readers: a missing key, null or a value that is not a boolean counts
// as false and does not fail the line.
bool flag(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A value that is not an array of three means no colour, which covers the null the writer puts
// there. Inside such an array, an element that can't be converted to a number makes get throw.
std::optional<common::Rgb> colour(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 3) return std::nullopt;
  common::Rgb c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = (*it)[i].get<std::uint8_t>();
  return c;
}

// A null kind arrives here as an empty string and so fails as unknown, instead of passing for
// Text.
common::TextItemKind kind_of(const std::string& k) {
  if (k == "Text") return common::TextItemKind::Text;
  if (k == "Image") return common::TextItemKind::Image;
  if (k == "Link") return common::TextItemKind::Link;
  if (k == "FormField") return common::TextItemKind::FormField;
  throw std::invalid_argument("unknown kind '" + k + "'");
}

common::TextItem item_of(const Json& j) {
  common::TextItem t;
  t.mcid = optional_int<std::int64_t>(j, "mcid");
  t.text = text(j, "text");
  t.font = text(j, "font");
  t.font_resource = text(j, "font_resource");
  t.kind = kind_of(text(j, "kind"));
  // The writer emits uri for links only, so for other kinds this is normally the empty string.
  t.uri = text(j, "uri");
  t.font_weight = optional_int<std::uint16_t>(j, "font_weight");
  t.fill_color = colour(j, "fill_color");
  t.stroke_color = colour(j, "stroke_color");
  t.x = number(j, "x"), t.y = number(j, "y"), t.width = number(j, "width"), t.height = number(j, "height");
  t.rotation = number(j, "rotation"), t.font_size = number(j, "font_size");
  t.page = optional_int<std::uint32_t>(j, "page").value_or(0);
  t.rise = number(j, "rise");
  // Rise and rotation fall back to 0 when absent or null, while position, size and font size stay
  // NaN.
  if (std::isnan(t.rise)) t.rise = 0;
  if (std::isnan(t.rotation)) t.rotation = 0;
  if (auto m = optional_int<std::uint8_t>(j, "render_mode")) t.render_mode = *m;
  t.measured_width = flag(j, "measured_width");
  t.symbols_remapped = flag(j, "symbols_remapped");
  t.bold = flag(j, "bold"), t.italic = flag(j, "italic");
  t.underline = flag(j, "underline"), t.strikethrough = flag(j, "strikethrough");
  t.monospace = optional_int<std::uint8_t>(j, "monospace").value_or(common::kPitchUndetermined);
  t.bold_evidence = optional_int<std::uint8_t>(j, "bold_evidence").value_or(common::kNoBoldEvidence);
  return t;
}

// A rectangle with the wrong number of entries fails the whole line, but a single entry that is
// not a number becomes NaN, matching the null written for a non-finite value.
void add_rects(const Json& j, DumpedPages& out) {
  const auto page = optional_int<std::uint32_t>(j, "page").value_or(0);
  for (const auto& r : j.at("rects")) {
    if (!r.is_array() || r.size() != 4) throw std::invalid_argument("a rectangle is not four numbers");
    auto f = [&](std::size_t i) {
      return r[i].is_number() ? r[i].get<float>() : std::numeric_limits<float>::quiet_NaN();
    };
    out.rects.push_back({f(0), f(1), f(2), f(3), page});
  }
}

}  // namespace

base::Result<DumpedPages, std::string> read_dumped_items(std::istream& in) {
  DumpedPages out;
  std::string line;
  // Blank lines are counted too, so the N in an error matches the line's position in the input.
  std::size_t number_of_line = 0;
  while (std::getline(in, line)) {
    ++number_of_line;
    if (line.empty()) continue;
    // The check comes after getline has read the line, so it bounds the work of parsing and not
    // the memory for the line itself.
    if (line.size() > kMaxLineBytes) return base::Err("line " + std::to_string(number_of_line) + ": too long");
    // The JSON library reports bad input by exception; it stays inside this
    // function and becomes the error value.
    try {
      const Json j = Json::parse(line);
      if (!j.is_object()) return base::Err("line " + std::to_string(number_of_line) + ": not a JSON object");
      // The keys present decide the line type, with kind tested first. An object with neither key
      // is skipped without an error.
      if (j.contains("kind")) out.items.push_back(item_of(j));
      else if (j.contains("rects")) add_rects(j, out);
    } catch (const std::exception& e) {
      // The first bad line ends the reading, and the items gathered before it are dropped with the
      // local result.
      return base::Err("line " + std::to_string(number_of_line) + ": " + e.what());
    }
  }
  return out;
}

}  // namespace folioscan::cli
