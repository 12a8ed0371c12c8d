// The texts of the lines heading candidates point at.
#include "folioscan/markdown/heading/heading_routines.h"

#include "folioscan/extractor/char_classes.h"

namespace folioscan::markdown::heading {

std::set<std::string> candidate_line_texts(const std::vector<std::size_t>& candidate_lines,
                                           const LineRenderer& render_line) {
  std::set<std::string> out;
  for (std::size_t line : candidate_lines) out.emplace(extractor::chars::trim(render_line(line)));
  return out;
}

}  // namespace folioscan::markdown::heading
