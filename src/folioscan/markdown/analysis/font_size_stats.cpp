// Font-size statistics and the base size correction: the most common size is
// the first guess at the body size, but a document set mostly in large type
// (slides, posters) would turn all its prose into headings, so the guess is
// replaced when the "headings" read like prose.
#include "folioscan/markdown/analysis/font_size_stats.h"

#include <cstdint>
#include <map>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/markdown_log.h"

namespace folioscan::markdown::analysis {
namespace {

// A line at this multiple of the base size passes the heading gate.
constexpr float kHeadingGateRatio = 1.2f;
// Lines with fewer letters are labels and numbers, not text lines.
constexpr std::size_t kMinTextLineLetters = 3;
// The correction needs this many text lines, a third of them over the gate.
constexpr std::size_t kMinTextLines = 8;
constexpr std::size_t kGateShareDen = 3;
// A shorter page is corrected when this many of its lines, most of them,
// are running text in one size over the gate: a few paragraphs under a
// figure are still set in the body size.
constexpr std::size_t kMinShortPageRunningLines = 5;
// Prose: more words than this, or a line of three words or a long line,
// mostly in lowercase words.
constexpr std::size_t kProseWords = 5;
constexpr std::size_t kProseChars = 30;
constexpr std::size_t kMinRunningWords = 3;
// Lines below the counted sizes are the body when they carry this many times
// the characters of the larger lines: those are then headings alone. A short
// page (a title, a few headings, some paragraphs) is a fifth headings.
constexpr std::uint64_t kSmallBodyShare = 4;
// That text needs this many lines: a page's last few lines under a heading
// are its body too.
constexpr std::size_t kMinSmallBodyLines = 4;

void count_size(FontSizeStats& stats, float size, float floor = kMinCountedFontSize) {
  if (!(size >= floor)) return;
  ++stats.counts[common::trunc_to_i32(size * 10.0f)];
  ++stats.total;
}

void finish(FontSizeStats& stats) {
  if (auto best = common::most_frequent_map_key(stats.counts)) {
    stats.body_size = static_cast<float>(best->first) / 10.0f;
  }
}

// Words whose first letter is not a capital (a word without letters is not
// counted), and words whose first letter has no case (Arabic, Hebrew). CJK
// text, which sets no spaces between its words, counts as small letters: its
// lines are one long "word" whose length tells prose.
struct InitialCase {
  std::size_t lowercase = 0, caseless = 0;
};
InitialCase initial_case(const std::vector<std::string>& words) {
  InitialCase n;
  for (const auto& w : words) {
    for (char32_t c : fonts::text::decode_utf8(w)) {
      if (!fonts::text::is_letter(c)) continue;
      if (c >= 0xC0 && !fonts::text_utils::is_cased_letter(c) && !fonts::text_utils::is_cjk_char(c)) ++n.caseless;
      else if (c < 0x80 ? (c >= 'a' && c <= 'z') : (c < 0xC0 || !fonts::text::is_uppercase(c))) ++n.lowercase;
      break;
    }
  }
  return n;
}

std::size_t letter_count(std::string_view t, std::size_t enough) {
  std::size_t n = 0;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (fonts::text::is_letter(c) && ++n >= enough) break;
  }
  return n;
}

bool has_letter_or_digit(std::string_view t) {
  for (char32_t c : fonts::text::decode_utf8(t))
    if (fonts::text::is_letter(c) || (c >= '0' && c <= '9')) return true;
  return false;
}

}  // namespace

FontSizeStats font_size_stats(const std::vector<common::TextItem>& items) {
  FontSizeStats stats;
  // A mark without a letter or figure (a list's bullet, a dash) sets no
  // text: a slide's small bullets, one an item, would outnumber its lines.
  for (const auto& item : items)
    if (has_letter_or_digit(item.text)) count_size(stats, item.font_size);
  finish(stats);
  return stats;
}

FontSizeStats line_font_size_stats(const std::vector<layout::TextLine>& lines) {
  // Lines below the counted sizes are notes and scripts unless they carry
  // four fifths of the text: then the body is set that small, and a size of
  // its own is no rare size.
  std::uint64_t small = 0, counted = 0;
  for (const auto& line : lines) {
    if (line.items.empty()) continue;
    std::size_t chars = 0;
    for (const auto& item : line.items) chars += item.text.size();
    const float size = line.items.front().font_size;
    if (size >= kMinCountedFontSize) counted += chars;
    else if (size >= kMinBodyFontSize) small += chars;
  }
  const float floor = small >= kSmallBodyShare * counted ? kMinBodyFontSize : kMinCountedFontSize;
  FontSizeStats stats;
  for (const auto& line : lines) {
    if (!line.items.empty()) count_size(stats, line.items.front().font_size, floor);
  }
  finish(stats);
  return stats;
}

float size_rarity(float size, const FontSizeStats& stats) {
  if (stats.total == 0) return 0.0f;
  auto it = stats.counts.find(common::trunc_to_i32(size * 10.0f));
  const std::uint64_t count = it == stats.counts.end() ? 0 : it->second;
  return 1.0f - static_cast<float>(count) / static_cast<float>(stats.total);
}

float correct_base_size(const std::vector<layout::TextLine>& lines, float base) {
  std::map<std::int32_t, std::size_t> gate, prose, running_lines, small_lines;
  std::size_t text_lines = 0, gated = 0;
  std::uint64_t small_chars = 0, counted_chars = 0;
  std::size_t counted_lines = 0, counted_prose = 0;
  for (const auto& line : lines) {
    const std::string text = markdown::line_plain_text(line);
    const std::string_view t = fonts::text_utils::trim_ws(text);
    if (letter_count(t, kMinTextLineLetters) < kMinTextLineLetters) continue;
    const auto size = heading::line_dominant_size(line);
    if (!size) continue;
    ++text_lines;
    const auto words = fonts::text_utils::words(t);
    const std::size_t n = words.size();
    // Mostly lowercase words are running text, however narrow the column
    // that wrapped them; a long line is prose too, unless it is a title
    // (its words mostly capitalised).
    // A word of a script without case says neither: a head of three Arabic
    // words is no running text for being in no capitals.
    const InitialCase initials = initial_case(words);
    const std::size_t judged = n - initials.caseless;
    const bool lowercase = judged > 0 && 2 * initials.lowercase >= judged;
    const bool running = lowercase && (n >= kMinRunningWords || fonts::text::char_count(t) >= kProseChars);
    const bool is_prose = n > kProseWords || running;
    // Small as the statistics read it, by the first item's exact size: TeX's
    // 9 points are 8.97 PDF points, left out of the statistics though their
    // reading to the tenth is 9.
    const float counted_size = line.items.front().font_size;
    if (counted_size >= kMinCountedFontSize) {
      counted_chars += t.size();
      ++counted_lines;
      counted_prose += is_prose && lowercase;
    } else if (counted_size >= kMinBodyFontSize) {
      small_chars += t.size();
      ++small_lines[common::round_to_i32(*size * 10.0f)];
    }
    if (!(*size / base >= kHeadingGateRatio)) continue;
    const std::int32_t key = common::round_to_i32(*size * 10.0f);
    ++gate[key];
    ++gated;
    if (is_prose) ++prose[key];
    if (running) ++running_lines[key];
  }
  // The statistics leave out the sizes of notes and scripts; when those
  // sizes carry four fifths of the text and the larger lines read as
  // titles, not prose (or there are none), the body itself is set that small
  // (8 or 9 points) and its most common line size is the base.
  if (base >= kMinCountedFontSize && small_chars >= kSmallBodyShare * counted_chars &&
      (counted_lines == 0 || 2 * counted_prose < counted_lines) && text_lines >= kMinSmallBodyLines) {
    if (const auto small = common::most_frequent_map_key(small_lines)) {
      const float corrected = static_cast<float>(small->first) / 10.0f;
      markdown::log::analysis().debug("correct_base_size: {} of {} text characters below {} points — base {} -> {}",
                                     small_chars, small_chars + counted_chars, kMinCountedFontSize, base, corrected);
      return corrected;
    }
  }
  if (kGateShareDen * gated < text_lines) return base;
  const auto best = common::most_frequent_map_key(gate);
  if (!best) return base;
  if (text_lines < kMinTextLines && running_lines[best->first] < kMinShortPageRunningLines) return base;
  const float corrected = static_cast<float>(best->first) / 10.0f;
  if (2 * prose[best->first] < best->second) return base;
  markdown::log::analysis().debug("correct_base_size: {}/{} text lines clear the heading gate — base {} -> {}", gated,
                                 text_lines, base, corrected);
  return corrected;
}

}  // namespace folioscan::markdown::analysis
