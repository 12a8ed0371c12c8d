// `folioscan fonts FILE`: one JSON line per font of the document, with the
// character map chosen for it and the decoded text of every code its pages
// show, so that font decoding can be checked from outside.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/shown_text.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/document.h"
#include "shown_strings.h"

namespace folioscan::cli {
namespace {

using Json = nlohmann::ordered_json;

// Two uppercase digits per byte, so the byte 0xA3 gives "A3". The loop variable must be unsigned:
// a negative char would index before the digit table.
std::string hex_code(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(d[b >> 4]);
    out.push_back(d[b & 15]);
  }
  return out;
}

// What is printed for one font dictionary. The codes sit in a sorted map, so they come out in hex
// order and not in the order the pages show them.
struct FontRecord {
  std::string resource;
  std::string base_font;
  std::string subtype;
  std::string char_map;
  fonts::FontStyle style;
  std::map<std::string, std::string> codes;  // hex code -> decoded text
};

// What decodes this font's codes first, in the decoder's order.
std::string describe_char_map(const std::string& name, const fonts::FontTables& t,
                              const fonts::tounicode::DocumentCharMaps& maps) {
  // Lists the map slots with their entry counts, for example "primary(12)+secondary(3)". A missing
  // primary prints as 0, while the other two are left out when missing.
  auto slots = [](const fonts::tounicode::FontCharMaps& m) {
    std::string s = "primary(" + std::to_string(m.primary ? m.primary->size() : 0) + ")";
    if (m.secondary) s += "+secondary(" + std::to_string(m.secondary->size()) + ")";
    if (m.tertiary) s += "+tertiary(" + std::to_string(m.tertiary->size()) + ")";
    if (m.primary && m.primary->passthrough) s += " passthrough";
    return s;
  };
  // The lookups run in order of precedence and the first hit returns, so a font found in several
  // tables is reported only under the earliest. Reordering them would change the reported source.
  if (auto it = t.page_char_maps.find(name); it != t.page_char_maps.end()) {
    return "inline ToUnicode " + slots(it->second);
  }
  if (auto it = t.object_numbers.find(name); it != t.object_numbers.end()) {
    // An object number without a document map does not end the search; the code tables are tried
    // next.
    if (auto m = maps.find(it->second); m != maps.end()) {
      return "document map obj " + std::to_string(it->second) + " " + slots(m->second);
    }
  }
  if (auto it = t.code_tables.find(name); it != t.code_tables.end()) {
    const auto& ct = it->second;
    std::string s = "code table";
    if (ct.base_encoding) s += std::string(" base=") + fonts::base_encoding_name(*ct.base_encoding);
    if (ct.name_encoding) s += std::string(" encoding=") + fonts::base_encoding_name(*ct.name_encoding);
    if (!ct.named_codes.empty()) s += " differences=" + std::to_string(ct.named_codes.size());
    return s;
  }
  if (t.reader_encodings.count(name)) return "font encoding";
  return "none";
}

}  // namespace

// Collects every record before printing: page fonts and shown strings fill the records page by
// page, since a font met on page 1 may gain codes on a later page. Returns 2 for a wrong argument
// count and 1 when the document or its page list cannot be read.
int run_fonts(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: folioscan fonts FILE\n");
    return 2;
  }
  auto doc = pdf::Document::open_file(argv[1]);
  if (!doc.ok()) {
    std::fprintf(stderr, "folioscan fonts: %s: %s\n", argv[1], doc.error().message.c_str());
    return 1;
  }
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto cache = fonts::new_font_program_cache();
  auto pages = doc->pages();
  if (!pages.ok()) {
    std::fprintf(stderr, "folioscan fonts: %s: %s\n", argv[1], pages.error().message.c_str());
    return 1;
  }

  // Fonts in order of first appearance, one record per font dictionary.
  std::vector<FontRecord> records;
  // Holds indexes, not pointers, because the records vector moves its elements as it grows.
  std::map<std::string, std::size_t> record_of;  // font identity -> index
  // References to the mapped values survive a rehash, so the tables that note_fonts returns stay
  // valid while further sets are added.
  std::unordered_map<std::string, fonts::FontTables> tables_of;  // resource-set identity

  // An indirect resource dictionary is known by its object and generation number, such as "obj 12
  // 0", so pages sharing it also share one set of tables. A direct one has no such identity and
  // falls back to its page.
  auto set_key = [](const pdf::Object& res, std::uint32_t page) {
    if (auto id = res.object_id()) return "obj " + std::to_string(id->number) + " " + std::to_string(id->generation);
    return "page " + std::to_string(page);
  };
  // An indirect font keeps one identity under whatever name or resource set it is reached; a
  // direct font is told apart by its set and name, as in "page 3 /F1".
  auto font_key = [](const pdf::Object& font, const std::string& set, const std::string& name) {
    if (auto id = font.object_id()) return "obj " + std::to_string(id->number) + " " + std::to_string(id->generation);
    return set + " /" + name;
  };
  // Builds the decoding tables for a resource set on first sight and adds a record for each font
  // not yet known. Later calls with the same key return the stored tables and do not look at the
  // fonts passed in.
  auto note_fonts = [&](const pdf::FontMap& fonts, const std::string& set) -> fonts::FontTables& {
    auto [it, fresh] = tables_of.try_emplace(set);
    if (fresh) {
      it->second = fonts::build_font_tables(fonts, maps, cache);
      for (const auto& [name_bytes, font] : fonts) {
        std::string name = fonts::text::lossy_utf8(name_bytes);
        std::string key = font_key(font, set, name);
        // The first sighting wins: a font reached again through another set keeps its first
        // resource name and character map description.
        if (record_of.count(key)) continue;
        FontRecord r;
        r.resource = name;
        if (auto bf = font.get("BaseFont")) r.base_font = fonts::text::lossy_utf8(bf->name_bytes().value_or(""));
        if (auto st = font.get("Subtype")) r.subtype = fonts::text::lossy_utf8(st->name_bytes().value_or(""));
        r.char_map = describe_char_map(name, it->second, maps);
        r.style = fonts::font_style_info(font, cache);
        // The name is applied on top of the style read from the font itself, so this must come
        // second.
        if (!r.base_font.empty()) r.style = fonts::style_flags_from_name(r.style, r.base_font);
        record_of[key] = records.size();
        records.push_back(std::move(r));
      }
    }
    return it->second;
  };

  for (const auto& page : *pages) {
    // One decode state serves all strings of a page and starts afresh on the next.
    fonts::FontDecodeState state;
    // Noting the page's fonts before the scan gives a record, with no codes, even to fonts that no
    // string uses. A page whose fonts cannot be read is still scanned.
    if (auto fonts = doc->page_fonts(page); fonts.ok()) note_fonts(*fonts, "page " + std::to_string(page.number));
    scan_page_shown_strings(*doc, page, [&](const pdf::Object& res, const std::string& font, std::string_view bytes) {
      pdf::FontMap fonts;
      if (auto f = res.get("Font")) fonts = pdf::fonts_of_font_dict(*f);
      std::string set = set_key(res, page.number);
      if (!res.object_id() && res.is_dictionary()) {
        // Direct resources of the page: the page's own set.
        set = "page " + std::to_string(page.number);
      }
      auto& tables = note_fonts(fonts, set);
      auto fit = fonts.find(font);
      // A string shown with a font name that its resources do not define has no record to go to
      // and is skipped.
      if (fit == fonts.end()) return;
      std::string name = fonts::text::lossy_utf8(font);
      auto rec = record_of.find(font_key(fit->second, set, name));
      if (rec == record_of.end()) return;
      auto tb = tables.two_byte.find(name);
      std::size_t step = (tb != tables.two_byte.end() && tb->second) ? 2 : 1;
      // Steps through whole codes only: five bytes in a two-byte font give the codes at offsets 0
      // and 2, and the last byte is dropped.
      for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
        std::string_view code = bytes.substr(i, step);
        auto& codes = records[rec->second].codes;
        std::string hc = hex_code(code);
        // Each code is decoded once per font, and the first result stands for the whole document.
        if (codes.count(hc)) continue;
        auto d = fonts::decode_shown_text(code, name, maps, tables, state);
        // A code that does not decode is kept with empty text, so it still shows up in the output.
        codes[hc] = d ? d->text : std::string();
      }
    });
  }

  for (const auto& r : records) {
    Json j;
    j["resource"] = r.resource;
    j["base_font"] = r.base_font;
    j["subtype"] = r.subtype;
    j["char_map"] = r.char_map;
    Json style = Json::object();
    // An unknown weight leaves its key out, whereas an undetermined pitch below is written as
    // null.
    if (r.style.weight) style["weight"] = *r.style.weight;
    style["bold"] = r.style.bold;
    style["italic"] = r.style.italic;
    style["fixed_pitch"] = r.style.fixed_pitch == common::kPitchUndetermined
                               ? Json()
                               : Json(r.style.fixed_pitch == common::kFixedPitch);
    j["style"] = std::move(style);
    Json codes = Json::object();
    for (const auto& [c, t] : r.codes) codes[c] = t;
    j["codes"] = std::move(codes);
    // The indent of -1 keeps each record on a single line, and the replace handler substitutes
    // invalid UTF-8 where the default handler would throw.
    std::string line = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

}  // namespace folioscan::cli
