// The content-stream interpreter: runs one page's (or form's) operations,
// following the graphics and text state, and turns every shown string into a
// positioned text item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/extractor/content_decode.h"
#include "folioscan/extractor/matrix.h"
#include "folioscan/extractor/shown_text_decoder.h"
#include "folioscan/extractor/text_item.h"

namespace folioscan::extractor {

// Operations per content stream; a stream with more is refused by the lexer.
inline constexpr std::uint64_t kMaxContentOperations = 1000000;
// Saved graphics states; a "q" beyond this saves nothing and its "Q" restores
// nothing, so unbalanced "q" runs cannot grow memory without end.
inline constexpr std::size_t kMaxGraphicsStateDepth = 1024;

struct ExtractionOptions {
  std::uint16_t min_bold_weight = 600;
  bool keep_invisible_text = false;
  bool bold_from_weight = false;
  bool collect_glyph_records = false;
};

// What "q" saves and "Q" restores.
struct GraphicsState {
  std::string font_name;
  Matrix ctm;
  std::int32_t render_mode = 0;
  float line_width = 1.0f;
  float char_spacing = 0;
  float word_spacing = 0;
  float horizontal_scaling = 1.0f;  // Tz / 100
  float rise = 0;
  float leading = 0;
  float font_size = 12.0f;
  bool white_fill = false;
};

struct ContentExtraction {
  std::vector<TextItem> items;
  std::vector<PageRect> rects;
  std::vector<PageLine> lines;
  bool gid_encoded_fonts = false;
  bool has_invisible_text = false;
  PageRotation rotation = PageRotation::Upright;
};

// Runs `ops` with `fonts` answering for the font resources; `page` is stamped on
// every item. `initial_ctm` places a form's content on the page.
ContentExtraction interpret_operations(const std::vector<ContentOperation>& ops, ShownTextDecoder& fonts,
                                       std::uint32_t page, const ExtractionOptions& options,
                                       const Matrix& initial_ctm = Matrix{});

}  // namespace folioscan::extractor
