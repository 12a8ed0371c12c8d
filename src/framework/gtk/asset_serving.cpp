// Serving the packed interface on the window's own secure scheme.
#include <cstring>
#include <optional>

#include <webkit2/webkit2.h>

#include "framework/gtk/scheme_response.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {

void WebviewWindow::handle_asset_request(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  if (path.empty() || path == "/") path = options_.start_path;
  const PackedAsset* asset = options_.assets ? options_.assets->find(path) : nullptr;
  std::optional<std::string> bytes = asset ? unpack_asset(*asset) : std::nullopt;
  if (!bytes) {
    finish_text(request, 404, "text/plain", "not found", {});
    return;
  }
  const char* mime = mime_type_for(path);
  std::vector<std::pair<std::string, std::string>> headers;
  if (std::strcmp(mime, "text/html") == 0 && !options_.content_security_policy.empty()) {
    headers.emplace_back("Content-Security-Policy", options_.content_security_policy);
  }
  finish_text(request, 200, mime, std::move(*bytes), headers);
}

}  // namespace framework::gtk
