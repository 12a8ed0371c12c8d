// Font style from descriptor flags, program tables (OS/2, head, post, the CFF
// name) and names; Type3 size factors and flipped Type3 fonts.
#include "folioscan/fonts/font_style.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

// Table sizes below which a field is not read.
constexpr std::size_t kOs2MinWithSelection = 64;
// The OS/2 weight class is the two bytes at offset 4, so six bytes are enough to read it.
constexpr std::size_t kOs2MinWithWeight = 6;
// macStyle occupies bytes 44 and 45 of the head table.
constexpr std::size_t kHeadMinWithMacStyle = 46;
// isFixedPitch is the four-byte field at offset 12 of the post table.
constexpr std::size_t kPostMinWithFixedPitch = 16;

// Reads a big-endian pair without a bounds check, so callers compare the size first. The casts to
// unsigned char stop bytes from 0x80 up from being sign-extended; 0x01 0x90 gives 400.
std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
}

std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t{be16(b, at)} << 16) | be16(b, at + 2);
}

std::optional<std::string> subtype_of(const pdf::Object& font) {
  return object_as_name(font.get("Subtype"));
}

// Turns 1 into 100 and 950 into 900, and cuts off any fraction. The value must not be NaN, which
// clamp would pass on to the integer conversion.
std::uint16_t clamp_weight(double w) {
  return static_cast<std::uint16_t>(std::clamp(w, 100.0, 900.0));
}

// Takes the style from the tables' own fields. Each read is guarded by the table's size, so a
// missing or short table counts as no evidence.
FontStyle sfnt_style(const folioscan::fonts::FontFace& face) {
  FontStyle s;
  auto os2 = face.table_bytes("OS/2");
  auto head = face.table_bytes("head");
  auto post = face.table_bytes("post");
  if (os2) {
    // Bit 5 of fsSelection means bold. The head table is asked only when there is no OS/2 table at
    // all, not when the OS/2 table is merely short.
    s.bold = os2->size() >= kOs2MinWithSelection && (be16(*os2, 62) & 0x20) != 0;
  } else {
    s.bold = head && head->size() >= kHeadMinWithMacStyle && (be16(*head, 44) & 1) != 0;
  }
  // Either sign is enough: bit 0 of fsSelection, or an italic angle in post that is not zero.
  s.italic = (os2 && os2->size() >= kOs2MinWithSelection && (be16(*os2, 62) & 1) != 0) ||
             (post && post->size() >= 8 && be32(*post, 4) != 0);
  if (os2 && os2->size() >= kOs2MinWithWeight) {
    // A weight class of 0 is treated as not stated, which leaves room for the descriptor or the
    // font name to supply one.
    if (std::uint16_t w = be16(*os2, 4); w != 0) s.weight = clamp_weight(w);
  }
  // A zero field is reported as undetermined, not as proportional.
  s.fixed_pitch = post && post->size() >= kPostMinWithFixedPitch && be32(*post, 12) != 0 ? common::kFixedPitch : common::kPitchUndetermined;
  s.bold_source = s.bold ? kBoldFromFlags : common::kNoBoldEvidence;
  return s;
}

// The first name of a bare CFF program's Name INDEX.
std::optional<std::string> bare_cff_name(std::string_view b) {
  // A CFF program opens with major version 1, and its third byte gives the header size, which is
  // where the Name INDEX starts.
  if (b.size() < 4 || b[0] != 1) return std::nullopt;
  std::size_t h = static_cast<unsigned char>(b[2]);
  if (h + 3 > b.size()) return std::nullopt;
  std::uint16_t count = be16(b, h);
  std::size_t off_size = static_cast<unsigned char>(b[h + 2]);
  if (count == 0 || off_size < 1 || off_size > 4) return std::nullopt;
  std::size_t offsets_at = h + 3;
  // The first name lies between the first two offsets, so both must fit. An INDEX with count names
  // has count + 1 offsets, so a count of at least 1 guarantees that the second exists.
  if (offsets_at + 2 * off_size > b.size()) return std::nullopt;
  auto offset = [&](std::size_t i) {
    std::size_t v = 0;
    for (std::size_t k = 0; k < off_size; ++k) v = (v << 8) | static_cast<unsigned char>(b[offsets_at + i * off_size + k]);
    return v;
  };
  std::size_t o1 = offset(0), o2 = offset(1);
  if (o1 < 1 || o1 > o2) return std::nullopt;
  // Offsets count from the byte before the INDEX data.
  std::size_t data = offsets_at + (std::size_t{count} + 1) * off_size - 1;
  if (data + o2 > b.size()) return std::nullopt;
  return std::string(b.substr(data + o1, o2 - o1));
}

std::optional<double> number_entry_following(const pdf::Object& d, std::string_view key) {
  auto v = d.get(key);
  if (!v) return std::nullopt;
  return v->resolved().as_number();
}

// An element that is not a number counts as 0. The caller checks the array's length beforehand.
double array_number(const pdf::Object& arr, std::size_t i) {
  return arr.at(i).resolved().as_number().value_or(0.0);
}

}  // namespace

FontStyle program_style(const pdf::Object& program_reference, folioscan::fonts::ProgramBytes* memo) {
  auto bytes = stream_bytes_by_id(program_reference, memo);
  if (!bytes) return {};
  // Programs in an sfnt wrapper answer through their tables. Other bytes are tried as bare CFF,
  // where just the name is consulted, so the pitch stays undetermined.
  if (auto face = folioscan::fonts::FontFace::open(*bytes, 0); face && face->is_sfnt()) return sfnt_style(*face);
  auto name = bare_cff_name(*bytes);
  if (!name) return {};
  std::string n = fonts::text::lossy_utf8(*name);
  FontStyle s;
  s.bold = fonts::text_utils::is_bold_font_name(n);
  s.italic = fonts::text_utils::is_italic_font_name(n);
  s.weight = fonts::text_utils::font_weight_from_name(n);
  s.bold_source = s.bold ? kBoldFromName : common::kNoBoldEvidence;
  return s;
}

// Combines three sources. Italic and bold hold if the descriptor or the program says so, pitch
// goes to the descriptor's flag first, and weight goes to the program first. The program's answer
// is stored in the cache under the stream's object id.
FontStyle font_style_info(const pdf::Object& font, FontProgramCache& cache) {
  auto sub = subtype_of(font);
  // Other subtypes, Type3 among them, never receive a weight here.
  const bool weighted = sub && (*sub == "TrueType" || *sub == "MMType1" || *sub == "Type0" || *sub == "Type1");
  std::optional<std::uint16_t> initial_weight;
  if (weighted) {
    if (auto n = base_font_text(font)) initial_weight = fonts::text_utils::font_weight_from_name(*n);
  }
  auto desc = font_descriptor(font);
  // A Type0 font normally keeps its descriptor on the descendant font, so the first descendant is
  // asked when the font itself has none.
  if (!desc) {
    if (auto df = font.get("DescendantFonts")) {
      if (auto arr = resolve_array(*df); arr && arr->size() > 0) {
        if (auto d = resolve_dict(arr->at(0))) desc = font_descriptor(*d);
      }
    }
  }
  FontStyle out;
  // Without a descriptor there are no flags and no program to read, so only the weight taken from
  // the name is returned.
  if (!desc) {
    out.weight = initial_weight;
    return out;
  }
  double angle = 0;
  if (auto a = desc->get("ItalicAngle")) angle = a->as_number().value_or(0.0);
  std::int64_t flags = 0;
  if (auto f = desc->get("Flags")) flags = f->resolved().as_integer().value_or(0);
  const bool desc_italic = std::fabs(angle) >= kItalicAngleMin || (flags & kFlagItalic) != 0;
  const bool force_bold = (flags & kFlagForceBold) != 0;

  std::optional<FontStyle> prog;
  std::optional<pdf::Object> ref;
  for (const char* key : {"FontFile2", "FontFile3"}) {
    if (auto v = desc->get(key); v && v->is_reference()) {
      ref = *v;
      break;
    }
  }
  if (ref) {
    pdf::ObjectId id = *ref->reference_id();
    auto it = cache.program_styles.find(id);
    // A program that could not be read is stored as the neutral style, so the next font that
    // shares it does not try to decode it again.
    if (it == cache.program_styles.end()) it = cache.program_styles.emplace(id, program_style(*ref, cache.program_bytes)).first;
    prog = it->second;
  }

  out.italic = desc_italic || (prog && prog->italic);
  out.bold = force_bold || (prog && prog->bold);
  if (flags & kFlagFixedPitch) {
    out.fixed_pitch = common::kFixedPitch;
  } else {
    out.fixed_pitch = prog ? prog->fixed_pitch : common::kPitchUndetermined;
  }
  // The lower code wins, so bold evidence from a name (0) outranks evidence from flags (1). This
  // relies on kNoBoldEvidence being larger than both.
  out.bold_source = std::min(force_bold ? kBoldFromFlags : common::kNoBoldEvidence, prog ? prog->bold_source : common::kNoBoldEvidence);
  if (weighted) {
    // The program's weight comes first, then a usable /FontWeight, then the one read from the
    // name. The finiteness test also protects clamp_weight; a /FontWeight of 0.4 is refused, while
    // 350.4 becomes 350.
    if (prog && prog->weight) {
      out.weight = prog->weight;
    } else if (auto fw = number_entry_following(*desc, "FontWeight"); fw && std::isfinite(*fw) && *fw >= 1) {
      out.weight = clamp_weight(std::round(*fw));
    } else {
      out.weight = initial_weight;
    }
  }
  return out;
}

// Only adds evidence: a name without style words leaves the style as it came. A bold name replaces
// the recorded source even if flags had already made the style bold.
FontStyle style_flags_from_name(FontStyle style, std::string_view font_name) {
  if (fonts::text_utils::is_bold_font_name(font_name)) {
    style.bold = true;
    style.bold_source = kBoldFromName;
  }
  if (fonts::text_utils::is_italic_font_name(font_name)) style.italic = true;
  return style;
}

std::unordered_map<std::string, bool> collect_type0_flags(const pdf::FontMap& fonts) {
  std::unordered_map<std::string, bool> out;
  for (const auto& [name, font] : fonts) {
    // A font without a readable /Subtype gets no entry, which is different from an entry of false.
    if (auto sub = subtype_of(font)) out[fonts::text::lossy_utf8(name)] = *sub == "Type0";
  }
  return out;
}

std::unordered_map<std::string, float> type3_size_factors(const pdf::FontMap& fonts) {
  std::unordered_map<std::string, float> out;
  for (const auto& [name, font] : fonts) {
    auto sub = subtype_of(font);
    if (!sub || *sub != "Type3") continue;
    auto fm = font.get("FontMatrix");
    auto bb = font.get("FontBBox");
    if (!fm || !bb) continue;
    auto m = resolve_array(*fm), box = resolve_array(*bb);
    if (!m || !box || m->size() < 4 || box->size() < 4) continue;
    double b = array_number(*m, 2), d = array_number(*m, 3);
    double y0 = array_number(*box, 1), y1 = array_number(*box, 3);
    // The box height times the length of the matrix's second row gives the height in text space. A
    // height of 1000 with d = 0.001 gives 1, inside the band, and is not recorded; a height of 20
    // with d = 1 gives 20 and is.
    double f = std::fabs(y1 - y0) * std::sqrt(b * b + d * d);
    auto factor = static_cast<float>(f);
    // A flat box or a zero row gives factor 0, which is left out along with values that are not
    // finite.
    if (std::isfinite(factor) && factor > 0 && (factor < kType3FactorMin || factor > kType3FactorMax)) {
      out[fonts::text::lossy_utf8(name)] = factor;
    }
  }
  return out;
}

std::set<std::string> flipped_type3_fonts(const pdf::FontMap& fonts) {
  std::set<std::string> out;
  for (const auto& [name, font] : fonts) {
    auto sub = subtype_of(font);
    if (!sub || *sub != "Type3") continue;
    auto fm = font.get("FontMatrix");
    if (!fm) continue;
    auto m = resolve_array(*fm);
    if (!m || m->size() < 4) continue;
    // Looks at the sign of the matrix's fourth number alone; a negative one turns the glyph's y
    // axis over.
    if (auto d = m->at(3).resolved().as_number(); d && *d < 0) out.insert(fonts::text::lossy_utf8(name));
  }
  return out;
}

}  // namespace folioscan::fonts
