// Running heads told by their setting. Across pages a running head shows by
// repetition (the running rows), but a document of one or two pages has too
// few pages for that, and on the first page that prints it a head cannot be
// told from a title by repeating. The head shows by how it is set: the top
// row of the page, in the margin band, in small print or in italics over an
// upright body, reading as a line of words (no number, list item or note).
// That tells the first of a repeated row's occurrences. Without repeats it
// must also be a lone row set apart from the text below by a gap well above
// the page's line spacing: the short-document edge rule of the page
// furniture, asked of the top edge alone (the bottom edge holds the notes).
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// The lone head row: a page of fewer rows is left alone; the head's words
// stay under this share of the page's body size (or are italic over an
// upright body), are at most this many characters in at most two pieces
// (left and right), and stand over the next row by this many times the
// page's line spacing and this many body sizes.
constexpr std::size_t kMinHeadPageRows = 9;
constexpr float kMaxHeadSizeShare = 0.98f;
constexpr float kMaxHeadSizeOver = 1.02f;
constexpr std::size_t kMaxHeadChars = 90;
constexpr std::size_t kMaxHeadPieces = 2;
constexpr float kHeadPieceGapSizes = 2.0f;
constexpr float kMinPieceGapSize = 6.0f;
constexpr float kMinHeadGapLines = 2.5f;
constexpr float kMinHeadGapSizes = 2.0f;
constexpr float kMinLineSpacingSizes = 0.8f;

// How most of the page's characters are set: their size, and whether they
// are italic.
struct BodyFace {
  float size = 0;
  bool italic = false;
};

BodyFace body_face(const std::vector<common::TextItem>& items, const std::vector<std::size_t>& idx) {
  std::vector<std::pair<float, std::size_t>> sizes;
  std::size_t total = 0, italic = 0;
  for (std::size_t i : idx) {
    if (!(items[i].font_size > 0)) continue;
    const std::size_t n = extractor::chars::char_count(items[i].text);
    sizes.emplace_back(items[i].font_size, n);
    total += n;
    if (items[i].italic) italic += n;
  }
  std::sort(sizes.begin(), sizes.end());
  BodyFace face;
  face.italic = 2 * italic > total;
  std::size_t running = 0;
  for (const auto& [size, n] : sizes)
    if (2 * (running += n) >= total) {
      face.size = size;
      break;
    }
  return face;
}

// Set unlike the body: smaller, or italic over an upright body, and neither
// bold nor larger (beyond the rounding of sizes: 8 against 7.995).
bool set_unlike_body(const common::TextItem& it, const BodyFace& body) {
  if (it.bold || !(it.font_size <= kMaxHeadSizeOver * body.size)) return false;
  return it.font_size < kMaxHeadSizeShare * body.size || (it.italic && !body.italic);
}

// The words read as a head: letters first (no page number, list number,
// enumerator or note marker), a capital or several letters to begin with.
bool reads_as_head(const std::string& text) {
  const std::u32string t = extractor::chars::to_u32(text);
  if (t.empty() || t.size() > kMaxHeadChars || !extractor::chars::is_letter(t.front())) return false;
  const bool lone_lower = !extractor::chars::is_uppercase(t.front()) &&
                          (t.size() == 1 || !extractor::chars::is_letter(t[1]));
  return !lone_lower;
}

}  // namespace

std::vector<std::size_t> head_row(const std::vector<common::TextItem>& items, std::vector<std::size_t> idx,
                                  const Candidates& cands, HeadTest test, float top_band) {
  std::erase_if(idx, [&](std::size_t i) {
    const common::TextItem& it = items[i];
    return (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) ||
           extractor::chars::trim(it.text).empty() || !std::isfinite(it.y);
  });
  const BodyFace face = body_face(items, idx);
  const float body = face.size;
  const auto rows = page_rows(items, std::move(idx));
  if (rows.size() < (test == HeadTest::SetApart ? kMinHeadPageRows : 2) || !(body > 0)) return {};
  // The head's words: the row without its page numbers, which the number
  // rules judge.
  std::vector<std::size_t> words;
  for (std::size_t i : rows[0])
    if (i >= cands.size() || !cands[i]) words.push_back(i);
  if (words.empty()) return {};
  std::sort(words.begin(), words.end(), [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
  std::string text;
  std::size_t pieces = 1;
  float right = -std::numeric_limits<float>::infinity();
  for (std::size_t k = 0; k < words.size(); ++k) {
    const common::TextItem& it = items[words[k]];
    if (!(it.y > top_band) || !set_unlike_body(it, face)) return {};
    if (k > 0 && it.x - right > kHeadPieceGapSizes * std::fmax(kMinPieceGapSize, it.font_size)) ++pieces;
    right = std::fmax(right, it.x + extractor::effective_item_width(it));
    text += (text.empty() ? "" : " ") + std::string(extractor::chars::trim(it.text));
  }
  if (pieces > kMaxHeadPieces || !reads_as_head(text)) return {};
  if (test == HeadTest::Setting) return words;
  // Set apart: the gap below the head against the page's line spacing, the
  // lower quartile of its row gaps (of a line's height at least, so that a
  // raised marker's row does not count): lists, headings and floats widen
  // many gaps, the lines of a paragraph keep the narrow ones.
  const float below = items[rows[0].front()].y - items[rows[1].front()].y;
  std::vector<float> gaps;
  for (std::size_t r = 2; r < rows.size(); ++r) {
    const float gap = items[rows[r - 1].front()].y - items[rows[r].front()].y;
    if (gap >= kMinLineSpacingSizes * body) gaps.push_back(gap);
  }
  if (gaps.empty()) return {};
  const auto quartile = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 4);
  std::nth_element(gaps.begin(), quartile, gaps.end());
  if (!(below >= kMinHeadGapLines * *quartile && below >= kMinHeadGapSizes * body)) return {};
  return words;
}

std::vector<bool> head_rows(const std::vector<common::TextItem>& items, const Candidates& cands, HeadTest test,
                            const PageBands& bands) {
  std::vector<bool> heads(items.size(), false);
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size(); ++i) pages[items[i].page].push_back(i);
  for (auto& [page, idx] : pages)
    for (std::size_t i : head_row(items, std::move(idx), cands, test, bands_of(bands, page).top)) heads[i] = true;
  return heads;
}

}  // namespace folioscan::layout::page_numbers
