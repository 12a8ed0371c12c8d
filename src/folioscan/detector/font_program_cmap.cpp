// Unicode cmap tests on embedded font programs.
#include "folioscan/detector/font_program_cmap.h"

#include <optional>

#include "folioscan/fonts/cid_cmaps.h"

namespace folioscan::detector {
namespace {

bool is_unicode_subtable(const fonts::CmapSubtable& t) {
  if (t.platform == 0) return true;
  if (t.platform != 3) return false;
  return t.encoding == 1 || t.encoding == 0 || (t.encoding == 10 && (t.format == 12 || t.format == 13));
}

}  // namespace

void cmap_subtable_mapped_code_count(const fonts::FontFace& face, const fonts::CmapSubtable& table,
                                     std::uint64_t& counter) {
  // The face walks only codes with a non-zero glyph, and none of formats 8
  // and 14, which is what is counted.
  face.for_each_code(table, [&](std::uint32_t, std::uint32_t) { ++counter; });
}

bool font_program_has_unicode_cmap(const pdf::Document& doc, pdf::ObjectId program) {
  auto stream = doc.object(program);
  if (!stream.ok() || !stream->is_stream()) return false;
  auto bytes = stream->stream_data(fonts::kMaxFontProgramBytes);
  if (!bytes.ok()) return false;
  auto face = fonts::FontFace::open(*bytes, 0);
  // FreeType makes up Unicode maps for CFF and Type 1 programs from glyph
  // names; only a real cmap table counts.
  if (!face || !face->is_sfnt() || !face->has_table("cmap")) return false;
  for (const auto& t : face->cmaps()) {
    if (!is_unicode_subtable(t)) continue;
    std::uint64_t mapped = 0;
    cmap_subtable_mapped_code_count(*face, t, mapped);
    if (mapped > 0) return true;
  }
  return false;
}

bool font_program_yields_glyph_unicode_table(std::string_view program) {
  return fonts::tounicode::truetype_gid_cmap(program).has_value();
}

}  // namespace folioscan::detector
