// The section numbers a heading starts with ("3.1.2 Results"), and the
// nesting of numbered headings in one render.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace folioscan::markdown::convert {

// The section numbers a heading starts with ("3.1.2" or "3.1.2."; each
// number of one to three figures, then a space and a title); none for an
// unnumbered heading.
std::optional<std::vector<std::uint32_t>> heading_section_numbers(std::string_view text);

// Numbered headings of one render nest by their numbers: "3.1.2.1" under
// "3.1.2" is a level below it, whatever their sizes (one size and weight for
// both, or a size tier taken by the body) would give. A level already below
// its parent's is kept.
class SectionNesting {
 public:
  std::uint32_t level_of(std::string_view text, std::uint32_t level);

 private:
  struct Open {
    std::vector<std::uint32_t> numbers;
    std::uint32_t level = 0;
  };
  std::vector<Open> open_;  // the chain of sections the last heading is in
};

}  // namespace folioscan::markdown::convert
