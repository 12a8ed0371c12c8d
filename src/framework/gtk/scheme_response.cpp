/*
 * Builds WebKit responses in layers: text is wrapped as bytes, bytes as a memory stream, and the
 * stream form sets status and headers and finishes the request. Each layer consumes what it is
 * handed, so a caller must not release it again.
 */
#include "framework/gtk/scheme_response.h"

#include <webkit2/webkit2.h>

namespace framework::gtk {

// Finishes a scheme request with a status, a content type and bytes.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* bytes,
            const ResponseHeaders& headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const auto size = static_cast<long long>(g_bytes_get_size(bytes));
  // The stream keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  finish_stream(request, status, content_type, stream, size, headers);
}

void finish_stream(WebKitURISchemeRequest* request, int status, const char* content_type, GInputStream* stream,
                   long long size, const ResponseHeaders& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header map replaces the response's headers, so it carries the type as well.
  soup_message_headers_replace(h, "Content-Type", content_type);
  // Appending keeps repeated names as separate headers, where a replace would leave just the last
  // one.
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes h
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  // The response holds the stream for as long as WebKit reads it.
  g_object_unref(stream);
}

void finish_text(WebKitURISchemeRequest* request, int status, const char* content_type, std::string text,
                 const ResponseHeaders& headers) {
  // Moved to the heap because WebKit may read the bytes after this call returns; the free function
  // deletes the string with the last reference.
  auto* heap = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  finish(request, status, content_type, bytes, headers);
}

}  // namespace framework::gtk
