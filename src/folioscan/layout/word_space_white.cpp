// The word-space test: the items between the neighbouring boundaries are
// grouped in rows by baseline and each row of several items votes: a line
// across the white, or white as narrow as the row's own spaces, says word
// spaces; wider white says gutter; a row with no other space (a line set as
// one item beside a note) says nothing. Lines across the white must be
// among the votes: spaces as wide as a narrow gutter are common in
// stretched justified lines, so white as narrow as them proves nothing
// alone.
#include "folioscan/layout/word_space_white.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Items within this of a row's first baseline stand in that row.
constexpr float kWordRowSlack = 2.0f;
// White at most this many times the row's median other space is a space.
constexpr float kWordSpaceSlack = 1.25f;
// The rows whose line runs across the white, at least.
constexpr std::size_t kMinCrossedRows = 2;

using ItemXSpan = std::pair<float, float>;

struct WordSpaceVotes {
  std::size_t crossed = 0, spaces = 0, gutters = 0;
};

// One row's vote on the white at `c`, its items' spans sorted by x; only
// those reaching into the strips from `lo` to `hi` are weighed. A line
// alone in its row (a title, a caption, a footnote across the page) says
// nothing: only a row of several items holds a line of the strips' text.
void vote_on_white(const std::vector<ItemXSpan>& row, float lo, float c, float hi, WordSpaceVotes& votes) {
  if (row.size() < 2) return;
  std::vector<ItemXSpan> near;
  bool left = false, right = false;
  for (const auto& [x, r] : row) {
    if (!(x < hi && r > lo)) continue;
    if (x < c && r > c) {
      ++votes.crossed;
      return;
    }
    (r <= c ? left : right) = true;
    near.emplace_back(x, r);
  }
  if (!left || !right) return;
  float white = 0;
  std::vector<float> others;
  for (std::size_t i = 1; i < near.size(); ++i) {
    const float gap = near[i].first - near[i - 1].second;
    if (near[i - 1].second <= c && near[i].first >= c) white = gap;
    else if (gap > 0) others.push_back(gap);
  }
  if (others.empty()) return;
  common::sort_f32_asc(others);
  if (white <= kWordSpaceSlack * others[others.size() / 2]) ++votes.spaces;
  else ++votes.gutters;
}

}  // namespace

bool is_word_space_white(const ItemRefs& items, float lo, float c, float hi) {
  std::vector<std::pair<float, ItemXSpan>> by_y;
  for (const common::TextItem* it : items) {
    const float r = item_right(*it);
    if (!std::isfinite(it->y) || !std::isfinite(it->x) || !(r > it->x)) continue;
    by_y.push_back({it->y, {it->x, r}});
  }
  common::sort_f32_keyed_desc(by_y);
  WordSpaceVotes votes;
  std::vector<ItemXSpan> row;
  float row_y = 0;
  for (std::size_t i = 0; i <= by_y.size(); ++i) {
    if (i == by_y.size() || (!row.empty() && row_y - by_y[i].first > kWordRowSlack)) {
      std::sort(row.begin(), row.end());
      vote_on_white(row, lo, c, hi, votes);
      row.clear();
      if (i == by_y.size()) break;
    }
    if (row.empty()) row_y = by_y[i].first;
    row.push_back(by_y[i].second);
  }
  return votes.crossed >= kMinCrossedRows && votes.crossed + votes.spaces > votes.gutters;
}

}  // namespace folioscan::layout
