// The byte scan of the content scan. Every position of the masked copy is
// looked at once (an operator found does not skip its remaining bytes), in
// three steps: text operators, keyword operators, path operators, then the
// painting follow-up. Operand readers look only between the operand floor
// (the position of the last operator that consumed operands) and the
// operator, so that one operator's operands are never read for another.
#include <cmath>
#include <optional>
#include <string_view>

#include "folioscan/common/content_bytes.h"
#include "folioscan/detector/byte_classes.h"
#include "folioscan/detector/clip_text.h"
#include "folioscan/detector/content_scan.h"
#include "folioscan/detector/form_expansion.h"
#include "folioscan/detector/operand_readers.h"
#include "folioscan/detector/operator_at.h"
#include "folioscan/detector/read_numbers.h"
#include "folioscan/detector/scan_coverage.h"
#include "folioscan/detector/scan_geometry.h"

namespace folioscan::detector::content_scan {
namespace {

enum class Paint : std::uint8_t { None, Stroke, Fill, FillStroke };

// What a path operator at one position did, for the painting follow-up.
struct PathStep {
  Paint paint = Paint::None;
  bool ends_path = false;
};

Matrix64 matrix_of(const Numbers& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

class OperatorScan {
 public:
  OperatorScan(std::string_view bytes, std::string_view masked, ContentScanState& state,
               const ResourceList& resources, ShownBytes& shown, FontNames& fonts)
      : bytes_(bytes), masked_(masked), st_(state), resources_(resources), shown_(shown), fonts_(fonts) {}

  OperatorCounts run() {
    for (p_ = 0; p_ < masked_.size(); ++p_) {
      const char b = masked_[p_];
      PathStep step;
      if (b == 'T' || b == '\'' || b == '"') {
        text_operator(b);
      } else {
        keyword_operator(b);
        step = path_operator(b);
      }
      follow_up(step);
    }
    return counts_;
  }

 private:
  // A closing boundary after an operator of n bytes at the current position.
  bool closes(std::size_t n) const {
    const std::size_t after = p_ + n;
    return after >= masked_.size() || content_mask::is_token_start_or_space(static_cast<unsigned char>(masked_[after]));
  }
  bool opens() const { return common::is_token_boundary_before(masked_, p_); }
  bool space_before() const {
    return p_ == 0 || common::is_content_white_space(static_cast<unsigned char>(masked_[p_ - 1]));
  }
  char at(std::size_t i) const { return i < masked_.size() ? masked_[i] : '\0'; }
  std::optional<Numbers> numbers(std::size_t k) const { return read_numbers(masked_, k, p_, floor_); }

  // --- text -----------------------------------------------------------------

  void text_operator(char b) {
    if (b != 'T') {
      if (!opens() || !closes(1)) return;
      if (!has_string_operand(masked_, p_, floor_)) return;
      next_line(0, -st_.leading);
      show_operator();
      return;
    }
    if (p_ + 1 >= masked_.size() || !closes(2)) return;
    switch (at(p_ + 1)) {
      case '*':
        if (opens()) next_line(0, -st_.leading);
        break;
      case 'd':
      case 'D':
        if (!opens()) break;
        if (auto v = numbers(2)) {
          if (at(p_ + 1) == 'D') st_.leading = -(*v)[1];
          next_line((*v)[0], (*v)[1]);
          floor_ = p_;
        }
        break;
      case 'L':
        if (!opens()) break;
        if (auto v = numbers(1)) {
          st_.leading = (*v)[0];
          floor_ = p_;
        }
        break;
      case 'm':
        if (!opens()) break;
        if (auto v = numbers(6)) {
          st_.text_matrix = st_.line_matrix = matrix_of(*v);
          st_.text_matrix_set = true;
          floor_ = p_;
        }
        break;
      case 'r':
        if (!opens()) break;
        if (auto v = numbers(1)) {
          const double mode = (*v)[0];
          if (mode >= 0 && mode <= 7 && mode == std::floor(mode)) st_.render_mode = static_cast<std::uint8_t>(mode);
          floor_ = p_;
        }
        break;
      case 'f':
        font_operator();
        break;
      case 'j':
      case 'J':
        if (has_string_operand(masked_, p_, floor_)) show_operator();
        break;
      default:
        break;
    }
  }

  void font_operator() {
    if (auto v = numbers(1)) st_.font_size = (*v)[0];
    if (auto name = font_name_operand(masked_, p_, floor_)) {
      fonts_.insert(std::move(*name));
      ++counts_.font_selections;
      floor_ = p_;
    }
  }

  // A text-showing operator whose string operand is there.
  void show_operator() {
    const std::size_t n = content_mask::shown_byte_count(masked_, bytes_, p_, floor_);
    if (n > 0) {
      ++counts_.text_ops;
      show_text(n);
      collect_shown_bytes(bytes_, p_, shown_, floor_);
    }
    floor_ = p_;
  }

  void next_line(double tx, double ty) {
    Matrix64 m = st_.text_matrix_set ? st_.line_matrix : Matrix64{};
    const double e = tx * m.a + ty * m.c + m.e, f = tx * m.b + ty * m.d + m.f;
    m.e = e;
    m.f = f;
    st_.line_matrix = st_.text_matrix = m;
    st_.text_matrix_set = true;
  }

  // Every byte counts as half an em; glyph widths are never looked at.
  std::optional<Rectangle> text_run_box(std::size_t n) const {
    if (!st_.font_size || !st_.text_matrix_set) return std::nullopt;
    const double s = std::fabs(*st_.font_size);
    return transform_bbox(multiply(st_.text_matrix, st_.ctm),
                          Rectangle{0, -0.25 * s, static_cast<double>(n) * 0.5 * s, s});
  }

  void show_text(std::size_t n) {
    ++st_.text_shows;
    if (st_.render_mode == 3) {
      ++st_.invisible_shows;
    } else if (st_.render_mode == 7) {
      ++st_.invisible_shows;
      add_clip_show(st_, text_run_box(n));
    } else if (st_.pending_clip_shows > 0) {
      if (auto box = text_run_box(n)) {
        const Rectangle i = intersection(*box, st_.clip_box);
        if (has_positive_extent(i)) reveal_clip_text(st_, i);
      } else {
        reveal_clip_text(st_, std::nullopt);
      }
    }
    if (st_.font_size && st_.text_matrix_set) {
      const double w = static_cast<double>(n) * std::fabs(*st_.font_size) * 0.5;
      st_.text_matrix.e += st_.text_matrix.a * w;
      st_.text_matrix.f += st_.text_matrix.b * w;
    }
  }

  // --- keywords -------------------------------------------------------------

  static bool starts_keyword(char b) {
    switch (b) {
      case 'B': case 'C': case 'D': case 'E': case 'G': case 'K': case 'Q': case 'R': case 'S':
      case 'c': case 'g': case 'k': case 'q': case 'r': case 's':
        return true;
      default:
        return false;
    }
  }

  void keyword_operator(char b) {
    if (!starts_keyword(b)) return;
    // The order matters where one keyword begins another ("sc" and "scn").
    static constexpr std::string_view kKeywords[] = {"cm", "Do", "sh", "BI", "BT", "ET", "scn", "sc", "SCN", "SC",
                                                     "cs", "g",  "rg", "k",  "CS", "G",  "RG",  "K",  "q",   "Q"};
    for (std::string_view kw : kKeywords) {
      if (kw[0] != b || !operator_at(masked_, p_, kw)) continue;
      keyword(kw);
      return;
    }
  }

  void keyword(std::string_view kw) {
    if (kw == "cm") {
      if (auto v = numbers(6)) {
        st_.ctm = multiply(matrix_of(*v), st_.ctm);
        floor_ = p_;
      }
    } else if (kw == "q") {
      push_graphics_state(st_);
    } else if (kw == "Q") {
      pop_graphics_state(st_);
    } else if (kw == "Do") {
      draw_xobject();
    } else if (kw == "sh") {
      if (has_positive_area(st_.clip_box)) reveal_clip_text(st_, st_.clip_box);
    } else if (kw == "BI") {
      if (st_.expand_xobjects) {
        ++counts_.inline_images;
        paint_image_unit_square(st_);
      }
    } else if (kw == "BT") {
      st_.text_matrix_set = false;
    } else if (kw == "ET") {
      st_.text_matrix_set = false;
      close_clip_block(st_);
    } else if (kw == "scn" || kw == "sc") {
      st_.fill_paints_image = pattern_colour();
    } else if (kw == "SCN" || kw == "SC") {
      st_.stroke_paints_image = pattern_colour();
    } else if (kw == "cs" || kw == "g" || kw == "rg" || kw == "k") {
      st_.fill_paints_image = false;
    } else {  // CS G RG K
      st_.stroke_paints_image = false;
    }
  }

  void draw_xobject() {
    auto name = content_mask::name_operand(masked_, p_, floor_);
    if (!name) return;
    floor_ = p_;
    if (!st_.expand_xobjects) return;
    auto xobject = find_xobject(*st_.document, resources_, *name);
    if (!xobject) return;
    if (xobject->is_image()) {
      paint_image_unit_square(st_);
    } else {
      expand_form_xobject(st_, xobject->stream, xobject->id, resources_);
    }
  }

  bool pattern_colour() {
    auto name = content_mask::name_operand(masked_, p_, floor_);
    floor_ = p_;
    return name && pattern_paints_image(st_, *name, resources_);
  }

  // --- paths ----------------------------------------------------------------

  PathStep path_operator(char b) {
    if (!space_before()) return {};
    const char next = at(p_ + 1);
    switch (b) {
      case 'm':
      case 'l':
        if (!closes(1)) return {};
        ++counts_.path_ops;
        if (auto v = numbers(2)) add_point((*v)[0], (*v)[1]);
        return {};
      case 'c':
        if (!closes(1)) return {};
        ++counts_.path_ops;
        ++counts_.curve_ops;
        if (auto v = numbers(6))
          for (std::size_t i = 0; i < 6; i += 2) add_point((*v)[i], (*v)[i + 1]);
        return {};
      case 'v':
      case 'y':
        if (!closes(1)) return {};
        ++counts_.curve_ops;
        if (auto v = numbers(4))
          for (std::size_t i = 0; i < 4; i += 2) add_point((*v)[i], (*v)[i + 1]);
        return {};
      case 'h':
        if (closes(1)) ++counts_.path_ops;
        return {};
      case 'r':
        if (next != 'e' || !closes(2)) return {};
        ++counts_.path_ops;
        if (auto v = numbers(4)) {
          const auto& n = *v;
          if (auto box = transform_bbox(st_.ctm, Rectangle{n[0], n[1], n[0] + n[2], n[1] + n[3]})) grow_path(*box);
        }
        return {};
      case 'S':
      case 's':
        return counted_paint(1, Paint::Stroke);
      case 'f':
        return next == '*' ? counted_paint(2, Paint::Fill) : counted_paint(1, Paint::Fill);
      case 'F':
        return counted_paint(1, Paint::Fill);
      case 'B':
        return next == '*' ? paint(2, Paint::FillStroke) : counted_paint(1, Paint::FillStroke);
      case 'b':
        return paint(next == '*' ? 2 : 1, Paint::FillStroke);
      case 'n':
        if (!closes(1)) return {};
        return {Paint::None, true};
      case 'W':
        if (closes(next == '*' ? 2 : 1)) st_.clip_pending = true;
        return {};
      default:
        return {};
    }
  }

  PathStep counted_paint(std::size_t n, Paint how) {
    if (!closes(n)) return {};
    ++counts_.path_ops;
    return paint_path(how);
  }
  PathStep paint(std::size_t n, Paint how) {
    if (!closes(n)) return {};
    return paint_path(how);
  }

  // Anything painted over clip text reveals it.
  PathStep paint_path(Paint how) {
    if (has_positive_area(st_.clip_box) && st_.path_box && touches(*st_.path_box, st_.clip_box))
      reveal_clip_text(st_, intersection(*st_.path_box, st_.clip_box));
    return {how, true};
  }

  void add_point(double x, double y) {
    if (auto box = transform_bbox(st_.ctm, Rectangle{x, y, x, y})) grow_path(*box);
  }
  void grow_path(const Rectangle& box) { st_.path_box = st_.path_box ? bounding_union(*st_.path_box, box) : box; }

  // A path filled or stroked with an image-painting pattern paints an image;
  // a path that ends applies its pending clip.
  void follow_up(const PathStep& step) {
    const bool fills = step.paint == Paint::Fill || step.paint == Paint::FillStroke;
    const bool strokes = step.paint == Paint::Stroke || step.paint == Paint::FillStroke;
    if (((fills && st_.fill_paints_image) || (strokes && st_.stroke_paints_image)) && st_.path_box) {
      const Rectangle r = intersection(*st_.path_box, st_.clip_box);
      if (has_positive_extent(r)) paint_image_region(st_, r);
    }
    if (!step.ends_path) return;
    if (st_.clip_pending) {
      const Rectangle old = st_.clip_box;
      std::optional<Rectangle> cut;
      if (st_.path_box) cut = intersection(old, *st_.path_box);
      st_.clip_box = cut && has_positive_extent(*cut) ? *cut : Rectangle{old.x0, old.y0, old.x0, old.y0};
      st_.clip_pending = false;
    }
    st_.path_box.reset();
  }

  std::string_view bytes_;
  std::string_view masked_;
  ContentScanState& st_;
  const ResourceList& resources_;
  ShownBytes& shown_;
  FontNames& fonts_;
  OperatorCounts counts_;
  std::size_t p_ = 0;
  std::size_t floor_ = 0;
};

}  // namespace

OperatorCounts scan_content_operators(std::string_view bytes, std::string_view masked, ContentScanState& state,
                                      const ResourceList& resources, ShownBytes& shown_bytes, FontNames& font_names) {
  // The two copies have one length; a shorter one bounds the walk.
  if (bytes.size() != masked.size()) {
    const std::size_t n = std::min(bytes.size(), masked.size());
    bytes = bytes.substr(0, n);
    masked = masked.substr(0, n);
  }
  return OperatorScan(bytes, masked, state, resources, shown_bytes, font_names).run();
}

}  // namespace folioscan::detector::content_scan
