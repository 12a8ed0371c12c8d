// A page's number line told by itself: the page's lowest (or highest) row,
// set apart from the text, that reads as a page number and nothing more
// ("Page 7", "- 7 -", "7 of 9", "Seite 7"). A document of one page has no
// repeats to learn its furniture from; this rule needs none, so it holds
// on every page of any document. A row's items flagged by the other rules
// ("7" of "7 of 9") are read with it.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// The row's baseline lies this many of the larger font sizes (its own and
// the nearest row's) from the nearest row: a line pitch is about 1.2, a
// paragraph's gap adds less than half a size.
constexpr float kApartSizes = 1.8f;
// A number line is short.
constexpr std::size_t kMaxLineChars = 24;
constexpr std::size_t kMaxDigits = 4;

// The words a page number follows in the languages of the documents.
constexpr std::array<std::string_view, 12> kPageWords = {"page", "p.",   "pg.", "pg",     "p",    "seite",
                                                         "s.",   "pag.", "pp.", "pagina", "side", "sida"};
constexpr std::array<std::string_view, 4> kOfWords = {"of", "von", "de", "/"};

bool ascii_digits(std::string_view t) {
  return !t.empty() && t.size() <= kMaxDigits && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-", an en or an em dash.
bool is_dash(std::string_view w) { return w == "-" || w == "\u2013" || w == "\u2014"; }

// `w` with a dash at both ends taken off ("-7-" gives "7"); as it was otherwise.
std::string_view inside_dashes(std::string_view w) {
  for (const std::string_view d : {"-", "\u2013", "\u2014"})
    if (w.size() > 2 * d.size() && w.starts_with(d) && w.ends_with(d)) return w.substr(d.size(), w.size() - 2 * d.size());
  return w;
}

}  // namespace

std::optional<std::uint32_t> page_line_number(std::string_view text) {
  const std::string lower = fonts::text_utils::ascii_lower(base::text::trim_white_space(text));
  std::vector<std::string_view> w = base::text::split_white_space(lower);
  if (w.size() == 3 && is_dash(w[0]) && is_dash(w[2])) w = {w[1]};
  if (w.size() == 1) w[0] = inside_dashes(w[0]);
  std::size_t k = 0;
  if (!w.empty() && std::find(kPageWords.begin(), kPageWords.end(), w[0]) != kPageWords.end()) ++k;
  if (k >= w.size() || !ascii_digits(w[k])) return std::nullopt;
  const std::string_view number = w[k++];
  if (k < w.size()) {
    // "7 of 9", "7 / 9", "7/9" after a page word or alone.
    if (!(k + 2 == w.size() && std::find(kOfWords.begin(), kOfWords.end(), w[k]) != kOfWords.end() &&
          ascii_digits(w[k + 1])))
      return std::nullopt;
  }
  std::uint32_t n = 0;
  for (char c : number) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

void flag_number_lines(const std::vector<common::TextItem>& items, std::uint32_t page_count, const PageBands& bands,
                       std::vector<bool>& flags) {
  const std::optional<std::uint32_t> limit = number_limit(page_count);
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size() && i < flags.size(); ++i) {
    const auto& it = items[i];
    if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) continue;
    if (!std::isfinite(it.y) || base::text::trim_white_space(it.text).empty()) continue;
    pages[it.page].push_back(i);
  }
  for (auto& [page, idx] : pages) {
    const auto rows = page_rows(items, std::move(idx));
    if (rows.size() < 2) continue;
    const MarginBands band = bands_of(bands, page);
    const auto row_size = [&](const std::vector<std::size_t>& row) {
      float s = 0;
      for (std::size_t i : row) s = std::fmax(s, items[i].font_size);
      return s;
    };
    // The page's first row (its head) against the second, its last (its
    // foot) against the one before.
    for (const bool head : {true, false}) {
      const auto& row = head ? rows.front() : rows.back();
      const auto& next = head ? rows[1] : rows[rows.size() - 2];
      const float y = items[row.front()].y;
      if (!(head ? y > band.top : y < band.bottom)) continue;
      const float size = std::fmax(row_size(row), row_size(next));
      if (!(size > 0) || !(std::fabs(items[next.front()].y - y) >= kApartSizes * size)) continue;
      std::string text;
      for (std::size_t i : row) {
        if (!text.empty()) text += ' ';
        text += base::text::trim_white_space(items[i].text);
      }
      if (extractor::chars::to_u32(text).size() > kMaxLineChars) continue;
      const auto n = page_line_number(text);
      if (!n || (limit && *n > *limit)) continue;
      for (std::size_t i : row) flags[i] = true;
    }
  }
}

}  // namespace folioscan::layout::page_numbers
