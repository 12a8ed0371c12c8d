// Text showing: measuring, decoding and placing shown strings and "TJ"
// arrays, word spaces, joined blank runs, and the right-to-left bookkeeping.
#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/interpreter.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor::detail {
namespace {

// Width of a glyph without widths, as a fraction of the font size.
constexpr float kEstimatedGlyphWidth = 0.5f;
constexpr std::int32_t kInvisibleRenderMode = 3;

// Looks at the first character only, whereas ends_alnum_ltr refuses a text with a right-to-left
// character anywhere in it. Together they limit the joining of blank runs to left-to-right
// neighbours.
bool starts_alnum_ltr(std::string_view text) {
  auto t = chars::to_u32(text);
  return !t.empty() && chars::is_alnum(t.front()) && !chars::is_rtl(t.front());
}

bool ends_alnum_ltr(const std::string& text) {
  auto t = chars::to_u32(text);
  if (t.empty()) return false;
  for (char32_t c : t)
    if (chars::is_rtl(c)) return false;
  return chars::is_alnum(t.back());
}

// Item text of a shown string: a tab is a word space (justifying layout
// programs show one between words); item text never carries one.
std::string shown_text(std::string_view decoded) {
  std::string text = fonts::text_utils::strip_control_chars(decoded);
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// Fallback for text without glyph widths, counted in characters rather than codes: 4 characters at
// size 10 give 4 x 10 x 0.5 = 20.
float estimate_from_chars(std::string_view text, float size) {
  return static_cast<float>(fonts::text::char_count(text)) * size * kEstimatedGlyphWidth;
}

}  // namespace

// Factor applied to the font size for Type 3 fonts. It is 1 when there are no styles, the font has
// none, or the style sets no scale, so callers can multiply without a test.
float Interpreter::type3_scale() const {
  if (!res_.styles) return 1.0f;
  auto it = res_.styles->find(gs_.font_name);
  return it != res_.styles->end() && it->second.type3_scale ? *it->second.type3_scale : 1.0f;
}

// Measures a string in text space, before horizontal scaling. The estimate is filled in even when
// the font has widths; `has_widths` tells callers which figure to use. Nothing in the interpreter
// changes, so it can be called before the run is placed.
Interpreter::Measure Interpreter::measure(const ContentObject& s) const {
  Measure m;
  m.metrics = res_.fonts.metrics(gs_.font_name);
  m.size3 = gs_.font_size * type3_scale();
  if (!s.is_string()) return m;
  const bool two_byte = m.metrics && m.metrics->two_byte;
  const std::string& bytes = s.bytes;
  // Rounds up, so a stray last byte in a two-byte font counts as a code: 5 bytes make 3 codes.
  m.codes = two_byte ? (bytes.size() + 1) / 2 : bytes.size();
  std::size_t spaces = 0;
  // In a two-byte font a byte equal to a space may be half of another code, so word spacing is
  // left out of the estimate there.
  if (!two_byte) spaces = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
  // Four codes with one space, at size 10, no character spacing and a word spacing of 2, give 4 x
  // 5 + 2 = 22.
  m.estimate = static_cast<float>(m.codes) * (m.size3 * kEstimatedGlyphWidth + gs_.char_spacing) +
               gs_.word_spacing * static_cast<float>(spaces);
  if (m.metrics) {
    m.advance = fonts::string_advance_width(bytes, *m.metrics, gs_.font_size, gs_.char_spacing, gs_.word_spacing);
    m.has_widths = true;
  }
  return m;
}

// Moves the text matrix along its own first column. Horizontal scaling is applied here, so callers
// pass distances without it; scaling them beforehand would count it twice.
void Interpreter::advance_text(float distance) {
  const float d = distance * gs_.horizontal_scaling;
  tm_.e += d * tm_.a;
  tm_.f += d * tm_.b;
}

// The move of advance_text made on a copy. Offsets count from the current `tm_`, so code that
// places several parts of one string or array must leave `tm_` alone until the last part is
// placed.
Matrix Interpreter::shifted_tm(float offset) const {
  Matrix t = tm_;
  const float d = offset * gs_.horizontal_scaling;
  t.e += d * tm_.a;
  t.f += d * tm_.b;
  return t;
}

// Text space to page space for a run. The rise is applied to the copy, along the matrix's second
// column, so it shifts the box without moving the text position.
Matrix Interpreter::run_matrix(const Matrix& tm) const {
  Matrix t = tm;
  if (gs_.rise != 0) {
    t.e += gs_.rise * t.c;
    t.f += gs_.rise * t.d;
  }
  return multiply_matrices(t, gs_.ctm);
}

// Font size on the page, taken from the longer matrix column. text_run_box divides by that same
// maximum when it works out the height, so the two must keep to one definition.
float Interpreter::run_size(const Matrix& m) const {
  return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)) * std::fabs(gs_.font_size) * type3_scale();
}

// Inside a form, white text in a mode without a stroke counts as hidden; on the page itself white
// text is still emitted. Hidden text yields no items, but callers still advance past it.
bool Interpreter::hidden() const {
  if (!text_visible_) return true;
  const std::int32_t r = gs_.render_mode;
  return form_ && gs_.white_fill && (r == 0 || r == 4 || r == 7);
}

// Applies shown_text to the result, so that trial texts compare equal to texts built for items.
// The function reads the current font each time it runs and holds `this`, so it must be used while
// this interpreter lives and the font is still selected.
word_gaps::DecodeCodes Interpreter::trial_decoder() {
  return [this](std::string_view bytes) -> std::optional<std::string> {
    auto d = res_.fonts.decode_trial(gs_.font_name, bytes);
    if (!d) return std::nullopt;
    return shown_text(d->text);
  };
}

// Settles a respaced text left over from the previous run, whose spacing could not be judged until
// the next string's position was known. `tm` is the matrix where that next string starts.
void Interpreter::take_pending_run(const Matrix& tm) {
  if (!pending_run_) return;
  word_gaps::RespacedRun run = std::move(*pending_run_);
  // Cleared before any test, so a pending run gets one chance, whether or not the position fits.
  pending_run_.reset();
  // The run must still be the last item; otherwise its index no longer names the text just before
  // this string.
  if (out_.items.size() != run.item_index + 1) return;
  // The rise is left out, matching the origin that show_array stores, which is also taken from the
  // text matrix and the CTM alone.
  const Matrix p = multiply_matrices(tm, gs_.ctm);
  if (word_gaps::run_gap_matches(run, p.e, p.f)) out_.items[run.item_index].text = std::move(run.text);
}

// Records the index the next item will get, so it must be called before push_run. Runs that are
// not mainly horizontal, or have no right-to-left letter, are ignored.
void Interpreter::rtl_bookkeeping(const Matrix& m, std::string_view text, bool backward_overlap, bool& overlap_used) {
  if (!(std::fabs(m.b) < std::fabs(m.a)) || chars::is_ascii(text) || !fonts::text_utils::contains_rtl_letter(text)) return;
  const std::size_t index = out_.items.size();
  if (m.a * gs_.horizontal_scaling > 0) {
    if (backward_overlap) {
      // When an array steps back over its own text, its first right-to-left piece is listed as
      // backward and the later ones are not listed at all. `overlap_used` carries this from piece
      // to piece.
      if (!overlap_used) out_.rtl_backward.push_back(index);
      overlap_used = true;
      return;
    }
    out_.rtl_forward.push_back(index);
    const std::int32_t r = gs_.render_mode;
    const bool painted = !(gs_.white_fill && (r == 0 || r == 4 || r == 7)) && r != 3 && r != 7;
    if (painted && fonts::text_utils::has_two_rtl_letters(text)) out_.rtl_forward_painted.push_back(index);
  } else {
    out_.rtl_backward.push_back(index);
  }
}

// Follows blank runs behind the last item so that try_join can turn them into a space. A blank
// that continues the tracked one extends it; otherwise it must qualify as a new start after the
// last item.
void Interpreter::blank_run(const RunBox& box) {
  BlankTracker& t = tracker_;
  const std::size_t n = out_.items.size();
  if (t.active && n == t.item_index + 1 && common::is_upright(box.rotation) && std::fabs(box.y - t.y) <= 0.2f * t.size &&
      std::fabs(box.x - t.end_x) <= 0.1f * t.size) {
    t.end_x = std::max(t.end_x, box.x + box.width);
    return;
  }
  t.active = false;
  if (n == 0) return;
  const common::TextItem& last = out_.items.back();
  const float s = std::fabs(last.font_size);
  // At size 10 a first blank must be narrower than 2, lie within 2 of the item's height on the
  // page, and start between 1 before and 5 after the item's right edge. The test for zero size
  // also protects the division in try_join.
  if (last.page == page_ && last.kind == common::TextItemKind::Text && common::is_upright(last.rotation) && ends_alnum_ltr(last.text) &&
      s != 0 && common::is_upright(box.rotation) && box.width > 0 && box.width < 0.2f * s && std::fabs(box.y - last.y) <= 0.2f * s) {
    const float start = box.x - (last.x + last.width);
    if (start >= -0.1f * s && start <= 0.5f * s) t = BlankTracker{true, n - 1, box.x + box.width, box.y, s};
  }
}

// Remembers ink without text that touches the last item, for bridge_stretch to judge once the next
// item is known. A box that is not upright or has no width ends the current stretch.
void Interpreter::stretch_run(const RunBox& box) {
  StretchSeam& t = seam_;
  const std::size_t n = out_.items.size();
  if (n == 0 || !common::is_upright(box.rotation) || !(box.width > 0)) {
    t.active = false;
    return;
  }
  // Several such glyphs in a row make one stretch.
  if (t.active && n == t.item_index + 1 && std::fabs(box.y - t.y) <= 0.2f * t.size &&
      box.x <= t.x1 + 0.1f * t.size && box.x + box.width >= t.x0 - 0.1f * t.size) {
    t.x0 = std::min(t.x0, box.x), t.x1 = std::max(t.x1, box.x + box.width);
    return;
  }
  t.active = false;
  const common::TextItem& last = out_.items.back();
  const float s = std::fabs(last.font_size);
  if (last.page != page_ || last.kind != common::TextItemKind::Text || !common::is_upright(last.rotation) || s == 0 ||
      std::fabs(box.y - last.y) > 0.2f * s)
    return;
  // Either side counts, since right-to-left words can be painted in visual or in reading order.
  // The tolerance is a tenth of the font size.
  const bool after = std::fabs(box.x - (last.x + last.width)) <= 0.1f * s;
  const bool before = std::fabs(box.x + box.width - last.x) <= 0.1f * s;
  if (after || before) t = StretchSeam{true, n - 1, box.x, box.x + box.width, box.y, s};
}

// Closes the gap that a stretch leaves between two parts of a word, by widening the left item. It
// needs the item after the stretch in the list, so it is called after push_run.
void Interpreter::bridge_stretch() {
  StretchSeam& t = seam_;
  if (!t.active) return;
  // Cleared before the tests, so a stretch is compared with the first item that follows it and no
  // later one.
  t.active = false;
  const std::size_t n = out_.items.size();
  // Exactly one item must have been added since the stretch was recorded; otherwise the last two
  // items are not its neighbours.
  if (n < 2 || t.item_index != n - 2) return;
  common::TextItem& prev = out_.items[n - 2];
  common::TextItem& next = out_.items[n - 1];
  if (!common::is_upright(next.rotation) || std::fabs(next.y - t.y) > 0.2f * t.size) return;
  const float tol = 0.1f * t.size;
  common::TextItem* left = nullptr;
  const common::TextItem* right = nullptr;
  // Position, not painting order, decides which item is on the left. With a left part from 0 to
  // 20, a stretch from 20 to 26 and a right part at 26, the left width becomes 26.
  if (std::fabs(prev.x + prev.width - t.x0) <= tol && std::fabs(next.x - t.x1) <= tol) left = &prev, right = &next;
  else if (std::fabs(next.x + next.width - t.x0) <= tol && std::fabs(prev.x - t.x1) <= tol) left = &next, right = &prev;
  // The letters at the seam are the left part's last and the right part's
  // first as painted in visual order, the other ends when in reading order.
  if (!left || !(word_gaps::joins_across_stretch(left->text, right->text) ||
                 word_gaps::joins_across_stretch(right->text, left->text)))
    return;
  // The stretch is the word's own ink: the left part reaches the right one.
  left->width = std::max(left->width, right->x - left->x);
}

// Adds the space that tracked blanks stand for to the end of the previous item; the items
// themselves stay separate. It must come before push_run, which adds a new last item and stops the
// tracking.
void Interpreter::try_join(const RunBox& box, std::string_view text, float size) {
  BlankTracker& t = tracker_;
  if (!t.active || out_.items.size() != t.item_index + 1 || !common::is_upright(box.rotation) || !starts_alnum_ltr(text)) return;
  // Font sizes may differ by a factor of 0.85 either way, as 1.1764705 is 1 / 0.85.
  const float ratio = std::fabs(size) / t.size;
  if (ratio < 0.85f || ratio > 1.1764705f) return;
  if (std::fabs(box.y - t.y) > 0.2f * t.size) return;
  // The gap is measured from the end of the blanks, not from the item. At size 10 the new run may
  // start from 1 before to 3 after that point.
  const float start = box.x - t.end_x;
  if (start < -0.1f * t.size || start > 0.3f * t.size) return;
  std::string& prev = out_.items.back().text;
  if (!chars::ends_with_white_space(prev)) prev += ' ';
}

// Builds the item from the current font and the given paint state. `size` is in page space. The
// text is moved into the item, so callers that need it afterwards, to respace the run, copy it
// first.
void Interpreter::push_run(std::string text, bool remapped, const RunBox& box, float size,
                           const text_paint::TextPaintState& paint, std::optional<std::int64_t> mcid) {
  common::TextItem item;
  // Text in a form gets no marked-content id.
  item.mcid = form_ ? std::nullopt : mcid;
  item.text = std::move(text);
  item.font_resource = gs_.font_name;
  item.font = fonts::text_utils::starts_with_c0_or_c2(gs_.font_name) ? gs_.font_name : res_.fonts.display_name(gs_.font_name);
  item.fill_color = paint.fill_rgb;
  item.stroke_color = paint.stroke_rgb;
  item.x = box.x;
  item.y = box.y;
  item.width = box.width;
  item.height = box.height;
  item.rotation = box.rotation;
  item.font_size = size;
  item.page = page_;
  item.render_mode = paint.render_mode;
  item.measured_width = box.measured_width;
  item.symbols_remapped = remapped;
  const FontStyle* style = nullptr;
  if (res_.styles) {
    auto it = res_.styles->find(gs_.font_name);
    if (it != res_.styles->end()) style = &it->second;
  }
  if (style) {
    item.font_weight = style->weight;
    item.italic = style->italic;
    item.bold = style->bold;
    item.monospace = style->monospace;
    item.bold_evidence = style->bold_evidence;
  }
  // Stroke emboldening is tested only for fonts whose style is known, not yet bold and marked as
  // outline. Evidence already recorded is kept.
  if (!item.bold && style && style->outline &&
      text_paint::is_stroke_emboldened(paint, item.text, size, item.font, gs_.ctm)) {
    item.bold = true;
    if (item.bold_evidence == common::kNoBoldEvidence) item.bold_evidence = kBoldFromStroke;
  }
  common::push_text_item(out_.items, std::move(item));
  // try_join has had its chance with these blanks by now; left active, they could not refer to the
  // new last item.
  tracker_.active = false;
}

// Handles one shown string. Spans and hidden text are measured but make no items; strings with
// wide spaces are handed to show_segments; blank ones feed the trackers; the rest become one item.
void Interpreter::show_string(const ContentObject& s, bool quote) {
  if (!s.is_string()) return;
  // Must happen before `tm_` moves, as the check needs the point where this string starts. An
  // empty string shows nothing and leaves the pending run waiting.
  if (!s.bytes.empty()) take_pending_run(tm_);
  const Measure m = measure(s);
  if (span_.in_span) {
    const Matrix rm = run_matrix(tm_);
    const RunBox box = text_run_box(rm, m.has_widths, m.advance, m.estimate, run_size(rm), gs_.horizontal_scaling);
    span_show(m, tm_, &box);
    advance_text(m.step());
    return;
  }
  if (hidden()) {
    if (!s.bytes.empty() && !text_visible_) out_.has_invisible_text = true;
    advance_text(m.step());
    return;
  }
  auto decoded = res_.fonts.decode(gs_.font_name, s.bytes);
  if (!decoded) {
    // Ink the font gives no text for may stretch a word (a kashida).
    if (m.has_widths && m.advance > 0) {
      const Matrix rm = run_matrix(tm_);
      stretch_run(text_run_box(rm, true, m.advance, m.estimate, run_size(rm), gs_.horizontal_scaling));
    }
    if (quote && !form_) advance_text(m.step());
    return;
  }
  std::string text = shown_text(decoded->text);
  // Blank strings skip the split, so that a string of spaces reaches blank_run below as one box.
  if (m.metrics && !chars::is_blank(text)) {
    const auto segments = word_gaps::split_at_wide_spaces(s.bytes, *m.metrics, gs_.font_size, gs_.char_spacing,
                                                          gs_.word_spacing);
    if (segments && word_gaps::has_wide_space(s.bytes, *segments)) {
      show_segments(s, m, *segments);
      advance_text(m.step());
      return;
    }
  }
  // Saved because the advance below moves `tm_`, while respace_shown_run is given the matrix from
  // before it.
  const Matrix tm_before = tm_;
  const Matrix rm = run_matrix(tm_);
  const float size = run_size(rm);
  const float fallback = m.codes > 0 ? m.estimate : estimate_from_chars(text, m.size3);
  const RunBox box = text_run_box(rm, m.has_widths, m.advance, fallback, size, gs_.horizontal_scaling);
  advance_text(m.step());
  if (chars::is_blank(text)) {
    // Decoding worked but left no characters: the box may be a stretch as well as a blank, so both
    // trackers see it.
    if (text.empty()) stretch_run(box);
    blank_run(box);
    return;
  }
  try_join(box, text, size);
  count_rotation(rm);
  bool unused = false;
  rtl_bookkeeping(rm, text, false, unused);
  // push_run takes the text by move, and respace_shown_run still needs it.
  const std::string run_text = text;
  push_run(std::move(text), decoded->symbols_remapped, box, size, gs_.paint, innermost_mcid());
  bridge_stretch();
  const fonts::FontMetrics* w = m.metrics;
  // The quote operators measure from before their own advance.
  pending_run_ = word_gaps::respace_shown_run(s.bytes, out_.items.size(), run_text, w, gs_.font_size,
                                              gs_.char_spacing, gs_.word_spacing, tm_before, gs_.ctm,
                                              gs_.horizontal_scaling, m.step(), trial_decoder());
}

// Emits one item per segment of a string parted by wide spaces. Segment offsets count from the
// string's start, so `tm_` stays put here and show_string advances it once afterwards.
void Interpreter::show_segments(const ContentObject& s, const Measure& m,
                                const std::vector<word_gaps::ShownSegment>& segments) {
  // Counted once for the whole string, so a string in many segments weighs no more than an unsplit
  // one.
  count_rotation(run_matrix(tm_));
  const std::string_view bytes = s.bytes;
  bool overlap_unused = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const word_gaps::ShownSegment& g = segments[i];
    const std::string_view part = bytes.substr(g.begin, g.end - g.begin);
    auto decoded = res_.fonts.decode(gs_.font_name, part);
    if (!decoded) continue;
    std::string text = shown_text(decoded->text);
    if (chars::is_blank(text)) continue;
    const Matrix tm = shifted_tm(g.start);
    const Matrix rm = run_matrix(tm);
    const float size = run_size(rm);
    // Ends at the segment's last glyph, which keeps the wide space after it out of the box.
    const float width = g.glyph_end - g.start;
    const RunBox box = text_run_box(rm, true, width, width, size, gs_.horizontal_scaling);
    try_join(box, text, size);
    rtl_bookkeeping(rm, text, false, overlap_unused);
    const std::string run_text = text;
    push_run(std::move(text), decoded->symbols_remapped, box, size, gs_.paint, innermost_mcid());
    // Only the last segment borders on the next string, so only it can leave a pending run. Its
    // remaining advance is the string's less its own start: 50 - 30 = 20.
    if (i + 1 == segments.size())
      pending_run_ = word_gaps::respace_shown_run(part, out_.items.size(), run_text, m.metrics, gs_.font_size,
                                                  gs_.char_spacing, gs_.word_spacing, tm, gs_.ctm,
                                                  gs_.horizontal_scaling, m.step() - g.start, trial_decoder());
  }
}

// Adds a string's segments to the array's pieces. `piece` is the open piece and `glyph_end` the
// end of its last glyph; both carry over from string to string. `pos` and `split_gap` are
// text-space distances, so the caller converts its threshold from thousandths first.
void Interpreter::append_segments(std::string_view bytes, const std::vector<word_gaps::ShownSegment>& segments,
                                  float pos, float split_gap, float& glyph_end, Piece& piece,
                                  std::vector<Piece>& pieces) {
  // A string of nothing but spaces has no segments, yet still parts words, so it leaves one space
  // in the open piece.
  const bool spaces_only = segments.empty() && bytes.find(' ') != std::string_view::npos;
  if (spaces_only && !piece.text.empty() && piece.text.back() != ' ') piece.text += ' ';
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const word_gaps::ShownSegment& g = segments[i];
    auto decoded = res_.fonts.decode(gs_.font_name, bytes.substr(g.begin, g.end - g.begin));
    if (!decoded) continue;
    const float start = pos + g.start;
    const bool inked = !chars::is_blank(piece.text);
    // A widened space parts the pieces as a wide displacement would, unless
    // a displacement took the width back.
    if (!inked || i > 0 || start - glyph_end > split_gap) {
      if (inked) {
        piece.end = glyph_end;
        pieces.push_back(std::move(piece));
      }
      piece = Piece{};
      // The piece starts at its first segment, past any spaces that led the string.
      piece.start = start;
    } else if (g.begin > 0 && piece.text.back() != ' ') {
      piece.text += ' ';
    }
    piece.text += shown_text(decoded->text);
    piece.remapped = piece.remapped || decoded->symbols_remapped;
    // Taken from the glyphs, not the string's end, so trailing spaces count towards the gap before
    // the next segment.
    glyph_end = pos + g.glyph_end;
  }
}

// Walks the array once, collecting text into pieces with offsets from the array's start, then
// places the pieces as items. `tm_` is not moved until all boxes are computed. Displacements widen
// into spaces or splits by thresholds in thousandths of the font size.
void Interpreter::show_array(const ContentObject& array) {
  const fonts::FontMetrics* widths = res_.fonts.metrics(gs_.font_name);
  const float t = word_gaps::word_gap_threshold(widths);
  // When false, the loop still adds up widths and displacements so that the text position stays
  // right, but collects no text.
  const bool spacing = text_visible_ && !span_.in_span && !hidden();
  const Matrix rm0 = run_matrix(tm_);
  float space_threshold = t, split_threshold = word_gaps::item_split_threshold(widths);
  if (spacing) {
    // Evenly letter-spaced text has gaps between all letters, so the spacing found is added to the
    // thresholds. With a threshold of 200 and a spacing of 50, a gap must exceed 250 to part
    // words. In mainly horizontal runs the same limit then also splits items.
    if (auto m = word_gaps::tj_letter_spacing(array.items, widths, t, trial_decoder())) {
      space_threshold = t + *m;
      split_threshold = std::fabs(rm0.a) >= std::fabs(rm0.b) ? t + *m : split_threshold + *m;
    }
  }
  std::vector<Piece> pieces;
  Piece piece;
  // `pos` is the current offset, `reach` the furthest one so far and `glyph_end` the end of the
  // last text. All are in text space before horizontal scaling, which shifted_tm and text_run_box
  // apply.
  float pos = 0, reach = 0, glyph_end = 0;
  // `behind` means the position lies short of `reach`; the next two flags tell whether zero-width
  // strings or others were shown since it fell back.
  bool behind = false, blank_behind = false, ink_behind = false, backward_overlap = false;
  bool seen_string = false, any_bytes = false;
  std::optional<std::string> last_respaced;
  std::size_t last_respaced_piece_len = 0;
  float last_trailing_gap = 0;
  const std::vector<ContentObject>& els = array.items;
  for (std::size_t idx = 0; idx < els.size(); ++idx) {
    const ContentObject& el = els[idx];
    if (auto n = el.number()) {
      // Positive numbers move back: at size 12, -250 moves 3 forward and 500 moves 6 back.
      const float next = pos - *n / 1000.0f * gs_.font_size;
      float a = *n;
      // After a step back over which only zero-width strings were shown, just the part beyond
      // `reach` is a visible gap. At size 10, with `reach` 20 and `pos` 15, -800 leads to 23 and
      // counts as -300.
      if (gs_.font_size > 0 && next > pos && behind && blank_behind && !ink_behind)
        a = -std::max(next - reach, 0.0f) / gs_.font_size * 1000.0f;
      if (next >= reach) {
        reach = next;
        behind = blank_behind = ink_behind = false;
      } else {
        if (!behind) blank_behind = ink_behind = false;
        behind = true;
      }
      if (*n > t && next < piece.start && !piece.text.empty()) backward_overlap = true;
      if (spacing && a < -split_threshold) {
        if (!piece.text.empty()) {
          // The piece ends at its last glyph, not at `pos`, so earlier small displacements do not
          // widen its box.
          piece.end = glyph_end;
          pieces.push_back(std::move(piece));
          piece = Piece{};
          piece.start = next;
        }
      }
      // Runs after the split test: a gap wide enough to split has emptied the piece, so no new
      // piece begins with a space.
      if (spacing && a < -space_threshold && !piece.text.empty() && piece.text.back() != ' ') piece.text += ' ';
      pos = next;
      continue;
    }
    if (!el.is_string()) continue;
    if (!el.bytes.empty()) {
      any_bytes = true;
      if (!seen_string) {
        // The array's first string may follow leading displacements, so the pending run is checked
        // at the shifted position rather than at `tm_`.
        take_pending_run(shifted_tm(pos));
        piece.start = pos;
        seen_string = true;
      }
    }
    const Measure m = measure(el);
    const float end = pos + (m.has_widths ? m.advance : m.estimate);
    // Kept per piece as a substitute width, because without font widths the displacements alone
    // can leave a piece with a width of the wrong sign.
    if (!m.has_widths) piece.estimated_width += m.estimate;
    if (!el.bytes.empty()) {
      const bool blank = widths && fonts::is_zero_width_run(el.bytes, widths);
      if (behind) (blank ? blank_behind : ink_behind) = true;
      if (end >= reach) {
        reach = end;
        behind = blank_behind = ink_behind = false;
      } else {
        behind = true;
      }
    }
    if (span_.in_span) {
      if (m.codes > 0) {
        const Matrix rm = run_matrix(shifted_tm(pos));
        const RunBox box = text_run_box(rm, m.has_widths, m.advance, m.estimate, run_size(rm), gs_.horizontal_scaling);
        span_show(m, shifted_tm(pos), &box);
      } else {
        span_show(m, shifted_tm(pos), nullptr);
      }
      pos = end;
      continue;
    }
    const auto segments = spacing && widths ? word_gaps::split_at_wide_spaces(el.bytes, *widths, gs_.font_size,
                                                                            gs_.char_spacing, gs_.word_spacing)
                                            : std::nullopt;
    if (segments) {
      append_segments(el.bytes, *segments, pos, split_threshold / 1000.0f * gs_.font_size, glyph_end, piece, pieces);
      // The open piece no longer ends with a whole respaced string, so the earlier candidate must
      // not replace its tail.
      last_respaced.reset();
      pos = end;
      continue;
    }
    if (spacing) {
      if (auto d = res_.fonts.decode(gs_.font_name, el.bytes)) {
        std::string text = shown_text(d->text);
        piece.remapped = piece.remapped || d->symbols_remapped;
        auto respaced = word_gaps::respace_spaced_string(el.bytes, widths, gs_.font_size, gs_.char_spacing,
                                                         gs_.word_spacing, t, trial_decoder(), text);
        // The respaced text is used at once if the next displacement equals the gap it predicts.
        // Otherwise the plain text goes in and the respaced form is kept, in case this was the
        // last string and the next operator confirms it.
        const bool next_matches = respaced && idx + 1 < els.size() &&
                                  word_gaps::width_matches_advance(els[idx + 1], respaced->second, gs_.font_size);
        if (next_matches) {
          piece.text += respaced->first;
          last_respaced.reset();
        } else {
          // Length before the string is added, so that the tail can be swapped later without
          // touching the text ahead of it.
          last_respaced_piece_len = piece.text.size();
          piece.text += text;
          if (respaced) {
            last_respaced = respaced->first;
            last_trailing_gap = respaced->second;
          } else {
            last_respaced.reset();
          }
        }
      }
    }
    pos = end;
    glyph_end = end;
  }
  if (span_.in_span) {
    advance_text(pos);
    return;
  }
  if (!spacing) {
    if (any_bytes && !text_visible_) out_.has_invisible_text = true;
    advance_text(pos);
    return;
  }
  if (!chars::is_blank(piece.text)) {
    // A piece ends where its last glyph does: kerning after it moves the next
    // text, not this piece's edge.
    piece.end = glyph_end;
    pieces.push_back(std::move(piece));
  } else if (pieces.empty()) {
    // An array that left no text at all still has a box: spaces go to the blank tracker, and ink
    // without text to the stretch tracker.
    const Matrix rm = run_matrix(shifted_tm(piece.start));
    const RunBox box = text_run_box(rm, widths != nullptr, pos - piece.start, pos - piece.start, run_size(rm),
                                    gs_.horizontal_scaling);
    if (!piece.text.empty()) blank_run(box);
    else if (any_bytes && pos > piece.start) stretch_run(box);
  }
  bool overlap_used = false;
  Matrix last_rm = rm0;
  for (auto& p : pieces) {
    const Matrix rm = run_matrix(shifted_tm(p.start));
    last_rm = rm;
    float width = p.end - p.start;
    if (!widths) {
      // Without font widths, the measured distance is used only if it has the sign of the
      // estimate. A distance of -4 against an estimate of 12 gives 12; with no estimate, the
      // characters are counted.
      const bool same_sign = width != 0 && (width > 0) == (p.estimated_width > 0);
      if (!same_sign) width = p.estimated_width != 0 ? p.estimated_width : estimate_from_chars(p.text, gs_.font_size * type3_scale());
    }
    const float size = run_size(rm);
    const RunBox box = text_run_box(rm, widths != nullptr, width, width, size, gs_.horizontal_scaling);
    // The order matters: the index is recorded and the space added to the previous item before
    // push_run appends, and bridge_stretch needs the new item in place.
    rtl_bookkeeping(rm, p.text, backward_overlap, overlap_used);
    try_join(box, p.text, size);
    push_run(std::move(p.text), p.remapped, box, size, gs_.paint, innermost_mcid());
    bridge_stretch();
  }
  if (!pieces.empty()) count_rotation(rm0);
  advance_text(pos);
  if (!pieces.empty() && last_respaced) {
    // Swaps the last string's text for its respaced form: "foo b a r" with a kept length of 4 and
    // "bar" becomes "foo bar". The length is capped because substr throws when asked to start or
    // cut by a stale count is not at issue only while it fits the item's text.
    std::string joined = out_.items.back().text.substr(0, std::min(last_respaced_piece_len, out_.items.back().text.size())) +
                         *last_respaced;
    // Read after advance_text, so this is the end of the array, from which the next string's start
    // is measured.
    const Matrix end = multiply_matrices(tm_, gs_.ctm);
    word_gaps::RespacedRun run;
    run.text = std::move(joined);
    run.item_index = out_.items.size() - 1;
    run.origin_x = end.e, run.origin_y = end.f;
    run.baseline_dx = gs_.horizontal_scaling * last_rm.a;
    run.baseline_dy = gs_.horizontal_scaling * last_rm.b;
    run.trailing_gap = last_trailing_gap;
    run.font_size = gs_.font_size;
    pending_run_ = std::move(run);
  }
}

}  // namespace folioscan::extractor::detail
