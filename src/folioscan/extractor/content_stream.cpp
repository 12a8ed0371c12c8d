// The content-stream interpreter: graphics state, text state and the four
// text-showing operators.
#include "folioscan/extractor/content_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "folioscan/extractor/text_run_box.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor {
namespace {

bool is_blank(std::string_view t) {
  for (char32_t c : text::decode_utf8(t))
    if (!text::is_white_space(c)) return false;
  return true;
}

// Word-gap thresholds of "TJ" numbers, in thousandths of the font size.
constexpr float kDefaultWordGap = 120.0f;
constexpr float kMinWordGap = 80.0f;
constexpr float kSpaceWidthGapFraction = 0.4f;
constexpr float kSplitGapFactor = 4.0f;
// Width of a glyph without widths, as a fraction of the font size.
constexpr float kEstimatedGlyphWidth = 0.5f;
// "T*" without a leading moves down this many font sizes.
constexpr float kDefaultLeadingFactor = 1.2f;
constexpr std::int32_t kInvisibleRenderMode = 3;

float num(const std::vector<ContentObject>& ops, std::size_t i, float fallback) {
  if (i >= ops.size()) return fallback;
  auto v = ops[i].number();
  return v ? *v : fallback;
}

Matrix matrix_operands(const std::vector<ContentObject>& o) {
  return Matrix{num(o, 0, 1), num(o, 1, 0), num(o, 2, 0), num(o, 3, 1), num(o, 4, 0), num(o, 5, 0)};
}

std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// One piece of a "TJ" array that becomes one item.
struct TjPiece {
  std::string text;
  float start = 0;
  float end = 0;
  float estimated_width = 0;
  bool remapped = false;
};

class Interpreter {
 public:
  Interpreter(ShownTextDecoder& fonts, std::uint32_t page, const ExtractionOptions& options, const Matrix& ctm)
      : fonts_(fonts), page_(page), options_(options) {
    gs_.ctm = ctm;
  }

  ContentExtraction run(const std::vector<ContentOperation>& ops) {
    for (const auto& op : ops) dispatch(op);
    return std::move(out_);
  }

 private:
  // The measures of one shown string.
  struct Measure {
    const fonts::FontMetrics* metrics = nullptr;
    std::size_t codes = 0;
    float estimate = 0;
    float advance = 0;
    bool has_widths = false;
    float step() const { return has_widths ? advance : estimate; }
  };

  void dispatch(const ContentOperation& op) {
    const auto& o = op.operands;
    const std::string_view k = op.op;
    text_visible_ = gs_.render_mode != kInvisibleRenderMode || options_.keep_invisible_text;
    if (k == "q") {
      if (stack_.size() < kMaxGraphicsStateDepth) stack_.push_back(gs_);
      else ++unsaved_depth_;
    } else if (k == "Q") {
      if (unsaved_depth_ > 0) {
        --unsaved_depth_;
      } else if (!stack_.empty()) {
        gs_ = std::move(stack_.back());
        stack_.pop_back();
      }
    } else if (k == "cm") {
      if (o.size() >= 6) gs_.ctm = multiply_matrices(matrix_operands(o), gs_.ctm);
    } else if (k == "w") {
      if (auto v = first_number(o)) gs_.line_width = *v;
    } else if (k == "g") {
      if (auto v = first_number(o)) gs_.white_fill = *v > 0.95f;
    } else if (k == "rg") {
      if (o.size() >= 3) gs_.white_fill = num(o, 0, 0) > 0.95f && num(o, 1, 0) > 0.95f && num(o, 2, 0) > 0.95f;
    } else if (k == "k") {
      if (o.size() >= 4)
        gs_.white_fill =
            num(o, 0, 1) < 0.05f && num(o, 1, 1) < 0.05f && num(o, 2, 1) < 0.05f && num(o, 3, 1) < 0.05f;
    } else if (k == "sc" || k == "scn") {
      std::vector<float> v;
      for (const auto& x : o)
        if (auto n = x.number()) v.push_back(*n);
      if (v.size() == 4) gs_.white_fill = std::all_of(v.begin(), v.end(), [](float c) { return c < 0.05f; });
      else if (v.size() == 3) gs_.white_fill = std::all_of(v.begin(), v.end(), [](float c) { return c > 0.95f; });
      else gs_.white_fill = false;
    } else if (k == "BT") {
      tm_ = tlm_ = Matrix{};
      in_text_ = true;
      gs_.render_mode = 0;
    } else if (k == "ET") {
      in_text_ = false;
    } else if (k == "Tf") {
      if (o.size() >= 2) {
        if (o[0].is_name()) gs_.font_name = o[0].bytes;
        if (auto v = o[1].number()) gs_.font_size = *v;
      }
    } else if (k == "Tc") {
      if (auto v = first_number(o)) gs_.char_spacing = *v;
    } else if (k == "Tw") {
      if (auto v = first_number(o)) gs_.word_spacing = *v;
    } else if (k == "TL") {
      if (auto v = first_number(o)) gs_.leading = *v;
    } else if (k == "Ts") {
      if (auto v = first_number(o)) gs_.rise = *v;
    } else if (k == "Tz") {
      if (auto v = first_number(o); v && std::isfinite(*v)) gs_.horizontal_scaling = *v / 100.0f;
    } else if (k == "Tr") {
      if (auto v = first_number(o)) gs_.render_mode = saturate_i32(*v);
    } else if (k == "Td" || k == "TD") {
      if (o.size() >= 2) {
        const float tx = num(o, 0, 0), ty = num(o, 1, 0);
        tlm_.e += tx * tlm_.a + ty * tlm_.c;
        tlm_.f += tx * tlm_.b + ty * tlm_.d;
        tm_ = tlm_;
        if (k == "TD") gs_.leading = -ty;
      }
    } else if (k == "Tm") {
      if (o.size() >= 6) tm_ = tlm_ = matrix_operands(o);
    } else if (k == "T*") {
      next_line();
    } else if (k == "Tj") {
      if (in_text_ && !o.empty()) show_string(o[0], false);
    } else if (k == "'") {
      next_line();
      if (!o.empty()) show_string(o.back(), true);
    } else if (k == "\"") {
      if (!in_text_) return;
      if (o.size() >= 3) {
        if (auto v = o[0].number()) gs_.word_spacing = *v;
        if (auto v = o[1].number()) gs_.char_spacing = *v;
      }
      next_line();
      if (!o.empty()) show_string(o.back(), true);
    } else if (k == "TJ") {
      if (in_text_ && !o.empty() && o[0].is_array()) show_array(o[0]);
    }
  }

  static std::optional<float> first_number(const std::vector<ContentObject>& o) {
    return o.empty() ? std::nullopt : o[0].number();
  }

  void next_line() {
    const float lead = gs_.leading != 0 ? gs_.leading : kDefaultLeadingFactor * gs_.font_size;
    tlm_.e -= lead * tlm_.c;
    tlm_.f -= lead * tlm_.d;
    tm_ = tlm_;
  }

  Measure measure(std::string_view bytes) const {
    Measure m;
    m.metrics = fonts_.metrics(gs_.font_name);
    const bool two_byte = m.metrics && m.metrics->two_byte;
    m.codes = two_byte ? (bytes.size() + 1) / 2 : bytes.size();
    std::size_t spaces = 0;
    if (!two_byte) spaces = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
    m.estimate = static_cast<float>(m.codes) * (gs_.font_size * kEstimatedGlyphWidth + gs_.char_spacing) +
                 gs_.word_spacing * static_cast<float>(spaces);
    if (m.metrics) {
      m.advance =
          fonts::string_advance_width(bytes, *m.metrics, gs_.font_size, gs_.char_spacing, gs_.word_spacing);
      m.has_widths = true;
    }
    return m;
  }

  void advance_text(float distance) {
    const float d = distance * gs_.horizontal_scaling;
    tm_.e += d * tm_.a;
    tm_.f += d * tm_.b;
  }

  // The run matrix of a run starting `offset` along the baseline from `tm`.
  Matrix run_matrix(float offset) const {
    Matrix t = tm_;
    const float d = offset * gs_.horizontal_scaling;
    t.e += d * tm_.a;
    t.f += d * tm_.b;
    if (gs_.rise != 0) {
      t.e += gs_.rise * t.c;
      t.f += gs_.rise * t.d;
    }
    return multiply_matrices(t, gs_.ctm);
  }

  float run_size(const Matrix& m) const {
    return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d)) * std::fabs(gs_.font_size);
  }

  float char_estimate(std::string_view text) const {
    return static_cast<float>(text::char_count(text)) * gs_.font_size * kEstimatedGlyphWidth;
  }

  void show_string(const ContentObject& s, bool advance_without_text) {
    if (!s.is_string()) return;
    const Measure m = measure(s.bytes);
    if (!text_visible_) {
      if (!s.bytes.empty()) out_.has_invisible_text = true;
      advance_text(m.step());
      return;
    }
    auto decoded = fonts_.decode(gs_.font_name, s.bytes);
    if (!decoded) {
      if (advance_without_text) advance_text(m.step());
      return;
    }
    std::string text = text_utils::strip_control_chars(decoded->text);
    const Matrix rm = run_matrix(0);
    const float fallback = m.codes > 0 ? m.estimate : char_estimate(text);
    const RunBox box = text_run_box(rm, m.has_widths, m.advance, fallback, run_size(rm), gs_.horizontal_scaling);
    advance_text(m.step());
    if (is_blank(text)) return;
    push_item(std::move(text), decoded->symbols_remapped, box, run_size(rm));
  }

  void show_array(const ContentObject& array) {
    const fonts::FontMetrics* metrics = fonts_.metrics(gs_.font_name);
    float gap = kDefaultWordGap;
    if (metrics)
      gap = std::max(kMinWordGap,
                     static_cast<float>(metrics->space_width) * metrics->width_scale * 1000.0f * kSpaceWidthGapFraction);
    const bool spacing = text_visible_;
    const float split_gap = kSplitGapFactor * gap;

    std::vector<TjPiece> pieces;
    TjPiece piece;
    float pos = 0;
    bool seen_string = false;
    bool any_bytes = false;
    for (const auto& el : array.items) {
      if (auto n = el.number()) {
        const float next = pos - *n / 1000.0f * gs_.font_size;
        if (spacing && -*n > split_gap && !piece.text.empty() && !is_blank(piece.text)) {
          pieces.push_back(std::move(piece));
          piece = TjPiece{};
          piece.start = next;
        } else if (spacing && -*n > gap && !piece.text.empty() && piece.text.back() != ' ') {
          piece.text += ' ';
        }
        pos = next;
        continue;
      }
      if (!el.is_string()) continue;
      if (!el.bytes.empty()) any_bytes = true;
      const Measure m = measure(el.bytes);
      if (!seen_string && !el.bytes.empty()) {
        piece.start = pos;
        seen_string = true;
      }
      if (!m.has_widths) piece.estimated_width += m.estimate;
      if (text_visible_) {
        if (auto d = fonts_.decode(gs_.font_name, el.bytes)) {
          piece.text += text_utils::strip_control_chars(d->text);
          piece.remapped = piece.remapped || d->symbols_remapped;
        }
      }
      pos += m.step();
      // A piece ends where its last glyph does: kerning after it moves the
      // next text, not this piece's edge.
      piece.end = pos;
    }
    if (!text_visible_) {
      if (any_bytes) out_.has_invisible_text = true;
      advance_text(pos);
      return;
    }
    if (!is_blank(piece.text)) {
      pieces.push_back(std::move(piece));
    }
    for (auto& p : pieces) {
      const Matrix rm = run_matrix(p.start);
      float width = p.end - p.start;
      if (!metrics) {
        const bool same_sign = width != 0 && (width > 0) == (p.estimated_width > 0);
        if (!same_sign) width = p.estimated_width != 0 ? p.estimated_width : char_estimate(p.text);
      }
      const RunBox box = text_run_box(rm, metrics != nullptr, width, width, run_size(rm), gs_.horizontal_scaling);
      push_item(std::move(p.text), p.remapped, box, run_size(rm));
    }
    advance_text(pos);
  }

  void push_item(std::string text, bool remapped, const RunBox& box, float size) {
    TextItem item;
    item.text = std::move(text);
    item.font_resource = gs_.font_name;
    item.font = text_utils::starts_with_c0_or_c2(gs_.font_name) ? gs_.font_name : fonts_.display_name(gs_.font_name);
    item.kind = TextItemKind::Text;
    item.x = box.x;
    item.y = box.y;
    item.width = box.width;
    item.height = box.height;
    item.rotation = box.rotation;
    item.font_size = size;
    item.page = page_;
    item.render_mode = static_cast<std::uint8_t>(std::clamp(gs_.render_mode, 0, 7));
    item.measured_width = box.measured_width;
    item.symbols_remapped = remapped;
    push_text_item(out_.items, std::move(item));
  }

  ShownTextDecoder& fonts_;
  std::uint32_t page_;
  const ExtractionOptions& options_;
  GraphicsState gs_;
  std::vector<GraphicsState> stack_;
  std::size_t unsaved_depth_ = 0;
  Matrix tm_, tlm_;
  bool in_text_ = false;
  bool text_visible_ = true;
  ContentExtraction out_;
};

}  // namespace

ContentExtraction interpret_operations(const std::vector<ContentOperation>& ops, ShownTextDecoder& fonts,
                                       std::uint32_t page, const ExtractionOptions& options,
                                       const Matrix& initial_ctm) {
  return Interpreter(fonts, page, options, initial_ctm).run(ops);
}

}  // namespace folioscan::extractor
