// The `ipc` scheme: which calls are accepted, and how accepted calls reach the serial
// command executor and are answered on the main thread.
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "framework/core/permissions.h"
#include "base/url/origin.h"
#include "base/json/byte_list_text.h"
#include "framework/gtk/body_reading.h"
#include "framework/gtk/byte_list_stream.h"
#include "framework/gtk/bridge_script.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/off_main.h"
#include "framework/gtk/scheme_response.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {

namespace {

std::string json_string(std::string_view text) { return to_compact_json(std::string(text)); }

// A file answer read from its start by a stream of its own, at the page's pace.
void finish_file(WebKitURISchemeRequest* request, const InvokeResponseBody::File& file, const ResponseHeaders& headers) {
  const int fd = file.file ? ::fcntl(file.file->fd(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    if (fd >= 0) ::close(fd);
    finish_text(request, 400, "application/json", json_string("the answer could not be read"), headers);
    return;
  }
  finish_stream(request, 200, "application/octet-stream", g_unix_input_stream_new(fd, TRUE),
                static_cast<long long>(file.size), headers);
}

// A byte list's JSON text, written as the page reads it. The bridge reads an answer
// marked so as it comes instead of holding its whole text.
void finish_byte_list(WebKitURISchemeRequest* request, Bytes bytes, ResponseHeaders headers) {
  const auto size = static_cast<long long>(base::json::ByteListText::text_size(bytes));
  const std::size_t count = bytes.size();
  GInputStream* stream = byte_list_stream(std::move(bytes));
  if (!stream) {
    finish_text(request, 400, "application/json", json_string("the answer could not be sent"), headers);
    return;
  }
  headers.emplace_back(std::string(kByteListHeader), std::to_string(count));
  headers.emplace_back("Access-Control-Expose-Headers", std::string(kByteListHeader));
  finish_stream(request, 200, "application/json", stream, size, headers);
}

// Answers one command call on the main thread, once.
class SchemeReplySink : public ReplySink {
 public:
  SchemeReplySink(WebKitURISchemeRequest* request, std::string allow_origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), allow_origin_(std::move(allow_origin)) {}
  ~SchemeReplySink() override {
    // The request must be released on the main thread, like every WebKit object.
    WebKitURISchemeRequest* r = request_;
    post_to_main([r] { g_object_unref(r); });
  }

  void resolve(InvokeResponseBody body) override {
    auto* request = request_;
    auto origin = allow_origin_;
    post_to_main([request, origin, body = std::move(body)]() mutable {
      ResponseHeaders headers{{"Access-Control-Allow-Origin", origin}};
      if (auto* raw = std::get_if<Bytes>(&body.value)) {
        auto* heap = new Bytes(std::move(*raw));
        GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                                   [](gpointer p) { delete static_cast<Bytes*>(p); }, heap);
        finish(request, 200, "application/octet-stream", bytes, headers);
      } else if (auto* file = std::get_if<InvokeResponseBody::File>(&body.value)) {
        finish_file(request, *file, headers);
      } else if (auto* list = std::get_if<InvokeResponseBody::ByteList>(&body.value)) {
        finish_byte_list(request, std::move(list->bytes), headers);
      } else {
        finish_text(request, 200, "application/json", std::move(std::get<InvokeResponseBody::Json>(body.value).text),
                    headers);
      }
    });
  }
  void reject(std::string error_json) override {
    auto* request = request_;
    auto origin = allow_origin_;
    post_to_main([request, origin, error_json = std::move(error_json)]() mutable {
      finish_text(request, 400, "application/json", std::move(error_json), {{"Access-Control-Allow-Origin", origin}});
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  std::string allow_origin_;
};

// The origin of the page the view shows; none before it has one.
std::optional<std::string> page_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? base::url::origin(uri) : std::nullopt;
}

}  // namespace

void WebviewWindow::handle_ipc_request(WebKitURISchemeRequest* request) {
  const std::string origin = app_origin();
  ResponseHeaders cors{{"Access-Control-Allow-Origin", origin}};
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    cors.emplace_back("Access-Control-Allow-Methods", "POST");
    cors.emplace_back("Access-Control-Allow-Headers", "*");
    finish_text(request, 204, "text/plain", "", cors);
    return;
  }
  // The call must come from this window's own view, whose top frame shows the packed
  // interface, from a page of that origin, carrying the key only the top frame has.
  const char* key = headers ? soup_message_headers_get_one(headers, std::string(kInvokeKeyHeader).c_str()) : nullptr;
  const char* sender = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  bool accepted = options_.accept_commands && !destroyed_ && webkit_uri_scheme_request_get_web_view(request) == view_ &&
                  page_origin(view_) == origin && sender && origin == sender && key &&
                  invoke_key_ == key && method && std::strcmp(method, "POST") == 0;
  if (!accepted) {
    finish_text(request, 403, "application/json", json_string(kCommandRefused), cors);
    return;
  }

  InvokeMessage message;
  message.webview = shared_from_this();
  message.local = true;  // the gate admits the packed interface's pages only
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* command = g_uri_unescape_string(path && *path == '/' ? path + 1 : (path ? path : ""), nullptr);
  message.command = command ? command : "";
  g_free(command);

  SoupMessageHeadersIter it;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&it, headers);
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    if (g_ascii_strcasecmp(name, std::string(kInvokeKeyHeader).c_str()) != 0) message.headers.set(name, value);
  }

  struct Call {
    InvokeMessage message;
    std::optional<std::string> error;
  };
  auto call = std::make_shared<Call>();
  call->message = std::move(message);
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  const bool json = type && std::strcmp(type, "application/json") == 0;
  // Commands read a long byte list in place from the file it is spooled to; facility
  // handlers take their arguments as values.
  const bool spool = !is_facility_command(call->message.command);
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  g_object_ref(request);
  // A body may be hundreds of megabytes: reading and parsing it keep the window live.
  run_off_main(
      [call, stream, json, spool] {
        if (json) {
          // Parsed as it is read, its nesting bounded: everything downstream walks it.
          auto body = read_json_body(stream, spool);
          if (!body.ok()) {
            call->error = body.error();
          } else {
            call->message.body = std::move(body->value);
            call->message.spooled = std::move(body->spooled);
          }
        } else if (auto bytes = read_body(stream)) {
          call->message.body = Bytes(bytes->begin(), bytes->end());
        } else {
          call->error = "the request body could not be read";
        }
      },
      [self = shared_from_this(), call, request, origin, cors] {
        if (call->error) {
          finish_text(request, 400, "application/json", json_string(*call->error), cors);
        } else {
          auto resolver = InvokeResolver(std::make_shared<SchemeReplySink>(request, origin));
          self->commands_.post([invoke = self->options_.invoke, call, resolver = std::make_shared<InvokeResolver>(
                                                               std::move(resolver))]() mutable {
            if (invoke) invoke(std::move(call->message), std::move(*resolver));
          });
        }
        g_object_unref(request);
      });
}

}  // namespace framework::gtk
