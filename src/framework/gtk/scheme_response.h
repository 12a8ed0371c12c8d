// Finishing a WebKit scheme request with a status, a content type, headers and bytes.
// Main thread only, like every WebKit object.
#pragma once

#include <string>
#include <utility>
#include <vector>

typedef struct _GBytes GBytes;
typedef struct _GInputStream GInputStream;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace framework::gtk {

using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// Takes `bytes`.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* bytes,
            const ResponseHeaders& headers);
// Takes `stream`, read at the page's pace; `size` bytes, or -1 when unknown.
void finish_stream(WebKitURISchemeRequest* request, int status, const char* content_type, GInputStream* stream,
                   long long size, const ResponseHeaders& headers);
void finish_text(WebKitURISchemeRequest* request, int status, const char* content_type, std::string text,
                 const ResponseHeaders& headers);

}  // namespace framework::gtk
