#include "folioscan/markdown/preprocess/preprocess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/convert/bold_runs.h"
#include "folioscan/markdown/convert/heading_decision.h"
#include "folioscan/markdown/convert/heading_line_traits.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::preprocess {
namespace {

namespace chars = extractor::chars;
using convert::has_lowercase_start;
using convert::has_uppercase_start;
using convert::line_size;
using convert::word_count;

// Drop caps are one or two bytes of text (one letter, or one accented one).
constexpr std::size_t kMaxDropCapBytes = 2;
// A continued heading lies less than this many of its font sizes below.
constexpr float kHeadingGapRatio = 2.0f;
constexpr float kBoldTitleGapRatio = 1.6f;
// A heading face's wrapped line lies within this many of its sizes below,
// its size within this many points.
constexpr float kFaceLineGapRatio = 1.6f;
constexpr float kSameFaceSizeSlack = 0.1f;
// A heading's wrapped line read out of place is sought this many lines on.
constexpr std::size_t kMaxPullReach = 512;
// A column's right edge is read from this many lines on each side of a
// line, those starting within this many body sizes of it; a space between
// words is this share of the font size.
constexpr std::size_t kColumnNeighbours = 8;
constexpr float kColumnLeftSlackRatio = 3.0f;
constexpr float kWordSpaceRatio = 0.25f;

std::string trimmed_plain(const TextLine& line) { return std::string(chars::trim(markdown::line_plain_text(line))); }

bool is_drop_cap(const TextLine& line, const std::string& text, float base) {
  if (text.empty() || text.size() > kMaxDropCapBytes || line.items.empty()) return false;
  if (!(line.items.front().font_size >= kDropCapSizeRatio * base)) return false;
  return has_uppercase_start(text);
}

// The kept lines so far, with, per page that has a drop cap, the kept lines
// that could take one in index order, so that finding the first is a look-up
// instead of a scan from the start.
class KeptLines {
 public:
  explicit KeptLines(std::unordered_set<std::uint32_t> cap_pages) : cap_pages_(std::move(cap_pages)) {}

  void append(TextLine line) {
    lines_.push_back(std::move(line));
    texts_.emplace_back();
    refresh(lines_.size() - 1);
  }

  std::optional<std::size_t> first_target(std::uint32_t page) const {
    const auto it = targets_.find(page);
    if (it == targets_.end() || it->second.empty()) return std::nullopt;
    return *it->second.begin();
  }

  TextLine& line(std::size_t j) { return lines_[j]; }

  // The line's text changed: it and its successor are judged again.
  void changed(std::size_t j) {
    texts_[j].reset();
    refresh(j);
    if (j + 1 < lines_.size()) refresh(j + 1);
  }

  std::vector<TextLine> take() { return std::move(lines_); }

 private:
  const std::string& text(std::size_t j) {
    if (!texts_[j]) texts_[j] = trimmed_plain(lines_[j]);
    return *texts_[j];
  }

  bool can_take_cap(std::size_t j) {
    if (!has_lowercase_start(text(j))) return false;
    if (j == 0) return true;
    const std::string& prev = text(j - 1);
    return !prev.empty() && !has_lowercase_start(prev);
  }

  void refresh(std::size_t j) {
    const std::uint32_t page = lines_[j].page;
    if (!cap_pages_.count(page)) return;
    auto& set = targets_[page];
    if (can_take_cap(j)) {
      set.insert(j);
    } else {
      set.erase(j);
    }
  }

  std::unordered_set<std::uint32_t> cap_pages_;
  std::vector<TextLine> lines_;
  std::vector<std::optional<std::string>> texts_;
  std::unordered_map<std::uint32_t, std::set<std::size_t>> targets_;
};

bool ends_sentence(std::string_view text) {
  while (!text.empty() && chars::ends_with_white_space(text)) {
    std::size_t end = text.size();
    chars::char_before(text, end);
    text = text.substr(0, end);
  }
  if (text.empty()) return false;
  const char c = text.back();
  if (c == '.' || c == ':' || c == ';' || c == '!' || c == '?') return true;
  // The ideographic full stop and the full-width marks.
  return text.ends_with("\u3002") || text.ends_with("\uFF01") || text.ends_with("\uFF1F") || text.ends_with("\uFF0E");
}

// The text without its leading white space.
std::string_view trim_start(std::string_view text) {
  const auto t = chars::trim(text);
  return t.empty() ? t : text.substr(static_cast<std::size_t>(t.data() - text.data()));
}

using HeadingFaces = std::set<std::string, std::less<>>;

HeadingFaces page_heading_faces(const std::vector<TextLine>& lines, float base) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& l : lines) texts.push_back(trimmed_plain(l));
  return convert::heading_faces(lines, texts, base, convert::body_font_of(lines), {});
}

// `cur` goes on a heading set in a heading face without bold flags (a Type
// 3 font's bold face, a little larger than the body): the same face and
// size directly below the line merged last, the title not closed.
bool continues_heading_face(const TextLine& prev, const TextLine& cur, float last_y, float base,
                            const HeadingFaces& faces) {
  const std::string_view font = convert::upright_font_of(prev);
  if (font.empty() || !faces.count(font) || convert::upright_font_of(cur) != font) return false;
  const float fs = line_size(cur, base);
  const float gap = last_y - cur.y;
  if (prev.page != cur.page || !(fs >= convert::kHeadingFontRatio * base) ||
      !(std::fabs(line_size(prev, base) - fs) < kSameFaceSizeSlack) || !(gap > 0 && gap < kFaceLineGapRatio * fs))
    return false;
  const std::string prev_text = markdown::line_plain_text(prev);
  const std::string cur_text = trimmed_plain(cur);
  return !ends_sentence(prev_text) && !convert::ends_with_stop(cur_text) &&
         !convert::starts_with_section_number(cur_text) &&
         word_count(prev_text) + word_count(cur_text) <= kMaxMergedHeadingWords;
}

// The line's left and right edges.
std::pair<float, float> line_extent(const TextLine& line) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const auto& it : line.items) {
    lo = std::fmin(lo, it.x);
    hi = std::fmax(hi, it.x + it.width);
  }
  return {lo, hi};
}

// The right edge of the column of lines[k]: the farthest right edge of the
// lines of text (not bold titles) read near it on its page that start near
// its left edge; none without such lines.
std::optional<float> column_right(const std::vector<TextLine>& lines, std::size_t k, float base) {
  const TextLine& line = lines[k];
  if (line.items.empty()) return std::nullopt;
  const float left = line_extent(line).first;
  std::optional<float> right;
  const std::size_t from = k > kColumnNeighbours ? k - kColumnNeighbours : 0;
  const std::size_t to = std::min(lines.size(), k + kColumnNeighbours + 1);
  for (std::size_t j = from; j < to; ++j) {
    if (j == k || lines[j].page != line.page || lines[j].items.empty() || convert::line_all_bold(lines[j])) continue;
    const auto [lo, hi] = line_extent(lines[j]);
    if (std::fabs(lo - left) <= kColumnLeftSlackRatio * base) right = std::fmax(right.value_or(hi), hi);
  }
  return right;
}

// For each line, the words of the run of bold lines it belongs to (bold
// lines directly below one another on a page); 0 for other lines.
std::vector<std::size_t> bold_run_words(const std::vector<TextLine>& lines, float base) {
  std::vector<std::size_t> words(lines.size(), 0);
  for (std::size_t k = 0; k < lines.size();) {
    if (!convert::line_all_bold(lines[k])) {
      ++k;
      continue;
    }
    std::size_t end = k + 1, total = word_count(markdown::line_plain_text(lines[k]));
    for (; end < lines.size() && convert::line_all_bold(lines[end]) && lines[end].page == lines[end - 1].page; ++end) {
      const float gap = lines[end - 1].y - lines[end].y;
      if (!(gap > 0 && gap < kBoldTitleGapRatio * line_size(lines[end], base))) break;
      total += word_count(markdown::line_plain_text(lines[end]));
    }
    for (std::size_t j = k; j < end; ++j) words[j] = total;
    k = end;
  }
  return words;
}

// A line ending at `right` had no room for the first word of `next` before
// the column's right edge: it wrapped there.
bool wrapped_before(float right, const TextLine& next, float column_edge) {
  if (next.items.empty()) return false;
  const common::TextItem& first = next.items.front();
  const std::string_view text = chars::trim(first.text);
  if (text.empty() || first.text.empty()) return false;
  const std::size_t word = std::min(text.find(' '), text.size());
  const float word_width = first.width * static_cast<float>(word) / static_cast<float>(first.text.size());
  return right + kWordSpaceRatio * first.font_size + word_width > column_edge;
}

// A heading's wrapped line that the column order read later (a centred
// title's second line standing over one column is dealt to that column):
// a line of the heading's level and size directly below it, under its
// width, above every line read between them that lies below the heading
// and under its width. It is moved up behind the heading, where the merge
// joins it.
void pull_up_wrapped_heading_lines(std::vector<TextLine>& lines, float base, const std::vector<float>& tiers,
                                   const StructRoles* struct_roles) {
  std::vector<std::optional<std::uint32_t>> levels(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].items.empty()) levels[i] = convert::line_heading_level(lines[i], base, tiers, struct_roles);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (!levels[i]) continue;
    const TextLine& head = lines[i];
    const float fs = line_size(head, base);
    const float lowest = head.y - kHeadingGapRatio * fs;
    const auto [left, right] = line_extent(head);
    const std::size_t words = word_count(markdown::line_plain_text(head));
    // The highest line read since the heading below it and under its
    // width: a continuation stands above it (a running head read after a
    // title is above both, a line of the column beside is beside them).
    float between = -std::numeric_limits<float>::infinity();
    const std::size_t end = std::min(lines.size(), i + 1 + kMaxPullReach);
    for (std::size_t j = i + 1; j < end && lines[j].page == head.page && between < lowest; ++j) {
      const TextLine& cand = lines[j];
      const bool found = j > i + 1 && levels[j] == levels[i] && cand.y > between && cand.y > lowest &&
                         cand.y < head.y && std::fabs(line_size(cand, base) - fs) < kSameFaceSizeSlack && [&] {
                           const auto [lo, hi] = line_extent(cand);
                           const float mid = 0.5f * (lo + hi);
                           return mid > left && mid < right &&
                                  words + word_count(markdown::line_plain_text(cand)) <= kMaxMergedHeadingWords;
                         }();
      if (found) {
        const auto to = static_cast<std::ptrdiff_t>(i) + 1, from = static_cast<std::ptrdiff_t>(j);
        std::rotate(lines.begin() + to, lines.begin() + from, lines.begin() + from + 1);
        std::rotate(levels.begin() + to, levels.begin() + from, levels.begin() + from + 1);
        break;
      }
      if (cand.items.empty() || !(cand.y < head.y)) continue;
      const auto [lo, hi] = line_extent(cand);
      if (lo < right && hi > left) between = std::fmax(between, cand.y);
    }
  }
}

void append_continuation(TextLine& prev, TextLine cur) {
  auto first = std::move(cur.items.front());
  first.text = " " + std::string(trim_start(first.text));
  prev.items.push_back(std::move(first));
  for (std::size_t i = 1; i < cur.items.size(); ++i) prev.items.push_back(std::move(cur.items[i]));
}

}  // namespace

std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float base) {
  // Caps are rare: find their pages first and leave documents without any
  // untouched.
  std::vector<std::optional<std::string>> cap_texts(lines.size());
  std::unordered_set<std::uint32_t> cap_pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.items.empty() || !(l.items.front().font_size >= kDropCapSizeRatio * base)) continue;
    std::string t = trimmed_plain(l);
    if (!is_drop_cap(l, t, base)) continue;
    cap_texts[i] = std::move(t);
    cap_pages.insert(l.page);
  }
  if (cap_pages.empty()) return lines;

  KeptLines kept(std::move(cap_pages));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!cap_texts[i]) {
      kept.append(std::move(lines[i]));
      continue;
    }
    const auto target = kept.first_target(lines[i].page);
    if (!target) {
      // No word to put the letter on: the line stays, so the letter is not lost.
      kept.append(std::move(lines[i]));
      continue;
    }
    TextLine& t = kept.line(*target);
    auto& item = t.items.front();
    item.text = *cap_texts[i] + std::string(chars::trim(item.text));
    for (const auto& cap_item : lines[i].items)
      if (cap_item.kind == common::TextItemKind::FormField) item.kind = common::TextItemKind::FormField;
    kept.changed(*target);
  }
  return kept.take();
}

std::vector<TextLine> merge_heading_continuations(std::vector<TextLine> lines, float base,
                                                  const std::vector<float>& tiers, const StructRoles* struct_roles) {
  pull_up_wrapped_heading_lines(lines, base, tiers, struct_roles);
  const HeadingFaces faces = page_heading_faces(lines, base);
  std::vector<TextLine> out;
  out.reserve(lines.size());
  std::optional<std::uint32_t> prev_level;
  // The height of the last line merged into the line above: a heading
  // wrapped over three lines is measured line by line, not from its first.
  float last_y = 0;
  // The right edge of the line merged last, and of each bold line's column.
  float last_right = 0;
  std::vector<std::optional<float>> column_rights(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (convert::line_all_bold(lines[k])) column_rights[k] = column_right(lines, k, base);
  const std::vector<std::size_t> run_words = bold_run_words(lines, base);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TextLine& cur = lines[k];
    const auto level = convert::line_heading_level(cur, base, tiers, struct_roles);
    bool merge = false;
    if (!out.empty() && !cur.items.empty() && out.back().items.size() < kMaxMergedHeadingItems) {
      const TextLine& prev = out.back();
      const float gap = last_y - cur.y;
      const float fs = line_size(cur, base);
      const bool same_page = prev.page == cur.page;
      if (level) {
        merge = prev_level && *prev_level == *level && same_page && gap > 0 && gap < kHeadingGapRatio * fs &&
                word_count(markdown::line_plain_text(prev)) + word_count(markdown::line_plain_text(cur)) <=
                    kMaxMergedHeadingWords;
      } else if (!prev_level && same_page && convert::line_all_bold(prev) && convert::line_all_bold(cur) &&
                 gap > 0 && gap < kBoldTitleGapRatio * fs) {
        const std::string prev_text = markdown::line_plain_text(prev);
        const std::string cur_text = markdown::line_plain_text(cur);
        const auto cur_trimmed = chars::trim(cur_text);
        // A capital starts a bold title of its own, unless the line above
        // had no room left for the line's first word and the bold lines
        // around are a title's few words, not bold prose.
        const bool wrapped = column_rights[k] && run_words[k] <= kMaxMergedHeadingWords &&
                             wrapped_before(last_right, cur, *column_rights[k]);
        merge = !cur_trimmed.empty() && (has_lowercase_start(cur_trimmed) || wrapped) && !ends_sentence(prev_text) &&
                word_count(prev_text) + word_count(cur_text) <= kMaxMergedHeadingWords;
      }
    }
    if (!merge && !level && !prev_level && !out.empty() && !cur.items.empty() &&
        out.back().items.size() < kMaxMergedHeadingItems)
      merge = continues_heading_face(out.back(), cur, last_y, base, faces);
    last_right = line_extent(cur).second;
    if (merge) {
      last_y = cur.y;
      append_continuation(out.back(), std::move(cur));
      prev_level = convert::line_heading_level(out.back(), base, tiers, struct_roles);
    } else {
      last_y = cur.y;
      out.push_back(std::move(cur));
      prev_level = level;
    }
  }
  return out;
}

}  // namespace folioscan::markdown::preprocess
