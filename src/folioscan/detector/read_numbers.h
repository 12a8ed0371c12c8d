// Numeric operands read backwards from an operator of the byte scan.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace folioscan::detector::content_scan {

// Up to six numbers (cm, Tm and curves take the most); the first k are used.
using Numbers = std::array<double, 6>;

// The k numbers (k at most 6) standing right before position p of the masked
// content, in stream order, none of them below `floor`. Anything but plain
// decimal numbers between them and the operator (a name, a string, an array,
// "1-2", a lone ".") makes the read fail.
std::optional<Numbers> read_numbers(std::string_view masked, std::size_t k, std::size_t p, std::size_t floor);

}  // namespace folioscan::detector::content_scan
