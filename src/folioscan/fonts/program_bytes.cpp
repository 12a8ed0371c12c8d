// Decoded font programs kept for one document; see program_bytes.h.
#include "folioscan/fonts/program_bytes.h"

#include <algorithm>
#include <utility>

#include "folioscan/fonts/cid_cmaps.h"

namespace folioscan::fonts {

std::optional<std::string> ProgramBytes::read(const pdf::Object& stream, std::size_t limit) {
  const auto id = stream.object_id();
  // A stream without an object id has no key to be kept under, so it is read anew each time.
  if (!id || !stream.is_stream()) return tounicode::stream_bytes(stream, limit);
  if (const auto kept = entries_.find(*id); kept != entries_.end()) {
    const Entry& e = kept->second;
    if (e.bytes) {
      if (e.bytes->size() > limit) return std::nullopt;
      return *e.bytes;
    }
    // A read that failed at 1000 bytes fails at once for a limit of 800, while a limit of 2000
    // decodes again.
    if (limit <= e.exceeded_at) return std::nullopt;
  }
  // The steps of tounicode::stream_bytes, with the clean decode kept.
  auto decoded = stream.stream_data(limit);
  if (decoded.ok() && !decoded->empty()) {
    // `held_` only grows and no entry is dropped, so a program that would pass the bound is
    // returned without being kept, while a smaller one may still fit later.
    if (held_ + decoded->size() <= kMaxHeldBytes) {
      held_ += decoded->size();
      auto bytes = std::make_shared<const std::string>(std::move(decoded).value());
      entries_[*id].bytes = bytes;
      return *bytes;
    }
    return std::move(decoded).value();
  }
  if (!decoded.ok() && decoded.error().kind == ErrorKind::LimitExceeded) {
    Entry& e = entries_[*id];
    e.exceeded_at = std::max(e.exceeded_at, limit);
    return std::nullopt;
  }
  // Reached when a filter fails and also when the decode is clean but empty; neither outcome is
  // remembered.
  auto raw = stream.raw_stream_data(limit);
  if (!raw.ok()) return std::nullopt;
  return std::move(raw).value();
}

std::optional<std::string> program_stream_bytes(const pdf::Object& stream, std::size_t limit, ProgramBytes* memo) {
  return memo ? memo->read(stream, limit) : tounicode::stream_bytes(stream, limit);
}

}  // namespace folioscan::fonts
