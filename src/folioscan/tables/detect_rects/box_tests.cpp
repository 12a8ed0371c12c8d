// The small tests, folds and counters of the rectangle detector.
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <memory>
#include <cmath>
#include <set>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

namespace chars = extractor::chars;

// An item may lie this far outside a region and still belong to it; the same slack applies at both
// ends of an axis.
constexpr float kStripeSlackY = 2.0f;
constexpr float kStripeSlackX = 5.0f;
constexpr float kBackgroundCorner = 5.0f;
constexpr float kBackgroundShare = 0.9f;
// With fewer background boxes than this, remove_page_background_rects returns its input unchanged.
constexpr std::size_t kMinBackgroundBoxes = 8;

// False on a row without cells, and `out` then keeps its old value. The view points into the row,
// which must outlive it.
bool first_cell(const std::vector<std::string>& row, std::string_view& out) {
  if (row.empty()) return false;
  out = row.front();
  return true;
}

// Lower-cased runs of letters; another byte ends the word. With `apostrophe`, "don't" stays one
// word; without it the result is "don" and "t".
std::vector<std::string> ascii_words(std::string_view s, bool apostrophe) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || (apostrophe && c == '\'')) {
      cur += static_cast<char>(std::tolower(u));
    } else if (!cur.empty()) {
      words.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

}  // namespace

spdlog::logger& log() {
  // Built once, on the first call, so a later change of FOLIOSCAN_LOG has no effect. The logger is
  // not registered with spdlog, so levels set through spdlog's registry do not reach it.
  static const auto logger = [] {
    auto l = std::make_shared<spdlog::logger>("folioscan::tables::detect_rects",
                                              std::make_shared<spdlog::sinks::stderr_sink_mt>());
    const char* env = std::getenv("FOLIOSCAN_LOG");
    l->set_level(env ? spdlog::level::from_str(env) : spdlog::level::warn);
    l->set_pattern("[%l] %n: %v");
    return l;
  }();
  return *logger;
}

std::string_view trimmed(std::string_view s) { return chars::trim(s); }
bool is_empty_text(std::string_view s) { return chars::trim(s).empty(); }

// Takes the upper middle of an even count: {1, 2, 3, 4} gives 3. `v` must not be empty, since an
// element is read in any case. The sort works on a copy, so the caller's order stays.
float median_of(std::vector<float> v) {
  common::stable_sort(v, [](float a, float b) { return common::total_less(a, b); });
  return v[v.size() / 2];
}

std::optional<RectBox> box_from_rect(const common::PageRect& r) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return {};
  if (!(std::fabs(r.width) >= kMinBoxSide && std::fabs(r.height) >= kMinBoxSide)) return {};
  RectBox b{r.x, r.y, r.width, r.height};
  // The origin moves while the width is still negative: x 100 with width -20 becomes x 80 with
  // width 20. Flipping the sign first would move it the wrong way.
  if (b.width < 0) b.x += b.width, b.width = -b.width;
  if (b.height < 0) b.y += b.height, b.height = -b.height;
  return b;
}

std::vector<RectBox> remove_page_background_rects(const std::vector<RectBox>& boxes, bool strict) {
  // The extent comes from the boxes' own far edges, measured from 0. With 600 by 800, a background
  // box has x and y below 5 and is at least 540 wide and 720 high.
  float w = 0, h = 0;
  for (const auto& b : boxes) w = std::max(w, b.x + b.width), h = std::max(h, b.y + b.height);
  auto background = [&](const RectBox& b) {
    return b.x < kBackgroundCorner && b.y < kBackgroundCorner && b.width >= kBackgroundShare * w &&
           b.height >= kBackgroundShare * h;
  };
  const auto e = static_cast<std::size_t>(std::count_if(boxes.begin(), boxes.end(), background));
  // Strict mode also wants three quarters of the boxes to be backgrounds: 8 of 10 will do (32
  // against 30), 8 of 11 will not (32 against 33).
  if (e < kMinBackgroundBoxes || (strict && 4 * e < 3 * boxes.size())) return boxes;
  std::vector<RectBox> out;
  for (const auto& b : boxes)
    if (!background(b)) out.push_back(b);
  return out;
}

std::vector<RectBox> gather_boxes_by_index(const std::vector<std::size_t>& indices, const std::vector<RectBox>& boxes) {
  std::vector<RectBox> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) out.push_back(boxes[i]);
  return out;
}

// Vertically the item's y alone counts, not its height; horizontally both its ends must lie
// inside. `bottom` is the smaller y.
bool item_in_stripe_region(const common::TextItem& it, std::uint32_t page, float bottom, float top, float left, float right) {
  return it.page == page && it.y >= bottom - kStripeSlackY && it.y <= top + kStripeSlackY &&
         it.x >= left - kStripeSlackX && it.x + it.width <= right + kStripeSlackX;
}

// An entry pairs an item's index with a pointer into `items`, so `items` must outlive the result
// and must not reallocate meanwhile.
std::vector<ItemEntry> collect_items_in_stripe_region(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                      float bottom, float top, float left, float right) {
  std::vector<ItemEntry> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (item_in_stripe_region(items[i], page, bottom, top, left, right)) out.emplace_back(i, &items[i]);
  return out;
}

std::size_t count_nonempty_grid_cells(const CellGrid& g) {
  std::size_t n = 0;
  for (const auto& row : g)
    for (const auto& c : row) n += !is_empty_text(c);
  return n;
}

std::size_t count_nonempty_rows(const CellGrid& g) {
  std::size_t n = 0;
  for (const auto& row : g) n += std::any_of(row.begin(), row.end(), [](const auto& c) { return !is_empty_text(c); });
  return n;
}

// The smallest column index with text in some row; a row is read only up to its first filled cell.
// Empty when the grid holds no text.
std::optional<std::size_t> first_nonempty_column(const CellGrid& g) {
  std::optional<std::size_t> best;
  for (const auto& row : g)
    for (std::size_t c = 0; c < row.size(); ++c)
      if (!is_empty_text(row[c])) {
        if (!best || c < *best) best = c;
        break;
      }
  return best;
}

std::optional<std::size_t> last_nonempty_column(const CellGrid& g) {
  std::optional<std::size_t> best;
  for (const auto& row : g)
    for (std::size_t c = row.size(); c-- > 0;)
      if (!is_empty_text(row[c])) {
        if (!best || c > *best) best = c;
        break;
      }
  return best;
}

// `last` is included, and each row must hold at least last + 1 cells, or the iterators run past
// its end.
CellGrid slice_rows_to_columns(const CellGrid& g, std::size_t first, std::size_t last) {
  CellGrid out;
  for (const auto& row : g)
    out.emplace_back(row.begin() + static_cast<std::ptrdiff_t>(first), row.begin() + static_cast<std::ptrdiff_t>(last + 1));
  return out;
}

// One value fewer than the input: {0, 10, 30} gives {5, 20}. Empty input and a single value both
// give an empty result.
std::vector<float> midpoints(const std::vector<float>& v) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) out.push_back((v[i] + v[i + 1]) * 0.5f);
  return out;
}

// Whole words are compared, so "Sum of parts" counts and "Often" does not. A row adds one at most,
// however many of the words it holds.
std::size_t count_prose_first_cells(const CellGrid& g) {
  static const std::set<std::string> kWords = {
      "a",   "an",   "the",   "of",   "to",   "is",   "was",  "are",   "were", "be",    "been", "in",   "on",
      "at",  "with", "for",   "by",   "as",   "and",  "or",   "but",   "this", "that",  "these", "those", "from",
      "into", "has", "have",  "had",  "not",  "it",   "its",  "their", "such", "shall", "which"};
  std::size_t n = 0;
  for (const auto& row : g) {
    std::string_view c;
    if (!first_cell(row, c)) continue;
    const auto words = ascii_words(c, true);
    n += std::any_of(words.begin(), words.end(), [](const auto& w) { return kWords.count(w) > 0; });
  }
  return n;
}

// Counts first cells that open with one to three letters or digits closed by ')' or '.', after an
// optional '(': "(12) Scope" and "iv) Terms" count, "1234." does not.
std::size_t count_numbered_first_cells(const CellGrid& g) {
  constexpr std::size_t kMaxNumberChars = 3;
  std::size_t n = 0;
  for (const auto& row : g) {
    std::string_view c;
    if (!first_cell(row, c)) continue;
    while (!c.empty() && std::isspace(static_cast<unsigned char>(c.front()))) c.remove_prefix(1);
    if (!c.empty() && c.front() == '(') c.remove_prefix(1);
    std::size_t k = 0;
    while (k < c.size() && std::isalnum(static_cast<unsigned char>(c[k]))) ++k;
    n += k >= 1 && k <= kMaxNumberChars && k < c.size() && (c[k] == ')' || c[k] == '.');
  }
  return n;
}

// Looks at pairs of neighbouring rows. "Rent," above "Heating" counts by its comma, "net income"
// above "from sales" by the lower-case start; "Done." above "and more" does not, as the upper cell
// is closed.
std::size_t count_sentence_continuations(const CellGrid& g) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < g.size(); ++i) {
    std::string_view a, b;
    if (!first_cell(g[i], a) || !first_cell(g[i + 1], b)) continue;
    const auto ta = chars::trim(a), tb = chars::trim(b);
    const bool comma = !ta.empty() && ta.back() == ',';
    bool lower = false;
    if (!tb.empty()) {
      // Only the first character matters, and a UTF-8 character takes at most four bytes, so the
      // rest of the cell need not be decoded.
      const auto u = chars::to_u32(tb.substr(0, std::min<std::size_t>(tb.size(), 4)));
      lower = !u.empty() && u_islower(static_cast<UChar32>(u.front()));
    }
    const bool closed = !ta.empty() && std::string_view(".:;!?)\"%").find(ta.back()) != std::string_view::npos;
    n += comma || (lower && !closed);
  }
  return n;
}

// A column is filled when two rows or more have text in it. Rows shorter than `columns` count as
// empty there.
std::size_t count_filled_columns(const CellGrid& g, std::size_t columns) {
  std::size_t n = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    std::size_t rows = 0;
    for (const auto& row : g) rows += c < row.size() && !is_empty_text(row[c]);
    n += rows >= 2;
  }
  return n;
}

std::size_t word_count(std::string_view s) {
  std::size_t n = 0;
  bool in = false;
  for (char32_t c : chars::to_u32(s)) {
    const bool space = u_isUWhiteSpace(static_cast<UChar32>(c));
    // A word is counted where white space turns into text, so leading, trailing and repeated
    // spaces add nothing.
    if (!space && !in) ++n;
    in = !space;
  }
  return n;
}

// The longest cell needs 60 words and a third of the grid's words: 80 of 200 passes (240 against
// 200), 80 of 300 does not.
bool has_dominant_prose_cell(const CellGrid& g) {
  constexpr std::size_t kDominantWords = 60;
  std::size_t total = 0, largest = 0;
  for (const auto& row : g)
    for (const auto& c : row) {
      const std::size_t w = word_count(c);
      total += w;
      largest = std::max(largest, w);
    }
  return largest >= kDominantWords && 3 * largest >= total;
}

bool has_prose_fragments(const CellGrid& g) {
  constexpr std::size_t kFragmentWords = 10, kMeanChars = 90;
  std::size_t b = 0, total = 0, fragments = 0;
  std::set<std::size_t> columns;
  for (const auto& row : g)
    for (std::size_t c = 0; c < row.size(); ++c) {
      const auto t = chars::trim(row[c]);
      if (t.empty()) continue;
      ++b;
      total += chars::char_count(t);
      if (word_count(t) >= kFragmentWords && t.find_first_of(".,") != std::string_view::npos) {
        ++fragments;
        columns.insert(c);
      }
    }
  // The mean is an integer division, so it must reach 91 characters. At least half of the filled
  // cells must be fragments, and these must stand in two columns or more, so one long description
  // column is not enough.
  return b > 0 && total / b > kMeanChars && 2 * fragments >= b && columns.size() >= 2;
}

bool is_two_column_continuation_shape(const CellGrid& g) {
  constexpr std::size_t kWordyCell = 5;
  if (g.size() < 4 || g.front().size() != 2) return false;
  std::size_t a = 0, c = 0, d = 0;
  // `a` counts rows with text, `c` those with text on the left, `d` those with text on the right.
  for (const auto& row : g) {
    if (row.size() < 2) return false;
    const bool l = !is_empty_text(row[0]), r = !is_empty_text(row[1]);
    a += l || r;
    c += l;
    d += r;
  }
  if (a < 4) return false;
  // The less filled column is the sparse one; on a tie it is the left.
  const std::size_t sparse = d < c ? 1 : 0, dense_col = 1 - sparse, dense = d < c ? c : d;
  // With 9 rows of text, the sparse column may fill 4 at most and the dense one must fill 6 at
  // least.
  if (2 * std::min(c, d) >= a || 3 * dense < 2 * a) return false;
  std::size_t s = 0, e = 0;
  for (const auto& row : g) {
    s += is_empty_text(row[sparse]) && !is_empty_text(row[dense_col]);
    e += word_count(row[dense_col]) > kWordyCell;
  }
  if (2 * s < a) return false;
  return 2 * e >= dense;
}

// Gives one edge more than there are anchors: anchors 50 and 200 with items from 48 to 300 give
// 43, 125 and 305. `region` must not be empty, or the outer edges stay infinite.
std::vector<float> text_column_edges(const std::vector<ItemEntry>& region, const std::vector<float>& anchors) {
  constexpr float kMargin = 5.0f;
  float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
  for (const auto& [i, it] : region) {
    lo = std::min(lo, it->x);
    hi = std::max(hi, it->x + it->width);
  }
  std::vector<float> edges{lo - kMargin};
  const auto mids = midpoints(anchors);
  edges.insert(edges.end(), mids.begin(), mids.end());
  edges.push_back(hi + kMargin);
  return edges;
}

}  // namespace folioscan::tables::detect_rects
