// The interpreter's operation loop: graphics and text state, paint, clips and
// paths, marked content, and XObject calls.
#include "folioscan/extractor/content_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "folioscan/extractor/interpreter.h"
#include "folioscan/extractor/item_routines.h"
#include "folioscan/extractor/keyword.h"

namespace folioscan::extractor {
namespace detail {
namespace {

// "T*" without a leading moves down this many font sizes.
constexpr float kDefaultLeadingFactor = 1.2f;
// A run whose baseline leans less than this (tan 20 degrees) counts as
// upright or as turned a quarter for the rotated-page decision.
constexpr float kRotationCone = 0.364f;
constexpr float kRadiansPerDegree = 0.017453292f;
// Decoding tallies kept when no glyph records are asked for.
constexpr std::size_t kMaxUnreadSideRecords = 64;

// A missing operand and one that is not a number both give the fallback, so callers choose it to
// decide what a malformed operand means.
float num(const std::vector<ContentObject>& ops, std::size_t i, float fallback) {
  if (i >= ops.size()) return fallback;
  auto v = ops[i].number();
  return v ? *v : fallback;
}

std::optional<float> first_number(const std::vector<ContentObject>& o) {
  return o.empty() ? std::nullopt : o[0].number();
}

// Converts by truncation, so 3.9 becomes 3. The bounds are tested first because casting a float
// outside the integer's range is undefined behaviour; 2147483647.0f itself rounds to 2^31, one
// past the maximum, hence >= and not >.
std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

const text_paint::PaintResources& no_paint() {
  static const text_paint::PaintResources kNone;
  return kNone;
}

}  // namespace

// A null form selects page rules throughout the interpreter; a non-null one selects form rules. A
// form inherits the state copied below, while font, size, leading and spacings start at their
// defaults.
Interpreter::Interpreter(const ContentResources& res, std::uint32_t page, const ExtractionOptions& options,
                         const Matrix& ctm, const FormEntry* form)
    : res_(res), side_records_(res.fonts.side_records()), page_(page), options_(options), form_(form != nullptr), depth_(form ? form->depth : 0),
      paths_(page) {
  gs_.ctm = ctm;
  if (form) {
    gs_.render_mode = form->render_mode;
    gs_.rise = form->rise;
    gs_.horizontal_scaling = form->horizontal_scaling;
    gs_.white_fill = form->white_fill;
    gs_.paint = form->paint;
  }
}

// Moves out_ away at the end, so an interpreter can be run once. A form spends one unit of the
// shared budget per operation and stops with truncated set when none is left; page operations are
// not charged here.
RawContent Interpreter::run(const std::vector<ContentOperation>& ops) {
  for (const auto& op : ops) {
    // Must come before dispatch: items pushed by the previous operation take the clip still held
    // in op_clip_, which dispatch overwrites.
    pad_item_lists();
    if (form_) {
      // Dereferenced without a test because do_xobject does not enter a form when the budget is
      // null.
      ExpansionBudget& b = *res_.budget;
      if (b.operations >= b.max_operations) {
        b.truncated = true;
        break;
      }
      ++b.operations;
    }
    dispatch(op);
  }
  // The loop pads only ahead of an operation, so the items of the last one are completed here.
  pad_item_lists();
  if (!form_) {
    if (side_records_ && options_.collect_glyph_records) out_.pending_records = std::exchange(*side_records_, {});
    out_.rects = paths_.chosen_rects();
    out_.decoration = paths_.decoration_rects();
    out_.lines = std::move(paths_.lines());
    out_.segments = std::move(paths_.segments());
  }
  return std::move(out_);
}

// Keeps out_.clips, and out_.side_records when they are collected, parallel to out_.items.
void Interpreter::pad_item_lists() {
  const std::size_t n = out_.items.size();
  while (out_.clips.size() < n) out_.clips.push_back(op_clip_);
  if (!side_records_) return;
  if (!options_.collect_glyph_records) {
    // Nobody reads the tallies: keep them from piling up over the page, but
    // leave a short list alone, since decoding adds to its last entry in place.
    if (side_records_->size() > kMaxUnreadSideRecords) side_records_->clear();
    return;
  }
  // The first item an operation pushed takes what its strings' decoding
  // tallied; tallies of strings that made no item wait for the next item.
  if (out_.side_records.size() < n) {
    // If an operation raised the item count from 3 to 5, entry 3 takes all pending tallies and the
    // resize adds an empty entry 4. The exchange leaves the shared list empty for the next
    // strings.
    out_.side_records.push_back(std::exchange(*side_records_, {}));
    out_.side_records.resize(n);
  }
}

// A page tallies the run's direction at once. A form only records the angle, which the page-level
// run_form later passes to count_angle. A negative size times scaling mirrors the text, so the
// baseline is reversed before its direction is judged.
void Interpreter::count_rotation(const Matrix& m) {
  if (form_) {
    float bx = m.a, by = m.b;
    if (gs_.font_size * gs_.horizontal_scaling < 0) bx = -bx, by = -by;
    out_.run_angles.push_back(run_angle_degrees(bx, by));
    return;
  }
  // Absolute values make upside-down text count as upright too. With a = 10, b = 3 passes (3 <=
  // 3.64), while b = 10 fits neither cone and is not tallied.
  if (std::fabs(m.b) <= kRotationCone * std::fabs(m.a)) {
    ++out_.upright;
  } else if (std::fabs(m.a) <= kRotationCone * std::fabs(m.b)) {
    const float b = gs_.font_size * gs_.horizontal_scaling < 0 ? -m.b : m.b;
    if (b > 0) ++out_.turned_ccw;
    else ++out_.turned_cw;
  }
}

// Applies the cones of count_rotation to an angle brought up from a form. At 90 degrees the sine
// is 1 and the cosine about 0, so the run counts as turned counter-clockwise.
void Interpreter::count_angle(float degrees) {
  const float s = std::sin(degrees * kRadiansPerDegree), c = std::cos(degrees * kRadiansPerDegree);
  if (std::fabs(s) <= kRotationCone * std::fabs(c)) ++out_.upright;
  else if (std::fabs(c) <= kRotationCone * std::fabs(s)) (s > 0 ? out_.turned_ccw : out_.turned_cw) += 1;
}

// Moves along the line matrix's own vertical axis (c, d), so rotated or scaled text steps
// correctly. With no leading, size 10 and an identity matrix, f drops by 12. The text matrix then
// restarts from the line start.
void Interpreter::next_line() {
  const float lead = gs_.leading != 0 ? gs_.leading : kDefaultLeadingFactor * gs_.font_size;
  tlm_.e -= lead * tlm_.c;
  tlm_.f -= lead * tlm_.d;
  tm_ = tlm_;
}

void Interpreter::dispatch(const ContentOperation& op) {
  const auto& o = op.operands;
  const std::string_view name = op.op;
  const Keyword k(name);
  if (!form_) {
    // The tracker sees each page operator before the clip is read. Only text-showing operators get
    // a clip; for others it is reset, so that an image placeholder does not inherit the clip of
    // earlier text.
    clip_.observe(name, o, gs_.ctm);
    if (k == "Tj" || k == "TJ" || k == "'" || k == "\"") op_clip_ = clip_.text_clip();
    else op_clip_.reset();
  }
  text_paint::apply_paint_operator(gs_.paint, name, o, res_.paint ? *res_.paint : no_paint());
  // Computed before the operator acts, so a Tr takes effect from the next operation on. Mode 3 is
  // invisible text.
  text_visible_ = gs_.render_mode != 3 || options_.keep_invisible_text;
  if (k == "Tj") {
    // With surplus operands a form shows the last one and a page the first.
    if (in_text_ && !o.empty()) show_string(form_ ? o.back() : o.front(), false);
  } else if (k == "TJ") {
    if (in_text_ && !o.empty() && o[0].is_array()) show_array(o[0]);
  } else if (k == "'") {
    next_line();
    // The line move above happens even outside a text object. There, a page still shows the string
    // but a form does not.
    if (!o.empty() && (!form_ || in_text_)) show_string(o.back(), true);
  } else if (k == "\"") {
    // Outside a text object a page ignores the operator entirely, while a form still takes the
    // spacings and the line move but shows nothing.
    if (!in_text_ && !form_) return;
    if (o.size() >= 3) {
      if (auto v = o[0].number()) gs_.word_spacing = *v;
      if (auto v = o[1].number()) gs_.char_spacing = *v;
    }
    next_line();
    if (!o.empty() && in_text_) show_string(o.back(), true);
  } else if (k == "BMC" || k == "BDC") {
    if (!form_) begin_marked(o, k == "BDC");
  } else if (k == "EMC") {
    if (!form_) end_marked();
  } else if (k == "Do") {
    pending_run_.reset();
    do_xobject(o);
  } else if (k == "m" || k == "l" || k == "c" || k == "v" || k == "y" || k == "h" || k == "re" || k == "S" || k == "s" || k == "f" || k == "F" ||
             k == "f*" || k == "B" || k == "B*" || k == "b" || k == "b*" || k == "n" || k == "W" || k == "W*") {
    if (!form_) paths_.apply(name, o, gs_.ctm, gs_.line_width);
  } else {
    state_operator(name, o);
  }
}

void Interpreter::state_operator(std::string_view name, const std::vector<ContentObject>& o) {
  const Keyword k(name);
  if (k == "q") {
    // A q beyond the depth limit is counted instead of saved, so its matching Q is absorbed by the
    // counter. After two such q, the next two Q restore nothing and the third pops the stack.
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
    if (o.size() >= 6) {
      // Stands in for a non-numeric scale operand: 1 keeps a page's axis, 0 collapses it in a
      // form.
      const float one = form_ ? 0.0f : 1.0f;
      Matrix m{num(o, 0, one), num(o, 1, 0), num(o, 2, 0), num(o, 3, one), num(o, 4, 0), num(o, 5, 0)};
      // The new matrix goes on the left, so it applies to coordinates before the existing CTM
      // does.
      gs_.ctm = multiply_matrices(m, gs_.ctm);
    }
  } else if (k == "w") {
    if (!form_)
      if (auto v = first_number(o)) gs_.line_width = *v;
  } else if (k == "g") {
    if (auto v = first_number(o)) gs_.white_fill = *v > 0.95f;
  } else if (k == "rg") {
    if (o.size() >= 3) gs_.white_fill = num(o, 0, 0) > 0.95f && num(o, 1, 0) > 0.95f && num(o, 2, 0) > 0.95f;
  } else if (k == "k") {
    // No ink is white in CMYK, so all four components must be near 0. The fallback of 1 makes a
    // non-numeric component count as not white.
    if (o.size() >= 4)
      gs_.white_fill = num(o, 0, 1) < 0.05f && num(o, 1, 1) < 0.05f && num(o, 2, 1) < 0.05f && num(o, 3, 1) < 0.05f;
  } else if (k == "sc" || k == "scn") {
    // The number of numeric operands picks the test: four are read as CMYK, three as RGB, and any
    // other count, such as a lone pattern name, is taken as not white.
    std::vector<float> v;
    for (const auto& x : o)
      if (auto n = x.number()) v.push_back(*n);
    if (v.size() == 4) gs_.white_fill = std::all_of(v.begin(), v.end(), [](float c) { return c < 0.05f; });
    else if (v.size() == 3) gs_.white_fill = std::all_of(v.begin(), v.end(), [](float c) { return c > 0.95f; });
    else gs_.white_fill = false;
  } else if (k == "BT") {
    tm_ = tlm_ = Matrix{};
    in_text_ = true;
    if (!form_) gs_.render_mode = 0;
  } else if (k == "ET") {
    pending_run_.reset();
    in_text_ = false;
  } else if (k == "Tf") {
    if (o.size() >= 2) {
      if (o[0].is_name()) gs_.font_name = o[0].bytes;
      // A size that is not a number leaves a page's size unchanged but sets 12 in a form.
      if (auto v = o[1].number()) gs_.font_size = *v;
      else if (form_) gs_.font_size = 12.0f;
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
      // The offset is in line-matrix units: with a = d = 2 and b = c = 0, an operand pair 5 -3
      // adds 10 to e and -6 to f. TD would also set the leading to 3.
      tlm_.e += tx * tlm_.a + ty * tlm_.c;
      tlm_.f += tx * tlm_.b + ty * tlm_.d;
      tm_ = tlm_;
      if (k == "TD") gs_.leading = -ty;
    }
  } else if (k == "Tm") {
    if (o.size() >= 6)
      tm_ = tlm_ = Matrix{num(o, 0, 1), num(o, 1, 0), num(o, 2, 0), num(o, 3, 1), num(o, 4, 0), num(o, 5, 0)};
  } else if (k == "T*") {
    next_line();
  }
}

void Interpreter::image_placeholder(const std::string& name) {
  // An image fills the unit square, so its box is the extent of the four transformed corners. For
  // a = 0, b = 200, c = -100, d = 0, e = 300, f = 50, x is 200, y is 50, width 100 and height 200.
  const Matrix& m = gs_.ctm;
  const float xs[4] = {m.e, m.e + m.a, m.e + m.c, m.e + m.a + m.c};
  const float ys[4] = {m.f, m.f + m.b, m.f + m.d, m.f + m.b + m.d};
  common::TextItem item;
  item.text = "[Image: " + name + "]";
  item.kind = common::TextItemKind::Image;
  item.x = *std::min_element(xs, xs + 4);
  item.y = *std::min_element(ys, ys + 4);
  item.width = *std::max_element(xs, xs + 4) - item.x;
  item.height = *std::max_element(ys, ys + 4) - item.y;
  item.page = page_;
  item.measured_width = true;
  if (!form_) item.mcid = innermost_mcid();
  if (span_.in_span) span_.image = true;
  common::push_text_item(out_.items, std::move(item));
}

void Interpreter::do_xobject(const std::vector<ContentObject>& o) {
  if (o.empty() || !o[0].is_name() || !res_.xobjects) return;
  auto it = res_.xobjects->find(o[0].bytes);
  if (it == res_.xobjects->end()) return;
  if (!it->second.is_form) {
    image_placeholder(o[0].bytes);
    return;
  }
  if (!res_.forms || !res_.budget) return;
  // A form called from the page has depth 0 and each nested call adds 1; the limit also ends forms
  // that call themselves.
  if (form_ && depth_ >= kMaxFormDepth) return;
  ExpansionBudget& b = *res_.budget;
  if (b.invocations >= b.max_invocations || b.operations >= b.max_operations) {
    b.truncated = true;
    return;
  }
  ++b.invocations;
  if (const FormContent* form = res_.forms->form(it->second.id)) run_form(*form);
}

// Runs the form in a new interpreter and merges its result into out_. The state is handed over by
// copy, so changes made inside the form do not reach the caller's gs_.
void Interpreter::run_form(const FormContent& form) {
  FormEntry entry{static_cast<std::uint8_t>(form_ ? depth_ + 1 : 0), gs_.render_mode, gs_.rise,
                  gs_.horizontal_scaling, gs_.white_fill, gs_.paint};
  ContentResources nested{*form.fonts, &form.styles, &form.paint, &form.xobjects, res_.forms, res_.budget};
  // The form's decodings and the caller's share one list of pending tallies:
  // the form's first item takes the caller's, and what no form item took
  // stays pending for the caller.
  std::vector<GlyphSideRecord>* form_records = form.fonts->side_records();
  const bool share = options_.collect_glyph_records && side_records_ && form_records;
  if (share) *form_records = std::exchange(*side_records_, {});
  // The form matrix applies first, then the caller's CTM.
  RawContent r = Interpreter(nested, page_, options_, multiply_matrices(form.matrix, gs_.ctm), &entry).run(form.ops);
  if (share) *side_records_ = std::exchange(*form_records, {});
  else if (form_records) form_records->clear();
  // Read before the form's items are appended, because the form's indices start at 0: with 10
  // items already present, its index 2 must become 12.
  const std::size_t base = out_.items.size();
  for (auto [from, to] : {std::pair{&r.rtl_forward, &out_.rtl_forward}, std::pair{&r.rtl_backward, &out_.rtl_backward},
                          std::pair{&r.rtl_forward_painted, &out_.rtl_forward_painted}})
    rebase_indices(std::move(*from), base, *to);
  if (form_) out_.run_angles.insert(out_.run_angles.end(), r.run_angles.begin(), r.run_angles.end());
  else
    for (float a : r.run_angles) count_angle(a);
  out_.has_invisible_text = out_.has_invisible_text || r.has_invisible_text;
  for (auto& item : r.items) {
    common::push_text_item(out_.items, std::move(item));
    // Form items carry no clip. Adding the entry here keeps the lists parallel, so pad_item_lists
    // finds nothing to fill for them.
    out_.clips.push_back(std::nullopt);
  }
  if (options_.collect_glyph_records) {
    // Both lists may be shorter than their items when no tallies were tracked; filling them first
    // keeps each record at its item's index.
    r.side_records.resize(r.items.size());
    out_.side_records.resize(base);
    for (auto& records : r.side_records) out_.side_records.push_back(std::move(records));
  }
}

}  // namespace detail

RawContent interpret_content(const std::vector<ContentOperation>& ops, const ContentResources& resources,
                             std::uint32_t page, const ExtractionOptions& options, const Matrix& initial_ctm) {
  return detail::Interpreter(resources, page, options, initial_ctm, nullptr).run(ops);
}

// Supplies only the fonts as resources and returns the items, rectangles, lines and invisible-text
// flag; the other raw results are discarded.
ContentExtraction interpret_operations(const std::vector<ContentOperation>& ops, ShownTextDecoder& fonts,
                                       std::uint32_t page, const ExtractionOptions& options,
                                       const Matrix& initial_ctm) {
  ContentResources res{fonts};
  RawContent raw = interpret_content(ops, res, page, options, initial_ctm);
  ContentExtraction out;
  out.items = std::move(raw.items);
  out.rects = std::move(raw.rects);
  out.lines = std::move(raw.lines);
  out.has_invisible_text = raw.has_invisible_text;
  return out;
}

}  // namespace folioscan::extractor
