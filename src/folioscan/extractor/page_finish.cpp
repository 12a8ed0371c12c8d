// End-of-page passes.
#include "folioscan/extractor/page_finish.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "folioscan/extractor/bidi_reorder.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/clip_keep_mask.h"
#include "folioscan/extractor/extraction_log.h"
#include "folioscan/extractor/page_box.h"
#include "folioscan/extractor/run_assembly.h"
#include "folioscan/extractor/scripts.h"
#include "folioscan/extractor/underline.h"

namespace folioscan::extractor {
namespace {

// Turns the interpreter's raw page into the final extraction. The order of passes matters: the
// clip filter decides which runs stay, the right-to-left vote uses only those runs, and then the
// items and their parallel lists are compacted together. Next the page is turned upright if enough
// text operations are sideways, so that underlines, glyph records and run assembly all work on the
// turned coordinates. Clips, side records and the ActualText mask are matched to items by index,
// so dropping or reordering items must treat them alike.
void turn_point(common::PageRotation r, float& x, float& y) {
  const float ox = x, oy = y;
  if (r == common::PageRotation::Ccw) x = oy, y = -ox;
  else if (r == common::PageRotation::Cw) x = -oy, y = ox;
}

void turn_rects(common::PageRotation r, std::vector<common::PageRect>& rects) {
  for (auto& rc : rects) turn_box_quarter(r, rc.x, rc.y, rc.width, rc.height);
}

const char* rotation_name(common::PageRotation r) {
  return r == common::PageRotation::Ccw ? "Ccw" : r == common::PageRotation::Cw ? "Cw" : "Upright";
}

}  // namespace

std::vector<GlyphRecord> place_glyph_records(const std::vector<common::TextItem>& items,
                                             const std::vector<std::vector<GlyphSideRecord>>& side_records,
                                             const std::vector<GlyphSideRecord>& pending) {
  std::vector<GlyphRecord> out;
  auto record = [](const GlyphSideRecord& s) {
    GlyphRecord g;
    g.name = s.font_name;
    g.counts = {s.stats.codes, s.stats.fallback_resolved, s.stats.unmapped};
    return g;
  };
  // Items and side records pair by index, and whichever list is longer has its tail ignored.
  // Marker 1 is set only on records that have a position.
  for (std::size_t i = 0; i < items.size() && i < side_records.size(); ++i) {
    for (const auto& s : side_records[i]) {
      GlyphRecord g = record(s);
      g.x = items[i].x, g.y = items[i].y, g.width = items[i].width;
      g.marker = 1;
      out.push_back(std::move(g));
    }
  }
  for (const auto& s : pending) out.push_back(record(s));
  return out;
}

bool resolve_rtl_order(std::vector<common::TextItem>& items, const std::vector<std::size_t>& fwd, std::size_t backward,
                       std::size_t painted, const std::vector<std::size_t>& actual) {
  // a collects the votes for backward drawing and b those for forward drawing, each starting from
  // the count the caller already has.
  std::size_t a = backward, b = painted;
  for (std::size_t k = 1; k < fwd.size(); ++k) {
    if (fwd[k - 1] >= items.size() || fwd[k] >= items.size()) continue;
    const common::TextItem& p = items[fwd[k - 1]];
    const common::TextItem& q = items[fwd[k]];
    // Two runs vote only when on one line, their y apart by at most half the taller height: 6 for
    // heights of 10 and 12. The height counts as at least 1, and the negated test also skips a
    // pair whose y is NaN.
    if (!(std::fabs(q.y - p.y) <= 0.5f * std::max(std::max(p.height, q.height), 1.0f))) continue;
    if (q.x > p.x + 0.1f) ++b;
    else if (q.x < p.x - 0.1f) ++a;
  }
  std::set<std::size_t> actual_set(actual.begin(), actual.end());
  // A tie counts as forward, so a page with no votes at all returns true.
  if (b >= a) {
    if (actual_set.empty()) return true;
    // Letters over the whole page set the direction passed to reorder_text. CJK letters count for
    // neither side, and a tie passes false.
    std::size_t rtl = 0, other = 0;
    for (const auto& it : items)
      for (char32_t c : chars::to_u32(it.text)) {
        if (!chars::is_plain_letter(c)) continue;
        if (chars::is_rtl(c)) ++rtl;
        else if (!chars::is_cjk(c)) ++other;
      }
    for (std::size_t i : actual_set) {
      if (i >= items.size()) continue;
      auto t = chars::to_u32(items[i].text);
      // ActualText items without a right-to-left character stay as they are.
      if (std::any_of(t.begin(), t.end(), chars::is_rtl)) items[i].text = chars::remove_fffe(bidi::reorder_text(items[i].text, rtl > other));
    }
    return true;
  }
  // Here the roles swap: ActualText items are left alone and the other non-ASCII texts are
  // normalised.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!actual_set.count(i) && !chars::is_ascii(items[i].text))
      items[i].text = chars::normalize_presentation_forms(items[i].text);
  return false;
}

common::PageRotation decide_rotation(std::uint32_t upright, std::uint32_t ccw, std::uint32_t cw) {
  // Summed in 64 bits so that large counts cannot wrap.
  const std::uint64_t turned = std::uint64_t{ccw} + cw, total = turned + upright;
  // A turn needs at least two operations, two thirds of them sideways, and one direction ahead.
  // With 1 upright and 2 ccw, 6 < 6 is false and the page turns; with 2 upright and 3 ccw, 9 < 10
  // keeps it upright.
  if (total < 2 || 3 * turned < 2 * total || ccw == cw) return common::PageRotation::Upright;
  return ccw > cw ? common::PageRotation::Ccw : common::PageRotation::Cw;
}

ContentExtraction finish_page(RawContent raw, std::uint32_t page, const ExtractionOptions& options) {
  ContentExtraction out;
  out.has_invisible_text = raw.has_invisible_text;
  auto& items = raw.items;
  // Gives every item a clip slot, so the mask and the compaction below can index both lists alike.
  raw.clips.resize(items.size());
  // Clip filter and the right-to-left decision on the runs that stay.
  clip_boundaries::ClipKeepMask keep;
  clip_boundaries::clip_keep_mask(items, raw.clips, 0, items.size(), keep);
  const auto removed = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), false));
  auto kept = [&](std::size_t i) { return i < keep.size() && keep[i]; };
  std::vector<std::size_t> fwd;
  for (std::size_t i : raw.rtl_forward)
    if (kept(i)) fwd.push_back(i);
  const std::size_t backward = static_cast<std::size_t>(std::count_if(raw.rtl_backward.begin(), raw.rtl_backward.end(), kept));
  const std::size_t painted =
      static_cast<std::size_t>(std::count_if(raw.rtl_forward_painted.begin(), raw.rtl_forward_painted.end(), kept));
  // Must run before the compaction, because fwd and raw.actual_text hold positions in the
  // uncompacted item list.
  const bool use_bidi = resolve_rtl_order(items, fwd, backward, painted, raw.actual_text);
  // Turns the ActualText positions into one flag per item, which can move along with its item when
  // others are removed.
  std::vector<std::uint8_t> mask(items.size(), 0);
  for (std::size_t i : raw.actual_text)
    if (i < mask.size()) mask[i] = 1;
  if (options.collect_glyph_records) raw.side_records.resize(items.size());
  if (removed > 0) {
    std::vector<common::TextItem> ki;
    std::vector<std::optional<ClipRect>> kc;
    std::vector<std::uint8_t> km;
    std::vector<std::vector<GlyphSideRecord>> ks;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!keep[i]) continue;
      ki.push_back(std::move(items[i]));
      kc.push_back(raw.clips[i]);
      km.push_back(mask[i]);
      if (options.collect_glyph_records) ks.push_back(std::move(raw.side_records[i]));
    }
    items = std::move(ki);
    raw.clips = std::move(kc);
    mask = std::move(km);
    raw.side_records = std::move(ks);
    extractor::log::content_stream().debug("page {}: {} text run(s) painted outside their clip left out", page, removed);
  }
  // Sideways pages.
  const common::PageRotation rotation = decide_rotation(raw.upright, raw.turned_ccw, raw.turned_cw);
  if (rotation != common::PageRotation::Upright) {
    const std::uint32_t turned = raw.turned_ccw + raw.turned_cw;
    extractor::log::content_stream().debug(
        "detected rotated page text: {}/{} text ops are rotated ({}) — turning coordinates", turned,
        turned + raw.upright, rotation_name(rotation));
    // The text angle turns with the box: on a Ccw page an item at 90 becomes 0, and one at 0
    // becomes -90 and is wrapped to 270.
    const float angle = rotation == common::PageRotation::Ccw ? -90.0f : 90.0f;
    for (auto& it : items) {
      turn_box_quarter(rotation, it.x, it.y, it.width, it.height);
      if (it.kind == common::TextItemKind::Text) {
        float r = std::fmod(it.rotation + angle, 360.0f);
        if (r < 0) r += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360 in float, which would fall
        // outside the range from 0 up to 360.
        if (r >= 360.0f) r = 0;
        it.rotation = r;
      }
    }
    turn_rects(rotation, raw.rects);
    turn_rects(rotation, raw.decoration);
    for (auto& l : raw.lines) turn_point(rotation, l.x1, l.y1), turn_point(rotation, l.x2, l.y2);
    for (auto& s : raw.segments) turn_point(rotation, s.x1, s.y1), turn_point(rotation, s.x2, s.y2);
    // The clips are still in the unturned frame, so they are dropped and run assembly gets an
    // empty list for a turned page.
    raw.clips.clear();
  }
  underline::mark_underline_and_strikethrough(items, raw.decoration, raw.segments, page);
  if (options.bold_from_weight) {
    for (auto& it : items) {
      if (it.font_weight && *it.font_weight >= options.min_bold_weight) {
        it.bold = true;
        // Only lowers the evidence to kBoldFromWeightRule; a smaller value stays.
        if (it.bold_evidence >= kBoldFromWeightRule) it.bold_evidence = kBoldFromWeightRule;
      }
    }
  }
  // Has to come after the turn, so the records carry final positions, and before the items are
  // moved into run assembly.
  if (options.collect_glyph_records) out.glyph_records = place_glyph_records(items, raw.side_records, raw.pending_records);
  // Built and used before the rectangles and lines are moved into the result.
  const VerticalRules rules(raw.rects, raw.lines);
  out.items = scripts::detect_scripts(assemble_text_runs(std::move(items), std::move(raw.clips), use_bidi, mask, rules));
  out.rects = std::move(raw.rects);
  out.lines = std::move(raw.lines);
  out.rotation = rotation;
  return out;
}

}  // namespace folioscan::extractor
