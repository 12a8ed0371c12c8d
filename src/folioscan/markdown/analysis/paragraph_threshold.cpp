// The vertical gap above which a new paragraph starts, from the document's
// own line spacing: a little more than its usual gap, never less than one
// and a half body lines.
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/markdown_log.h"

namespace folioscan::markdown::analysis {
namespace {

// Gaps of ten body lines or more are page structure, not line spacing.
constexpr float kMaxSampledGapRatio = 10.0f;
// With fewer gaps than this the median could rest on one or two odd steps, so the fixed ratio of
// the base size is used instead.
constexpr std::size_t kMinSampledGaps = 5;
constexpr float kDefaultThresholdRatio = 1.8f;
constexpr float kMedianGapFactor = 1.3f;
constexpr float kMinThresholdRatio = 1.5f;
// Neighbouring bounds make half-open bins: a ratio of exactly 1.2 counts in 1.2-1.5, not in
// 1.0-1.2.
constexpr std::array<float, 11> kHistogramBounds = {0.0f, 0.5f, 1.0f, 1.2f, 1.5f, 1.8f,
                                                   2.0f, 2.5f, 3.0f, 5.0f, 10.0f};
// Characters of a line's text in the trace dump.
constexpr std::size_t kTraceTextChars = 80;

// Divides by `base` unchecked: the caller samples a gap only when it is positive and below a
// multiple of `base`, so a base of zero leaves no gaps and returns before any logging.
void log_histogram(const std::vector<float>& gaps, float base) {
  std::array<std::size_t, kHistogramBounds.size() - 1> counts{};
  std::size_t above = 0;
  for (float g : gaps) {
    const float r = g / base;
    if (r >= kHistogramBounds.back()) {
      ++above;
      continue;
    }
    for (std::size_t b = 0; b + 1 < kHistogramBounds.size(); ++b) {
      if (r >= kHistogramBounds[b] && r < kHistogramBounds[b + 1]) {
        ++counts[b];
        break;
      }
    }
  }
  for (std::size_t b = 0; b < counts.size(); ++b) {
    if (counts[b] != 0) {
      markdown::log::analysis().debug("  gap_ratio {:.1f}-{:.1f}: {}", kHistogramBounds[b], kHistogramBounds[b + 1],
                                     counts[b]);
    }
  }
  if (above != 0) markdown::log::analysis().debug("  gap_ratio 10.0+: {}", above);
}

// Cuts by UTF-8 characters, not bytes, so the dump never ends inside a multi-byte sequence; a
// shorter text comes back whole.
std::string first_chars(const std::string& s, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx): a two-byte letter
    // moves `i` by two and `count` by one.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return s.substr(0, i);
}

// Shows gaps the median leaves out as well, such as negative ones or very large ones; the first
// line of a page run has none and gets dashes of the same width.
void log_trace_lines(const std::vector<layout::TextLine>& lines, float base, float threshold) {
  const std::string none = "     ---";
  bool have_prev = false;
  float prev_y = 0;
  std::uint32_t prev_page = 0;
  for (const auto& line : lines) {
    const bool has_gap = have_prev && line.page == prev_page;
    const float gap = prev_y - line.y;
    const float fs = line.items.empty() ? 0.0f : line.items.front().font_size;
    const bool bold = !line.items.empty() && line.items.front().bold;
    markdown::log::analysis().trace("  p={} y={:8.1f} gap={} ratio={} fs={:5.1f} {}  {}{}", line.page, line.y,
                                   has_gap ? fmt::format("{:8.1f}", gap) : none,
                                   has_gap ? fmt::format("{:8.2f}", gap / base) : none, fs, bold ? "B" : "",
                                   first_chars(markdown::line_plain_text(line), kTraceTextChars),
                                   has_gap && gap > threshold ? " <<PARA>>" : "");
    have_prev = true;
    prev_y = line.y;
    prev_page = line.page;
  }
}

}  // namespace

// For a base of 10, a median gap of 12 gives max(15.6, 15) = 15.6, and a median of 11 gives
// max(14.3, 15) = 15; with too few gaps the result is 18.
float paragraph_threshold(const std::vector<layout::TextLine>& lines, float base) {
  std::vector<float> gaps;
  bool have_prev = false;
  float prev_y = 0;
  std::uint32_t prev_page = 0;
  for (const auto& line : lines) {
    if (have_prev && line.page == prev_page) {
      const float gap = prev_y - line.y;
      // A line level with or higher than the one before, as at the top of a next column, gives no
      // positive gap and is skipped, yet still becomes the line the next gap is measured from.
      if (gap > 0 && gap < kMaxSampledGapRatio * base) gaps.push_back(gap);
    }
    have_prev = true;
    prev_y = line.y;
    prev_page = line.page;
  }
  if (gaps.size() < kMinSampledGaps) return kDefaultThresholdRatio * base;
  std::vector<float> sorted = gaps;
  common::sort_f32_asc(sorted);
  // For an even count this is the upper of the two middle gaps: the fourth smallest of six.
  const float median = sorted[sorted.size() / 2];
  const float threshold = std::max(kMedianGapFactor * median, kMinThresholdRatio * base);
  auto& log = markdown::log::analysis();
  log.debug("paragraph_threshold: base_size={:.1f} median_gap={:.1f} threshold={:.1f} ({} gaps sampled)", base,
            median, threshold, gaps.size());
  if (log.should_log(spdlog::level::debug)) log_histogram(gaps, base);
  // The level is tested first because the dump builds each line's text before the logger could
  // discard it.
  if (log.should_log(spdlog::level::trace)) log_trace_lines(lines, base, threshold);
  return threshold;
}

}  // namespace folioscan::markdown::analysis
