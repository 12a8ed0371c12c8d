// Finds "/S " followed by a bare standard structure type and makes it a name.
//
// The output keeps the input's length so the cross-reference offsets stay
// valid: the inserted slash takes the place of the white-space byte after the
// name, or, when the name is followed by '/', '>' or the end of the file, of
// the space between /S and the name (`/S/Table>>`). Nothing is lost either way.
#include "folioscan/intake/structure_tree.h"

#include <array>
#include <optional>

#include "folioscan/extractor/extraction_log.h"
#include "folioscan/intake/byte_scan.h"

namespace folioscan::structure_tree {
namespace {

constexpr std::array<std::string_view, 49> kStandardTypes = {
    "Document", "Part",     "Art",   "Sect",      "Div",   "BlockQuote", "Caption", "TOC",   "TOCI",  "Index",
    "NonStruct", "Private", "H",     "H1",        "H2",    "H3",         "H4",      "H5",    "H6",    "P",
    "L",        "LI",       "Lbl",   "LBody",     "Table", "TR",         "TH",      "TD",    "THead", "TBody",
    "TFoot",    "Span",     "Quote", "Note",      "Reference", "BibEntry", "Code",  "Link",  "Annot", "Figure",
    "Formula",  "Form",     "Ruby",  "RB",        "RT",    "RP",         "Warichu", "WT",    "WP"};

bool is_name_terminator(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>'; }

std::optional<std::string_view> standard_type_at(std::string_view bytes, std::size_t pos) {
  for (const auto name : kStandardTypes) {
    if (bytes.substr(pos, name.size()) != name) continue;
    const std::size_t after = pos + name.size();
    if (after == bytes.size() || is_name_terminator(bytes[after])) return name;
  }
  return std::nullopt;
}

spdlog::logger& log() {
  static auto l = extraction_log::make("folioscan::structure_tree");
  return *l;
}

}  // namespace

PatchedBytes fix_bare_struct_names(std::string_view bytes) {
  if (!intake::find_bytes(bytes, "/StructTreeRoot")) return bytes;
  std::optional<std::string> out;
  std::size_t copied = 0;  // input bytes before this are in `out`
  std::size_t scan = 0;
  while (scan + 4 <= bytes.size()) {
    const auto hit = intake::find_bytes(bytes.substr(scan), "/S ");
    if (!hit) break;
    const std::size_t value = scan + *hit + 3;
    scan = value;
    if (value >= bytes.size() || bytes[value] == '/') continue;
    const auto name = standard_type_at(bytes, value);
    if (!name) continue;
    if (!out) {
      out.emplace();
      out->reserve(bytes.size());
    }
    const std::size_t after = value + name->size();
    const bool space_follows = after < bytes.size() && (bytes[after] == ' ' || bytes[after] == '\n' || bytes[after] == '\r');
    if (space_follows) {
      // "/S Table " -> "/S /Table": the slash takes the following byte's place.
      out->append(bytes.substr(copied, value - copied));
      out->push_back('/');
      out->append(*name);
      copied = after + 1;
    } else {
      // "/S Table>" -> "/S/Table>": the slash takes the space's place.
      out->append(bytes.substr(copied, value - 1 - copied));
      out->push_back('/');
      out->append(*name);
      copied = after;
    }
    scan = copied;
    log().debug("fix_bare_struct_names: patched /S {} → /S /{}", *name, *name);
  }
  if (!out) return bytes;
  out->append(bytes.substr(copied));
  return std::move(*out);
}

std::string_view bytes_of(const PatchedBytes& patched) {
  if (const auto* view = std::get_if<std::string_view>(&patched)) return *view;
  return std::get<std::string>(patched);
}

}  // namespace folioscan::structure_tree
