#include "folioscan/markdown/preprocess/preprocess.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/convert/heading_decision.h"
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
  return c == '.' || c == ':' || c == ';' || c == '!' || c == '?';
}

// The text without its leading white space.
std::string_view trim_start(std::string_view text) {
  const auto t = chars::trim(text);
  return t.empty() ? t : text.substr(static_cast<std::size_t>(t.data() - text.data()));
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
  std::vector<TextLine> out;
  out.reserve(lines.size());
  std::optional<std::uint32_t> prev_level;
  // The height of the last line merged into the line above: a heading
  // wrapped over three lines is measured line by line, not from its first.
  float last_y = 0;
  for (auto& cur : lines) {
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
        merge = !cur_trimmed.empty() && has_lowercase_start(cur_trimmed) && !ends_sentence(prev_text) &&
                word_count(prev_text) + word_count(cur_text) <= kMaxMergedHeadingWords;
      }
    }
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
