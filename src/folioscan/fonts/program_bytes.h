// Decoded font programs kept for one document. The character-map scan and
// the extraction's style, blank-glyph, glyph-name and encoding reads each
// want the same embedded program; kept here, it is inflated once per
// document instead of once per read.
//
// A read gives what tounicode::stream_bytes gives for the same stream and
// limit: kept bytes longer than a later read's limit are the limit failure
// that read would have met. Only clean decodes are kept (a stream that fails
// to decode is read again, as before), up to kMaxHeldBytes in all, so a
// document of many large fonts holds no more than that. Not for sharing
// between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "folioscan/pdf/object.h"
#include "folioscan/pdf/object_id.h"

namespace folioscan::fonts {

class ProgramBytes {
 public:
  // Real programs are far smaller; a document whose programs pass this in
  // all reads the later ones each time, as without the memo.
  static constexpr std::size_t kMaxHeldBytes = std::size_t{8} << 20;

  // The stream's decoded content within `limit` (its raw content when a
  // filter fails); none when it is no stream or decodes past the limit.
  std::optional<std::string> read(const pdf::Object& stream, std::size_t limit);

 private:
  struct Entry {
    std::shared_ptr<const std::string> bytes;  // a clean decode
    std::size_t exceeded_at = 0;                // the largest limit it was found past
  };
  std::unordered_map<pdf::ObjectId, Entry, pdf::ObjectIdHash> entries_;
  std::size_t held_ = 0;
};

// Through `memo` when there is one, else tounicode::stream_bytes.
std::optional<std::string> program_stream_bytes(const pdf::Object& stream, std::size_t limit, ProgramBytes* memo);

}  // namespace folioscan::fonts
