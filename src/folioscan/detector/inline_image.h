// Inline images of content streams: where an image's data ends. The data is
// closed by an "EI" that may also occur inside the data, so the length is
// computed from the image dictionary whenever it allows; otherwise the first
// plausible "EI" is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace folioscan::detector::content_mask {

// Maps a colour-space resource name (decoded, without '/') to its number of
// colour components; nothing when the name is unknown.
using ColorSpaceResolver = std::function<std::optional<std::uint32_t>(std::string_view name)>;

// Data bytes blanked after the data start when an image's length is unknown
// and no "EI" follows, so that one broken image cannot blank the whole stream.
inline constexpr std::size_t kMaxBlindImageBytes = 4096;

// Components of a device or abbreviated colour-space name: 1 for G, I,
// CalGray, DeviceGray, Indexed; 3 for RGB, Lab, CalRGB, DeviceRGB; 4 for CMYK,
// DeviceCMYK; nothing for any other name.
std::optional<std::uint32_t> color_space_name_components(std::string_view name);

// The data length the inline-image dictionary `dict` (the bytes between "BI"
// and "ID") declares or implies; nothing when it is undetermined (a filter, a
// missing or malformed entry, or a length that overflows 64 bits).
std::optional<std::uint64_t> inline_image_data_length(std::string_view dict, const ColorSpaceResolver& resolve);

// Searches from `start` for an "EI" followed by the end or a token start:
// the first one preceded by white space wins, else the first one at all.
// Returns (found, position just after that "EI").
std::pair<bool, std::size_t> find_inline_image_end(std::string_view content, std::size_t start);

// The search of `find_inline_image_end` for every inline image of one
// content without rescanning the rest of the content each time: it remembers
// the next qualifying "EI" (and the next one after white space), so that
// ascending starts, as one masking walk asks them, cost one pass in all. Any
// order of starts gives the same answers; only ascending ones are cheap. The
// memory is constant, whatever the content holds. One thread at a time.
class InlineImageEnds {
 public:
  explicit InlineImageEnds(std::string_view content) : content_(content) {}
  // Same answer as find_inline_image_end(content, start).
  std::pair<bool, std::size_t> find(std::size_t start) const;

 private:
  // The first qualifying "EI" at or after `from` (of one kind), or none up to
  // the end; valid once `known`.
  struct Cursor {
    bool known = false;
    std::size_t from = 0;
    std::optional<std::size_t> hit;
  };
  std::optional<std::size_t> next(Cursor& cursor, std::size_t start, bool after_space) const;

  std::string_view content_;
  mutable Cursor any_;     // every qualifying "EI"
  mutable Cursor spaced_;  // those preceded by white space
};

// Where the inline image whose "ID" stands at `id_pos` ends, given the data
// length (nothing: undetermined): just after its "EI", or the blind bound.
std::size_t inline_image_end(std::string_view content, std::size_t id_pos, std::optional<std::uint64_t> length,
                             const InlineImageEnds& ends);

}  // namespace folioscan::detector::content_mask
