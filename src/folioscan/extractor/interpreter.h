// The interpreter's state machine, shared by page content and form XObjects
// (a form runs a reduced copy: no paths, clips or marked content, and a few
// operators that read their operands differently). Internal to the extractor;
// callers use `interpret_content`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/extractor/clip_tracker.h"
#include "folioscan/extractor/content_stream.h"
#include "folioscan/extractor/path_collector.h"
#include "folioscan/extractor/text_run_box.h"
#include "folioscan/extractor/word_gaps.h"

namespace folioscan::extractor::detail {

// How a form starts: the caller's state at its "Do".
struct FormEntry {
  std::uint8_t depth = 0;
  std::int32_t render_mode = 0;
  float rise = 0;
  float horizontal_scaling = 1.0f;
  bool white_fill = false;
  text_paint::TextPaintState paint;
};

class Interpreter {
 public:
  Interpreter(const ContentResources& res, std::uint32_t page, const ExtractionOptions& options, const Matrix& ctm,
              const FormEntry* form);
  RawContent run(const std::vector<ContentOperation>& ops);

 private:
  struct Measure {
    const fonts::FontMetrics* metrics = nullptr;
    std::size_t codes = 0;
    float size3 = 0;
    float estimate = 0;
    float advance = 0;
    bool has_widths = false;
    float step() const { return has_widths ? advance : estimate; }
  };
  struct BlankTracker {
    bool active = false;
    std::size_t item_index = 0;
    float end_x = 0, y = 0, size = 0;
  };
  // A glyph drawn without text at one side of the last item: a stretch of
  // a joining script when the next text continues at its far side.
  struct StretchSeam {
    bool active = false;
    std::size_t item_index = 0;
    float x0 = 0, x1 = 0, y = 0, size = 0;
  };
  struct MarkedEntry {
    std::optional<std::int64_t> mcid;
    std::optional<std::string> actual_text;
  };
  struct Span {
    bool in_span = false;
    Matrix start_tm;
    float start_hs = 1, start_rise = 0;
    bool first_glyph = false;
    Matrix glyph_tm;
    std::string glyph_font;
    text_paint::TextPaintState glyph_paint;
    float glyph_size = 0, glyph_hs = 1, glyph_rise = 0;
    std::uint64_t codes = 0;
    bool image = false;  // an image drawn inside the span
    float estimated_width = 0;
    bool all_widths = true;
    std::optional<ClipRect> box;
    bool mixed = false;
    int scale_sign = 0, size_sign = 0;
  };
  struct Piece {
    std::string text;
    float start = 0, end = 0, estimated_width = 0;
    bool remapped = false;
  };

  // content_stream.cpp
  void dispatch(const ContentOperation& op);
  void state_operator(std::string_view k, const std::vector<ContentObject>& o);
  void next_line();
  void pad_item_lists();
  void do_xobject(const std::vector<ContentObject>& o);
  void image_placeholder(const std::string& name);
  void run_form(const FormContent& form);
  void count_rotation(const Matrix& m);
  void count_angle(float degrees);

  // text_showing.cpp
  Measure measure(const ContentObject& s) const;
  void advance_text(float distance);
  Matrix shifted_tm(float offset) const;
  Matrix run_matrix(const Matrix& tm) const;
  float run_size(const Matrix& m) const;
  float type3_scale() const;
  bool hidden() const;
  void take_pending_run(const Matrix& tm);
  void show_string(const ContentObject& s, bool quote);
  void show_array(const ContentObject& array);
  // Pushes each stretch of a string parted by widened spaces at its own x.
  // Adds a string's stretches to the "TJ" pieces, parting them at gaps wider
  // than `split_gap`.
  void append_segments(std::string_view bytes, const std::vector<word_gaps::ShownSegment>& segments, float pos,
                       float split_gap, float& glyph_end, Piece& piece, std::vector<Piece>& pieces);
  void show_segments(const ContentObject& s, const Measure& m, const std::vector<word_gaps::ShownSegment>& segments);
  void rtl_bookkeeping(const Matrix& m, std::string_view text, bool backward_overlap, bool& overlap_used);
  void blank_run(const RunBox& box);
  void try_join(const RunBox& box, std::string_view text, float size);
  void stretch_run(const RunBox& box);
  void bridge_stretch();
  void push_run(std::string text, bool remapped, const RunBox& box, float size, const text_paint::TextPaintState& paint,
                std::optional<std::int64_t> mcid);
  word_gaps::DecodeCodes trial_decoder();

  // marked_content.cpp
  void begin_marked(const std::vector<ContentObject>& o, bool with_properties);
  void end_marked();
  void span_show(const Measure& m, const Matrix& glyph_tm, const RunBox* box);
  std::optional<std::int64_t> innermost_mcid() const;

  const ContentResources& res_;
  std::vector<GlyphSideRecord>* const side_records_;  // the decoder's pending tallies
  std::uint32_t page_;
  const ExtractionOptions& options_;
  const bool form_;
  const std::uint8_t depth_;
  GraphicsState gs_;
  std::vector<GraphicsState> stack_;
  std::size_t unsaved_depth_ = 0;
  Matrix tm_, tlm_;
  bool in_text_ = false;
  bool text_visible_ = true;
  ClipTracker clip_;
  PathCollector paths_;
  std::optional<ClipRect> op_clip_;
  std::vector<MarkedEntry> marked_;
  std::size_t unsaved_marked_ = 0;
  Span span_;
  std::optional<word_gaps::RespacedRun> pending_run_;
  BlankTracker tracker_;
  StretchSeam seam_;
  RawContent out_;
};

}  // namespace folioscan::extractor::detail
