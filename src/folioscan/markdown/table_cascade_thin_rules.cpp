// Thin rules taken apart into the drawings they make, each read as a table
// with the text inside it.
#include <algorithm>
#include <cmath>

#include "folioscan/markdown/table_cascade.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {
namespace {

// Splits rules into groups by bounding-box contact, then runs the line detector once per group on
// only the items inside that group's box. Item indices are local to the group during detection and
// are mapped back to the caller's list before the tables of different groups are checked against
// each other.
struct RuleExtent {
  float left = 0, right = 0, bottom = 0, top = 0;
};

RuleExtent extent_of_rule(const LineSegment& s) {
  return {std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2), std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)};
}

// Compares bounding boxes on both axes, slack included: at the same height, extents 10 to 50 and
// 51.5 to 90 meet (51.5 <= 52), while one starting at 53 does not.
bool rules_meet(const RuleExtent& a, const RuleExtent& b) {
  return a.left <= b.right + kThinRuleJoin && b.left <= a.right + kThinRuleJoin &&
         a.bottom <= b.top + kThinRuleJoin && b.bottom <= a.top + kThinRuleJoin;
}

bool finite_extent(const RuleExtent& e) {
  return std::isfinite(e.left) && std::isfinite(e.right) && std::isfinite(e.bottom) && std::isfinite(e.top);
}

}  // namespace

std::vector<std::vector<LineSegment>> connected_thin_rules(const std::vector<LineSegment>& rules) {
  // The pair loop below is quadratic: 2000 rules already make 1,999,000 pairs.
  if (rules.size() > kMaxThinRulesApart) return {rules};
  std::vector<RuleExtent> extents;
  extents.reserve(rules.size());
  for (const auto& r : rules) extents.push_back(extent_of_rule(r));
  tables::detect_rects::UnionFind sets(rules.size());
  for (std::size_t a = 0; a < rules.size(); ++a)
    for (std::size_t b = a + 1; b < rules.size(); ++b)
      if (rules_meet(extents[a], extents[b])) sets.unite(a, b);
  std::vector<std::vector<LineSegment>> parts;
  // rules.size() marks a root that has no part yet; walking the rules in order then numbers parts
  // by their first rule.
  std::vector<std::size_t> part_of_root(rules.size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    std::size_t& part = part_of_root[sets.find(i)];
    if (part == rules.size()) {
      part = parts.size();
      parts.emplace_back();
    }
    parts[part].push_back(rules[i]);
  }
  return parts;
}

std::vector<common::DetectedTable> thin_rule_tables_apart(const std::vector<common::TextItem>& items,
                                                          const std::vector<LineSegment>& rules, std::uint32_t page) {
  std::vector<common::DetectedTable> out;
  for (const auto& part : connected_thin_rules(rules)) {
    if (part.size() < kMinBandThinRules) continue;
    // Starts inverted so that the first rule's extent replaces every bound.
    RuleExtent box{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const auto& r : part) {
      const auto e = extent_of_rule(r);
      box = {std::fmin(box.left, e.left), std::fmax(box.right, e.right), std::fmin(box.bottom, e.bottom),
             std::fmax(box.top, e.top)};
    }
    if (!finite_extent(box)) continue;
    std::vector<common::TextItem> inside;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      // An item must fit whole across the box, but vertically only its y is tested; a negative
      // width counts as zero.
      if (it.page == page && it.x >= box.left - kThinRuleJoin && it.x + std::fmax(it.width, 0.0f) <= box.right + kThinRuleJoin &&
          it.y >= box.bottom - kThinRuleJoin && it.y <= box.top + kThinRuleJoin) {
        inside.push_back(it);
        index.push_back(i);
      }
    }
    if (inside.empty()) continue;
    for (auto& t : tables::detect_lines::detect_line_tables(inside, part, page, true, true)) {
      // With index {4, 7, 9}, local item 1 becomes 7; an index out of range becomes items.size(),
      // which the erase then removes.
      for (auto& i : t.item_indices) i = i < index.size() ? index[i] : items.size();
      std::erase(t.item_indices, items.size());
      out.push_back(std::move(t));
    }
  }
  // Boxes of separate parts can overlap, as with a frame around a table, so two parts may claim
  // the same items.
  return tables::detect_lines::select_non_overlapping(std::move(out));
}

}  // namespace folioscan::markdown
