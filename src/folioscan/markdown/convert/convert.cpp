#include "folioscan/markdown/convert/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/text/ascii.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/layout/line_order.h"
#include "folioscan/markdown/analysis/first_line_indents.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/analysis/column_head_indents.h"
#include "folioscan/markdown/analysis/start_edges.h"
#include "folioscan/markdown/analysis/paragraph_gaps.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/code_line_text.h"
#include "folioscan/markdown/convert/block_placement.h"
#include "folioscan/markdown/convert/bold_runs.h"
#include "folioscan/markdown/convert/heading_decision.h"
#include "folioscan/markdown/convert/heading_line_traits.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/convert/marker_lines.h"
#include "folioscan/markdown/convert/page_edges.h"
#include "folioscan/markdown/convert/picture_labels.h"
#include "folioscan/markdown/convert/section_nesting.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/postprocess/postprocess.h"
#include "folioscan/markdown/preprocess/preprocess.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

constexpr float kNoPreviousY = std::numeric_limits<float>::max();
// A bold-run paragraph takes a plain line only this close below.
constexpr float kBoldRunFollowRatio = 1.2f;
// A list continuation lies less than this many body sizes below.
constexpr float kListFollowRatio = 7.0f;
// A paragraph's line that ends its sentence this share of the paragraph's
// width short of its right edge ends the paragraph when the next line is
// indented (by 0.5 to 4 base sizes); at the margin it must end shorter.
constexpr float kShortBeforeIndent = 0.1f;
constexpr float kShortBeforeMargin = 0.25f;
constexpr float kMinIndentRatio = 0.5f, kMaxIndentRatio = 4.0f;
constexpr float kMarginSlackRatio = 0.5f;
// A word space is about this many body sizes.
constexpr float kWordSpaceRatio = 0.25f;
// Item numbers have at most this many figures; more are a year or a sum.
constexpr std::size_t kMaxMarkerDigits = 3;
// A footnote is set this much smaller than the body, and its first line has
// its marker and a few words; the line it interrupts has a few words too (a
// lone figure is a chart's label).
constexpr float kNoteSizeRatio = 0.9f;
constexpr std::size_t kMinNoteWords = 3;
// A float waits for, and a column break carries on, only a paragraph of this
// many lines: a lone unfinished line is a head, a label or a formula as often.
constexpr std::size_t kMinWrappedLines = 2;
// A paragraph is set justified when this many of its lines, its last among
// them, end within this many body sizes of its right edge: its sentence
// ending at a column's foot on a line set out to the full measure goes on
// in the next column (justified text leaves a paragraph's last line short).
constexpr std::size_t kMinJustifiedLines = 3;
constexpr float kJustifiedSlackRatio = 0.25f;
// Lines of one measure differ in width by at most this many body sizes.
constexpr float kSameMeasureRatio = 0.5f;
// A leader continued from the previous line has more than this many dots.
constexpr std::size_t kMinLeaderDots = 4;
// A line this many body sizes further below a finished item than the
// items' own wrapped lines stand apart sits a paragraph's gap below it.
constexpr float kItemGapRatio = 0.15f;
// An item's line that ends this many body sizes short of the list's right
// edge, with room for the next line's first word, is the item's last.
constexpr float kItemShortRatio = 2.0f;

constexpr std::array<std::string_view, 6> kClosingMarkup = {"**", "*", "</u>", "</s>", "</sup>", "</sub>"};
constexpr std::array<std::string_view, 10> kMarkupTokens = {"**", "*",     "<u>",    "</u>",  "<s>",
                                                            "</s>", "<sup>", "</sup>", "<sub>", "</sub>"};

std::string trimmed(std::string s) { return std::string(chars::trim(s)); }

// The width of the line's first word, its item's width shared out over the
// item's characters.
float first_word_width(const TextLine& l) {
  if (l.items.empty()) return 0;
  const auto& it = l.items.front();
  const std::u32string text = chars::to_u32(chars::trim(it.text));
  if (text.empty()) return 0;
  std::size_t word = 0;
  while (word < text.size() && !chars::is_white_space(text[word])) ++word;
  return it.width * static_cast<float>(word) / static_cast<float>(text.size());
}

float line_right(const TextLine& line) {
  float hi = line_left(line);
  for (const auto& it : line.items) hi = std::fmax(hi, it.x + it.width);
  return hi;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void remove_all(std::string& s, std::string_view token) {
  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  while (true) {
    const auto hit = s.find(token, at);
    if (hit == std::string::npos) break;
    out.append(s, at, hit - at);
    at = hit + token.size();
  }
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

// The run of dots and spaces at the end of the text.
std::string_view trailing_dot_run(std::string_view s) {
  std::size_t i = s.size();
  while (i > 0 && (s[i - 1] == '.' || s[i - 1] == ' ')) --i;
  return s.substr(i);
}

// Text that begins with one to six "#" and a space would read as a heading
// where it starts a Markdown line; the first one is escaped.
std::string_view heading_escape(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == '#') ++n;
  const bool heading_like = n >= 1 && n <= 6 && (n == text.size() || text[n] == ' ' || text[n] == '\t');
  return heading_like ? "\\" : "";
}

// The text ends in an ideographic full stop or a full-width mark that ends
// a sentence ("。", "！", "？").
bool ends_with_full_stop_mark(std::string_view text) {
  const std::string_view t = chars::trim(text);
  return t.ends_with("\u3002") || t.ends_with("\uFF01") || t.ends_with("\uFF1F") || t.ends_with("\uFF0E");
}

// The line opens a sentence: its first character, after any opening
// quotes and brackets, is a capital, a letter of a script without case or
// a figure ("21st", "2020"); a brace or a comment's star opens none.
bool begins_new_sentence(std::string_view plain) {
  for (char32_t c : fonts::text::decode_utf8(chars::trim(plain))) {
    if (c == '(' || c == '[' || c == '"' || c == '\'' || c == U'\u201C' || c == U'\u2018' || c == U'\u00AB' ||
        c == U'\u300C' || c == U'\u300E' || c == U'\uFF08')
      continue;
    return (fonts::text::is_letter(c) && !fonts::text::is_lowercase(c)) || (c >= '0' && c <= '9');
  }
  return false;
}

bool has_letter(std::string_view plain) {
  const std::vector<char32_t> cs = fonts::text::decode_utf8(plain);
  return std::any_of(cs.begin(), cs.end(), [](char32_t c) { return fonts::text::is_letter(c); });
}

// The line stops inside its sentence: on a comma, a dash or a slash, or
// with a bracket left open ("(83 FR 62697,").
bool ends_mid_sentence(std::string_view plain) {
  const std::vector<char32_t> cs = fonts::text::decode_utf8(chars::trim(plain));
  if (cs.empty()) return false;
  const char32_t last = cs.back();
  if (last == ',' || last == '-' || last == U'\u2013' || last == U'\u2014' || last == '/' || last == '(') return true;
  std::ptrdiff_t open = 0;
  for (char32_t c : cs) open += c == '(' ? 1 : c == ')' ? -1 : 0;
  return open > 0;
}

// A numbered or lettered marker ("3.", "a)", "(iv)") is a first word that
// ends in its only full stop or bracket, followed by text: "4.2%", "p.m.,"
// and "U.S." only begin like one, and four figures ("2014.") are a year.
bool marker_then_text(std::string_view plain) {
  if (classify::starts_with_bullet(plain) || classify::starts_with_dash_marker(plain)) return true;
  const std::vector<char32_t> cs = fonts::text::decode_utf8(plain);
  auto blank = [](char32_t c) { return c == ' ' || c == '\t'; };
  std::size_t k = 0;
  while (k < cs.size() && blank(cs[k])) ++k;
  const std::size_t start = k;
  std::size_t marks = 0, digits = 0;
  for (; k < cs.size() && !blank(cs[k]); ++k) {
    marks += cs[k] == '.' || cs[k] == ')';
    digits += cs[k] >= '0' && cs[k] <= '9';
  }
  if (k == start || marks != 1 || digits > kMaxMarkerDigits || (cs[k - 1] != '.' && cs[k - 1] != ')')) return false;
  while (k < cs.size() && blank(cs[k])) ++k;
  return k < cs.size();
}

// Every item of the line is set at a footnote's size (a script at a line's
// start is not).
bool set_small(const TextLine& l, float base) {
  return !l.items.empty() && std::all_of(l.items.begin(), l.items.end(),
                                         [&](const auto& it) { return it.font_size < kNoteSizeRatio * base; });
}

// The line's first item is set at the body's size.
bool same_size_as_body(const TextLine& l, float base) {
  const float size = line_size(l, base);
  return std::fmin(size, base) / std::fmax(size, base) >= analysis::kSameBlockSizeRatio;
}

// A footnote's first line: a marker (figures, a superscript figure or a
// reference sign) before its words.
bool starts_like_note(std::string_view plain) {
  const auto c = first_char(plain);
  if (!c || word_count(plain) < kMinNoteWords) return false;
  const bool sign = *c == '*' || *c == U'\u2020' || *c == U'\u2021' || *c == U'\u00A7';
  return is_superscript_figure(*c) || sign || (*c >= '0' && *c <= '9');
}

// A lone figure set small whose note's words follow on the next line, at
// most this many of the words' sizes below: the note's raised marker,
// grouped as a line of its own.
constexpr float kMarkerDropSizes = 1.0f;
constexpr std::size_t kMaxNoteMarkerFigures = 3;

std::vector<bool> lone_note_markers(const std::vector<TextLine>& lines, const std::vector<std::string>& texts,
                                    float base) {
  std::vector<bool> out(lines.size(), false);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string_view t = texts[i];
    if (t.empty() || t.size() > kMaxNoteMarkerFigures ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const TextLine& words = lines[i + 1];
    const float drop = lines[i].y - words.y;
    out[i] = words.page == lines[i].page && set_small(lines[i], base) && set_small(words, base) && drop >= 0 &&
             drop <= kMarkerDropSizes * line_size(words, base) && word_count(texts[i + 1]) >= kMinNoteWords &&
             has_letter(texts[i + 1]);
  }
  return out;
}

// The state of one conversion's output loop.
class Writer {
 public:
  Writer(const MarkdownOptions& options, const DocumentMeasures& doc, const HeadingSets& sets,
         const std::vector<std::string>& texts, const BlockLists& lists, std::vector<std::uint32_t> pages,
         const layout::PageSet& split_pages, const std::vector<bool>& gap_starts,
         const std::vector<bool>& indent_starts, const std::vector<bool>& head_indents,
         const std::vector<bool>& note_markers, const std::vector<bool>& from_right, PageEdges* edges)
      : options_(options), doc_(doc), sets_(sets), texts_(texts), lists_(lists), pages_(std::move(pages)),
        split_pages_(split_pages), gap_starts_(gap_starts), indent_starts_(indent_starts),
        head_indents_(head_indents), note_markers_(note_markers), from_right_(from_right), edges_(edges) {}

  void line(const TextLine& l, std::size_t i);
  std::string finish();

 private:
  void close_paragraph() {
    if (paragraph_open_) {
      out_ += "\n\n";
      paragraph_open_ = false;
      bold_run_flag_ = false;
    }
    if (!aside_) write_aside();
  }
  // A list ends with a blank line, or a CommonMark reader folds the next
  // paragraph into its last item.
  void end_list() {
    if (!list_.in_list) return;
    list_.in_list = false;
    item_pitch_ = 0;
    item_wrap_x_.reset();
    list_right_ = 0;
    if (!out_.empty() && out_.back() == '\n' && !out_.ends_with("\n\n")) out_ += '\n';
  }
  void flush_code() {
    if (!code_pending_) return;
    // A listing's indents count from its leftmost line.
    float origin = std::numeric_limits<float>::infinity();
    for (const auto& c : code_lines_)
      if (c.advance > 0) origin = std::fmin(origin, c.x);
    for (const auto& c : code_lines_) {
      code_.append(c.advance > 0 ? code_indent(c.x, origin, c.advance) : 0, ' ');
      code_ += c.text;
      code_ += '\n';
    }
    code_lines_.clear();
    flush_code_block(out_, code_);
    code_pending_ = false;
  }
  void emit_blocks(std::uint32_t page) {
    emit_page_blocks(page, lists_, emitted_, out_, paragraph_open_);
    if (!paragraph_open_) bold_run_flag_ = false;
  }
  void change_page(std::uint32_t page);
  // Footnotes at a column's foot below a sentence that goes on in the next
  // column, and a float (a table, its caption) set inside a paragraph, are
  // written after the paragraph: while they are read the open paragraph
  // waits, and they wait until it closes.
  void set_aside(bool floats);
  // The open paragraph's sentence is unfinished: what stands between it and
  // its next line may be set aside.
  bool may_set_aside() const {
    return !aside_ && paragraph_open_ && !open_line_ends_sentence_ && !prev_leader_ && !bold_run_flag_ &&
           !list_.in_list && !code_pending_;
  }
  void resume_paragraph();
  // A line of a few words set small under the open paragraph's wrapped and
  // unfinished sentence is a note whose marker the page kept apart (a
  // figure read as the page's furniture): its paragraph waits for it.
  bool unmarked_note_under(std::string_view text) const {
    return para_lines_ >= kMinWrappedLines && word_count(text) >= kMinNoteWords && !ends_mid_sentence(text);
  }
  void write_aside() {
    if (aside_text_.empty()) return;
    if (!out_.empty() && !out_.ends_with("\n\n")) out_ += out_.ends_with('\n') ? "\n" : "\n\n";
    out_ += aside_text_;
    aside_text_.clear();
  }
  // The open paragraph's last line ended its sentence short of the
  // paragraph's right edge and a line at x begins the next paragraph.
  bool ends_before(const TextLine& l, float x, std::string_view plain) const {
    if (!paragraph_open_ || para_lines_ < 2 || !open_line_ends_sentence_) return false;
    const float width = para_right_ - para_left_;
    if (!(width > 0)) return false;
    const float short_by = para_right_ - para_last_right_;
    const float indent = x - para_left_;
    // A line set in from the margin (first-line indent), or a new sentence
    // out from a paragraph set in as a whole (a hanging paragraph, a
    // quotation; a listing's closing brace is none).
    if ((indent >= kMinIndentRatio * doc_.base && indent <= kMaxIndentRatio * doc_.base) ||
        (indent <= -kMinIndentRatio * doc_.base && begins_new_sentence(plain)))
      return short_by > kShortBeforeIndent * width;
    // Ragged lines end short wherever the next word did not fit: the line
    // ends its paragraph only with room left for the next line's first word.
    return std::fabs(indent) <= kMarginSlackRatio * doc_.base && short_by > kShortBeforeMargin * width &&
           short_by > first_word_width(l) + kWordSpaceRatio * doc_.base;
  }
  // Every line of the open paragraph, its last among them, reaches its right
  // edge: the paragraph is justified and its last line is no paragraph's end.
  // The next column's head `l`, starting at x, is set to the same measure:
  // a block set in from both sides (a quotation) ends its own paragraph.
  bool ends_full_measure(const TextLine& l, float x) const {
    if (!paragraph_open_ || para_lines_ < kMinJustifiedLines ||
        !(para_right_ - para_min_right_ <= kJustifiedSlackRatio * doc_.base))
      return false;
    return std::fabs((line_right(l) - x) - (para_right_ - para_left_)) <= kSameMeasureRatio * doc_.base;
  }
  // The line at x, dy below the previous one, tops the next column to the
  // right: a paragraph may wrap over the column break.
  bool next_column(float x, float dy) const {
    return prev_y_ < kNoPreviousY && dy < -doc_.thr && x - prev_x_ > kColumnJump;
  }
  // A right-to-left paragraph is measured mirrored, so that its ragged
  // left edge and its first-line indent at the right read as a left-to-right
  // paragraph's right edge and indent.
  void track_paragraph_line(const TextLine& l, bool first, bool rtl) {
    float lo = line_left(l);
    float hi = line_right(l);
    if (rtl) {
      const float mirrored_lo = -hi;
      hi = -lo;
      lo = mirrored_lo;
    }
    if (first) {
      para_left_ = lo, para_right_ = hi, para_min_right_ = hi, para_lines_ = 0;
    } else {
      para_left_ = std::fmin(para_left_, lo), para_right_ = std::fmax(para_right_, hi);
      para_min_right_ = std::fmin(para_min_right_, hi);
    }
    para_last_right_ = hi;
    para_last_size_ = line_size(l, doc_.base);
    para_last_italic_ = line_all_italic(l);
    ++para_lines_;
  }
  // The open paragraph, when it is the page's first output, as the head the
  // previous page's last paragraph may go on in.
  void measure_head(const TextLine& l, std::size_t i, bool opened);
  // The open paragraph at the page's end, as the tail the next page may go
  // on; its end is marked in the text.
  void mark_tail();
  // The same for a list item left open at the page's end.
  void mark_item_tail();
  void blocks_before(const TextLine& l, std::size_t index);
  // A list item's first line.
  void start_item(const TextLine& l, std::string_view plain) {
    item_text_x_.reset();
    item_marker_x_ = line_left(l);
    item_lines_ = 0;
    item_min_right_ = line_right(l);
    track_item_line(l, plain);
  }
  void track_item_line(const TextLine& l, std::string_view plain) {
    item_mid_sentence_ = ends_mid_sentence(plain);
    item_ends_sentence_ = analysis::ends_sentence(plain);
    item_last_size_ = line_size(l, doc_.base);
    item_last_italic_ = line_all_italic(l);
    item_last_right_ = line_right(l);
    list_right_ = std::fmax(list_right_, item_last_right_);
    item_min_right_ = std::fmin(item_min_right_, item_last_right_);
    ++item_lines_;
  }
  // The open item's last line ends short of the list's right edge, where
  // the first word of `l` would have fitted.
  bool item_ended_short(const TextLine& l) const {
    const float short_by = list_right_ - item_last_right_;
    return short_by > kItemShortRatio * doc_.base && short_by > first_word_width(l) + kWordSpaceRatio * doc_.base;
  }
  // List items, tagged or by their text, and lines continuing them; false
  // when the line is none of these.
  bool list_line(const TextLine& l, const std::optional<StructType>& type, const std::string& styled,
                 const std::string& plain, float x, float dy, std::size_t i);
  // A block quote, a code line or a paragraph line.
  void body_line(const TextLine& l, const std::optional<StructType>& type, const std::string& styled,
                 const std::string& plain, bool code_line, bool run);

  const MarkdownOptions& options_;
  const DocumentMeasures& doc_;
  const HeadingSets& sets_;
  const std::vector<std::string>& texts_;
  const BlockLists& lists_;
  const std::vector<std::uint32_t> pages_;
  const layout::PageSet& split_pages_;
  // Lines whose gap above stands out from their block's line spacing.
  const std::vector<bool>& gap_starts_;
  // Lines indented from their column's margin below a line that ends short.
  const std::vector<bool>& indent_starts_;
  // Lines set in from the margin of the lines below them (a column's head).
  const std::vector<bool>& head_indents_;
  // A note's raised marker grouped as a line of its own over its words.
  const std::vector<bool>& note_markers_;
  // Lines of right-to-left paragraphs set flush right: measured mirrored.
  const std::vector<bool>& from_right_;
  bool line_from_right_ = false;
  // Asked for by a caller that converts page by page; else null.
  PageEdges* edges_;

  std::string out_;
  std::uint32_t page_ = 0;
  float prev_y_ = kNoPreviousY;
  float prev_x_ = 0;
  // The previous line is set at a footnote's size (a note's wrapped line).
  bool prev_small_ = false;
  bool paragraph_open_ = false;
  bool bold_run_flag_ = false;
  bool prev_leader_ = false;
  // The open paragraph's last line ended its sentence.
  bool open_line_ends_sentence_ = false;
  // The open paragraph goes on at the top of the next column: its edges
  // are measured afresh there.
  bool column_restart_ = false;
  // The open paragraph's left and right edges over its lines, and the right
  // edge of its last line.
  float para_left_ = 0, para_right_ = 0, para_last_right_ = 0;
  // The leftmost right edge of the open paragraph's lines.
  float para_min_right_ = 0;
  // The size of the open paragraph's last line, and whether it is italic.
  float para_last_size_ = 0;
  bool para_last_italic_ = false;
  // Paragraphs opened outside notes and floats set aside.
  std::size_t paragraphs_opened_ = 0;
  std::size_t para_lines_ = 0;
  // The open list item's last line stops inside its sentence, or ends it.
  bool item_mid_sentence_ = false;
  bool item_ends_sentence_ = false;
  // The list's wrapped item lines: the smallest step between them and
  // where they start (0 and none before the first).
  float item_pitch_ = 0;
  std::optional<float> item_wrap_x_;
  // Where the open item's first line starts, and that of the item whose
  // lines set item_wrap_x_.
  float item_marker_x_ = 0, wrap_marker_x_ = 0;
  // The open item's wrapped lines start here (none while it has one line).
  std::optional<float> item_text_x_;
  float item_last_size_ = 0;
  bool item_last_italic_ = false;
  // The right edge of the open item's last line, and of the list's lines;
  // the leftmost right edge of the item's lines, and how many it has.
  float item_last_right_ = 0, list_right_ = 0;
  float item_min_right_ = 0;
  std::size_t item_lines_ = 0;
  std::string code_;
  // The listing's lines so far: a line in a fixed-pitch face keeps its
  // spacing, counted in the face's advance (0 for a line of another face).
  struct PendingCodeLine {
    float x = 0, advance = 0;
    std::string text;
  };
  std::vector<PendingCodeLine> code_lines_;
  bool code_pending_ = false;
  ListState list_;
  std::optional<std::uint32_t> contents_page_;
  SectionNesting nesting_;
  EmittedBlocks emitted_;
  // Footnotes or floats read while a paragraph waits (aside_), and the
  // waiting paragraph's text and state; resumed_ marks the line after them.
  bool aside_ = false;
  bool aside_floats_ = false;
  bool resumed_ = false;
  std::string aside_text_;
  struct Waiting {
    std::string out;
    bool ends_sentence = false;
    float left = 0, right = 0, last_right = 0, last_size = 0, min_right = 0;
    bool last_italic = false;
    std::size_t lines = 0;
    float y = 0, x = 0;
  } waiting_;
};

void Writer::set_aside(bool floats) {
  aside_floats_ = floats;
  flush_code();
  waiting_ = Waiting{std::move(out_), open_line_ends_sentence_, para_left_, para_right_, para_last_right_,
                     para_last_size_, para_min_right_, para_last_italic_, para_lines_, prev_y_, prev_x_};
  out_.clear();
  paragraph_open_ = false;
  aside_ = true;
}

void Writer::resume_paragraph() {
  flush_code();
  close_paragraph();
  end_list();
  aside_text_ += out_;
  out_ = std::move(waiting_.out);
  paragraph_open_ = true;
  open_line_ends_sentence_ = waiting_.ends_sentence;
  para_left_ = waiting_.left, para_right_ = waiting_.right, para_last_right_ = waiting_.last_right;
  para_last_size_ = waiting_.last_size;
  para_min_right_ = waiting_.min_right;
  para_last_italic_ = waiting_.last_italic;
  para_lines_ = waiting_.lines;
  // The next line is measured from the paragraph's last line.
  prev_y_ = waiting_.y, prev_x_ = waiting_.x;
  prev_leader_ = false;
  aside_ = false;
  resumed_ = true;
}

void Writer::change_page(std::uint32_t page) {
  if (page_ != 0) {
    flush_code();
    emit_blocks(page_);
    close_paragraph();
    out_ += "\n\n";
  }
  // Pages with blocks and no lines get their blocks here, without a marker.
  const auto first = std::upper_bound(pages_.begin(), pages_.end(), page_);
  for (auto q = first; q != pages_.end() && *q < page; ++q) {
    emit_blocks(*q);
    close_paragraph();
    out_ += "\n\n";
  }
  if (options_.page_markers) out_ += "<!-- Page " + std::to_string(page) + " -->\n\n";
  page_ = page;
  prev_y_ = kNoPreviousY;
  prev_x_ = 0;
}

void Writer::blocks_before(const TextLine& l, std::size_t index) {
  const auto it = lists_.find(page_);
  if (it == lists_.end()) return;
  // Every entry is tested: a later block may stand above this line while an
  // earlier one waits further down.
  for (const auto& e : it->second) {
    if (emitted_.contains(page_, e) || !block_goes_before(e, l, index)) continue;
    if (may_set_aside() && para_lines_ >= kMinWrappedLines) set_aside(true);
    flush_code();
    close_paragraph();
    out_ += '\n';
    out_ += e.block->markdown;
    out_ += '\n';
    code_pending_ = false;
    emitted_.insert(page_, e);
  }
}

void Writer::line(const TextLine& l, std::size_t i) {
  resumed_ = false;
  line_from_right_ = i < from_right_.size() && from_right_[i];
  if (aside_ && l.page != page_) resume_paragraph();
  if (l.page != page_) change_page(l.page);
  blocks_before(l, i);
  const float size = line_size(l, doc_.base);
  const bool note_size = size < kNoteSizeRatio * doc_.base;
  const std::optional<StructType> type =
      doc_.struct_roles ? line_struct_type(l, doc_.struct_roles) : std::optional<StructType>{};
  const bool caption = (type && type->kind == StructKind::Caption) || classify::is_caption(texts_[i]);
  if (aside_ && !note_size && !(aside_floats_ && (caption || !same_size_as_body(l, doc_.base)))) {
    resume_paragraph();
  } else if (note_size && may_set_aside() && prev_y_ < kNoPreviousY && prev_y_ - l.y >= doc_.base &&
             set_small(l, doc_.base) && i > 0 &&
             (starts_like_note(texts_[i]) || note_markers_[i] || (unmarked_note_under(texts_[i]) && !prev_small_)) &&
             word_count(texts_[i - 1]) >= kMinNoteWords) {
    // A footnote is set smaller than the paragraph it interrupts. Under a
    // paragraph set as small (a note, a rule's text) a marker starts the
    // next note, unless the line above stops inside its sentence: then the
    // figure is the sentence's own ("Docket No. FAA\u2013" "2020\u20130686;").
    if (size < kNoteSizeRatio * para_last_size_) set_aside(false);
    else if (!ends_mid_sentence(texts_[i - 1])) close_paragraph();
  } else if (caption && may_set_aside() && para_lines_ >= kMinWrappedLines) {
    set_aside(true);
  } else if (aside_ && paragraph_open_ && note_size && prev_small_ && set_small(l, doc_.base) &&
             (note_markers_[i] || (starts_like_note(texts_[i]) && (analysis::ends_sentence(texts_[i - 1]) ||
                                                                    is_superscript_figure(*first_char(texts_[i]))))) &&
             has_letter(texts_[i - 1])) {
    // The next note set aside under the one before it: a marker raised, or
    // a figure under a note's finished sentence (one under a sentence that
    // goes on is the sentence's own, "dated November" "2018, and"; a lone
    // figure above is a chart's label).
    close_paragraph();
  }

  const float x = line_left(l);
  const float dy = prev_y_ - l.y;
  const bool far = std::fabs(dy) > doc_.thr;
  const bool column_jump =
      split_pages_.count(page_) && !far && std::fabs(prev_x_ - x) > kColumnJump && prev_y_ < kNoPreviousY;
  const auto finish_line = [&] {
    prev_y_ = l.y;
    prev_x_ = x;
    prev_small_ = set_small(l, doc_.base);
  };

  // Paragraphs break on a gap beyond the threshold or a jump to the other
  // column, unless the sentence runs on into the next column; a paragraph of
  // bold prose takes a plain line only close below.
  const bool bold = line_all_bold(l);
  const bool run = sets_.bold_run.count(i) != 0;
  column_restart_ = false;
  if (bold || run || !(paragraph_open_ && bold_run_flag_)) {
    // An unfinished sentence that goes on in lower case continues its
    // paragraph: over a column break, or over a gap a float or a display
    // left.
    const bool unfinished = paragraph_open_ && !open_line_ends_sentence_ && !prev_leader_;
    const bool runs_on = unfinished && has_lowercase_start(texts_[i]);
    // Over a column break an unfinished sentence goes on whatever its next
    // word (a name, a figure), in plain text of the body's size, below a
    // wrapped paragraph, also past the notes at the column's foot; past
    // floats set aside only in lower case.
    const bool carries_over =
        unfinished && para_lines_ >= kMinWrappedLines && !bold && !run && same_size_as_body(l, doc_.base);
    // A finished sentence on a justified line set out to the full measure
    // goes on at the next column's head when that line is not indented.
    const bool full_foot = ends_full_measure(l, x) && open_line_ends_sentence_ && !head_indents_[i] && !bold && !run &&
                           same_size_as_body(l, doc_.base);
    column_restart_ =
        (runs_on || (carries_over && !(resumed_ && aside_floats_)) || (full_foot && !resumed_)) && next_column(x, dy);
    if ((far || column_jump) && !column_restart_ && !(resumed_ && runs_on)) close_paragraph();
    // A first-line indent below a finished sentence starts a paragraph, even
    // below a paragraph of one line.
    // Set in from the lines below it and from the open paragraph, it is a
    // first-line indent under a line that ends its sentence at the measure
    // or close to it (a justified or a nearly full ragged line).
    const bool set_in = head_indents_[i] && paragraph_open_ && x - para_left_ >= kMinIndentRatio * doc_.base &&
                        x - para_left_ <= kMaxIndentRatio * doc_.base && !analysis::reads_right_to_left(texts_[i]);
    const bool indented =
        (indent_starts_[i] || set_in) && open_line_ends_sentence_ && !has_lowercase_start(texts_[i]);
    // So does a term run in bold below a finished sentence: the next entry
    // of a glossary or a description list set without a gap.
    const bool next_entry = open_line_ends_sentence_ && opens_with_run_in_term(l);
    if (ends_before(l, line_from_right_ ? -line_right(l) : x, texts_[i]) || indented || next_entry ||
        (gap_starts_[i] && !runs_on))
      close_paragraph();
  } else if (!(dy <= kBoldRunFollowRatio * doc_.base && !far && !column_jump)) {
    close_paragraph();
  }
  const bool continuing = paragraph_open_;

  const std::string styled =
      trimmed(markdown::line_markdown_with_styles(l, options_.bold_markup, options_.italic_markup, options_.underline_markup));
  const std::string& plain = texts_[i];
  if (styled.empty()) return finish_line();

  // Code lines collect until a line that is none; a line of only dots may
  // continue the leader that ends the line before.
  const bool tagged_code = type && type->kind == StructKind::Code;
  bool code_line = tagged_code;
  if (!tagged_code) {
    // A listing may follow its paragraph's last sentence at the line pitch.
    code_line = options_.detect_code_blocks && (!continuing || code_pending_ || open_line_ends_sentence_) &&
                classify::is_code_line(l, doc_.fixed_pitch_marks_code);
    if (code_pending_ || code_line || far || column_jump) {
      if (code_pending_ && !code_line) flush_code();
    } else if (analysis::is_dot_run(plain) && continue_dot_leader(out_, plain)) {
      return finish_line();
    }
  }

  // A caption, and a rule drawn in characters (a head's rule of
  // underscores), stand apart from the paragraphs around them.
  if (caption || classify::is_character_rule(plain)) {
    end_list();
    close_paragraph();
    out_ += heading_escape(styled);
    out_ += styled;
    out_ += "\n\n";
    return finish_line();
  }

  HeadingQuery q;
  q.line = &l;
  q.index = i;
  q.type = &type;
  q.text = plain;
  q.dy = dy;
  q.list = list_;
  q.code_line = code_line;
  q.paragraph_open = paragraph_open_;
  q.contents_page = contents_page_;
  q.detect_headings = options_.detect_headings;
  if (auto level = decide_heading(q, sets_, doc_)) {
    // A tagged level is the author's; a level read from sizes follows the
    // section numbers.
    const auto tagged = type ? struct_heading_level(*type) : std::nullopt;
    if (!tagged || sets_.suppressed_struct_levels.count(*tagged)) level = nesting_.level_of(plain, *level);
    end_list();
    close_paragraph();
    const std::string heading_text =
        options_.underline_markup ? trimmed(markdown::line_markdown_with_styles(l, false, false, true)) : plain;
    out_.append(*level, '#');
    out_ += ' ';
    out_ += heading_text;
    out_ += "\n\n";
    if (analysis::is_contents_title(plain)) contents_page_ = page_;
    return finish_line();
  }

  // So does a picture's label that is no heading (unless the next line runs
  // on in lower case: then it starts a sentence), and a row of figures.
  const bool label = sets_.picture_labels.count(i) && !(i + 1 < texts_.size() && has_lowercase_start(texts_[i + 1]));
  if (!code_line && (label || (options_.detect_headings && figures_set_apart(l, plain, doc_)))) {
    end_list();
    close_paragraph();
    out_ += heading_escape(styled);
    out_ += styled;
    out_ += "\n\n";
    return finish_line();
  }
  if (list_line(l, type, styled, plain, x, dy, i)) return finish_line();
  const bool first_output = out_.empty() && !aside_;
  const bool was_open = paragraph_open_;
  body_line(l, type, styled, plain, code_line, run);
  if (edges_) measure_head(l, i, first_output && !was_open && paragraph_open_);
  finish_line();
}

void Writer::measure_head(const TextLine& l, std::size_t i, bool opened) {
  if (opened && paragraphs_opened_ == 1) {
    PageHead head;
    head.face.size = line_size(l, doc_.base);
    head.face.bold = line_all_bold(l);
    head.face.italic = line_all_italic(l);
    head.indented = head_indents_[i];
    head.lowercase_start = has_lowercase_start(texts_[i]);
    edges_->head = head;
  }
  if (edges_->head && paragraphs_opened_ == 1 && paragraph_open_ && !aside_) {
    edges_->head->face.width = para_right_ - para_left_;
    edges_->head->left = para_left_;
    edges_->head->lines = para_lines_;
    edges_->head->ends_sentence = open_line_ends_sentence_ || ends_with_full_stop_mark(out_);
  }
}

void Writer::mark_tail() {
  if (list_.in_list && !paragraph_open_ && !code_pending_) return mark_item_tail();
  if (!paragraph_open_ || prev_leader_ || bold_run_flag_ || list_.in_list) return;
  PageTail tail;
  tail.face.size = para_last_size_;
  tail.face.width = para_right_ - para_left_;
  tail.face.italic = para_last_italic_;
  tail.lines = para_lines_;
  tail.ends_sentence = open_line_ends_sentence_ || ends_with_full_stop_mark(out_);
  tail.full_measure =
      para_lines_ >= kMinJustifiedLines && para_right_ - para_min_right_ <= kJustifiedSlackRatio * doc_.base;
  edges_->tail = tail;
  out_ += "\n\n";
  out_ += kTailMark;
  out_ += '\n';
  paragraph_open_ = false;
}

void Writer::mark_item_tail() {
  // An item whose sentence ends at the page's foot goes on only from a
  // justified line set out to the full measure, as a paragraph does.
  const bool full_measure =
      item_lines_ >= 2 && list_right_ - item_min_right_ <= kJustifiedSlackRatio * doc_.base;
  if ((item_ends_sentence_ && !full_measure) || !out_.ends_with('\n')) return;
  PageTail tail;
  tail.list_item = true;
  tail.face.size = item_last_size_;
  tail.face.italic = item_last_italic_;
  tail.lines = item_lines_;
  tail.ends_sentence = item_ends_sentence_;
  tail.full_measure = full_measure;
  const std::optional<float> text_x = item_text_x_ ? item_text_x_ : list_.text_x;
  if (text_x) tail.item_left = *text_x;
  edges_->tail = tail;
  out_ += '\n';
  out_ += kTailMark;
  out_ += '\n';
  end_list();
}

bool Writer::list_line(const TextLine& l, const std::optional<StructType>& type, const std::string& styled,
                       const std::string& plain, float x, float dy, std::size_t i) {
  // A number or letter inside a running sentence is the wrapped line's
  // first word; a bullet is never a word.
  const bool item_may_start =
      list_.in_list || !paragraph_open_ || open_line_ends_sentence_ || classify::starts_with_bullet(plain);
  const bool list_item = classify::is_list_item(plain) && item_may_start && marker_then_text(plain);
  if (type && type->kind == StructKind::LI && !list_item && !list_.in_list) {
    close_paragraph();
    out_ += "- ";
    out_ += styled;
    out_ += '\n';
    start_item(l, plain);
    list_.in_list = true;
    list_.x = x;
    list_.x_known = !l.items.empty();
    return true;
  }
  if (options_.detect_list_items && list_item) {
    close_paragraph();
    out_ += classify::bullet_to_markdown(styled);
    out_ += '\n';
    // Items set at another margin or size (a note's list under the body's)
    // wrap and stand apart in their own way.
    const float size = line_size(l, doc_.base);
    if (item_wrap_x_ && (std::fabs(x - wrap_marker_x_) > kListLeftSlack ||
                         std::fmin(size, item_last_size_) / std::fmax(size, item_last_size_) <
                             analysis::kSameBlockSizeRatio)) {
      item_pitch_ = 0;
      item_wrap_x_.reset();
      list_right_ = 0;
    }
    start_item(l, plain);
    list_.in_list = true;
    list_.x_known = !l.items.empty();
    if (list_.x_known) list_.x = x;
    list_.text_x.reset();
    if (l.items.size() > 1 && classify::is_marker_glyph(l.items.front().text)) list_.text_x = l.items[1].x;
    return true;
  }
  if (list_.in_list) {
    // An item's wrapped line follows at the ordinary line spacing: a line a
    // clearly larger gap below at the item's margin is the next paragraph.
    const bool ordinary_gap = dy < kListFollowRatio * doc_.base && dy <= doc_.thr && !gap_starts_[i];
    // An item whose line stops inside its sentence at a column's foot goes
    // on at the next column's head, whose margin it takes.
    const bool over_column = item_mid_sentence_ && next_column(x, dy);
    if (over_column) list_.x = x;
    // A hanging item's lines go on at its words' margin: a line under its
    // marker after a finished sentence is the next paragraph (a form's
    // question after its answers).
    const bool under_marker = list_.text_x && !item_mid_sentence_ && x < *list_.text_x - kListLeftSlack;
    // A new sentence under a finished item, a paragraph's gap below it, left
    // of where the items' lines wrap or under a line that ends short, is the
    // next paragraph, though it stands at the items' text (a hanging indent).
    const bool new_sentence = item_ends_sentence_ && begins_new_sentence(plain) && !over_column;
    const bool item_gap = item_pitch_ > 0 && dy > item_pitch_ + kItemGapRatio * doc_.base;
    // The open item's own wrapped lines, else the list's.
    const std::optional<float> wraps = item_text_x_ ? item_text_x_ : item_wrap_x_;
    const bool left_of_wraps = wraps && x < *wraps - kListLeftSlack;
    const bool leaves_item = new_sentence && (item_gap || left_of_wraps || item_ended_short(l));
    if (list_.x_known && !l.items.empty() && list_.x - kListLeftSlack <= x && x <= list_.x + kListRightSlack &&
        !under_marker && !leaves_item &&
        (ordinary_gap || over_column) && !list_item && !analysis::has_dot_leader(plain)) {
      // The item's line goes on: its line break becomes the space.
      if (!out_.empty() && out_.back() == '\n') out_.back() = ' ';
      out_ += styled;
      out_ += '\n';
      list_.x_known = true;
      if (over_column) {
        item_wrap_x_ = x, wrap_marker_x_ = x;
      } else if (dy > 0) {
        item_pitch_ = item_pitch_ > 0 ? std::fmin(item_pitch_, dy) : dy;
        if (!item_wrap_x_) item_wrap_x_ = x, wrap_marker_x_ = item_marker_x_;
      }
      item_text_x_ = x;
      track_item_line(l, plain);
      return true;
    }
    list_.x_known = false;
  }
  return false;
}

void Writer::body_line(const TextLine& l, const std::optional<StructType>& type, const std::string& styled,
                       const std::string& plain, bool code_line, bool run) {
  end_list();
  if (type && type->kind == StructKind::BlockQuote) {
    close_paragraph();
    out_ += "> ";
    out_ += styled;
    out_ += '\n';
  } else if (code_line) {
    close_paragraph();
    if (!l.items.empty() && classify::is_code_line(l, true)) {
      const float advance = code_line_advance(l);
      code_lines_.push_back({code_line_start(l, advance), advance, code_line_text(l, advance)});
    } else {
      code_lines_.push_back({0, 0, plain});
    }
    code_pending_ = true;
  } else {
    if (!paragraph_open_ && !aside_) ++paragraphs_opened_;
    const bool leader = analysis::has_dot_leader(plain);
    if (paragraph_open_ && (leader || prev_leader_)) out_ += "\n";
    else if (paragraph_open_ && !joins_over_closed_dash(out_, plain) && !postprocess::address_goes_on(out_, plain))
      out_ += " ";
    if (!paragraph_open_ || leader || prev_leader_) out_ += heading_escape(styled);
    out_ += styled;
    bold_run_flag_ = run || (paragraph_open_ && bold_run_flag_);
    track_paragraph_line(l, !paragraph_open_ || column_restart_, line_from_right_);
    paragraph_open_ = true;
    prev_leader_ = leader;
    open_line_ends_sentence_ = analysis::ends_sentence(plain);
  }
}

std::string Writer::finish() {
  if (aside_) resume_paragraph();
  flush_code();
  if (edges_) mark_tail();
  if (page_ != 0) emit_blocks(page_);
  for (auto q = std::upper_bound(pages_.begin(), pages_.end(), page_); q != pages_.end(); ++q) emit_blocks(*q);
  if (paragraph_open_) out_ += '\n';
  if (!aside_text_.empty()) {
    if (!out_.empty()) out_ += '\n';
    out_ += aside_text_;
  }
  return std::move(out_);
}

}  // namespace

bool continue_dot_leader(std::string& out, std::string_view dot_line) {
  std::size_t body_end = out.size();
  std::size_t newlines = 0;
  while (body_end > 0 && out[body_end - 1] == '\n') --body_end, ++newlines;
  if (newlines > 1) return false;
  const std::string_view body(out.data(), body_end);
  const auto nl = body.rfind('\n');
  const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
  std::string_view stripped = body.substr(start);
  for (bool again = true; again;) {
    again = false;
    for (const auto token : kClosingMarkup)
      if (ends_with(stripped, token)) {
        stripped.remove_suffix(token.size());
        again = true;
        break;
      }
  }
  std::string copy(stripped);
  for (const auto token : kMarkupTokens) remove_all(copy, token);
  const std::string_view run = trailing_dot_run(copy);
  const auto run_dots = static_cast<std::size_t>(std::count(run.begin(), run.end(), '.'));
  if (run_dots < kMinLeaderDots || !analysis::has_dot_leader(copy) || !markdown::has_alnum(copy)) return false;
  const std::string_view unit = chars::trim(run).find(' ') != std::string_view::npos ? " ." : ".";
  const auto n = static_cast<std::size_t>(std::count(dot_line.begin(), dot_line.end(), '.'));
  std::string insert;
  insert.reserve(unit.size() * n);
  for (std::size_t k = 0; k < n; ++k) insert += unit;
  out.insert(start + stripped.size(), insert);
  return true;
}

std::string lines_to_markdown(std::vector<TextLine> lines, const MarkdownOptions& options,
                              const PageBlocks& table_blocks, const PageBlocks& image_blocks,
                              const ChartRegions& chart_regions, const layout::PageSet& split_pages,
                              const StructRoles* struct_roles, const PageBoxMap& drawn, PageEdges* edges) {
  if (edges) *edges = {};
  if (lines.empty() && table_blocks.empty() && image_blocks.empty()) return {};

  // Before any measure: a bullet on a line of its own would count as a line
  // of its size, and on a slide of short items make that size the body's.
  lines = join_marker_lines(std::move(lines));
  DocumentMeasures doc;
  doc.struct_roles = struct_roles;
  doc.line_stats = analysis::line_font_size_stats(lines);
  doc.body_font = body_font_of(lines);
  doc.fixed_pitch_marks_code = classify::fixed_pitch_sets_code_apart(lines);
  doc.base = analysis::correct_base_size(lines, options.base_font_size.value_or(doc.line_stats.body_size));
  lines = preprocess::merge_drop_caps(std::move(lines), doc.base);
  doc.tiers = analysis::heading_size_tiers(lines, doc.base);
  if (options.document_heading_tiers)
    doc.tiers = analysis::page_tiers_in_document(doc.tiers, *options.document_heading_tiers, doc.base);
  lines = preprocess::merge_heading_continuations(std::move(lines), doc.base, doc.tiers, struct_roles);
  doc.thr = analysis::paragraph_threshold(lines, doc.base);
  if (!no_merge_requested()) lines = merge_bold_runs(std::move(lines), doc.base, doc.thr);

  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& l : lines) texts.push_back(trimmed(markdown::line_plain_text(l)));
  HeadingSets sets = prepare_headings(lines, texts, doc, chart_regions);
  sets.picture_labels = centred_picture_labels(lines, texts, doc.base, table_blocks, drawn);

  std::vector<std::uint32_t> pages = block_pages(table_blocks, image_blocks);
  BlockLists lists;
  for (const std::uint32_t p : pages) lists.emplace(p, page_block_entries(p, table_blocks, image_blocks, lines));

  // The paragraph tests measure each line from its start edge.
  const std::vector<bool> from_right = analysis::lines_from_right(lines, texts, doc.base);
  std::vector<TextLine> mirrored;
  if (std::find(from_right.begin(), from_right.end(), true) != from_right.end())
    mirrored = analysis::lines_measured_from_start(lines, from_right);
  const std::vector<TextLine>& measured = mirrored.empty() ? lines : mirrored;
  const std::vector<bool> gap_starts = analysis::gap_paragraph_starts(measured, texts, doc.thr);
  std::vector<bool> indent_starts = analysis::first_line_indent_starts(measured, doc.base, doc.thr);
  // A right-to-left paragraph of one line, ended short, starts the next as
  // an indent does.
  const std::vector<bool> short_starts = analysis::short_line_starts(measured, texts, doc.base, doc.thr);
  for (std::size_t i = 0; i < indent_starts.size(); ++i) indent_starts[i] = indent_starts[i] || short_starts[i];
  const std::vector<bool> head_indents = analysis::indented_above_lines_below(measured, doc.base);
  const std::vector<bool> note_markers = lone_note_markers(lines, texts, doc.base);
  Writer writer(options, doc, sets, texts, lists, std::move(pages), split_pages, gap_starts, indent_starts,
                head_indents, note_markers, from_right, edges);
  for (std::size_t i = 0; i < lines.size(); ++i) writer.line(lines[i], i);
  return postprocess_markdown(writer.finish(), options);
}

}  // namespace folioscan::markdown::convert
