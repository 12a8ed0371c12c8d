// The page-number analysis from the rows kept page by page.
#include "folioscan/intake/page_number_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/text/unicode_space.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/margin_words.h"
#include "folioscan/layout/page_number_passes.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/layout/side_margins.h"
#include "folioscan/layout/section_heads.h"

namespace folioscan::intake {
namespace {

using common::TextItem;
namespace numbers = layout::page_numbers;

// The items the rules put in rows.
bool in_rows(const TextItem& it) {
  return (it.kind == common::TextItemKind::Text || it.kind == common::TextItemKind::FormField) &&
         !extractor::chars::trim(it.text).empty();
}

// The result runs parallel to the items, one entry each, so an index into one serves for the
// other; an entry tests false where the item is no page-number candidate.
numbers::Candidates candidates_of(const std::vector<TextItem>& items) {
  numbers::Candidates out;
  out.reserve(items.size());
  for (const auto& it : items) out.push_back(layout::margin_page_number(it));
  return out;
}

// One past the last word of cut line k in a list of `n` items.
std::size_t words_end(const layout::MarginCuts& cuts, std::size_t k, std::size_t n) {
  return k + 1 < cuts.lines.size() ? cuts.first_word[k + 1] : n;
}

layout::PageNumberMarks no_marks(std::size_t n) {
  layout::PageNumberMarks marks;
  marks.in_text.assign(n, false);
  marks.furniture.assign(n, false);
  return marks;
}

// The items that set the page's extent for the cross-page rules (the first
// item with text stands for the page when none has a finite edge).
void mark_extent_items(const std::vector<TextItem>& items, std::vector<bool>& marks) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // fmin and fmax pass over NaN, so an item with an unusable edge does not spoil the extent of the
  // others.
  float lo = kInf, hi = -kInf;
  std::optional<std::size_t> first;
  for (std::size_t t = 0; t < items.size(); ++t) {
    if (extractor::chars::trim(items[t].text).empty()) continue;
    if (!first) first = t;
    lo = std::fmin(lo, items[t].x);
    hi = std::fmax(hi, items[t].x + extractor::effective_item_width(items[t]));
  }
  if (!first) return;
  marks[*first] = true;
  bool left = false, right = false;
  // The exact comparisons hold because each edge is worked out by the same expression as above.
  // The walk stops once one item for each side is marked; a single item may serve for both.
  for (std::size_t t = *first; t < items.size() && !(left && right); ++t) {
    if (extractor::chars::trim(items[t].text).empty()) continue;
    if (!left && items[t].x == lo) marks[t] = left = true;
    if (!right && items[t].x + extractor::effective_item_width(items[t]) == hi) marks[t] = right = true;
  }
}

}  // namespace

// Only these fields survive until finish; from_kept leaves the others at their defaults, so a
// document rule that reads a further field needs it added in both functions.
PageNumberSummary::KeptItem PageNumberSummary::to_kept(const TextItem& it) {
  return {it.text, it.x, it.y, it.width, it.font_size, it.page, it.kind, it.bold};
}

TextItem PageNumberSummary::from_kept(KeptItem&& k) {
  TextItem it;
  it.text = std::move(k.text);
  it.x = k.x, it.y = k.y, it.width = k.width, it.font_size = k.font_size;
  it.page = k.page;
  it.kind = k.kind;
  it.bold = k.bold;
  return it;
}

// Runs the rules that need the whole page now, stores their verdicts as references, and keeps only
// the items the document-wide rules in finish still have to read. Own items reach finish in the
// order of the calls, so pages must be added in document order. Positions below own_count are the
// page's own items, the rest are fields, whose places in the document come from field_places. The
// result flags, by position in items, what was kept.
std::vector<bool> PageNumberSummary::add_page(std::uint32_t page, const std::vector<TextItem>& items,
                                              std::size_t own_count, const std::vector<std::size_t>& field_places,
                                              layout::MarginBands bands) {
  // Only pages whose bands differ from the defaults get an entry.
  if (bands.bottom != numbers::kBottomBand || bands.top != numbers::kTopBand) bands_[page] = bands;
  // The rules read margin lines cut into words, as the document's list has them.
  std::vector<TextItem> cut = items;
  const layout::MarginCuts cuts = layout::cut_margin_lines(cut);
  const std::size_t n = cut.size();
  // Names an item by its page position, and a word by its line's position and its number in that
  // line, since indexes in the cut list change between here and finish. With 10 items, first words
  // at 10 and 13 and lines at 2 and 7, t = 14 gives k = 1, so position 7, word 1.
  auto ref = [&](std::size_t t) {
    ItemRef r{page, t, kWholeItem};
    if (t >= cuts.item_count) {
      const auto k = static_cast<std::size_t>(std::upper_bound(cuts.first_word.begin(), cuts.first_word.end(), t) -
                                              cuts.first_word.begin() - 1);
      r.at = cuts.index[k];
      r.word = t - cuts.first_word[k];
    }
    return r;
  };
  const numbers::Candidates cands = candidates_of(cut);
  std::vector<bool> needed(n, false);
  if (n > 0) {
    // The note-marker rule reads the words of the whole page, after the
    // in-line rules, which judge one row at a time.
    layout::PageNumberMarks marks = no_marks(n);
    numbers::RunningLines running;
    numbers::mark_segments(cut, cands, page_count_, marks, running);
    // This snapshot separates the marks of the row rules, which finish works out again from the
    // kept rows, from those of the note rules, which need the whole page and so must be recorded.
    const std::vector<bool> in_line = marks.in_text;
    numbers::mark_note_markers(cut, cands, marks);
    numbers::mark_note_line_starts(cut, cands, marks);
    for (std::size_t t = 0; t < n; ++t)
      if (marks.in_text[t] && !in_line[t]) note_markers_.push_back(ref(t));
  }
  // Side margins are judged on the whole page; only whether their texts
  // recur is left to the document.
  for (const std::size_t k : layout::side_margin_indices(cut)) {
    // The trimmed text is the key by which finish counts the pages it recurs on.
    margin_texts_.emplace_back(ref(k), std::string(base::text::trim_white_space(cut[k].text)));
    needed[k] = true;
  }
  // A head is told by its setting on its page alone: set apart, a short
  // document loses it so; the first of a running row's places loses it
  // where it is set as a head.
  std::vector<std::size_t> all(n);
  for (std::size_t t = 0; t < n; ++t) all[t] = t;
  for (const std::size_t t : numbers::head_row(cut, all, cands, numbers::HeadTest::Setting, bands.top)) {
    heads_.push_back(ref(t));
    needed[t] = true;
  }
  if (page_count_ <= numbers::kMaxLoneHeadPages)
    for (const std::size_t t : numbers::head_row(cut, std::move(all), cands, numbers::HeadTest::SetApart, bands.top))
      margin_flags_.push_back(ref(t));
  std::vector<bool> flags(n, false);
  layout::flag_margin_furniture(cut, flags);
  for (std::size_t t = 0; t < n; ++t)
    if (flags[t]) {
      margin_flags_.push_back(ref(t));
      needed[t] = true;
    }
  // So is its number line, set apart at its head or foot.
  std::vector<bool> number_line(n, false);
  // The rule takes bands by page, so this page's are handed over as a map of one entry.
  numbers::flag_number_lines(cut, page_count_, {{page, bands}}, number_line);
  for (std::size_t t = 0; t < n; ++t)
    if (number_line[t]) {
      margin_flags_.push_back(ref(t));
      needed[t] = true;
    }
  // Without these items finish would measure a narrower page than the real one, because it sees
  // only what was kept.
  mark_extent_items(cut, needed);

  std::vector<bool> keep(n, false);
  std::vector<std::size_t> row_items;
  for (std::size_t t = 0; t < n; ++t)
    if (in_rows(cut[t])) row_items.push_back(t);
  for (const auto& row : numbers::page_rows(cut, std::move(row_items))) {
    // One candidate, one item in a band or one needed item keeps its whole row, since the row
    // rules judge an item by its neighbours.
    if (std::none_of(row.begin(), row.end(),
                     [&](std::size_t t) { return cands[t] || bands.holds(cut[t].y) || needed[t]; }))
      continue;
    for (const std::size_t t : row) keep[t] = true;
  }
  std::vector<bool> kept(items.size(), false);
  // A word leads back to its line here, so one wanted word keeps the whole line, which finish then
  // cuts again.
  for (std::size_t t = 0; t < n; ++t)
    if (keep[t] || needed[t]) kept[ref(t).at] = true;
  for (std::size_t k = 0; k < cuts.lines.size(); ++k) {
    // Counts the words finish will add when it cuts the kept lines, for its reserve: a line with
    // words 10 to 12 adds 3.
    if (kept[cuts.index[k]]) words_ += words_end(cuts, k, n) - cuts.first_word[k];
  }
  for (std::size_t at = 0; at < items.size(); ++at) {
    if (!kept[at]) continue;
    if (at < own_count) {
      own_.push_back(to_kept(items[at]));
      own_refs_.push_back({page, at, kWholeItem});
    } else {
      fields_.push_back({field_places.at(at - own_count), to_kept(items[at]), {page, at, kWholeItem}});
    }
  }
  return kept;
}

// Rebuilds one short document from the kept items, runs the cross-page rules on it, adds the page
// verdicts and sorts the outcome by page. It moves the stored items out, so it can run only once,
// after the last add_page.
NumberingVerdict PageNumberSummary::finish() && {
  // The kept items in the document's order (pages' own items, then fields),
  // with room for the words of their margin lines.
  std::stable_sort(fields_.begin(), fields_.end(), [](const auto& a, const auto& b) { return a.place < b.place; });
  std::vector<TextItem> items;
  items.reserve(own_.size() + fields_.size() + words_);
  while (!own_.empty()) {
    items.push_back(from_kept(std::move(own_.front())));
    own_.pop_front();
  }
  // origin[i] names items[i] for uncut items only; the words added by the cut lie past its end.
  std::vector<ItemRef> origin = std::move(own_refs_);
  for (auto& f : fields_) {
    items.push_back(from_kept(std::move(f.item)));
    origin.push_back(f.ref);
  }
  // Swapping with an empty vector gives the memory back, which clear would not.
  std::vector<KeptField>().swap(fields_);

  layout::MarginCuts cuts = layout::cut_margin_lines(items);
  const std::size_t n = items.size();
  // Where the items the page rules named stand now.
  std::map<ItemRef, std::size_t> position;
  // Every named reference is entered first, so that place can pass over items no rule named; the 0
  // gives way to the real index in the loops below.
  for (const ItemRef& r : note_markers_) position.emplace(r, 0);
  for (const ItemRef& r : margin_flags_) position.emplace(r, 0);
  for (const ItemRef& r : heads_) position.emplace(r, 0);
  for (const auto& [r, text] : margin_texts_) position.emplace(r, 0);
  auto place = [&](const ItemRef& r, std::size_t i) {
    if (auto at = position.find(r); at != position.end()) at->second = i;
  };
  for (std::size_t i = 0; i < origin.size(); ++i) place(origin[i], i);
  for (std::size_t k = 0; k < cuts.lines.size(); ++k) {
    const ItemRef& line = origin[cuts.index[k]];
    // A word's number is its distance from the line's first word, as in add_page, so references
    // made there match: words at 50 to 52 become 0, 1 and 2.
    for (std::size_t w = cuts.first_word[k]; w < words_end(cuts, k, n); ++w)
      place({line.page, line.at, w - cuts.first_word[k]}, w);
  }
  const numbers::Candidates cands = candidates_of(items);
  std::vector<bool> flags(n, false);
  std::vector<layout::MarginMark> spots;
  if (n > 0) {
    layout::PageNumberMarks marks = no_marks(n);
    numbers::RunningLines running;
    numbers::mark_segments(items, cands, page_count_, marks, running);
    // The page's note markers must be in the marks before the candidates are judged, or their
    // numbers would count as page numbers.
    for (const ItemRef& r : note_markers_) marks.in_text[position.at(r)] = true;
    numbers::confirm_running_lines(items, page_count_, running, marks);
    numbers::confirm_spreads(items, cands, marks);
    numbers::confirm_alternating_sides(items, cands, page_count_, marks);
    // A candidate is furniture unless some rule placed it in the text; an item that is no
    // candidate needs a furniture mark of its own.
    for (std::size_t i = 0; i < n; ++i) flags[i] = marks.furniture[i] || (cands[i] && !marks.in_text[i]);
    std::vector<bool> heads(n, false);
    for (const ItemRef& r : heads_) heads[position.at(r)] = true;
    numbers::flag_running_rows(items, page_count_, heads, flags, bands_);
    layout::flag_section_heads(items, page_count_, flags);
    // Pages are held as a set, so a text found twice on page 3 and once on page 5 counts as two
    // pages.
    std::map<std::string, std::set<std::uint32_t>> pages_of;
    for (const auto& [r, text] : margin_texts_) pages_of[text].insert(r.page);
    for (const auto& [r, text] : margin_texts_) {
      if (!layout::is_margin_furniture_text(text, pages_of[text].size())) continue;
      const std::size_t at = position.at(r);
      flags[at] = true;
      // The mark is taken while the item still stands at this index, before the lines are restored
      // and the list is closed up.
      spots.push_back(layout::margin_mark(items[at]));
    }
    for (const ItemRef& r : margin_flags_) flags[position.at(r)] = true;
  }

  NumberingVerdict out;
  // This must be read before the restore, while the words still have their own flags.
  std::vector<bool> lost_words(cuts.lines.size(), false);
  for (std::size_t k = 0; k < cuts.lines.size(); ++k) {
    for (std::size_t w = cuts.first_word[k]; w < words_end(cuts, k, n); ++w) lost_words[k] = lost_words[k] || flags[w];
  }
  const std::vector<std::size_t> cut_at = cuts.index;
  // The loops below index origin by item, so they rely on the words being gone from the list after
  // this call.
  layout::restore_margin_lines(items, cuts, flags, out.pages_with_numbers);
  std::vector<bool> trimmed(items.size(), false);
  // A line that lost words but is not flagged itself stays with its shortened text; a flagged one
  // is listed as removed instead.
  for (std::size_t k = 0; k < cut_at.size(); ++k)
    if (lost_words[k] && !flags[cut_at[k]]) trimmed[cut_at[k]] = true;
  // The items that stay are closed up in place.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemRef& r = origin[i];
    if (flags[i]) {
      out.pages_with_numbers.insert(r.page);
      out.pages[r.page].removed.push_back(r.at);
      continue;
    }
    // The restored text is copied out before the move below empties the item.
    if (trimmed[i]) out.pages[r.page].trimmed.push_back({r.at, items[i].text, items[i].x, items[i].width});
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  out.remaining = std::move(items);
  out.margin_spots = layout::MarginSpots(std::move(spots));
  return out;
}

// Extends a page's verdict with items that match the margin spots found by finish. Positions are
// those of the page's own list, as in add_page.
void add_furniture_at_marks(std::uint32_t page, const std::vector<TextItem>& items, NumberingVerdict& verdict) {
  if (verdict.margin_spots.empty()) return;
  auto known = verdict.pages.find(page);
  std::vector<bool> flags(items.size(), false);
  if (known != verdict.pages.end())
    for (const std::size_t at : known->second.removed)
      if (at < flags.size()) flags[at] = true;
  // The flags start from what was removed already, so comparing with this copy shows only the new
  // finds; with none, the function returns without creating an entry for the page.
  const std::vector<bool> before = flags;
  verdict.margin_spots.flag(items, flags);
  if (flags == before) return;
  PageFurniture& furniture = verdict.pages[page];
  std::vector<std::size_t> removed;
  for (std::size_t at = 0; at < flags.size(); ++at)
    if (flags[at] && !before[at]) removed.push_back(at);
  // Positions past the page's items stay as they were.
  for (const std::size_t at : furniture.removed)
    if (at >= flags.size() || before[at]) removed.push_back(at);
  // without_furniture needs ascending positions without repeats. With 2 removed before and 4 found
  // now, the list is 4, 2 until sorted to 2, 4.
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  furniture.removed = std::move(removed);
  // A line now removed whole must not keep a trim entry: without_furniture would never step past
  // it, and later trims would be lost.
  std::erase_if(furniture.trimmed, [&](const TrimmedLine& line) { return line.at < flags.size() && flags[line.at]; });
  verdict.pages_with_numbers.insert(page);
}

// A null furniture gives all zeros, and positions past item_count are ignored.
std::vector<std::uint8_t> furniture_marks(const PageFurniture* furniture, std::size_t item_count) {
  std::vector<std::uint8_t> out(item_count, 0);
  if (furniture)
    for (const std::size_t at : furniture->removed)
      if (at < item_count) out[at] = 1;
  return out;
}

// Walks the items once beside both lists, looking only at the next entry of each, so both must be
// ascending. Of three items with 0 and 2 removed and 1 trimmed, one is left, with its shortened
// text and new extent. A null furniture returns a plain copy.
std::vector<TextItem> without_furniture(const std::vector<TextItem>& items, const PageFurniture* furniture) {
  if (!furniture) return items;
  std::vector<TextItem> out;
  out.reserve(items.size());
  auto removed = furniture->removed.begin();
  auto trimmed = furniture->trimmed.begin();
  for (std::size_t at = 0; at < items.size(); ++at) {
    if (removed != furniture->removed.end() && *removed == at) {
      ++removed;
      continue;
    }
    out.push_back(items[at]);
    if (trimmed != furniture->trimmed.end() && trimmed->at == at) {
      out.back().text = trimmed->text;
      out.back().x = trimmed->x;
      out.back().width = trimmed->width;
      ++trimmed;
    }
  }
  return out;
}

}  // namespace folioscan::intake
