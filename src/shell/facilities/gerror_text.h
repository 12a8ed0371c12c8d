// The message of a GLib error the facilities pass on to the page as their own text.
#pragma once

#include <glib.h>

#include <string>

namespace shell::facilities {

// The error's message (the fallback when GLib gave none); frees the error.
inline std::string take_gerror_text(GError* error, const char* fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

}  // namespace shell::facilities
