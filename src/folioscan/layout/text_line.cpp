// Line records and the measures taken over lists of them.
#include "folioscan/layout/text_line.h"

#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {

const char* region_kind_name(RegionKind kind) { return kind == RegionKind::FullWidth ? "FullWidth" : "Column"; }

std::vector<float> line_y_values(const std::vector<TextLine>& lines) {
  std::vector<float> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.y);
  return out;
}

float mean_line_spacing(const std::vector<TextLine>& lines) { return mean_line_pitch(line_y_values(lines)); }

}  // namespace folioscan::layout
