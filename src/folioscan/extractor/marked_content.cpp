// Marked content: the MCID of open sequences, and ActualText spans that
// replace the glyphs (or image) shown inside them by one item.
#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/extraction_log.h"
#include "folioscan/extractor/interpreter.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor::detail {
namespace {

// Keeps a stack of open marked-content sequences and gathers what is shown under an ActualText
// into one span. Opening such a sequence resets the span and records the text state, span_show
// adds codes, widths, signs and a bounding box, and closing it turns the span into one item. There
// is one span, not one per level, so an inner ActualText starts it over. Openings beyond the depth
// limit are only counted, and closings use up that count before they touch the stack.
constexpr float kDegenerate = 1.1920929e-7f;

int sign_of(float v) { return v < 0 ? -1 : 1; }

}  // namespace

std::optional<std::int64_t> Interpreter::innermost_mcid() const {
  // Searches outwards from the innermost sequence, so one without an MCID takes that of the
  // nearest enclosing sequence that has it.
  for (auto it = marked_.rbegin(); it != marked_.rend(); ++it)
    if (it->mcid) return it->mcid;
  return std::nullopt;
}

void Interpreter::begin_marked(const std::vector<ContentObject>& o, bool with_properties) {
  MarkedEntry e;
  if (with_properties && o.size() >= 2 && o[1].is_dictionary()) {
    const ContentObject& props = o[1];
    if (const ContentObject* at = props.get("ActualText"); at && at->is_string()) {
      std::string t = fonts::text_utils::decode_pdf_text_string(at->bytes);
      if (fonts::text::contains_char(t, fonts::text::kReplacement)) {
        if (extractor::log::content_stream().should_log(spdlog::level::debug))
          extractor::log::content_stream().debug("ActualText contains U+FFFD; decoding the glyphs instead");
      } else {
        e.actual_text = std::move(t);
      }
    }
    if (const ContentObject* id = props.get("MCID"); id && id->kind == ContentKind::Integer) e.mcid = id->integer;
  }
  if (with_properties && o.size() >= 2 && o[1].is_name() && res_.property_ids) {
    if (auto it = res_.property_ids->find(o[1].bytes); it != res_.property_ids->end()) e.mcid = it->second;
  }
  // The starting state serves spans in which no glyph is shown, such as one that holds only an
  // image.
  if (e.actual_text) {
    span_ = Span{};
    span_.in_span = true;
    span_.start_tm = tm_;
    span_.start_hs = gs_.horizontal_scaling;
    span_.start_rise = gs_.rise;
  }
  if (marked_.size() >= kMaxMarkedContentDepth) {
    ++unsaved_marked_;
    return;
  }
  marked_.push_back(std::move(e));
}

void Interpreter::span_show(const Measure& m, const Matrix& glyph_tm, const RunBox* box) {
  Span& s = span_;
  // The first show that has codes fixes the item's origin, size and paint; later shows only add to
  // the sums and the box.
  if (m.codes > 0 && !s.first_glyph) {
    s.first_glyph = true;
    s.glyph_tm = glyph_tm;
    s.glyph_font = gs_.font_name;
    s.glyph_paint = gs_.paint;
    s.glyph_size = gs_.font_size;
    s.glyph_hs = gs_.horizontal_scaling;
    s.glyph_rise = gs_.rise;
  }
  s.codes += m.codes;
  s.estimated_width += m.estimate * gs_.horizontal_scaling;
  s.all_widths = s.all_widths && m.has_widths;
  if (m.codes == 0 || !box) return;
  const std::int32_t r = gs_.render_mode;
  // At zero horizontal scaling glyphs have no width, so only the render modes that stroke (1, 2,
  // 5, 6) may extend the box.
  if (gs_.horizontal_scaling == 0 && r != 1 && r != 2 && r != 5 && r != 6) return;
  if (gs_.font_size != 0) {
    if (gs_.horizontal_scaling != 0) {
      const int ss = sign_of(gs_.horizontal_scaling * gs_.font_size);
      // Zero means no sign seen yet. A show at size 10 followed by one at -10 marks the span as
      // mixed.
      if (s.scale_sign == 0) s.scale_sign = ss;
      else if (s.scale_sign != ss) s.mixed = true;
    }
    const int zs = sign_of(gs_.font_size);
    if (s.size_sign == 0) s.size_sign = zs;
    else if (s.size_sign != zs) s.mixed = true;
  }
  ClipRect b{box->x, box->y, box->x + box->width, box->y + box->height};
  if (!s.box) s.box = b;
  else s.box = ClipRect{std::min(s.box->x0, b.x0), std::min(s.box->y0, b.y0), std::max(s.box->x1, b.x1),
                        std::max(s.box->y1, b.y1)};
}

void Interpreter::end_marked() {
  if (unsaved_marked_ > 0) {
    --unsaved_marked_;
    return;
  }
  if (marked_.empty()) return;
  MarkedEntry e = std::move(marked_.back());
  marked_.pop_back();
  if (e.actual_text) {
    Span& s = span_;
    Matrix start = s.first_glyph ? s.glyph_tm : s.start_tm;
    const float rise = s.first_glyph ? s.glyph_rise : s.start_rise;
    // The rise is an offset along the text matrix's vertical axis, so it moves the origin by that
    // axis's column.
    if (rise != 0) {
      start.e += rise * start.c;
      start.f += rise * start.d;
    }
    const Matrix m = multiply_matrices(start, gs_.ctm);
    const float size = s.first_glyph ? s.glyph_size : gs_.font_size;
    const text_paint::TextPaintState paint = s.first_glyph ? s.glyph_paint : gs_.paint;
    const float sign = (s.first_glyph ? s.glyph_hs : s.start_hs) < 0 ? -1.0f : 1.0f;
    const float run = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)) * std::fabs(size) * type3_scale();
    // Unlike start, this matrix has no rise added, so its distance to tm_ is the advance alone.
    const Matrix& st = s.first_glyph ? s.glyph_tm : s.start_tm;
    const float len2 = st.a * st.a + st.b * st.b;
    RunBox box;
    if ((s.codes == 0 || s.all_widths) && len2 > kDegenerate) {
      // Projects the movement onto the baseline and divides by the squared axis length, giving
      // text units: with a = 2, b = 0 and a movement of 30, the advance is 60 / 4 = 15. The length
      // test above keeps the divisor from vanishing.
      const float adv = ((tm_.e - st.e) * st.a + (tm_.f - st.f) * st.b) / len2;
      box = text_run_box(m, true, adv * sign, adv * sign, run, sign);
    } else {
      box = text_run_box(m, false, s.estimated_width * sign, s.estimated_width * sign, run, sign);
    }
    // Shows with opposite signs run in opposite directions and their advances can cancel, so the
    // union of their boxes is used instead.
    if (s.mixed && s.box) {
      box.x = s.box->x0, box.y = s.box->y0;
      box.width = s.box->x1 - s.box->x0, box.height = s.box->y1 - s.box->y0;
    }
    // A span that shows nothing (Chromium's ligature spans, whose glyphs
    // are drawn elsewhere and carry their own text) replaces nothing: its
    // item would stand at the text object's origin, beside no glyph.
    const bool shows = s.codes > 0 || s.image;
    if (shows && !chars::is_blank(*e.actual_text)) {
      count_rotation(m);
      // Recorded before push_run, while the list's size is still the position the next item will
      // take.
      out_.actual_text.push_back(out_.items.size());
      const std::string text = fonts::text_utils::strip_control_chars(*e.actual_text);
      // The entry is already popped, so the fallback looks only at the enclosing sequences.
      const std::optional<std::int64_t> mcid = e.mcid ? e.mcid : innermost_mcid();
      // The item takes the font current at the span's end; the glyphs' paint.
      push_run(text, false, box, run, paint, mcid);
    }
    s.first_glyph = false;
    s.glyph_font.clear();
  }
  // An enclosing ActualText may still be open, so the flag is derived from the stack rather than
  // simply cleared.
  span_.in_span = std::any_of(marked_.begin(), marked_.end(), [](const MarkedEntry& m) { return m.actual_text; });
}

}  // namespace folioscan::extractor::detail
