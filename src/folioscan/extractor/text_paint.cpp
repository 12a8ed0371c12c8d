// Text paint state: colour spaces from resources, colour operators, RGB
// conversion and the stroke-emboldening test.
#include "folioscan/extractor/text_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/extractor/keyword.h"

namespace folioscan::extractor::text_paint {
namespace {

// Smallest stroke width that counts as emboldening, as a share of the font size. A run of size 12
// needs a stroke of at least 0.12 once the matrix has scaled it.
constexpr float kMinStrokeShare = 0.01f;

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 127.5 and then 128. The value must not be NaN:
// std::clamp passes a NaN through and the cast to an integer would then be undefined. color_to_rgb
// rejects non-finite components before they reach this point.
std::uint8_t channel(float v) {
  float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0f, 255.0f));
}

std::optional<double> number_of(const pdf::Object& o) { return o.resolved().as_number(); }

// True when the dictionary holds nothing but well-formed SM, OPM and Type entries. Any other key
// makes the state not plain, whatever its value, and is_stroke_emboldened then refuses the run. An
// empty dictionary is plain; a value that is not a dictionary is not.
bool plain_ext_g_state(const pdf::Object& value) {
  pdf::Object d = value.resolved();
  if (!d.is_dictionary()) return false;
  for (auto& [key, v] : d.entries()) {
    pdf::Object x = v.resolved();
    if (key == "SM") {
      auto n = x.as_number();
      if (!n || !std::isfinite(*n) || *n < 0 || *n > 1) return false;
    } else if (key == "OPM") {
      auto n = x.as_integer();
      if (!n || (*n != 0 && *n != 1)) return false;
    } else if (key == "Type") {
      if (x.name_bytes() != std::optional<std::string>("ExtGState")) return false;
    } else {
      return false;
    }
  }
  return true;
}

ColorSpace invalid() {
  ColorSpace s;
  s.kind = SpaceKind::Invalid;
  return s;
}

// Builds the palette of an Indexed space as ready RGB values, so painting needs no base space
// later. `space_dict` is the ColorSpace dictionary the array came from and serves to look up a
// base given by name. A malformed part makes the whole space Invalid.
ColorSpace indexed_space(const pdf::Object& arr, const pdf::Object& space_dict) {
  if (arr.size() != 4) return invalid();
  pdf::Object base_obj = arr.at(1).resolved();
  ColorSpace base = invalid();
  if (auto name = base_obj.name_bytes()) {
    base = device_color_space(*name);
    // Names that device_color_space does not know are tried as the short forms first, then as
    // entries of the same dictionary. Such an entry goes through color_space_from_object, which
    // looks up no names and builds no Indexed space, so entries naming each other cannot cause
    // endless recursion.
    if (base.kind == SpaceKind::Invalid) {
      if (*name == "G") base.kind = SpaceKind::DeviceGray;
      else if (*name == "RGB") base.kind = SpaceKind::DeviceRGB;
      else if (*name == "CMYK") base.kind = SpaceKind::DeviceCMYK;
      else if (auto named = space_dict.get(*name)) base = color_space_from_object(*named);
    }
  } else {
    base = color_space_from_object(base_obj);
  }
  if (base.kind == SpaceKind::Invalid || base.kind == SpaceKind::Indexed) return invalid();
  auto hival = arr.at(2).resolved().as_integer();
  if (!hival || *hival < 0 || *hival > 255) return invalid();
  const std::size_t n = base.components();
  // Bytes the palette can use: with a highest index of 1 over an RGB base, 2 x 3 = 6. As the
  // highest index is at most 255 and a base has at most 4 components, this stays within
  // kMaxLookupBytes.
  const std::size_t want = static_cast<std::size_t>(*hival + 1) * n;
  pdf::Object lookup = arr.at(3).resolved();
  std::string bytes;
  if (lookup.is_stream()) {
    // Only (hival + 1) x n bytes can ever be used: a larger decode is refused
    // rather than inflated.
    auto data = lookup.stream_data(std::min(want, kMaxLookupBytes));
    if (!data.ok()) return invalid();
    bytes = std::move(*data);
  } else if (auto s = lookup.string_bytes()) {
    bytes = std::move(*s);
  } else {
    return invalid();
  }
  auto palette = std::make_shared<std::vector<common::Rgb>>();
  // Stops at the end of the data or at hival + 1 entries, whichever comes first. A partial last
  // entry is dropped: 5 bytes over an RGB base give one colour, since 3 + 3 > 5. The palette may
  // therefore be shorter than declared, or empty, and its readers must test for that.
  for (std::size_t off = 0; off + n <= bytes.size() && palette->size() < static_cast<std::size_t>(*hival + 1);
       off += n) {
    float c[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 4); ++i)
      c[i] = static_cast<float>(static_cast<unsigned char>(bytes[off + i])) / 255.0f;
    auto rgb = color_to_rgb(base, c, n);
    if (!rgb) return invalid();
    palette->push_back(*rgb);
  }
  ColorSpace s;
  s.kind = SpaceKind::Indexed;
  s.palette = std::move(palette);
  return s;
}

// Colour in force after cs or CS, before a colour operator follows. Device spaces start black. An
// ICCBased space starts with all components at zero, which is black for 1 or 3 components but
// white for 4, as no ink gives 1 - 0 = 1 in each channel.
std::optional<common::Rgb> initial_rgb(const ColorSpace& s) {
  switch (s.kind) {
    case SpaceKind::DeviceGray:
    case SpaceKind::DeviceRGB:
    case SpaceKind::DeviceCMYK: return common::Rgb{0, 0, 0};
    case SpaceKind::ICCBased: {
      float zeros[4] = {0, 0, 0, 0};
      return components_to_rgb(zeros, s.icc_components);
    }
    case SpaceKind::Indexed:
      if (!s.palette || s.palette->empty()) return std::nullopt;
      return s.palette->front();
    case SpaceKind::Invalid: return std::nullopt;
  }
  return std::nullopt;
}

// Operands of a colour operator. Those that are not numbers are left out of `v` and clear
// `all_numbers`, so the size of `v` can be trusted as the operand count while the flag is set.
struct Numbers {
  std::vector<float> v;
  bool all_numbers = true;
};

Numbers numbers_of(const std::vector<ContentObject>& ops) {
  Numbers n;
  for (const auto& o : ops) {
    if (auto x = o.number()) n.v.push_back(*x);
    else n.all_numbers = false;
  }
  return n;
}

// Sets two results with different strictness. `value` is meant for exact comparison and is valid
// only with the right count of components, each in 0..1; `rgb` is for display and clamps. So "2 0
// 0 rg" yields red as RGB but an invalid value. `keep_value` false forces the value invalid and
// leaves the RGB unaffected.
void set_color(ColorValue& value, std::optional<common::Rgb>& rgb, const ColorSpace& space, const Numbers& n,
               bool keep_value) {
  const bool valid = keep_value && n.all_numbers && n.v.size() == space.components() &&
                     std::all_of(n.v.begin(), n.v.end(), [](float x) { return std::isfinite(x) && x >= 0 && x <= 1; });
  value = ColorValue{};
  value.space = space;
  value.valid = valid;
  if (!valid) value.space = invalid();
  for (std::size_t i = 0; i < std::min<std::size_t>(4, n.v.size()); ++i) value.c[i] = valid ? n.v[i] : 0;
  // The RGB is cleared, not kept from the previous colour, when an operand is not a number or the
  // space is Invalid. A wrong count also ends in no colour, through the size test in color_to_rgb.
  if (n.all_numbers && n.v.size() <= 4 && space.kind != SpaceKind::Invalid)
    rgb = color_to_rgb(space, n.v.data(), n.v.size());
  else
    rgb = std::nullopt;
}

// Lowers ASCII letters of `hay` only; `needle` must already be in lower case or it will not match.
bool contains_ci(std::string_view hay, std::string_view needle) {
  std::string low;
  low.reserve(hay.size());
  for (char c : hay) low += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return low.find(needle) != std::string::npos;
}

}  // namespace

std::size_t ColorSpace::components() const {
  switch (kind) {
    case SpaceKind::DeviceGray: return 1;
    case SpaceKind::DeviceRGB: return 3;
    case SpaceKind::DeviceCMYK: return 4;
    case SpaceKind::ICCBased: return icc_components;
    case SpaceKind::Indexed: return 1;
    case SpaceKind::Invalid: return 0;
  }
  return 0;
}

// ICCBased spaces match when they refer to the same profile object with the same component count;
// the profile data is not compared. For the other kinds the kind alone decides, so two Indexed
// spaces match even with different palettes.
bool ColorSpace::same_kind(const ColorSpace& o) const {
  if (kind != o.kind) return false;
  if (kind == SpaceKind::ICCBased)
    return icc_number == o.icc_number && icc_generation == o.icc_generation && icc_components == o.icc_components;
  return true;
}

std::optional<common::Rgb> components_to_rgb(const float* c, std::size_t n) {
  if (n == 1) {
    const auto v = channel(c[0]);
    return common::Rgb{v, v, v};
  }
  if (n == 3) return common::Rgb{channel(c[0]), channel(c[1]), channel(c[2])};
  if (n == 4) {
    // Black is added to each ink and the sum capped at 1 before inverting: cyan 0.25 with black
    // 0.25 gives 1 - 0.5 = 0.5, so red is 128.
    const float k = std::clamp(c[3], 0.0f, 1.0f);
    auto ch = [k](float x) { return channel(1.0f - std::min(1.0f, std::clamp(x, 0.0f, 1.0f) + k)); };
    return common::Rgb{ch(c[0]), ch(c[1]), ch(c[2])};
  }
  return std::nullopt;
}

// Requires exactly as many components as the space has, which also turns an Invalid space, having
// none, away in components_to_rgb. Indexed spaces take their single number as a palette position.
std::optional<common::Rgb> color_to_rgb(const ColorSpace& space, const float* c, std::size_t n) {
  if (n != space.components()) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(c[i])) return std::nullopt;
  if (space.kind == SpaceKind::Indexed) {
    if (!space.palette || space.palette->empty()) return std::nullopt;
    const float idx = std::round(c[0]);
    const float last = static_cast<float>(space.palette->size() - 1);
    // Out-of-range indexes go to the nearest end: with 4 entries, 9 picks entry 3 and -1 picks
    // entry 0. The test for an empty palette above must come first, or `size() - 1` would wrap.
    return (*space.palette)[static_cast<std::size_t>(std::clamp(idx, 0.0f, last))];
  }
  return components_to_rgb(c, n);
}

ColorSpace device_color_space(std::string_view name) {
  ColorSpace s;
  if (name == "DeviceGray") s.kind = SpaceKind::DeviceGray;
  else if (name == "DeviceRGB") s.kind = SpaceKind::DeviceRGB;
  else if (name == "DeviceCMYK") s.kind = SpaceKind::DeviceCMYK;
  else s.kind = SpaceKind::Invalid;
  return s;
}

// Accepts device names and two-element ICCBased arrays; everything else, Indexed arrays included,
// comes back Invalid. Indexed is handled by load_paint_resources, which has the dictionary needed
// to resolve a named base.
ColorSpace color_space_from_object(const pdf::Object& obj) {
  pdf::Object o = obj.resolved();
  if (auto name = o.name_bytes()) return device_color_space(*name);
  if (o.is_array() && o.size() == 2 && o.at(0).resolved().name_bytes() == std::optional<std::string>("ICCBased")) {
    // Kept unresolved, because the object number and generation of the reference identify the
    // profile for same_kind. A profile stream without a reference has no such identity and is
    // refused.
    pdf::Object ref = o.at(1);
    auto id = ref.reference_id();
    if (!id) return invalid();
    pdf::Object stream = ref.resolved();
    if (!stream.is_stream()) return invalid();
    auto n_entry = stream.stream_dict().get("N");
    if (!n_entry) return invalid();
    auto n = number_of(*n_entry);
    if (!n || (*n != 1 && *n != 3 && *n != 4)) return invalid();
    ColorSpace s;
    s.kind = SpaceKind::ICCBased;
    s.icc_number = id->number;
    s.icc_generation = static_cast<std::uint16_t>(id->generation);
    s.icc_components = static_cast<std::uint32_t>(*n);
    return s;
  }
  return invalid();
}

void load_paint_resources(PaintResources& tables, const pdf::Object& resources) {
  pdf::Object res = resources.resolved();
  if (!res.is_dictionary()) return;
  if (auto cs = res.get("ColorSpace")) {
    pdf::Object dict = cs->resolved();
    if (dict.is_dictionary()) {
      for (auto& [name, value] : dict.entries()) {
        // The first definition wins, so the order of calls for several resource dictionaries sets
        // their priority. A space that could not be read is stored as Invalid and still blocks
        // later definitions of its name.
        if (tables.color_spaces.count(name)) continue;
        pdf::Object v = value.resolved();
        ColorSpace space;
        auto first = v.is_array() && v.size() > 0 ? v.at(0).resolved().name_bytes() : std::nullopt;
        if (first && (*first == "I" || *first == "Indexed")) space = indexed_space(v, dict);
        else space = color_space_from_object(v);
        tables.color_spaces.emplace(name, std::move(space));
      }
    }
  }
  if (auto gs = res.get("ExtGState")) {
    pdf::Object dict = gs->resolved();
    if (dict.is_dictionary()) {
      for (auto& [name, value] : dict.entries())
        if (!tables.ext_g_states.count(name)) tables.ext_g_states.emplace(name, plain_ext_g_state(value));
    }
  }
}

void apply_paint_operator(TextPaintState& s, std::string_view name, const std::vector<ContentObject>& o,
                          const PaintResources& resources) {
  if (name.empty()) return;
  const Keyword op(name);
  // Stroking colour operators are the upper-case twins of the filling ones, so the first letter
  // picks the side. The branches for gs, Tr, w and d do not use the three references.
  const bool stroke = name[0] >= 'A' && name[0] <= 'Z' && !(op == "Tr");
  ColorSpace& space = stroke ? s.stroke_space : s.fill_space;
  ColorValue& value = stroke ? s.stroke_value : s.fill_value;
  std::optional<common::Rgb>& rgb = stroke ? s.stroke_rgb : s.fill_rgb;
  if (op == "g" || op == "G" || op == "rg" || op == "RG" || op == "k" || op == "K") {
    space.kind = (op == "g" || op == "G") ? SpaceKind::DeviceGray
                 : (op == "rg" || op == "RG") ? SpaceKind::DeviceRGB
                                              : SpaceKind::DeviceCMYK;
    // Drops a palette left by an earlier Indexed space. The ICC fields may stay, since same_kind
    // and components read them for ICCBased only.
    space.palette.reset();
    set_color(value, rgb, space, numbers_of(o), true);
  } else if (op == "cs" || op == "CS") {
    if (o.empty() || !o[0].is_name()) {
      space = invalid();
    } else {
      // Device names take precedence over resource entries of the same name. A name found in
      // neither place leaves the space Invalid, and with it the RGB empty.
      space = device_color_space(o[0].bytes);
      if (space.kind == SpaceKind::Invalid) {
        auto it = resources.color_spaces.find(o[0].bytes);
        if (it != resources.color_spaces.end()) space = it->second;
      }
    }
    // Selecting a space gives an RGB but no comparable value, so is_stroke_emboldened returns
    // false until a colour operator sets both sides validly.
    value = ColorValue{};
    value.valid = false;
    value.space = invalid();
    rgb = initial_rgb(space);
  } else if (op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
    // An Indexed operand is a palette position, not a component in 0..1, so it yields an RGB but
    // no value to compare.
    const bool direct = space.kind != SpaceKind::Indexed && space.kind != SpaceKind::Invalid;
    set_color(value, rgb, space, numbers_of(o), direct);
  } else if (op == "gs") {
    if (o.empty() || !o[0].is_name() || resources.ext_g_states.empty()) {
      s.plain_ext_g_state = false;
    } else {
      auto it = resources.ext_g_states.find(o[0].bytes);
      // The flag can only go from true to false here: a plain state applied after one that was not
      // does not restore it.
      s.plain_ext_g_state = it != resources.ext_g_states.end() && s.plain_ext_g_state && it->second;
    }
  } else if (op == "Tr") {
    if (o.empty()) return;
    auto x = o[0].number();
    if (!x) return;
    const float v = *x;
    // Saturates before the cast, because converting an out-of-range float to an integer is
    // undefined. The raw mode truncates, while `render_mode` changes only for whole numbers 0 to
    // 7: after "2.5 Tr" the raw mode is 2 and `render_mode` keeps its old value.
    if (std::isnan(v)) s.render_mode_raw = 0;
    else if (v >= 2147483647.0f) s.render_mode_raw = std::numeric_limits<std::int32_t>::max();
    else if (v <= -2147483648.0f) s.render_mode_raw = std::numeric_limits<std::int32_t>::min();
    else s.render_mode_raw = static_cast<std::int32_t>(v);
    if (v >= 0 && v <= 7 && v == std::floor(v)) s.render_mode = static_cast<std::uint8_t>(v);
  } else if (op == "w") {
    auto x = o.empty() ? std::nullopt : o[0].number();
    // A missing or non-numeric width becomes NaN, which the finite test in is_stroke_emboldened
    // turns into "not bold".
    s.line_width = x ? *x : std::numeric_limits<float>::quiet_NaN();
  } else if (op == "d") {
    s.solid_dash = !o.empty() && o[0].is_array() && o[0].items.empty();
  }
}

// Tells whether a run is made bolder by stroking its outlines in the colour of their fill.
// `font_size` is expected in page space, as push_run passes it, because the line width is scaled
// by `m` before the two are compared.
bool is_stroke_emboldened(const TextPaintState& s, std::string_view text, float font_size, std::string_view font_name,
                          const Matrix& m) {
  // Modes 2 and 6 are the ones that both fill and stroke; 6 also adds the text to the clipping
  // path.
  if (s.render_mode_raw != 2 && s.render_mode_raw != 6) return false;
  if (contains_ci(font_name, "wingdings") || contains_ci(font_name, "webdings") ||
      contains_ci(font_name, "zapfdingbats"))
    return false;
  if (!s.plain_ext_g_state || !s.solid_dash) return false;
  if (!s.fill_value.valid || !s.stroke_value.valid || !s.fill_value.space.same_kind(s.stroke_value.space))
    return false;
  for (int i = 0; i < 4; ++i)
    if (!(s.fill_value.c[i] == s.stroke_value.c[i])) return false;
  bool alnum = false;
  for (char32_t c : fonts::text::decode_utf8(text))
    if (fonts::text::is_alnum(c))
      alnum = true;
  if (!alnum) return false;
  if (!(std::isfinite(s.line_width) && s.line_width > 0 && std::isfinite(font_size) && font_size > 0)) return false;
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v)) return false;
  // A zero determinant means the matrix flattens the plane to a line or point. A negative one, a
  // mirrored page, is accepted.
  const float det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || det == 0) return false;
  // The thinner direction of the pen decides. With line width 1 and scales 0.1 and 0.5 the stroke
  // counts as 0.1, which falls short of the 0.12 needed at size 12.
  const float w = s.line_width * std::min(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  return std::isfinite(w) && w >= kMinStrokeShare * font_size;
}

}  // namespace folioscan::extractor::text_paint
