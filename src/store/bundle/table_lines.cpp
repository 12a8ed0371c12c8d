// Streaming lines of table files.
#include "store/bundle/table_lines.h"

#include <algorithm>

#include "base/json/json_value_reader.h"
#include "base/text/utf8.h"
#include "store/bundle/limits.h"

namespace store::bundle {

namespace {

// A line past this is taken as long: it gets room for the rest of the text at once. The
// room is only reserved, so pages the line never reaches cost nothing.
constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;

}  // namespace

LineSplitter::LineSplitter(uint64_t max_line_bytes, LineVisitor visit, std::optional<uint64_t> text_bytes)
    : max_line_bytes_(max_line_bytes), visit_(std::move(visit)), text_bytes_(text_bytes) {}

Result<bool> LineSplitter::emit(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return true;
  // Archives this program writes are valid UTF-8: only a damaged line pays for a copy.
  // A line feed never stands inside a multi-byte sequence, so lines repair alone.
  if (!base::text::is_valid_utf8(line)) {
    std::string repaired = base::text::lossy_utf8(line);
    return visit_(repaired);
  }
  return visit_(line);
}

Result<bool> LineSplitter::emit_gathered() {
  gathered_ = std::move(partial_);
  partial_ = std::string();
  auto more = emit(gathered_);
  release_line();
  return more;
}

void LineSplitter::release_line() { std::string().swap(gathered_); }

void LineSplitter::make_room(std::size_t more, uint64_t unread) {
  const uint64_t wanted = partial_.size() + more;
  if (wanted <= partial_.capacity() || wanted <= kLongLineBytes || !text_bytes_) return;
  // The line can hold no more than what is gathered and what the text has left.
  const uint64_t room = std::min<uint64_t>(max_line_bytes_, partial_.size() + unread);
  if (room > wanted) partial_.reserve(static_cast<std::size_t>(room));
}

Result<bool> LineSplitter::feed(std::span<const uint8_t> chunk) {
  std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  const uint64_t fed_before = fed_;
  fed_ += chunk.size();
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    if (partial_.size() + piece.size() > max_line_bytes_) return base::Err(StoreError::io(std::string(kTooLarge)));
    if (end == std::string_view::npos) {
      const uint64_t at = fed_before + static_cast<uint64_t>(piece.data() - reinterpret_cast<const char*>(chunk.data()));
      make_room(piece.size(), text_bytes_ && *text_bytes_ > at ? *text_bytes_ - at : 0);
      partial_.append(piece);
      return true;
    }
    text.remove_prefix(end + 1);
    bool more = true;
    if (partial_.empty()) {
      TRY_ASSIGN(more, emit(piece));
    } else {
      partial_.append(piece);
      TRY_ASSIGN(more, emit_gathered());
    }
    if (!more) return false;
  }
  return true;
}

Result<bool> LineSplitter::finish() { return emit_gathered(); }

std::optional<Json> parse_table_line(std::string_view line) {
  base::json::PullReader reader(line, kMaxJsonNesting);
  Json value;
  if (!base::json::read_json_value(reader, value).ok() || !reader.finish().ok()) return std::nullopt;
  if (!value.is_object()) return std::nullopt;
  return value;
}

Json parse_table_lines(std::string_view text) {
  Json rows = Json::array();
  LineSplitter lines(text.size(), [&](std::string_view line) -> Result<bool> {
    if (auto row = parse_table_line(line)) rows.push_back(std::move(*row));
    return true;
  });
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Nothing here can fail: the line bound is the whole text and the visitor never does.
  (void)lines.feed(bytes);
  (void)lines.finish();
  return rows;
}

}  // namespace store::bundle
