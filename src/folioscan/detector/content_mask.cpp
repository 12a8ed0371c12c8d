// The masked copy of a content stream, in one left-to-right walk.
#include "folioscan/detector/content_mask.h"

#include <optional>

#include "folioscan/detector/byte_classes.h"

namespace folioscan::detector::content_mask {
namespace {

using common::is_content_white_space;
using common::is_token_boundary_before;

class Masker {
 public:
  Masker(std::string_view content, const ColorSpaceResolver& resolve)
      : in_(content), out_(content), resolve_(resolve) {}

  std::string run() && {
    const std::size_t n = in_.size();
    std::size_t i = 0;
    while (i < n) {
      switch (in_[i]) {
        case '%': i = comment(i); break;
        case '(': i = literal_string(i); break;
        case '<': i = angle(i); break;
        case 'B': i = begin_image(i); break;
        case 'I': i = image_data(i); break;
        default: ++i;
      }
    }
    return std::move(out_);
  }

 private:
  void blank(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out_.size(); ++k) out_[k] = ' ';
  }

  // Up to the line end, which stays.
  std::size_t comment(std::size_t i) {
    std::size_t j = i;
    while (j < in_.size() && in_[j] != '\r' && in_[j] != '\n') ++j;
    blank(i, j);
    return j;
  }

  // The body up to the matching ')', which stays; an escaped byte is blanked
  // with its backslash and never counts as a parenthesis.
  std::size_t literal_string(std::size_t i) {
    int depth = 1;
    std::size_t j = i + 1;
    while (j < in_.size()) {
      const char b = in_[j];
      if (b == '\\') {
        blank(j, j + 2);
        j += 2;
        continue;
      }
      if (b == '(') ++depth;
      if (b == ')' && --depth == 0) return j + 1;
      out_[j] = ' ';
      ++j;
    }
    return in_.size();
  }

  // "<<", "<>" pass untouched; a hexadecimal string's body is blanked up to
  // the '>', which stays.
  std::size_t angle(std::size_t i) {
    if (i + 1 < in_.size() && (in_[i + 1] == '<' || in_[i + 1] == '>')) return i + 2;
    std::size_t j = i + 1;
    while (j < in_.size() && in_[j] != '>') ++j;
    blank(i + 1, j);
    return j < in_.size() ? j + 1 : j;
  }

  std::size_t begin_image(std::size_t i) {
    const std::size_t n = in_.size();
    if (i + 1 < n && in_[i + 1] == 'I' && is_token_boundary_before(in_, i) &&
        (i + 2 == n || is_token_start_or_space(static_cast<unsigned char>(in_[i + 2])))) {
      in_dict_ = true;
      dict_start_ = i + 2;
      return i + 2;
    }
    return i + 1;
  }

  std::size_t image_data(std::size_t i) {
    const std::size_t n = in_.size();
    if (!in_dict_ || i + 1 >= n || in_[i + 1] != 'D' || !is_token_boundary_before(in_, i) ||
        (i + 2 < n && !is_content_white_space(static_cast<unsigned char>(in_[i + 2]))))
      return i + 1;
    const auto length = inline_image_data_length(in_.substr(dict_start_, i - dict_start_), resolve_);
    // The "EI" positions are found once per content, at its first image.
    if (!ends_) ends_.emplace(in_);
    const std::size_t end = inline_image_end(in_, i, length, *ends_);
    blank(i, end);
    in_dict_ = false;
    return end;
  }

  std::string_view in_;
  std::string out_;
  const ColorSpaceResolver& resolve_;
  bool in_dict_ = false;
  std::size_t dict_start_ = 0;
  std::optional<InlineImageEnds> ends_;
};

}  // namespace

std::string mask_content(std::string_view content, const ColorSpaceResolver& resolve) {
  return Masker(content, resolve).run();
}

}  // namespace folioscan::detector::content_mask
