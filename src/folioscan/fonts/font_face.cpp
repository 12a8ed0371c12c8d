// FontFace over FreeType. Each face owns its library instance and a copy of
// the program bytes, so faces are independent and may be dropped in any order.
#include "folioscan/fonts/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_CID_H
#include FT_FONT_FORMATS_H

#include <cstring>

namespace folioscan::fonts {


// Opens a font program with FreeType and answers queries about its glyphs, names, character maps
// and tables. open parses the bytes and lists the character maps once; the other methods then work
// on that one face. Though const, they change state inside it: glyph_of and for_each_code select a
// character map, and has_outline and advance overwrite the glyph slot. Calls on one face must
// therefore not run at the same time.
struct FontFace::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // FreeType reads from this buffer for as long as the face lives and makes no copy of its own, so
  // it must not change after open.
  std::string bytes;
  std::vector<CmapSubtable> cmaps;
  ~Impl() {
    // The face goes before its library, because closing the library also destroys the faces it
    // holds. The bytes are still alive here, as members are destroyed after this body.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, because unique_ptr needs that to delete it. A moved-from
// face has no Impl and may only be assigned to or destroyed.
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::optional<FontFace> FontFace::open(std::string_view bytes, int index) {
  if (bytes.empty() || bytes.size() > kMaxFontProgramBytes) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->lib) != 0) return std::nullopt;
  // Stored in the heap-held Impl before parsing, so moving the FontFace later leaves the address
  // FreeType was given unchanged.
  impl->bytes.assign(bytes);
  if (FT_New_Memory_Face(impl->lib, reinterpret_cast<const FT_Byte*>(impl->bytes.data()),
                         static_cast<FT_Long>(impl->bytes.size()), index, &impl->face) != 0) {
    // Keeps the destructor from closing a face that was never opened; the library is still
    // released on return.
    impl->face = nullptr;
    return std::nullopt;
  }
  for (int i = 0; i < impl->face->num_charmaps; ++i) {
    FT_CharMap cm = impl->face->charmaps[i];
    CmapSubtable t;
    t.index = i;
    t.platform = cm->platform_id;
    t.encoding = cm->encoding_id;
    // The format comes from the sfnt cmap table, so character maps of other programs keep -1.
    t.format = FT_IS_SFNT(impl->face) ? static_cast<int>(FT_Get_CMap_Format(cm)) : -1;
    impl->cmaps.push_back(t);
  }
  return FontFace(std::move(impl));
}

int FontFace::face_count() const { return static_cast<int>(impl_->face->num_faces); }
std::uint32_t FontFace::glyph_count() const { return static_cast<std::uint32_t>(impl_->face->num_glyphs); }
bool FontFace::is_sfnt() const { return FT_IS_SFNT(impl_->face); }

bool FontFace::has_table(std::string_view tag) const {
  if (tag.size() != 4 || !is_sfnt()) return false;
  FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong len = 0;
  // With a null buffer FreeType only reports the length, so the table is not read.
  return FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &len) == 0 && len > 0;
}

bool FontFace::is_bare_cff() const {
  const char* f = FT_Get_Font_Format(impl_->face);
  // The format string is "CFF" for OpenType-wrapped programs too, so the sfnt test is what makes
  // this one bare.
  return !is_sfnt() && f && std::strcmp(f, "CFF") == 0;
}

std::optional<std::string> FontFace::table_bytes(std::string_view tag) const {
  if (tag.size() != 4 || !is_sfnt()) return std::nullopt;
  FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong len = 0;
  // The first call gets the size, the second fills a buffer of that size.
  if (FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &len) != 0) return std::nullopt;
  std::string out(len, '\0');
  if (len > 0 && FT_Load_Sfnt_Table(impl_->face, t, 0, reinterpret_cast<FT_Byte*>(out.data()), &len) != 0) {
    return std::nullopt;
  }
  return out;
}

const std::vector<CmapSubtable>& FontFace::cmaps() const { return impl_->cmaps; }

std::uint32_t FontFace::glyph_of(const CmapSubtable& t, std::uint32_t code) const {
  if (t.index < 0 || t.index >= impl_->face->num_charmaps) return 0;
  // Format 14 holds variation sequences, and FreeType refuses to select it; a lookup would then
  // use whichever map was selected before.
  if (t.format == 8 || t.format == 14) return 0;
  FT_Set_Charmap(impl_->face, impl_->face->charmaps[t.index]);
  return FT_Get_Char_Index(impl_->face, code);
}

void FontFace::for_each_code(const CmapSubtable& t,
                             const std::function<void(std::uint32_t, std::uint32_t)>& f) const {
  if (t.index < 0 || t.index >= impl_->face->num_charmaps) return;
  if (t.format == 8 || t.format == 14) return;
  FT_Set_Charmap(impl_->face, impl_->face->charmaps[t.index]);
  FT_UInt g = 0;
  FT_ULong c = FT_Get_First_Char(impl_->face, &g);
  // Glyph 0 marks the end, not code 0, which is a valid code. The callback must not query another
  // subtable of this face, as that would switch the map during the walk.
  while (g != 0) {
    f(static_cast<std::uint32_t>(c), g);
    c = FT_Get_Next_Char(impl_->face, c, &g);
  }
}

std::optional<std::string> FontFace::glyph_name(std::uint32_t glyph) const {
  if (!FT_HAS_GLYPH_NAMES(impl_->face) || glyph >= glyph_count()) return std::nullopt;
  char buf[128];
  // Names beyond 127 characters come back cut to fit the buffer.
  if (FT_Get_Glyph_Name(impl_->face, glyph, buf, sizeof buf) != 0 || buf[0] == '\0') return std::nullopt;
  return std::string(buf);
}

std::optional<std::uint32_t> FontFace::glyph_by_name(std::string_view name) const {
  if (!FT_HAS_GLYPH_NAMES(impl_->face)) return std::nullopt;
  std::string n(name);
  FT_UInt g = FT_Get_Name_Index(impl_->face, n.c_str());
  // FreeType returns 0 both for an unknown name and for ".notdef", so only the latter may keep it.
  if (g == 0 && name != ".notdef") return std::nullopt;
  return g;
}

bool FontFace::has_outline(std::uint32_t glyph) const {
  if (glyph >= glyph_count()) return false;
  if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
  const FT_GlyphSlot s = impl_->face->glyph;
  // Glyphs that draw nothing, such as a space, have no points and give false.
  return s->format == FT_GLYPH_FORMAT_OUTLINE && s->outline.n_points > 0;
}

std::optional<std::uint16_t> FontFace::advance(std::uint32_t glyph) const {
  if (glyph >= glyph_count()) return std::nullopt;
  if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
  // In font units, since the glyph is loaded unscaled: half an em is 1024 in a 2048-unit font.
  // Larger values are capped at 0xFFFF.
  auto a = impl_->face->glyph->metrics.horiAdvance;
  if (a < 0) return std::nullopt;
  return static_cast<std::uint16_t>(std::min<FT_Pos>(a, 0xFFFF));
}

bool FontFace::is_cid_keyed() const {
  FT_Bool cid = 0;
  // FreeType reports an error for formats without CID data, which counts as not CID-keyed.
  return FT_Get_CID_Is_Internally_CID_Keyed(impl_->face, &cid) == 0 && cid != 0;
}

std::optional<std::uint32_t> FontFace::cid_of_glyph(std::uint32_t glyph) const {
  FT_UInt cid = 0;
  if (FT_Get_CID_From_Glyph_Index(impl_->face, glyph, &cid) != 0) return std::nullopt;
  return cid;
}

}  // namespace folioscan::fonts
