// The whole-token test of the operator scan.
#include "folioscan/detector/operator_at.h"

namespace folioscan::detector::content_scan {
namespace {

bool is_white(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

bool operator_at(std::string_view content, std::size_t pos, std::string_view name) {
  // Testing `pos` first keeps the subtraction from wrapping, and subtracting avoids an overflow
  // that `pos + name.size()` could have.
  if (pos > content.size() || content.size() - pos < name.size()) return false;
  if (content.substr(pos, name.size()) != name) return false;
  if (pos > 0) {
    const char b = content[pos - 1];
    // A closing delimiter ends the operand by itself, so "Tj" matches in "(a)Tj" but not in "xTj".
    if (!is_white(b) && b != ')' && b != '>' && b != ']') return false;
  }
  const std::size_t after = pos + name.size();
  if (after < content.size()) {
    const char a = content[after];
    // Keeps a longer word such as "Tjx" from matching "Tj".
    if (!is_white(a) && a != '%' && a != '(' && a != '/' && a != '<' && a != '[') return false;
  }
  return true;
}

}  // namespace folioscan::detector::content_scan
