/*
 * Reads a request body to its end, either whole as raw bytes or through the JSON parser in pieces.
 * Both readers give up their stream reference on success and on failure, so a caller must not use
 * the stream afterwards.
 */
#include "framework/gtk/body_reading.h"

#include <webkit2/webkit2.h>

#include <filesystem>

#include "framework/gtk/webview_window.h"

namespace framework::gtk {

namespace {

constexpr std::size_t kBodyReadChunk = 256 * 1024;

}  // namespace

std::optional<std::string> read_body(GInputStream* stream) {
  std::string out;
  if (!stream) return out;
  std::string chunk(kBodyReadChunk, '\0');
  for (;;) {
    gsize n = 0;
    // Blocks until the chunk is full or the stream ends, so a short count without failure means
    // the end. A 512 KiB body takes two full reads and a third that returns 0.
    if (!g_input_stream_read_all(stream, chunk.data(), chunk.size(), &n, nullptr, nullptr)) {
      g_object_unref(stream);
      return std::nullopt;
    }
    // Tested before appending, so the text never grows past the limit; a body of exactly that size
    // passes.
    if (out.size() + n > kMaxRequestBodyBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
    out.append(chunk.data(), n);
    if (n < chunk.size()) break;
  }
  g_object_unref(stream);
  return out;
}

base::Result<base::json::CommandBody, std::string> read_json_body(GInputStream* stream, bool spool) {
  base::json::BodyReading reading;
  reading.max_bytes = kMaxRequestBodyBytes;
  if (spool) reading.spool_dir = std::filesystem::path(g_get_tmp_dir());
  auto body = base::json::read_command_body(
      [stream](char* buffer, std::size_t capacity) -> base::Result<std::size_t, std::string> {
        // Zero means end of input, so a missing stream reads as an empty body.
        if (!stream) return std::size_t{0};
        GError* error = nullptr;
        const gssize got = g_input_stream_read(stream, buffer, capacity, nullptr, &error);
        if (got < 0) {
          std::string text = error ? error->message : "the stream failed";
          g_clear_error(&error);
          return base::Err(std::move(text));
        }
        return static_cast<std::size_t>(got);
      },
      reading);
  // Released only now, because the reader callback uses the stream throughout parsing.
  if (stream) g_object_unref(stream);
  if (body.ok()) return std::move(body).value();
  switch (body.error().fault) {
    case base::json::BodyFault::TooDeep: return base::Err(std::string(base::json::kNestingLimitText));
    case base::json::BodyFault::NotJson: return base::Err(std::string("the request body is not JSON"));
    default: return base::Err(std::string("the request body could not be read"));
  }
}

}  // namespace framework::gtk
