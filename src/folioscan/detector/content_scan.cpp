// The page content scan over the extractor's content tokenizer.
#include "folioscan/detector/content_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/detector/object_lookup.h"
#include "folioscan/extractor/content_decode.h"
#include "folioscan/extractor/page_box.h"

namespace folioscan::detector::content_scan {
namespace {

using extractor::ContentObject;
using extractor::ContentOperation;

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// m applied first, then n.
Matrix multiply(const Matrix& m, const Matrix& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// The box around the rectangle's corners under m; none when not finite.
std::optional<Rect> transform_bbox(const Rect& r, const Matrix& m) {
  Rect out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (double x : {r.x0, r.x1})
    for (double y : {r.y0, r.y1}) {
      const double tx = x * m.a + y * m.c + m.e, ty = x * m.b + y * m.d + m.f;
      if (!std::isfinite(tx) || !std::isfinite(ty)) return std::nullopt;
      out = {std::min(out.x0, tx), std::min(out.y0, ty), std::max(out.x1, tx), std::max(out.y1, ty)};
    }
  return out;
}

Rect intersect(const Rect& p, const Rect& q) {
  return {std::max(p.x0, q.x0), std::max(p.y0, q.y0), std::min(p.x1, q.x1), std::min(p.y1, q.y1)};
}
bool has_area(const Rect& r) { return r.x1 - r.x0 > 0 && r.y1 - r.y0 > 0; }

// The last k operands as numbers; none unless all k are numbers.
template <std::size_t K>
std::optional<std::array<double, K>> last_numbers(const std::vector<ContentObject>& ops) {
  if (ops.size() < K) return std::nullopt;
  std::array<double, K> out{};
  for (std::size_t i = 0; i < K; ++i) {
    auto n = ops[ops.size() - K + i].number();
    if (!n) return std::nullopt;
    out[i] = *n;
  }
  return out;
}

Matrix matrix_of(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

// A dictionary entry of k numbers (references followed); none otherwise.
template <std::size_t K>
std::optional<std::array<double, K>> dict_numbers(const pdf::Object& dict, std::string_view key) {
  auto v = dict.get(key);
  if (!v) return std::nullopt;
  pdf::Object arr = v->resolved();
  if (!arr.is_array() || arr.size() < K) return std::nullopt;
  std::array<double, K> out{};
  for (std::size_t i = 0; i < K; ++i) {
    auto n = arr.at(i).resolved().as_number();
    if (!n) return std::nullopt;
    out[i] = *n;
  }
  return out;
}

std::optional<pdf::Object> resolved_dict(const std::optional<pdf::Object>& o) {
  if (!o) return std::nullopt;
  pdf::Object r = o->resolved();
  if (!r.is_dictionary()) return std::nullopt;
  return r;
}

bool is_path_counted(std::string_view op) {
  return op == "m" || op == "l" || op == "c" || op == "h" || op == "re" || op == "S" || op == "s" || op == "f" ||
         op == "f*" || op == "F" || op == "B";
}
bool is_painting(std::string_view op) {
  return op == "S" || op == "s" || op == "f" || op == "f*" || op == "F" || op == "B" || op == "B*" || op == "b" ||
         op == "b*";
}

struct Graphics {
  Matrix ctm;
  Rect clip;
  std::uint8_t render_mode = 0;
};

class Scanner {
 public:
  Scanner(ContentScanState& state, bool expand_xobjects) : st_(state), expand_(expand_xobjects) {
    gs_.clip = state.page_box;
  }

  // One content stream of the page; `tables` is filled only for the page's
  // own streams.
  OperatorCounts scan_stream(std::string_view bytes, const ResourceList& resources, ClassifierTables* tables) {
    OperatorCounts counts;
    auto decoded = extractor::content_decode::decode_operations(bytes, kMaxStreamOperations);
    if (decoded.status != extractor::ContentDecodeStatus::Decoded) {
      st_.truncated = true;
      return counts;
    }
    for (const auto& op : decoded.operations) step(op, resources, tables, counts);
    return counts;
  }

  // Decoded content charged to the byte budget; none when refused or unreadable.
  std::optional<std::string> fetch(const pdf::Object& stream) {
    if (st_.budget_exhausted) {
      st_.truncated = true;
      return std::nullopt;
    }
    const std::uint64_t left = st_.byte_budget > st_.bytes_used ? st_.byte_budget - st_.bytes_used : 0;
    const auto limit = static_cast<std::size_t>(std::min(left, kMaxFetchBytes));
    auto data = stream.stream_data(limit);
    if (!data.ok() && data.error().kind != pdf::PdfErrorKind::LimitExceeded) data = stream.raw_stream_data(limit);
    if (!data.ok()) {
      if (data.error().kind == pdf::PdfErrorKind::LimitExceeded) {
        st_.budget_exhausted = true;
        st_.truncated = true;
      }
      return std::nullopt;
    }
    st_.bytes_used += data->size();
    return std::move(*data);
  }

 private:
  void step(const ContentOperation& o, const ResourceList& resources, ClassifierTables* tables, OperatorCounts& counts) {
    const std::string_view op = o.op;
    if (is_path_counted(op)) ++counts.path_ops;
    if (op == "q") {
      save();
    } else if (op == "Q") {
      restore();
    } else if (op == "cm") {
      if (auto v = last_numbers<6>(o.operands)) gs_.ctm = multiply(matrix_of(*v), gs_.ctm);
    } else if (op == "Tr") {
      if (auto v = last_numbers<1>(o.operands); v && (*v)[0] >= 0 && (*v)[0] <= 7 && (*v)[0] == std::floor((*v)[0]))
        gs_.render_mode = static_cast<std::uint8_t>((*v)[0]);
    } else if (op == "Tf") {
      if (o.operands.size() >= 2 && o.operands[o.operands.size() - 2].is_name()) {
        ++counts.font_selections;
        if (tables) tables->font_names.insert(o.operands[o.operands.size() - 2].bytes);
      }
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      show(o, tables, counts);
    } else if (op == "m" || op == "l") {
      if (auto v = last_numbers<2>(o.operands)) add_point((*v)[0], (*v)[1]);
    } else if (op == "c") {
      if (auto v = last_numbers<6>(o.operands))
        for (std::size_t i = 0; i < 6; i += 2) add_point((*v)[i], (*v)[i + 1]);
    } else if (op == "v" || op == "y") {
      if (auto v = last_numbers<4>(o.operands))
        for (std::size_t i = 0; i < 4; i += 2) add_point((*v)[i], (*v)[i + 1]);
    } else if (op == "re") {
      if (auto v = last_numbers<4>(o.operands))
        if (auto b = transform_bbox({(*v)[0], (*v)[1], (*v)[0] + (*v)[2], (*v)[1] + (*v)[3]}, gs_.ctm)) grow_path(*b);
    } else if (op == "W" || op == "W*") {
      clip_pending_ = true;
    } else if (is_painting(op) || op == "n") {
      end_path();
    } else if (op == "Do" && expand_) {
      if (!o.operands.empty() && o.operands.back().is_name()) draw_xobject(o.operands.back().bytes, resources);
    } else if (op == "BI" && expand_) {
      ++counts.inline_images;
      paint_image();
    }
  }

  void show(const ContentOperation& o, ClassifierTables* tables, OperatorCounts& counts) {
    if (o.operands.empty()) return;
    const ContentObject& last = o.operands.back();
    std::vector<const std::string*> strings;
    if (o.op == "TJ") {
      if (!last.is_array()) return;
      for (const auto& el : last.items)
        if (el.is_string()) strings.push_back(&el.bytes);
    } else if (last.is_string()) {
      strings.push_back(&last.bytes);
    }
    std::size_t shown = 0;
    for (const auto* s : strings) shown += s->size();
    if (shown == 0) return;
    ++counts.text_ops;
    ++st_.text_shows;
    if (gs_.render_mode == 3 || gs_.render_mode == 7) ++st_.invisible_shows;
    if (tables)
      for (const auto* s : strings)
        for (char c : *s) tables->shown_bytes.insert(static_cast<std::uint8_t>(c));
  }

  void save() {
    if (saved_.size() >= kMaxSavedStates) {
      ++unpushed_saves_;
      st_.truncated = true;
      return;
    }
    saved_.push_back(gs_);
  }
  void restore() {
    if (unpushed_saves_ > 0) {
      --unpushed_saves_;
      return;
    }
    if (saved_.size() <= base_depth_) return;
    gs_ = saved_.back();
    saved_.pop_back();
  }

  void add_point(double x, double y) {
    if (auto b = transform_bbox({x, y, x, y}, gs_.ctm)) grow_path(*b);
  }
  void grow_path(const Rect& b) {
    path_ = path_ ? Rect{std::min(path_->x0, b.x0), std::min(path_->y0, b.y0), std::max(path_->x1, b.x1),
                         std::max(path_->y1, b.y1)}
                  : b;
  }
  void end_path() {
    if (clip_pending_) {
      const Rect old = gs_.clip;
      std::optional<Rect> cut;
      if (path_) cut = intersect(old, *path_);
      gs_.clip = cut && has_area(*cut) ? *cut : Rect{old.x0, old.y0, old.x0, old.y0};
      clip_pending_ = false;
    }
    path_.reset();
  }

  // An image drawn as the unit square under the CTM, kept to the clip.
  void paint_image() {
    auto b = transform_bbox({0, 0, 1, 1}, gs_.ctm);
    if (!b) return;
    const Rect r = intersect(*b, gs_.clip);
    if (!has_area(r)) return;
    st_.region_painted = true;
    const Matrix& m = gs_.ctm;
    // A rotated image covers less than its box.
    st_.coverage.painted_area += std::min((r.x1 - r.x0) * (r.y1 - r.y0), std::fabs(m.a * m.d - m.b * m.c));
    st_.coverage.mark(st_.page_box, r);
  }

  void draw_xobject(const std::string& name, const ResourceList& resources) {
    for (const auto& res : resources) {
      auto table = resolved_dict(res.get("XObject"));
      if (!table) continue;
      auto entry = table->get(name);
      if (!entry) continue;
      pdf::Object xobject = entry->resolved();
      if (!xobject.is_stream()) continue;
      auto subtype = xobject.stream_dict().get("Subtype");
      const auto kind = subtype ? subtype->name_bytes() : std::nullopt;
      if (kind == "Image") {
        paint_image();
        return;
      }
      if (kind == "Form" && entry->reference_id()) {
        expand_form(xobject, *entry->reference_id(), resources);
        return;
      }
    }
  }

  void expand_form(const pdf::Object& form, pdf::ObjectId id, const ResourceList& resources) {
    if (std::find(stack_.begin(), stack_.end(), id) != stack_.end()) return;
    if (st_.expansions >= kMaxExpansions || saved_.size() >= kMaxSavedStates) {
      st_.truncated = true;
      return;
    }
    ++st_.expansions;
    const std::size_t outer_base = base_depth_;
    save();
    base_depth_ = saved_.size();
    run_form(form, id, resources);
    while (unpushed_saves_ > 0 || saved_.size() > base_depth_) restore();
    base_depth_ = outer_base;
    restore();
  }

  void run_form(const pdf::Object& form, pdf::ObjectId id, const ResourceList& resources) {
    const pdf::Object dict = form.stream_dict();
    if (auto m = dict_numbers<6>(dict, "Matrix")) gs_.ctm = multiply(matrix_of(*m), gs_.ctm);
    if (auto bbox = dict_numbers<4>(dict, "BBox")) {
      auto b = transform_bbox({(*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]}, gs_.ctm);
      if (!b) return;
      const Rect r = intersect(*b, gs_.clip);
      if (!has_area(r)) return;
      gs_.clip = r;
    }
    ResourceList inner;
    if (auto own = resolved_dict(dict.get("Resources"))) inner.push_back(*own);
    inner.insert(inner.end(), resources.begin(), resources.end());
    auto bytes = fetch(form);
    if (!bytes) return;
    stack_.push_back(id);
    scan_stream(*bytes, inner, nullptr);
    stack_.pop_back();
  }

  ContentScanState& st_;
  bool expand_;
  Graphics gs_;
  std::vector<Graphics> saved_;
  std::uint32_t unpushed_saves_ = 0;
  std::size_t base_depth_ = 0;
  std::optional<Rect> path_;
  bool clip_pending_ = false;
  std::vector<pdf::ObjectId> stack_;  // forms being expanded, innermost last
};

void add_counts(OperatorCounts& total, const OperatorCounts& c) {
  total.text_ops += c.text_ops;
  total.inline_images += c.inline_images;
  total.path_ops += c.path_ops;
  total.font_selections += c.font_selections;
}

}  // namespace

ContentScanState scan_page(const pdf::Document& doc, pdf::ObjectId page, ClassifierTables& tables) {
  ContentScanState st;
  const auto box = extractor::kDefaultPageBox;
  st.page_box = {box.x0, box.y0, box.x1, box.y1};
  auto dict = get_dictionary_opt(doc, page);
  if (!dict) return st;
  if (auto b = extractor::page_box(*dict)) st.page_box = {b->x0, b->y0, b->x1, b->y1};
  ResourceList resources;
  if (auto res = doc.page_resources(pdf::Page{0, page, *dict}); res.ok()) {
    if (res->own) resources.push_back(*res->own);
    resources.insert(resources.end(), res->inherited_dicts.begin(), res->inherited_dicts.end());
  }
  std::vector<pdf::Object> streams;
  if (auto contents = dict->get("Contents")) {
    pdf::Object c = contents->resolved();
    if (c.is_array()) {
      for (const auto& s : c.items()) streams.push_back(s.resolved());
    } else {
      streams.push_back(c);
    }
  }
  Scanner scanner(st, true);
  for (const auto& s : streams) {
    if (!s.is_stream()) continue;
    auto bytes = scanner.fetch(s);
    if (!bytes) continue;
    add_counts(st.stream_totals, scanner.scan_stream(*bytes, resources, &tables));
  }
  return st;
}

OperatorCounts count_stream_operators(const pdf::Document&, std::string_view bytes, const ResourceList& resources,
                                      std::set<std::uint8_t>& shown_bytes, std::set<std::string>& font_names) {
  ContentScanState st;
  const auto box = extractor::kDefaultPageBox;
  st.page_box = {box.x0, box.y0, box.x1, box.y1};
  ClassifierTables tables;
  Scanner scanner(st, false);
  const OperatorCounts counts = scanner.scan_stream(bytes, resources, &tables);
  shown_bytes.insert(tables.shown_bytes.begin(), tables.shown_bytes.end());
  font_names.insert(tables.font_names.begin(), tables.font_names.end());
  return counts;
}

bool coverage_test(const ContentScanState& state) { return covers_half(state.coverage, state.page_box); }

}  // namespace folioscan::detector::content_scan
