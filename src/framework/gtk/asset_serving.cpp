// Serving the packed interface on the window's own secure scheme.
#include <cstring>
#include <optional>

#include <webkit2/webkit2.h>

#include "framework/gtk/off_main.h"
#include "framework/gtk/scheme_response.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {

void WebviewWindow::handle_asset_request(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  // Done before the lookup, so the start page's own key also decides the MIME type and policy
  // below.
  if (path.empty() || path == "/") path = options_.start_path;
  const PackedAsset* asset = options_.assets ? options_.assets->find(path) : nullptr;
  if (!asset) {
    finish_text(request, 404, "text/plain", "not found", {});
    return;
  }
  const char* mime = mime_type_for(path);
  ResponseHeaders headers;
  // Only HTML answers carry the policy, and only when one is configured.
  if (std::strcmp(mime, "text/html") == 0 && !options_.content_security_policy.empty()) {
    headers.emplace_back("Content-Security-Policy", options_.content_security_policy);
  }
  // Unpacking a large script takes long enough to stall the window.
  auto bytes = std::make_shared<std::optional<std::string>>();
  // Keeps the request alive until the second callback has answered it and dropped this reference.
  g_object_ref(request);
  // The first callback fills the shared optional and the second moves the text out of it. Only the
  // asset's address is captured, so the table must outlive the job; the MIME pointer refers to a
  // string literal.
  run_off_main([asset, bytes] { *bytes = unpack_asset(*asset); },
               [request, mime, bytes, headers = std::move(headers)] {
                 if (*bytes) {
                   finish_text(request, 200, mime, std::move(**bytes), headers);
                 } else {
                   finish_text(request, 404, "text/plain", "not found", {});
                 }
                 g_object_unref(request);
               });
}

}  // namespace framework::gtk
