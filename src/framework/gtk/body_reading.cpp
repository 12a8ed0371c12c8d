#include "framework/gtk/body_reading.h"

#include <webkit2/webkit2.h>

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
    if (!g_input_stream_read_all(stream, chunk.data(), chunk.size(), &n, nullptr, nullptr)) {
      g_object_unref(stream);
      return std::nullopt;
    }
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

}  // namespace framework::gtk
