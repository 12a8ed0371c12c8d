// The results of table-detector calls kept for a later call on the same
// inputs. The document's table-presence scan runs the ruling-line and
// borderless detectors on most pages' bands, and the page cascade often runs
// them again on exactly the same items and segments. A call is known by a
// fingerprint of every byte the detector reads, so the memo costs no copy of
// the inputs: only the fingerprint and the tables found (nothing, for most
// calls). What is kept is bounded; beyond the bound a call is simply run again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "folioscan/common/table_record.h"
#include "folioscan/common/text_item.h"

namespace folioscan::tables {

// 128 bits over a call's inputs: two independently mixed lanes, so that two
// calls on different inputs share it only by a chance not worth counting.
struct CallFingerprint {
  std::uint64_t a = 0, b = 0;
  bool operator==(const CallFingerprint&) const = default;
};

// detect_line_tables(items, segments, page, text_anchor, segment_grids).
CallFingerprint line_call_fingerprint(const std::vector<common::TextItem>& items,
                                      const std::vector<common::PageLine>& segments, std::uint32_t page,
                                      bool text_anchor, bool segment_grids);
// detect_heuristic_tables(items, base, skip_body_font_pass, text_width).
CallFingerprint heuristic_call_fingerprint(const std::vector<common::TextItem>& items, float base,
                                           bool skip_body_font_pass, float text_width);

// Tables beyond this many estimated bytes are not kept (their calls run
// again): the memo must not grow with the page count, and on a document of a
// ruled table per page a few megabytes were what the whole conversion held
// beside the items. Empty results cost a fingerprint each (some 50 bytes) and
// are kept up to the count.
inline constexpr std::size_t kMaxKeptTableBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxKeptCalls = std::size_t{1} << 15;

// Not for sharing between threads.
class DetectorMemo {
 public:
  // Keeps `found` for a call of `page` on `item_count` items unless the bound
  // is reached.
  void keep(std::uint32_t page, std::size_t item_count, const CallFingerprint& call,
            const std::vector<common::DetectedTable>& found);
  // The kept result of the call, handed over: a second lookup misses.
  std::optional<std::vector<common::DetectedTable>> take(std::uint32_t page, const CallFingerprint& call);
  // Whether `found` would still be kept: a caller checks before it
  // fingerprints a call, so that past the bound a call costs nothing more.
  bool has_room(const std::vector<common::DetectedTable>& found) const;
  // Whether anything is kept for the page.
  bool holds_page(std::uint32_t page) const { return by_page_.count(page) > 0; }
  // Whether a call on the page with this many items may be kept: a caller
  // skips fingerprinting when not.
  bool may_hold(std::uint32_t page, std::size_t item_count) const;
  // Lets go of what is kept for the page (once it is rendered).
  void forget_page(std::uint32_t page);
  std::size_t kept_calls() const { return calls_; }
  std::size_t kept_table_bytes() const { return table_bytes_; }

 private:
  struct Entry {
    CallFingerprint call;
    std::size_t items = 0;
    std::vector<common::DetectedTable> found;
    std::size_t bytes = 0;
  };
  std::map<std::uint32_t, std::vector<Entry>> by_page_;
  std::size_t calls_ = 0, table_bytes_ = 0;
};

// The memo's result for the call when it holds one, else `detect()`.
template <typename Fingerprint, typename Detect>
std::vector<common::DetectedTable> take_or_detect(DetectorMemo* memo, std::uint32_t page, std::size_t item_count,
                                                  Fingerprint fingerprint, Detect detect) {
  if (memo && memo->may_hold(page, item_count))
    if (auto kept = memo->take(page, fingerprint())) return std::move(*kept);
  return detect();
}

}  // namespace folioscan::tables
