// The texts of the page lines that heading candidates point at, which the
// Markdown heading stage compares against to find repeated headings.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace folioscan::markdown::heading {

// Renders the page line at a position as one Markdown string, style markup
// off (the line renderer of the Markdown stage).
using LineRenderer = std::function<std::string(std::size_t line)>;

// For each candidate (the position of its line among the page's lines), the
// rendered line trimmed of white space; duplicates collapse.
std::set<std::string> candidate_line_texts(const std::vector<std::size_t>& candidate_lines,
                                           const LineRenderer& render_line);

}  // namespace folioscan::markdown::heading
