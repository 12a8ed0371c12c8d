// Content masking and the backward operand readers on arbitrary bytes: the
// masked copy keeps the length and every byte it does not blank, the
// remembered "EI" search answers as the plain one, and the readers stay
// between their bounds at every operator-like position.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/detector/content_mask.h"
#include "folioscan/detector/operand_readers.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A resolver that knows one name, so that the resolver's path is taken too.
std::optional<std::uint32_t> resolve(std::string_view name) {
  if (name == "CS0") return 3;
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cm = folioscan::detector::content_mask;
  namespace det = folioscan::detector;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string masked = cm::mask_content(in, resolve);
  check(masked.size() == in.size());
  for (std::size_t k = 0; k < in.size(); ++k) check(masked[k] == in[k] || masked[k] == ' ');

  const cm::InlineImageEnds ends(in);
  for (std::size_t start = 0; start <= in.size() + 1; start += 1 + start / 8)
    check(ends.find(start) == cm::find_inline_image_end(in, start));

  std::size_t floor = 0;
  det::ByteSet shown;
  for (std::size_t p = 0; p < masked.size(); ++p) {
    const char b = masked[p];
    if (b != 'T' && b != 'D' && b != '\'' && b != '"') continue;
    const std::size_t count = cm::shown_byte_count(masked, in, p, floor);
    check(count <= p - floor);
    (void)det::has_string_operand(in, p, floor);
    det::collect_shown_bytes(in, p, shown, floor);
    if (auto name = det::font_name_operand(in, p, floor)) check(name->size() <= p - floor);
    if (auto name = cm::name_operand(in, p, floor)) check(name->size() <= p - floor);
    floor = p + 1;
  }
  return 0;
}
