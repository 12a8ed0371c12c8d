// CMap lookup, mapped runs, the sequential gap fill, usecmap merging,
// renumbering by rank, control-only codes and shown-string decoding.
#include "folioscan/fonts/cmap.h"

#include <algorithm>
#include <map>

#include "folioscan/common/stable_sort.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// Gaps of at most this many missing codes are filled.
constexpr int kMaxGapCodes = 32;
// Renumbering expands at most this many range codes, whatever ranges claim.
constexpr std::uint32_t kMaxRenumberCodes = 65536;

// Resolves 16-bit codes to text and decodes shown strings. A lookup tries the explicit texts first
// and then at most two ranges, so the ranges must be sorted by start. The gap fill is derived data
// that lookup does not read; decode_with_cmap asks for it after a lookup fails.
// fill_sequential_code_gaps sorts the ranges and rebuilds that table from the mapped runs, which
// is why merging and renumbering both end with it. Code that changes ranges or texts elsewhere has
// to call it again before the map is read.
std::optional<char32_t> range_char(const CodeRange& r, std::uint16_t code) {
  if (r.start > code || code > r.end) return std::nullopt;
  // The sum is taken in 64 bits because first_char can be any 32-bit value: 0xFFFFFFFF plus an
  // offset of 1 would wrap to 0 in 32 bits and pass the limit below.
  std::uint64_t c = std::uint64_t{r.first_char} + (code - r.start);
  if (c > 0x10FFFF || !fonts::text::is_scalar(static_cast<std::uint32_t>(c))) return std::nullopt;
  return static_cast<char32_t>(c);
}

bool control_char(char32_t c) {
  return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

}  // namespace

bool CodeLookup::usable() const {
  return kind == LookupKind::Mapped && !text.empty() && !fonts::text::contains_char(text, fonts::text::kReplacement);
}

bool is_control_only_text(std::string_view t) {
  if (t.empty()) return false;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (!control_char(c)) return false;
  }
  return true;
}

CodeLookup CMap::lookup(std::uint16_t code) const {
  std::optional<std::string> candidate;
  if (!code_texts.empty()) {
    auto it = code_texts.find(code);
    if (it != code_texts.end()) candidate = it->second;
  }
  if (!candidate && !ranges.empty()) {
    // p: a range starting at the code, else the number of ranges starting below.
    auto lo = std::lower_bound(ranges.begin(), ranges.end(), code,
                               [](const CodeRange& r, std::uint16_t c) { return r.start < c; });
    // With ranges starting at 10, 20 and 30, code 25 gives p = 2. The range at 30 starts above the
    // code and is rejected, so the one at 20 is tried next. Ranges further down are not searched.
    std::size_t p = static_cast<std::size_t>(lo - ranges.begin());
    if (p < ranges.size()) {
      if (auto c = range_char(ranges[p], code)) candidate = fonts::text::utf8_of(*c);
    }
    if (!candidate && p > 0) {
      if (auto c = range_char(ranges[p - 1], code)) candidate = fonts::text::utf8_of(*c);
    }
  }
  if (!candidate) return {LookupKind::Unmapped, {}};
  // The control characters themselves are dropped from the result; callers learn of them through
  // the kind alone. An explicit empty text is not control-only, so it comes back as Mapped with
  // empty text, which usable() rejects.
  if (is_control_only_text(*candidate)) return {LookupKind::ControlOnly, {}};
  return {LookupKind::Mapped, std::move(*candidate)};
}

std::optional<char32_t> CMap::gap_fill_char(std::uint16_t code) const {
  auto it = gap_fill.find(code);
  if (it == gap_fill.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> CMap::mapped_runs() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  pairs.reserve(ranges.size() + code_texts.size());
  for (const auto& r : ranges) {
    if (r.start <= r.end) pairs.emplace_back(r.start, r.end);
  }
  // A code with both a text and a range appears twice here; the merge below absorbs the repeat.
  // Codes count as mapped even where a range yields no valid character.
  for (const auto& [c, t] : code_texts) pairs.emplace_back(c, c);
  std::sort(pairs.begin(), pairs.end());  // pairs of integers: a strict weak order
  std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
  for (const auto& p : pairs) {
    if (!runs.empty()) {
      // Adjacent codes join as well as overlapping ones: 5-7 and 8-9 become 5-9, while a start at
      // 9 after 5-7 opens a new run. The addition is unsigned, so an end of 0xFFFF does not wrap
      // to 0.
      std::uint32_t next = std::min<std::uint32_t>(runs.back().second + 1u, 0xFFFF);
      if (p.first <= next) {
        // The maximum keeps the longer end when a pair lies wholly inside the current run.
        runs.back().second = std::max(runs.back().second, p.second);
        continue;
      }
    }
    runs.push_back(p);
  }
  return runs;
}

// Establishes the order that the binary search in lookup relies on. Stability keeps ranges with
// equal starts in their insertion order.
void sort_ranges(CMap& map) {
  common::stable_sort(map.ranges,
                      [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
}

std::optional<GapCharClass> gap_char_class(char32_t c) {
  if (c < 0x80) {
    if (c >= '0' && c <= '9') return GapCharClass{0, 0};
    if (c >= 'A' && c <= 'Z') return GapCharClass{1, 0};
    if (c >= 'a' && c <= 'z') return GapCharClass{2, 0};
    return std::nullopt;
  }
  std::uint8_t block = 0;
  if (c >= 0x00C0 && c <= 0x00FF) block = 1;
  else if (c >= 0x0100 && c <= 0x017F) block = 2;
  else if (c >= 0x0180 && c <= 0x024F) block = 3;
  else if (c >= 0x1E00 && c <= 0x1EFF) block = 4;
  else if (c >= 0x0370 && c <= 0x03FF) block = 5;
  else if (c >= 0x0400 && c <= 0x04FF) block = 6;
  else if (c >= 0x0500 && c <= 0x052F) block = 7;
  else if (c >= 0x0531 && c <= 0x0587) block = 8;
  else if ((c >= 0x10A0 && c <= 0x10FF) || (c >= 0x1C90 && c <= 0x1CBF)) block = 9;
  else return std::nullopt;
  // Being in a block is not enough: U+00D7, the multiplication sign, lies in block 1 but has no
  // case, so it gets no class and cannot take part in a gap fill.
  if (fonts::text::is_uppercase(c)) return GapCharClass{1, block};
  if (fonts::text::is_lowercase(c)) return GapCharClass{2, block};
  return std::nullopt;
}

namespace {

// ASCII letters have block 0 and Latin-1 letters block 1, so two lowercase letters from these
// blocks do not match and no gap is filled between them.
bool same_class(const GapCharClass& a, const GapCharClass& b) {
  return a.gcase == b.gcase && (a.gcase == 0 || a.block == b.block);
}

std::optional<char32_t> single_char_of(const CMap& m, std::uint16_t code) {
  auto l = m.lookup(code);
  if (!l.mapped()) return std::nullopt;
  auto c = fonts::text::single_char(l.text);
  if (c == 0xFFFFFFFF || c == fonts::text::kReplacement) return std::nullopt;
  return static_cast<char32_t>(c);
}

// Answers whether runs are strictly increasing, keeping each answer because a run is asked about
// as the left side, the right side and the neighbour of different gaps. It borrows the map and the
// runs, so both must outlive it, and memo needs one zeroed slot per run.
struct GapFiller {
  const CMap& map;
  const std::vector<std::pair<std::uint16_t, std::uint16_t>>& runs;
  std::vector<std::uint8_t> memo;  // 0 unknown, 1 yes, 2 no

  bool increasing(std::size_t i) {
    if (memo[i] == 0) memo[i] = compute(i) ? 1 : 2;
    return memo[i] == 1;
  }
  bool compute(std::size_t i) {
    std::optional<char32_t> prev_last;
    // The counter is wider than a code so that a run ending at 0xFFFF terminates.
    for (std::uint32_t c = runs[i].first; c <= runs[i].second; ++c) {
      auto l = map.lookup(static_cast<std::uint16_t>(c));
      if (!l.mapped() || l.text.empty()) return false;
      auto chars = fonts::text::decode_utf8(l.text);
      // The first character of each text must lie above the last one of the text before. Texts
      // "ab", "c" pass; "ab", "b" fail.
      if (prev_last && !(chars.front() > *prev_last)) return false;
      prev_last = chars.back();
    }
    return true;
  }
  // First character of a's text and last of b's, when both are mapped.
  std::optional<std::pair<char32_t, char32_t>> bounds(std::size_t i) {
    auto a = map.lookup(runs[i].first), b = map.lookup(runs[i].second);
    if (!a.mapped() || a.text.empty() || !b.mapped() || b.text.empty()) return std::nullopt;
    return std::make_pair(fonts::text::decode_utf8(a.text).front(), fonts::text::decode_utf8(b.text).back());
  }
  bool ordered(std::size_t i, std::size_t j) {
    if (!increasing(i)) return false;
    auto bi = bounds(i), bj = bounds(j);
    return bi && bj && bi->second < bj->first;
  }
};

}  // namespace

// Infers texts for short gaps between two runs when codes and characters advance in step. With
// code 36 as "A" and 39 as "D", both distances are 3, so 37 becomes "B" and 38 becomes "C". Every
// check that fails leaves the gap empty, since a wrong guess would put false text into the output.
void fill_sequential_code_gaps(CMap& map) {
  sort_ranges(map);
  map.gap_fill.clear();
  // One-byte and passthrough maps have their own fallback in decode_with_cmap and get no gap fill,
  // but their ranges have been sorted by now.
  if (map.code_length == 1 || map.passthrough) return;
  auto runs = map.mapped_runs();
  GapFiller g{map, runs, std::vector<std::uint8_t>(runs.size(), 0)};
  std::unordered_map<std::uint16_t, char32_t> table;
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    std::uint16_t f = runs[i].second, e = runs[i + 1].first;
    int d = static_cast<int>(e) - static_cast<int>(f);
    // The distance d is one more than the number of missing codes, so 32 missing codes give 33,
    // the largest distance accepted.
    if (d < 2 || d > kMaxGapCodes + 1) continue;
    auto h = single_char_of(map, f), gch = single_char_of(map, e);
    if (!h || !gch) continue;
    auto hc = gap_char_class(*h), gc = gap_char_class(*gch);
    if (!hc || !gc || !same_class(*hc, *gc)) continue;
    if (!(*gch > *h) || static_cast<int>(*gch - *h) != d) continue;
    bool between = true;
    // Matching ends do not prove the middle. U+0100 and U+0102 are both uppercase in the same
    // block, but U+0101 between them is lowercase, so that gap stays unfilled.
    for (char32_t c = *h + 1; c < *gch && between; ++c) {
      auto cc = gap_char_class(c);
      between = fonts::text::is_scalar(c) && cc && same_class(*hc, *cc);
    }
    if (!between) continue;
    if (!g.increasing(i) || !g.increasing(i + 1)) continue;
    // runs i and i+1 increasing: compare bounds of (i-1, i) and (i+1, i+2)
    if (i > 0) {
      // The run before must also be increasing and end below the first character of run i. A map
      // whose neighbouring runs jump back is not in alphabetical order, and the guess is given up.
      if (!g.increasing(i - 1)) continue;
      auto a = g.bounds(i - 1), b = g.bounds(i);
      if (!a || !b || !(a->second < b->first)) continue;
    }
    if (i + 2 < runs.size()) {
      if (!g.increasing(i + 2)) continue;
      auto a = g.bounds(i + 1), b = g.bounds(i + 2);
      if (!a || !b || !(a->second < b->first)) continue;
    }
    for (int j = 1; j < d; ++j) {
      char32_t c = *h + static_cast<char32_t>(j);
      if (fonts::text::is_scalar(c)) table[static_cast<std::uint16_t>(f + j)] = c;
    }
  }
  map.gap_fill = std::move(table);
}

// Explicit texts of the layer replace those of the base for the same code. The appended ranges
// break the sort order and make the old gap fill stale, so the refill has to come last.
CMap merge_cmap_layer(CMap base, const CMap& layer) {
  for (const auto& [c, t] : layer.code_texts) base.code_texts[c] = t;
  base.ranges.insert(base.ranges.end(), layer.ranges.begin(), layer.ranges.end());
  // The larger length wins: a two-byte layer over a one-byte base is decoded with two bytes per
  // code.
  base.code_length = std::max(base.code_length, layer.code_length);
  fill_sequential_code_gaps(base);
  return base;
}

// Replaces codes by their 1-based position among the mapped codes: 5, 9 and 20 become 1, 2 and 3
// with their texts kept. The result holds explicit texts and no ranges.
CMap CMap::renumbered_by_rank() const {
  std::map<std::uint16_t, std::string> temp;  // ordered: ranks follow code order
  std::uint32_t walked = 0;
  for (const auto& r : ranges) {
    if (r.end < r.start) continue;
    for (std::uint32_t c = r.start; c <= r.end; ++c) {
      // The cap counts walked codes, including those without a valid character. Reaching it ends
      // all range expansion, while the explicit texts are still added.
      if (walked++ >= kMaxRenumberCodes) goto done;
      if (auto ch = range_char(r, static_cast<std::uint16_t>(c))) {
        temp[static_cast<std::uint16_t>(c)] = fonts::text::utf8_of(*ch);
      }
    }
  }
done:
  // Texts are written after the ranges so that they win for a shared code, as they do in lookup.
  for (const auto& [c, t] : code_texts) temp[c] = t;
  CMap out;
  std::uint32_t rank = 0;
  for (auto& [c, t] : temp) out.code_texts[static_cast<std::uint16_t>(++rank)] = std::move(t);
  out.code_length = code_length;
  fill_sequential_code_gaps(out);
  return out;
}

std::vector<std::uint16_t> CMap::control_only_codes() const {
  std::vector<std::uint16_t> out;
  for (const auto& [c, t] : code_texts) {
    if (is_control_only_text(t)) out.push_back(c);
  }
  for (const auto& r : ranges) {
    if (r.start > r.end) continue;
    std::uint64_t last = std::uint64_t{r.first_char} + (r.end - r.start);
    // Checking the last character first avoids walking large ranges of ordinary text code by code.
    bool examine = last < 0x20 || (r.start == r.end && r.first_char == 0x7F);
    if (!examine) continue;
    for (std::uint32_t c = r.start; c <= r.end; ++c) {
      // The code is looked up again because an explicit text may replace the control character
      // that the range gives.
      if (lookup(static_cast<std::uint16_t>(c)).kind == LookupKind::ControlOnly) {
        out.push_back(static_cast<std::uint16_t>(c));
      }
    }
  }
  // Hash map order is unspecified, and a code can come from both loops, so the list is sorted and
  // then freed of repeats.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Codes without a usable text in the other map are skipped and keep what they have here. A copied
// text takes precedence over a range or gap fill entry for the same code, because lookup reads the
// texts first.
void CMap::copy_codes_from(const CMap& other, const std::vector<std::uint16_t>& codes) {
  for (auto c : codes) {
    auto l = other.lookup(c);
    if (l.usable()) code_texts[c] = std::move(l.text);
  }
}

std::string decode_with_cmap(const CMap& map, std::string_view bytes, CMapDecodeCounts* counts,
                             bool mark_rtl) {
  CMapDecodeCounts n;
  std::string out;
  auto append = [&](std::string_view t) {
    if (mark_rtl) {
      fonts::push_glyph_text_marking_rtl(out, t);
    } else {
      out.append(t);
    }
  };
  const std::string fffd = fonts::text::utf8_of(fonts::text::kReplacement);
  // The shared part of both code lengths: a usable text or a control-only
  // code; false when the code needs the caller's fallback.
  auto mapped_or_control = [&](std::uint16_t code) {
    ++n.codes;
    auto l = map.lookup(code);
    if (l.mapped() && !fonts::text::contains_char(l.text, fonts::text::kReplacement)) {
      append(l.text);
      ++n.mapped;
      return true;
    }
    if (l.kind == LookupKind::ControlOnly) {
      out += fffd;
      // A control-only code is counted as failed and as control, so the difference taken at the
      // end leaves it out of the failures.
      ++n.failed, ++n.control, ++n.mapped;
      return true;
    }
    return false;
  };
  if (map.code_length == 1) {
    for (unsigned char b : bytes) {
      if (mapped_or_control(b)) continue;
      ++n.failed;
      // An unmapped byte from 0x20 up is written as the code point of the same number, 0x41 as
      // "A", yet still counts as failed. Lower bytes write nothing.
      if (b >= 0x20) {
        fonts::text::append_utf8(out, b);
        ++n.mapped;
      }
    }
  } else {
    // Codes are two bytes, high byte first, so 0x00 0x41 is code 0x0041. An odd last byte is
    // ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1]));
      if (mapped_or_control(code)) continue;
      if (map.passthrough) {
        // In passthrough the code is itself the code point. Surrogates, DEL, C1 controls and C0
        // controls other than TAB and LF are counted as failed and write nothing.
        bool reject = (code >= 0xD800 && code <= 0xDFFF) || (code < 0x20 && code != 0x09 && code != 0x0A) ||
                      (code >= 0x7F && code <= 0x9F);
        if (reject) {
          ++n.failed;
        } else {
          fonts::text::append_utf8(out, code);
          ++n.mapped;
        }
      } else if (auto g = map.gap_fill_char(code)) {
        fonts::text::append_utf8(out, *g);
        // An inferred character is not a failure; it is counted apart so that callers can see how
        // much rests on the gap fill.
        ++n.mapped, ++n.fallback_resolved;
      } else {
        out += fffd;
        ++n.failed, ++n.mapped;
      }
    }
  }
  // The half is rounded down: of 5 codes, 2 failures keep the text and 3 clear it. The subtraction
  // cannot go below zero because each control code raised both counters. The other counts still
  // describe the attempt after the text is cleared.
  if (n.codes > 0 && n.failed - n.control > n.codes / 2) {
    out.clear();
    n.mapped = 0;
  }
  if (counts) *counts = n;
  return out;
}

}  // namespace folioscan::fonts::tounicode
