// Finds "/S " followed by a bare standard structure type and makes it a name.
//
// The output keeps the input's length so the cross-reference offsets stay
// valid: the inserted slash takes the place of the white-space byte after the
// name, or, when the name is followed by '/', '>' or the end of the file, of
// the space between /S and the name (`/S/Table>>`). Nothing is lost either way.
#include "folioscan/intake/structure_tree.h"

#include <optional>

#include "folioscan/extractor/extraction_log.h"
#include "folioscan/intake/byte_scan.h"
#include "folioscan/tables/detect_struct/struct_type.h"

namespace folioscan::intake::structure_tree {
namespace {

bool is_name_terminator(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>'; }

// "BlockQuote", the longest standard name; a longer token is none of them.
constexpr std::size_t kLongestStandardName = 10;

// The standard type name at `pos` when a terminator (or the end) follows it.
std::optional<std::string_view> standard_type_at(std::string_view bytes, std::size_t pos) {
  std::size_t end = pos;
  while (end < bytes.size() && end - pos <= kLongestStandardName && !is_name_terminator(bytes[end])) ++end;
  const std::string_view name = bytes.substr(pos, end - pos);
  if (!tables::detect_struct::standard_struct_kind(name)) return std::nullopt;
  return name;
}

spdlog::logger& log() {
  static auto l = extractor::log::make("folioscan::structure_tree");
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

}  // namespace folioscan::intake::structure_tree
