#include "folioscan/intake/xref_stream_pointer.h"

#include "base/text/ascii.h"
#include "folioscan/intake/byte_scan.h"

namespace folioscan::intake {
namespace {

// The bytes of a stream's dictionary read for its /Type: a cross-reference
// stream's dictionary holds a handful of short entries.
constexpr std::size_t kMaxStreamDictBytes = 4096;

bool is_space_byte(char c) { return is_pdf_whitespace(static_cast<unsigned char>(c)); }

// The start of "N G obj" whose "obj" begins at `obj`; nothing when digits,
// white space, digits and white space do not stand before it.
std::optional<std::size_t> object_header_start(std::string_view bytes, std::size_t obj) {
  std::size_t at = obj;
  auto skip_back_ws = [&] {
    const std::size_t was = at;
    while (at > 0 && is_space_byte(bytes[at - 1])) --at;
    return at < was;
  };
  auto skip_back_digits = [&] {
    const std::size_t was = at;
    while (at > 0 && base::text::is_ascii_digit(bytes[at - 1])) --at;
    return at < was;
  };
  if (!skip_back_ws() || !skip_back_digits() || !skip_back_ws() || !skip_back_digits()) return std::nullopt;
  if (at > 0 && !is_space_byte(bytes[at - 1])) return std::nullopt;
  return at;
}

// Whether the object whose "obj" begins at `obj` is a stream with /Type /XRef.
bool is_xref_stream(std::string_view bytes, std::size_t obj) {
  const std::string_view dict = bytes.substr(obj + 3, kMaxStreamDictBytes);
  const std::size_t end = dict.find("stream");
  if (end == std::string_view::npos) return false;
  const std::string_view head = dict.substr(0, end);
  const std::size_t type = head.find("/Type");
  if (type == std::string_view::npos) return false;
  std::size_t at = type + 5;
  while (at < head.size() && is_space_byte(head[at])) ++at;
  if (head.substr(at, 5) != "/XRef" || at + 5 == head.size()) return head.substr(at, 5) == "/XRef";
  const char after = head[at + 5];
  return is_space_byte(after) || after == '/' || after == '>' || after == '<' || after == '[' || after == '%';
}

// The value of the last `startxref` in the file, when it has one.
std::optional<std::uint64_t> last_startxref(std::string_view bytes) {
  const std::size_t at = bytes.rfind("startxref");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + 9;
  while (i < bytes.size() && is_space_byte(bytes[i])) ++i;
  const auto n = parse_uint_at(bytes, i);
  if (!n) return std::nullopt;
  return n->first;
}

}  // namespace

std::optional<std::string> append_xref_stream_pointer(std::string_view bytes) {
  for (std::size_t obj = bytes.rfind("obj"); obj != std::string_view::npos && obj > 0;
       obj = bytes.rfind("obj", obj - 1)) {
    const auto start = object_header_start(bytes, obj);
    if (!start || !is_xref_stream(bytes, obj)) continue;
    if (last_startxref(bytes) == *start) return std::nullopt;
    std::string out(bytes);
    if (out.back() != '\n') out.push_back('\n');
    out += "startxref\n" + std::to_string(*start) + "\n%%EOF\n";
    return out;
  }
  return std::nullopt;
}

}  // namespace folioscan::intake
