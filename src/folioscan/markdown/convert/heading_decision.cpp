#include "folioscan/markdown/convert/heading_decision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/convert/bold_runs.h"
#include "folioscan/markdown/convert/heading_line_traits.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/convert/picture_labels.h"
#include "folioscan/markdown/convert/style_heads.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/markdown_log.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

// Isolated short lines: 1 to 6 words, more than 3 bytes, at body size.
constexpr std::size_t kMaxIsolatedWords = 6;
constexpr std::size_t kMinIsolatedBytes = 4;
constexpr float kBodySizeShare = 0.95f;
// Pages with more than this many lines lose their isolated lines when more
// than a quarter of them are isolated: such a page is a list, not headings.
constexpr std::size_t kIsolatedPageMinLines = 10;
constexpr std::size_t kIsolatedPageShareDen = 4;
// Style headings: length and word limits, and the score they must reach.
constexpr std::size_t kMinHeadingBytes = 4;
constexpr std::size_t kMaxHeadingWords = 15;
constexpr float kRarityWeight = 0.5f;
constexpr float kBoldBonus = 0.3f;
constexpr float kOpenBonus = 0.2f;
constexpr float kIsolatedBonus = 0.3f;
constexpr float kAcceptScore = 0.5f;
constexpr float kRareSize = 0.97f;
constexpr std::size_t kMaxRareWords = 9;
constexpr std::uint32_t kMaxStyleTier = 5;
// A line with this many words of figures, outnumbering its words, is figures.
constexpr std::size_t kMinFigureWords = 2;
// A lone plain line this much larger than the body has the size of a heading.
constexpr float kLargerThanBody = 1.1f;
// A face below that size is a heading face when it sets this many title
// lines of a page and nothing else.
constexpr std::size_t kMinTitleFaceLines = 2;
// Such a title line stands this many of its sizes below the line above.
constexpr float kTitleFaceGapRatio = 1.5f;
// Two lines of one face and size this many sizes apart or closer are one
// block, a wrapped heading's or a paragraph's.
constexpr float kWrappedLineGap = 1.6f;
constexpr float kSameSizeSlack = 0.1f;

constexpr std::array<std::string_view, 30> kStopWords = {
    "the", "a",  "an",   "and", "or",  "of",   "in",   "to",    "for", "with", "by",  "on",   "at",  "from", "as",
    "is",  "are", "was", "were", "be", "that", "this", "their", "its", "our",  "your", "has", "have", "had", "not"};

bool is_stop_word(std::string_view word) {
  const std::string lower = fonts::text::to_lower(word);
  return std::find(kStopWords.begin(), kStopWords.end(), lower) != kStopWords.end();
}

bool far_from(const TextLine& a, const TextLine& b, float thr) {
  return a.page != b.page || std::fabs(a.y - b.y) > thr;
}

heading::LineIndexSet isolated_short_lines(const std::vector<TextLine>& lines, const std::vector<std::string>& texts,
                                           float base, float thr) {
  heading::LineIndexSet set;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& t = texts[i];
    const auto words = split_words(t);
    if (words.empty() || words.size() > kMaxIsolatedWords || t.size() < kMinIsolatedBytes) continue;
    if (!(line_size(lines[i], base) >= kBodySizeShare * base)) continue;
    if (classify::is_list_item(t) || classify::is_caption(t)) continue;
    const char last = t.back();
    if (last == ',' || last == '-' || last == ';') continue;
    if (is_stop_word(words.back())) continue;
    if (i > 0 && !far_from(lines[i - 1], lines[i], thr)) continue;
    if (i + 1 < lines.size() && !far_from(lines[i + 1], lines[i], thr)) continue;
    set.insert(i);
  }
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> per_page;  // lines, isolated
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& [all, iso] = per_page[lines[i].page];
    ++all;
    iso += set.count(i);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [all, iso] = per_page[lines[i].page];
    if (all >= kIsolatedPageMinLines && kIsolatedPageShareDen * iso > all) set.erase(i);
  }
  return set;
}

bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The inside of a numeric citation: digits, and in brackets further digit
// groups after ",", "-" or an en dash.
bool valid_citation(std::string_view inside, bool bracket) {
  if (!bracket) return all_ascii_digits(chars::trim(inside));
  std::size_t start = 0;
  for (std::size_t i = 0; i <= inside.size();) {
    std::size_t sep_len = 0;
    if (i < inside.size()) {
      if (inside[i] == ',' || inside[i] == '-') sep_len = 1;
      else if (inside.substr(i, 3) == "\u2013") sep_len = 3;
    }
    if (i == inside.size() || sep_len) {
      if (!all_ascii_digits(chars::trim(inside.substr(start, i - start)))) return false;
      if (i == inside.size()) break;
      i += sep_len;
      start = i;
      continue;
    }
    ++i;
  }
  return true;
}

bool skippable_mark(char32_t c) {
  switch (c) {
    case '!': case '*': case ',': case '.': case ':': case ';': case '?':
    case 0x2070: case 0x00B9: case 0x00B2: case 0x00B3: case 0x2020: case 0x2021: case 0x2026:
      return true;
    default:
      return c >= 0x2074 && c <= 0x2079;
  }
}

bool tail_is_notes(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size()) {
    const auto [c, len] = char_at(tail, i);
    if (chars::is_white_space(c)) {
      i += len;
      continue;
    }
    if (skippable_mark(c)) {
      i += len;
      continue;
    }
    if (c == '(' || c == '[') {
      const char close = c == '(' ? ')' : ']';
      const auto end = tail.find(close, i + 1);
      if (end == std::string_view::npos || !valid_citation(tail.substr(i + 1, end - i - 1), c == '[')) return false;
      i = end + 1;
      continue;
    }
    return false;
  }
  return true;
}

// A line of figures is a table row, a page number or a date, never a
// heading: no letter at all, or more words of figures than of letters ("UK
// 56 50", "1996 1993"). A leading figure is the section number of a heading
// such as "1 Part 1", not one of its figures. At the page's edge as many
// figures as words make a running head ("Seite 1092 GMBl 2008 Nr. 52").
bool reads_as_figures(std::string_view t, bool page_edge = false) {
  // One pass over the line, word by word in place; a letter decides its word.
  std::size_t letter_words = 0;
  std::size_t figure_words = 0;
  std::size_t words = 0;
  bool in_word = false, letter = false, figure = false;
  auto end_word = [&] {
    if (letter) {
      ++letter_words;
    } else if (figure && words > 0) {
      ++figure_words;
    }
    ++words;
  };
  for (std::size_t i = 0; i < t.size();) {
    const auto [c, len] = char_at(t, i);
    i += len;
    if (is_word_space(c)) {
      if (in_word) end_word();
      in_word = false;
      continue;
    }
    if (!in_word) {
      in_word = true;
      letter = figure = false;
    }
    if (letter) continue;
    letter = fonts::text::is_letter(c);
    figure = figure || fonts::text::is_numeric(c);
  }
  if (in_word) end_word();
  return letter_words == 0 || (figure_words >= kMinFigureWords &&
                                (figure_words > letter_words || (page_edge && figure_words == letter_words)));
}

// Section numbering at the start: "2.1 Design", or a roman numeral with a
// full stop before a word ("IV. TEXT DATA").
bool starts_with_numbering(std::string_view t) {
  if (starts_with_section_number(t)) return true;
  const auto words = split_words(t);
  if (words.size() < 2 || words[0].size() < 2 || words[0].back() != '.') return false;
  const std::string_view numeral = words[0].substr(0, words[0].size() - 1);
  const bool upper = std::all_of(numeral.begin(), numeral.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return upper && heading::roman_numeral_value(numeral).has_value() && fonts::text::is_letter(char_at(words[1], 0).first);
}

// The whole line set in one font other than the body's: the weight or style
// of a heading where the font's flags do not say bold. An italic line at the
// top or foot of its page is a running head.
bool set_in_other_font(const TextLine& line, const DocumentMeasures& doc, bool page_edge) {
  if (doc.body_font.empty() || line.items.empty()) return false;
  const std::string_view font = font_without_subset(line.items.front().font);
  if (font.empty() || font == doc.body_font) return false;
  return std::all_of(line.items.begin(), line.items.end(), [&](const common::TextItem& it) {
    return font_without_subset(it.font) == font && !(page_edge && it.italic);
  });
}

// The level of a heading found by its style: below every size tier.
std::uint32_t style_level(const std::vector<float>& tiers) {
  const auto n = static_cast<std::uint32_t>(std::max<std::size_t>(tiers.size(), 1));
  return std::min(n, kMaxStyleTier) + 1;
}

// Every item has a bold flag or a TeX bold face.
bool in_tex_bold_face(const TextLine& line) {
  return !line.items.empty() && std::all_of(line.items.begin(), line.items.end(), [](const common::TextItem& it) {
    return it.bold || fonts::text_utils::is_tex_bold_extended_name(it.font);
  });
}

// Bold flags on every item, or every item in a TeX bold face; or, larger
// than the body, the whole line upright in a font the page's larger
// headings are set in (a bold face behind a name that says nothing, as a
// Type 3 font's resource name).
bool heading_weight(const TextLine& line, std::size_t index, float size, const DocumentMeasures& doc,
                    const HeadingSets& sets) {
  if (line_all_bold(line)) return true;
  // The merge of a wrapped heading's lines reads bold flags only: a face
  // known by its name alone would make each line a heading of its own.
  if (sets.wrapped_face.count(index)) return false;
  if (in_tex_bold_face(line)) return true;
  if (!(size >= kHeadingFontRatio * doc.base) || sets.excluded.count(index)) return false;
  const std::string_view font = upright_font_of(line);
  return !font.empty() && sets.heading_fonts.count(font) != 0;
}

// A numbered title's figures, and how much its gap above exceeds the line
// spacing above it.
constexpr std::size_t kMaxMarkerFigures = 3;
constexpr float kTitleGapFactor = 1.3f;

// "2. Results": one to three figures, a full stop, white space and a
// capital.
bool starts_with_numbered_title(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && i < kMaxMarkerFigures && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0 || i >= t.size() || t[i] != '.') return false;
  const std::string_view rest = t.substr(i + 1);
  if (rest.empty() || !is_word_space(char_at(rest, 0).first)) return false;
  return has_uppercase_start(chars::trim(rest));
}

// Bold numbered titles whose gap above clearly exceeds the line spacing of
// the plain lines above them: a heading, though the gap stays within the
// paragraph threshold.
heading::LineIndexSet numbered_titles_apart(const std::vector<TextLine>& lines, const std::vector<std::string>& texts) {
  heading::LineIndexSet set;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const TextLine& a = lines[i - 2];
    const TextLine& b = lines[i - 1];
    const TextLine& l = lines[i];
    if (a.page != l.page || b.page != l.page || !line_all_bold(l) || line_all_bold(b)) continue;
    if (!starts_with_numbered_title(texts[i])) continue;
    const float spacing = a.y - b.y, gap = b.y - l.y;
    if (spacing > 0 && gap > kTitleGapFactor * spacing) set.insert(i);
  }
  return set;
}

// Lines a contents list may run without an entry: a wrapped entry's first
// lines.
constexpr std::size_t kMaxLinesWithoutEntry = 2;
constexpr std::size_t kMaxPageNumberDigits = 4;
// Entries of one list share their size within this many points.
constexpr float kEntrySizeSlack = 0.5f;

}  // namespace

bool reads_as_contents_entry(std::string_view text) {
  const std::string_view t = chars::trim(text);
  if (analysis::is_dot_run(t) || analysis::has_dot_leader(t)) return true;
  const auto words = split_words(t);
  if (words.empty()) return false;
  std::string_view last = words.back();
  // A leader run into the number: ". . .2", "....12".
  while (!last.empty() && last.front() == '.') last.remove_prefix(1);
  if (last.empty() || last.size() > kMaxPageNumberDigits) return false;
  // Without a leader the entry is a title and its page: a line of prose may
  // end in a year too.
  if (!reads_as_title(t)) return false;
  if (all_ascii_digits(last)) return true;
  // Front matter is numbered in small roman numerals.
  std::string upper;
  for (const char c : last) {
    if (c < 'a' || c > 'z') return false;
    upper += static_cast<char>(c - 'a' + 'A');
  }
  return heading::roman_numeral_value(upper).has_value();
}

heading::LineIndexSet lines_after_contents(const std::vector<TextLine>& lines, const std::vector<std::string>& texts) {
  heading::LineIndexSet set;
  // Each walk stops at the next contents title, so every line is walked once.
  for (std::size_t c = 0; c < lines.size();) {
    if (!analysis::is_contents_title(texts[c])) {
      ++c;
      continue;
    }
    const std::uint32_t page = lines[c].page;
    // When the list's first line has no page number the layout set the
    // numbers apart: an entry is then a title-like line of that line's size,
    // set smaller than the title (a line of the title's size is the next
    // heading, the list itself taken out as a block). Prose running on in
    // lower case or over a broken word is no entry.
    const bool numbered = c + 1 < lines.size() && reads_as_contents_entry(texts[c + 1]);
    const bool sized = !numbered && c + 1 < lines.size() && !lines[c + 1].items.empty() && !lines[c].items.empty() &&
                       lines[c + 1].items.front().font_size < lines[c].items.front().font_size - kEntrySizeSlack;
    const float entry_size = sized ? lines[c + 1].items.front().font_size : 0.0f;
    const auto entry = [&](std::size_t j) {
      if (reads_as_contents_entry(texts[j])) return true;
      if (!sized || lines[j].items.empty() || texts[j].empty()) return false;
      return std::fabs(lines[j].items.front().font_size - entry_size) < kEntrySizeSlack &&
             word_count(texts[j]) <= kMaxHeadingWords && texts[j].back() != '.' && !has_lowercase_start(texts[j]) &&
             !ends_with_broken_word(texts[j]) && reads_as_title(texts[j]);
    };
    std::size_t last_entry = c;
    std::size_t j = c + 1;
    // A line that is no entry, set larger than the first entry, is the
    // heading after the list: the list ends there.
    const float first_size =
        c + 1 < lines.size() && !lines[c + 1].items.empty() ? lines[c + 1].items.front().font_size : 0.0f;
    const auto heading_size = [&](std::size_t j) {
      return first_size > 0 && !lines[j].items.empty() && lines[j].items.front().font_size > first_size + kEntrySizeSlack;
    };
    for (; j < lines.size() && lines[j].page == page && !analysis::is_contents_title(texts[j]); ++j) {
      if (entry(j)) last_entry = j;
      else if (j - last_entry > kMaxLinesWithoutEntry || heading_size(j)) break;
    }
    std::size_t k = last_entry + 1;
    for (; k < lines.size() && lines[k].page == page && !analysis::is_contents_title(texts[k]); ++k) set.insert(k);
    c = k;
  }
  return set;
}

std::string_view font_without_subset(std::string_view font) {
  const auto plus = font.find('+');
  return plus == std::string_view::npos ? font : font.substr(plus + 1);
}

std::string body_font_of(const std::vector<TextLine>& lines) {
  std::map<std::string_view, std::size_t> chars;
  for (const auto& l : lines)
    for (const auto& it : l.items) chars[font_without_subset(it.font)] += it.text.size();
  std::string_view best;
  std::size_t most = 0;
  for (const auto& [font, n] : chars)
    if (n > most) best = font, most = n;
  return std::string(best);
}

bool reads_as_quotation(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kPairs = {
      {{"\u201C", "\u201D"}, {"\"", "\""}}};
  for (const auto& [open, close] : kPairs) {
    if (text.substr(0, open.size()) != open) continue;
    const std::string_view after = text.substr(open.size());
    const auto end = after.find(close);
    if (end == std::string_view::npos) continue;
    if (after.substr(0, end).find(open) != std::string_view::npos) continue;
    if (tail_is_notes(after.substr(end + close.size()))) return true;
  }
  return false;
}

std::optional<StructType> line_struct_type(const TextLine& line, const StructRoles* struct_roles) {
  if (!struct_roles) return std::nullopt;
  const auto page = struct_roles->find(line.page);
  if (page == struct_roles->end()) return std::nullopt;
  for (const auto& it : line.items) {
    if (!it.mcid) continue;
    const auto role = page->second.find(*it.mcid);
    if (role == page->second.end() || is_grouping_struct_type(role->second)) continue;
    return role->second;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> line_heading_level(const TextLine& line, float base, const std::vector<float>& tiers,
                                                const StructRoles* struct_roles) {
  if (struct_roles) {
    const auto page = struct_roles->find(line.page);
    if (page != struct_roles->end()) {
      for (const auto& it : line.items) {
        if (!it.mcid) continue;
        const auto role = page->second.find(*it.mcid);
        if (role == page->second.end()) continue;
        if (const auto level = struct_heading_level(role->second)) return level;
      }
    }
  }
  const float size = line_size(line, base);
  const bool tex_bold = in_tex_bold_face(line);
  if (const auto level = analysis::heading_level_for_size(size, base, tiers, analysis::line_is_bold(line) || tex_bold))
    return level;
  // A bold line a little larger than the body and matching no tier
  // (pdflatex's 11-point subsections, 12 points) is a heading below the
  // tiers: the lines of one that wrapped get one level and are merged. A
  // contents entry in bold is no heading.
  if (tex_bold && size >= kHeadingFontRatio * base && size < kLargeHeadingRatio * base &&
      !reads_as_contents_entry(markdown::line_plain_text(line)))
    return style_level(tiers);
  return std::nullopt;
}

std::set<std::string, std::less<>> heading_faces(const std::vector<TextLine>& lines,
                                                 const std::vector<std::string>& texts, float base,
                                                 std::string_view body_font, const heading::LineIndexSet& excluded) {
  std::set<std::string, std::less<>> faces;
  // Per face below the larger headings' size: its title lines, and whether
  // it sets anything else.
  std::map<std::string, std::size_t, std::less<>> title_lines;
  std::set<std::string, std::less<>> other_text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    const std::string_view font = upright_font_of(line);
    if (font.empty()) {
      // A face that sets body-size text among other faces is an emphasis.
      for (const auto& it : line.items)
        if (!(it.font_size >= kHeadingFontRatio * base)) other_text.emplace(font_without_subset(it.font));
      continue;
    }
    if (font == body_font || excluded.count(i) || turned(line)) continue;
    const float size = line_size(line, base);
    const bool short_line = word_count(texts[i]) <= kMaxHeadingWords && !reads_as_figures(texts[i]);
    if (size >= kLargeHeadingRatio * base) {
      if (short_line) faces.emplace(font);
      continue;
    }
    // A heading stands apart from the line above it; a wrapped one's second
    // line directly under its first.
    const bool apart = i == 0 || lines[i - 1].page != line.page || !(lines[i - 1].y - line.y > 0) ||
                       lines[i - 1].y - line.y >= kTitleFaceGapRatio * size ||
                       upright_font_of(lines[i - 1]) == font;
    if (size >= kHeadingFontRatio * base && short_line && apart && reads_as_title(texts[i]) &&
        !ends_with_stop(texts[i]))
      ++title_lines[std::string(font)];
    else other_text.emplace(font);
  }
  for (const auto& [font, n] : title_lines)
    if (n >= kMinTitleFaceLines && !other_text.count(font)) faces.insert(font);
  return faces;
}

HeadingSets prepare_headings(const std::vector<TextLine>& lines, const std::vector<std::string>& texts,
                             const DocumentMeasures& doc, const ChartRegions& chart_regions) {
  HeadingSets sets;
  sets.isolated = isolated_short_lines(lines, texts, doc.base, doc.thr);
  sets.after_contents = lines_after_contents(lines, texts);
  sets.titles_apart = numbered_titles_apart(lines, texts);
  sets.style_heads = style_change_heads(lines, texts, doc.base, doc.body_font);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 || lines[i - 1].page != lines[i].page) sets.page_edges.insert(i);
    if (i + 1 == lines.size() || lines[i + 1].page != lines[i].page) sets.page_edges.insert(i);
  }
  // The highest and the lowest line of each page too: a running head may be
  // read after a title set below it.
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> extremes;  // page -> (top, bottom)
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty()) continue;
    auto [it, fresh] = extremes.try_emplace(lines[i].page, i, i);
    if (fresh) continue;
    if (lines[i].y > lines[it->second.first].y) it->second.first = i;
    if (lines[i].y < lines[it->second.second].y) it->second.second = i;
  }
  for (const auto& [page, ends] : extremes) {
    sets.page_edges.insert(ends.first);
    sets.page_edges.insert(ends.second);
  }

  for (std::size_t k = 0; k < lines.size();) {
    if (!is_bold_body_line(lines[k], doc.base)) {
      ++k;
      continue;
    }
    const std::size_t l = bold_run_end(lines, k, doc.base, doc.thr);
    std::size_t words = 0;
    for (std::size_t j = k; j <= l; ++j) words += word_count(texts[j]);
    const std::size_t n = l - k + 1;
    if (n >= 2 && words > kBoldProseWords) {
      std::string joined;
      bool first = true;
      for (const auto& t : plain_line_texts(&lines[k], &lines[l] + 1)) {
        if (!first) joined += ' ';
        joined += t;
        first = false;
      }
      if (reads_as_quotation(chars::trim(joined))) {
        for (std::size_t j = k; j <= l; ++j) {
          sets.bold_run.insert(j);
          sets.quotation.insert(j);
        }
      } else if (n >= 3) {
        for (std::size_t j = k; j <= l; ++j) sets.bold_run.insert(j);
      }
    }
    k = l + 1;
  }

  sets.excluded = sets.bold_run;
  std::vector<std::optional<StructType>> types(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto charts = chart_regions.find(lines[i].page);
    if (charts != chart_regions.end() && !charts->second.empty()) {
      for (const auto& it : lines[i].items)
        if (item_attached_to_box(it, charts->second)) {
          sets.excluded.insert(i);
          break;
        }
    }
    if (doc.struct_roles) {
      types[i] = line_struct_type(lines[i], doc.struct_roles);
      if (types[i] && is_excluding_struct_type(*types[i])) sets.excluded.insert(i);
    }
  }

  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const TextLine& a = lines[i];
    const TextLine& b = lines[i + 1];
    const std::string_view font = upright_font_of(a);
    if (font.empty() || line_all_bold(a) || a.page != b.page || upright_font_of(b) != font) continue;
    const float size = line_size(a, doc.base);
    const float gap = a.y - b.y;
    if (std::fabs(line_size(b, doc.base) - size) < kSameSizeSlack && gap > 0 && gap < kWrappedLineGap * size) {
      sets.wrapped_face.insert(i);
      sets.wrapped_face.insert(i + 1);
    }
  }

  // Labels of charts and turned lines give no heading faces.
  sets.heading_fonts = heading_faces(lines, texts, doc.base, doc.body_font, sets.excluded);

  sets.sequence = heading::promote_heading_sequences(lines, doc.base, doc.tiers, sets.isolated, sets.excluded);

  if (doc.struct_roles) {
    std::size_t tagged = 0;
    std::map<std::uint32_t, std::size_t> per_level;
    for (const auto& t : types) {
      if (!t) continue;
      ++tagged;
      if (const auto v = struct_heading_level(*t)) ++per_level[*v];
    }
    if (tagged > kMinTaggedLines) {
      for (const auto& [v, c] : per_level) {
        const float share = static_cast<float>(c) / static_cast<float>(tagged);
        if (share > kOverusedStructLevelShare) {
          sets.suppressed_struct_levels.insert(v);
          markdown::log::convert().debug("struct heading H{} overused: {}/{} lines ({:.0f}%), suppressing", v, c,
                                        tagged, share * 100.0f);
        }
      }
    }
  }
  return sets;
}

std::optional<std::uint32_t> decide_heading(const HeadingQuery& q, const HeadingSets& sets,
                                            const DocumentMeasures& doc) {
  const TextLine& line = *q.line;
  const auto& type = *q.type;
  std::optional<std::uint32_t> struct_level;
  if (type) {
    const auto v = struct_heading_level(*type);
    if (v && !sets.suppressed_struct_levels.count(*v)) struct_level = v;
  }
  if (struct_level) return struct_level;

  const float x = line_left(line);
  const bool blocked =
      q.code_line || (q.list.in_list && q.list.x_known && !line.items.empty() && q.list.x - kListLeftSlack <= x &&
                      x <= q.list.x + kListRightSlack && 0 <= q.dy && q.dy <= doc.thr &&
                      !classify::is_list_item(q.text));
  if ((type && is_excluding_struct_type(*type)) || !q.detect_headings) return std::nullopt;

  const std::string_view t = q.text;
  // Turned text is a margin's or a chart's, never a heading; a row of
  // labels spread over columns is a table's.
  if (blocked || sets.quotation.count(q.index) || turned(line) || spread_in_cells(line)) return std::nullopt;
  const float size = line_size(line, doc.base);
  const bool weighted = heading_weight(line, q.index, size, doc, sets);
  // A word of two or three letters is a heading only in a heading's weight
  // or size: "To" is a title, "12" or "ii" is not.
  const bool short_title = short_title_word(t) && (weighted || size >= kLargerThanBody * doc.base);
  if (t.size() < kMinHeadingBytes && !short_title) return std::nullopt;
  // A word broken at the line's end goes on below: half a heading is none,
  // and the line stays with its paragraph, which joins the word again.
  if (ends_with_broken_word(t) || runs_into_sentence(t)) return std::nullopt;
  const std::size_t w = word_count(t);
  if (w > kMaxHeadingWords) return std::nullopt;
  if (classify::starts_with_bullet(t) || analysis::ends_with_leader_page_number(t)) return std::nullopt;
  if (analysis::disqualifies_heading(t)) return std::nullopt;
  if (q.contents_page && *q.contents_page == line.page && !sets.after_contents.count(q.index)) return std::nullopt;
  if (reads_as_figures(t, sets.page_edges.count(q.index) != 0)) return std::nullopt;

  if (const auto level =
          analysis::heading_level_for_size(size, doc.base, doc.tiers, weighted || analysis::line_is_bold(line)))
    return level;
  // In the body's size a picture's label is no head, however bold.
  if (sets.picture_labels.count(q.index) || labels_side_by_side(line)) return std::nullopt;

  if (size >= kBodySizeShare * doc.base && w >= 1 && w <= kMaxHeadingWords && !sets.bold_run.count(q.index)) {
    const float r = analysis::size_rarity(size, doc.line_stats);
    float s = kRarityWeight * r;
    const bool isolated = sets.isolated.count(q.index) != 0;
    bool accepted = false;
    if (weighted) {
      s += kBoldBonus;
      if (!q.paragraph_open) s += kOpenBonus;
      if (isolated) s += kIsolatedBonus;
      accepted = starts_with_section_number(t) || sets.titles_apart.count(q.index) ||
                 (s >= kAcceptScore && !q.paragraph_open);
    } else if (!ends_with_stop(t) && !(sets.page_edges.count(q.index) && all_italic(line))) {
      // A plain line closed by a full stop is a sentence: a one-line
      // paragraph, not a heading; an italic one at the page's edge is a
      // running head.
      if (!q.paragraph_open) s += kOpenBonus;
      if (sets.style_heads.count(q.index)) {
        // A head in the body's size says so by its style alone.
        accepted = !q.paragraph_open;
      } else if (isolated) {
        // Standing apart is no evidence by itself (the open-paragraph and
        // isolation bonuses alone reach the accepting score): a lone plain
        // line needs numbering or a rare size besides.
        s += kIsolatedBonus;
        // One word needs both a heading's size and a font of its own.
        const bool larger = size >= kLargerThanBody * doc.base;
        const bool own_font = set_in_other_font(line, doc, sets.page_edges.count(q.index) != 0);
        accepted = (w >= 2 || (larger && own_font)) && s >= kAcceptScore && !q.paragraph_open &&
                   (starts_with_numbering(t) || r >= kRareSize || larger || own_font);
      } else {
        // A numbered section title in a face of its own, larger than the
        // body, is a heading however close the text below it follows.
        const bool numbered_face = starts_with_section_number(t) && size >= kLargerThanBody * doc.base &&
                                   set_in_other_font(line, doc, sets.page_edges.count(q.index) != 0);
        accepted = (r >= kRareSize || numbered_face) && w >= 2 && w < kMaxRareWords && s >= kAcceptScore &&
                   !q.paragraph_open;
      }
    }
    if (accepted) {
      return style_level(doc.tiers);
    }
  }
  if (const auto it = sets.sequence.find(q.index); it != sets.sequence.end()) return it->second;
  return std::nullopt;
}

bool figures_set_apart(const TextLine& line, std::string_view text, const DocumentMeasures& doc) {
  if (!reads_as_figures(text)) return false;
  return analysis::heading_level_for_size(line_size(line, doc.base), doc.base, doc.tiers,
                                          analysis::line_is_bold(line))
      .has_value();
}

}  // namespace folioscan::markdown::convert
