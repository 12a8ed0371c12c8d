/*
 * Compares the cross-reference table with the bytes its entries point at. For an uncompressed
 * entry, the header check skips a bounded run of white space and comments, then wants the object
 * number, the generation and "obj", parted by white space. The table walk stops at the first entry
 * that fails, so one stale offset makes the whole answer false.
 */
#include "folioscan/intake/xref_offsets.h"

#include "folioscan/intake/byte_scan.h"

namespace folioscan::intake {
namespace {

// White space and comments before an object header, as the reader skips them;
// a longer run is no header of the entry's object.
constexpr std::size_t kMaxLeadingBytes = 256;

std::size_t skip_space_and_comments(std::string_view bytes, std::size_t at, std::size_t limit) {
  while (at < limit) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    // Zero bytes are tested for on their own and skipped like white space.
    if (is_pdf_whitespace(b) || b == 0) {
      ++at;
    } else if (b == '%') {
      while (at < limit && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

std::size_t skip_white(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && is_pdf_whitespace(static_cast<unsigned char>(bytes[at]))) ++at;
  return at;
}

}  // namespace

bool object_header_at(std::string_view bytes, std::int64_t offset, std::uint32_t number, std::uint32_t generation) {
  // The sign is tested first, since a negative offset would turn into a huge value in the unsigned
  // comparison.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes.size()) return false;
  const auto start = static_cast<std::size_t>(offset);
  std::size_t at = skip_space_and_comments(bytes, start, std::min(bytes.size(), start + kMaxLeadingBytes));
  const auto n = parse_uint_at(bytes, at);
  if (!n || n->first != number) return false;
  at = skip_white(bytes, n->second);
  // No progress means nothing parts the two numbers, which is no header.
  if (at == n->second) return false;
  const auto g = parse_uint_at(bytes, at);
  if (!g || g->first != generation) return false;
  at = skip_white(bytes, g->second);
  return at > g->second && bytes.substr(at, 3) == "obj";
}

bool xref_offsets_hold(const pdf::Document& doc) {
  const std::string_view bytes = doc.bytes();
  for (const auto& [id, entry] : doc.xref_table())
    if (entry.type == pdf::XrefEntryType::Uncompressed && !object_header_at(bytes, entry.offset, id.number, id.generation))
      return false;
  return true;
}

}  // namespace folioscan::intake
