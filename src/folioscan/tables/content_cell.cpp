#include "folioscan/tables/content_cell.h"

#include <algorithm>

#include "base/text/unicode_space.h"

namespace folioscan::tables::format {
namespace {

// Two dots are an abbreviation or an ellipsis cut short, not a leader.
constexpr std::size_t kMaxNonLeaderDots = 2;

}  // namespace

bool is_content_cell(std::string_view text) {
  if (text.empty()) return false;
  const std::string_view t = base::text::trim_white_space(text);
  if (t.empty()) return true;
  if (static_cast<std::size_t>(std::count(t.begin(), t.end(), '.')) <= kMaxNonLeaderDots) return true;
  for (std::size_t i = 0; i < t.size();) {
    const auto [cp, len] = base::text::decode_at(t, i);
    if (cp != '.' && !base::text::is_white_space(cp)) return true;
    i += len;
  }
  return false;
}

}  // namespace folioscan::tables::format
