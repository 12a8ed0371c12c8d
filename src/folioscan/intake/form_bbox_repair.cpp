// Selection and widening of zero-area form bounding boxes.
#include "folioscan/intake/form_bbox_repair.h"

#include <cmath>
#include <optional>
#include <vector>

#include "folioscan/extractor/extraction_log.h"

namespace folioscan::intake::form_bbox_repair {
namespace {

spdlog::logger& log() {
  static auto l = extractor::log::make("folioscan::form_bbox_repair");
  return *l;
}

// Follows a reference one step. Anything that is not a number, and NaN or infinity, gives nullopt,
// so one bad corner disqualifies the whole box.
std::optional<double> finite_number(const pdf::Object& o) {
  const auto v = o.resolved().as_number();
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

bool form_bbox_check(const pdf::Object& object) {
  if (!object.is_stream()) return false;
  const auto subtype = object.get("Subtype");
  if (!subtype || subtype->resolved().name_bytes() != "Form") return false;
  const auto bbox_entry = object.get("BBox");
  if (!bbox_entry) return false;
  const pdf::Object bbox = bbox_entry->resolved();
  if (!bbox.is_array() || bbox.size() != 4) return false;
  double v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = finite_number(bbox.at(i));
    if (!n) return false;
    v[i] = *n;
  }
  // The corners are x0 y0 x1 y1 and are compared exactly: [0 0 612 0] has equal y values and
  // qualifies, while [0 0 612 0.001] does not.
  return v[0] == v[2] || v[1] == v[3];
}

std::size_t widen_zero_area_form_bboxes(pdf::Document& doc) {
  // The ids are gathered before the first edit, so no check runs on a document that is already
  // partly changed.
  std::vector<pdf::ObjectId> selected;
  for (const auto id : doc.loaded_stream_ids()) {
    const auto object = doc.object(id);
    if (object.ok() && form_bbox_check(object.value())) selected.push_back(id);
  }
  // The new corners differ on both axes, so a form widened here no longer passes form_bbox_check.
  for (const auto id : selected)
    doc.set_integer_array_entry(id, "BBox", {-kWideBoxReach, -kWideBoxReach, kWideBoxReach, kWideBoxReach});
  if (!selected.empty()) log().debug("widened the zero-area BBox of {} form XObject(s)", selected.size());
  return selected.size();
}

}  // namespace folioscan::intake::form_bbox_repair
