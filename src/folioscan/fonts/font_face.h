// FontFace: a parsed TrueType/OpenType face or bare CFF program (FreeType),
// with the few queries the font code needs: glyph count, cmap subtables, glyph
// names, outlines and advances. FreeType stays out of this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folioscan::fonts {

// Programs larger than this are neither decoded nor parsed (the largest CJK
// fonts are ~20 MB).
inline constexpr std::size_t kMaxFontProgramBytes = std::size_t{64} << 20;

struct CmapSubtable {
  int index = 0;  // position in the face's cmap table
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  int format = -1;
};

class FontFace {
 public:
  // Face `index` of the program bytes (copied; a collection gives its faces).
  static std::optional<FontFace> open(std::string_view bytes, int index = 0);
  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  int face_count() const;
  std::uint32_t glyph_count() const;
  bool is_sfnt() const;  // TrueType/OpenType, as opposed to a bare CFF or Type 1
  // A CFF program that is not wrapped in an OpenType file.
  bool is_bare_cff() const;
  bool has_table(std::string_view tag) const;
  // The raw bytes of an sfnt table; none when absent (or not an sfnt).
  std::optional<std::string> table_bytes(std::string_view tag) const;
  bool has_cmap() const { return !cmaps().empty(); }
  const std::vector<CmapSubtable>& cmaps() const;
  // Glyph of a code point in one subtable; 0 when unmapped.
  std::uint32_t glyph_of(const CmapSubtable& t, std::uint32_t code) const;
  // Walks the subtable's codes in its ascending order.
  void for_each_code(const CmapSubtable& t,
                     const std::function<void(std::uint32_t code, std::uint32_t glyph)>& f) const;
  std::optional<std::string> glyph_name(std::uint32_t glyph) const;
  std::optional<std::uint32_t> glyph_by_name(std::string_view name) const;
  // Whether the glyph has an outline with a non-empty box.
  bool has_outline(std::uint32_t glyph) const;
  std::optional<std::uint16_t> advance(std::uint32_t glyph) const;
  // Whether the face holds CID-keyed CFF data, and the charset CID of a glyph.
  bool is_cid_keyed() const;
  std::optional<std::uint32_t> cid_of_glyph(std::uint32_t glyph) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace folioscan::fonts
