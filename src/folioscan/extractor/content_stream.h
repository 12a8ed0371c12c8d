// The content-stream interpreter: runs one page's (or form's) operations,
// following the graphics, text and paint state, marked content, clips and
// paths, descends into form XObjects, and turns every shown string into a
// positioned text item. The end-of-page passes (clip filter, turning sideways
// pages, underlines, run assembly, scripts) are `finish_page`'s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/clip_tracker.h"
#include "folioscan/extractor/content_decode.h"
#include "folioscan/extractor/font_styles.h"
#include "folioscan/extractor/matrix.h"
#include "folioscan/extractor/shown_text_decoder.h"
#include "folioscan/extractor/text_paint.h"
#include "folioscan/extractor/xobjects.h"

namespace folioscan::extractor {

// Operations per content stream; a stream with more is refused by the lexer.
inline constexpr std::uint64_t kMaxContentOperations = 1000000;
// Saved graphics states; a "q" beyond this saves nothing and its "Q" restores
// nothing, so unbalanced "q" runs cannot grow memory without end.
inline constexpr std::size_t kMaxGraphicsStateDepth = 1024;
// Open marked-content sequences kept; deeper ones are counted, not stored.
inline constexpr std::size_t kMaxMarkedContentDepth = 1024;

struct ExtractionOptions {
  std::uint16_t min_bold_weight = 600;
  bool keep_invisible_text = false;
  bool bold_from_weight = false;
  bool collect_glyph_records = false;
  // "BDC" naming a property list of the page's /Properties takes that list's
  // MCID. Tagged files from TeX write their marked content this way; only
  // callers that read the structure tree ask for it.
  bool named_marked_content = false;
};

// Property-list names of a page's resources -> their MCID.
using PropertyListIds = std::map<std::string, std::int64_t, std::less<>>;

// What "q" saves and "Q" restores.
struct GraphicsState {
  std::string font_name;
  text_paint::TextPaintState paint;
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

// A decoding tally of the page placed where its strings ended up: at the
// position of the item they made (`placed`), or nowhere when they made none.
struct GlyphRecord {
  std::string name;
  std::array<std::uint32_t, 3> counts{};  // codes, fallback-resolved, unmapped
  float x = 0, y = 0, width = 0;
  std::uint8_t marker = 0;  // 1: placed at its item; 0: no item took it
  bool placed() const { return marker != 0; }
};

struct ContentExtraction {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
  bool gid_encoded_fonts = false;
  bool has_invisible_text = false;
  common::PageRotation rotation = common::PageRotation::Upright;
  std::vector<GlyphRecord> glyph_records;  // only with `collect_glyph_records`
};

// What the operation loop gathers for the end-of-page passes.
struct RawContent {
  std::vector<common::TextItem> items;
  std::vector<std::optional<ClipRect>> clips;  // one per item
  // With `collect_glyph_records`: one list per item, and the tallies no item
  // took by the end of the page.
  std::vector<std::vector<GlyphSideRecord>> side_records;
  std::vector<GlyphSideRecord> pending_records;
  std::vector<std::size_t> rtl_forward, rtl_forward_painted, rtl_backward, actual_text;
  std::vector<float> run_angles;  // forms: the baseline angle of every run
  std::uint32_t upright = 0, turned_ccw = 0, turned_cw = 0;
  std::vector<common::PageRect> rects;       // for table detection
  std::vector<common::PageRect> decoration;  // painted and filled rectangles, for underlines
  std::vector<common::PageLine> lines;
  std::vector<common::PageSegment> segments;
  bool has_invisible_text = false;
};

// What the interpreter reads of a resource set besides the operations.
struct ContentResources {
  ShownTextDecoder& fonts;
  const FontStyleTable* styles = nullptr;
  const text_paint::PaintResources* paint = nullptr;
  const XObjectTable* xobjects = nullptr;
  FormLibrary* forms = nullptr;        // none: forms are not entered
  ExpansionBudget* budget = nullptr;   // required with `forms`
  const PropertyListIds* property_ids = nullptr;  // none: named property lists give no MCID
};

RawContent interpret_content(const std::vector<ContentOperation>& ops, const ContentResources& resources,
                             std::uint32_t page, const ExtractionOptions& options,
                             const Matrix& initial_ctm = Matrix{});

// The raw pass alone over fonts only, for tests of the operators.
ContentExtraction interpret_operations(const std::vector<ContentOperation>& ops, ShownTextDecoder& fonts,
                                       std::uint32_t page, const ExtractionOptions& options,
                                       const Matrix& initial_ctm = Matrix{});

}  // namespace folioscan::extractor
