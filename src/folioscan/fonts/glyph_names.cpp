// The glyph name map and the two name conversions.
#include "folioscan/fonts/glyph_names.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/glyph_name_table.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::glyph_names {
namespace {

using Map = std::unordered_map<std::string_view, char32_t>;

const Map& glyph_map() {
  // Thread-safe one-time initialisation; read-only afterwards.
  static const Map map = [] {
    Map m;
    m.reserve(kGlyphNameMapSize);
    // The keys are views into the static name table, which outlives the map. A name that occurred
    // twice would keep its first value, as emplace does not overwrite.
    for (const auto& e : kGlyphNameTable) m.emplace(e.name, e.code_point);
    // These four are assigned, not emplaced, so they override whatever the table gives for the
    // same names.
    m["C21"] = 0x2265;
    m["C25"] = 0x2248;
    m["C19"] = 0x007E;
    m["C24"] = 0x007E;
    return m;
  }();
  return map;
}

std::optional<char32_t> lookup(std::string_view name) {
  const auto& m = glyph_map();
  auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// The text of a name only TeX's fonts use; none for any other name.
std::optional<std::string> tex_name_text(std::string_view name) {
  const auto* end = kTexGlyphNameTable + kTexGlyphNameTableSize;
  // The binary search depends on the table's ascending byte order. The entry found is the first
  // one not less than the name, so equality still has to be checked.
  const auto* it = std::lower_bound(kTexGlyphNameTable, end, name,
                                    [](const TexGlyphNameEntry& e, std::string_view n) { return e.name < n; });
  if (it == end || it->name != name) return std::nullopt;
  return std::string(it->text);
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
std::uint32_t hex_of(std::string_view s) {
  std::uint32_t v = 0;
  for (char c : s) {
    // Setting bit 0x20 turns a capital into its small letter, so 'B' and 'b' both give 11. The
    // input must have passed all_hex and be at most eight digits long to fit.
    v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}
// An empty string passes, so callers check the length themselves.
bool all_hex(std::string_view s) {
  for (char c : s) {
    if (!is_hex(c)) return false;
  }
  return true;
}

// One part of a name (no '_', no suffix): rules 3 to 7, with TeX's own names
// where every rule gives none.
std::optional<std::string> part_text(std::string_view n) {
  if (n.empty()) return std::nullopt;
  // The glyph map goes first, so a listed name that happens to start with "u" is not taken for a
  // code point.
  if (auto c = lookup(n)) return fonts::text::utf8_of(*c);
  if (n.substr(0, 3) == "uni") {
    std::string_view digits = n.substr(3);
    // A name that merely begins with "uni" is no error; it may still be one of TeX's names.
    if (digits.empty() || digits.size() % 4 != 0 || !all_hex(digits)) return tex_name_text(n);
    std::string out;
    // Each group of four digits is one character: uni00410042 gives "AB". A surrogate in any group
    // refuses the whole name.
    for (std::size_t i = 0; i < digits.size(); i += 4) {
      std::uint32_t v = hex_of(digits.substr(i, 4));
      if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
      // Brings the private-use range F000 to F0FF down to 00 to FF, so uniF041 reads as "A".
      if (v >= 0xF000 && v <= 0xF0FF) v -= 0xF000;
      fonts::text::append_utf8(out, v);
    }
    return out;
  }
  if (n[0] == 'u') {
    std::string_view digits = n.substr(1);
    if (digits.size() < 4 || digits.size() > 6 || !all_hex(digits)) return tex_name_text(n);
    std::uint32_t v = hex_of(digits);
    // Six digits can exceed 0x10FFFF, and four can spell a surrogate; both give none.
    if (!fonts::text::is_scalar(v)) return std::nullopt;
    return fonts::text::utf8_of(v);
  }
  static const char* const kTwoLetter[] = {"ft", "st", "ct", "tt", "ti", "tz", "fj", "fb", "fh", "fk"};
  // These ligature names stand for their own two letters.
  for (const char* t : kTwoLetter) {
    if (n == t) return std::string(n);
  }
  return tex_name_text(n);
}

}  // namespace

std::size_t glyph_name_map_size() { return glyph_map().size(); }

std::optional<std::string> glyph_name_to_text(std::string_view name) {
  // Drops the suffix, so "a.alt" is read as "a", while ".notdef" becomes empty and has no text.
  std::string_view n = name.substr(0, name.find('.'));
  if (n.empty()) return std::nullopt;
  if (n.find('_') == std::string_view::npos) return part_text(n);
  std::string out;
  std::size_t start = 0;
  // Joins the texts of the parts, so "f_i" gives "fi". One part without text, including the empty
  // part in "a__b", makes the whole name fail instead of yielding a partial text.
  for (;;) {
    std::size_t us = n.find('_', start);
    auto t = part_text(n.substr(start, us == std::string_view::npos ? std::string_view::npos : us - start));
    if (!t) return std::nullopt;
    out += *t;
    if (us == std::string_view::npos) break;
    start = us + 1;
  }
  return out;
}

// Gives a single character where glyph_name_to_text can give several. The full name is looked up
// before the part ahead of the dot, so an entry listed with its suffix takes precedence.
std::optional<char32_t> glyph_name_to_unicode(std::string_view name) {
  if (auto c = lookup(name)) return c;
  if (auto dot = name.find('.'); dot != std::string_view::npos) {
    if (auto c = lookup(name.substr(0, dot))) return c;
  }
  if (name.substr(0, 3) == "uni") {
    if (name.size() < 7) return std::nullopt;
    // Only the first four characters after the prefix count: uni00410042 gives U+0041.
    std::string_view f = name.substr(3, 4);
    if (f[0] == '+') f = f.substr(1);
    if (f.empty() || !all_hex(f)) return std::nullopt;
    std::uint32_t v = hex_of(f);
    if (v >= 0xF000 && v <= 0xF0FF) v -= 0xF000;
    if (!fonts::text::is_scalar(v)) return std::nullopt;
    return static_cast<char32_t>(v);
  }
  if (name.size() >= 5 && name[0] == 'u') {
    std::string_view f = name.substr(1);
    if (!f.empty() && f[0] == '+') f = f.substr(1);
    if (f.empty() || !all_hex(f)) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : f) {
      v = v * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      // Checked after every digit, so a long run of digits cannot wrap around and the narrowing
      // below loses nothing.
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (!fonts::text::is_scalar(static_cast<std::uint32_t>(v))) return std::nullopt;
    return static_cast<char32_t>(v);
  }
  return std::nullopt;
}

}  // namespace folioscan::fonts::glyph_names
