/*
 * Gives each error kind its message, adding the text or status only for kinds that carry one.
 */
#include "columnar/fetch_error.h"

namespace columnar {

std::string display_fetch_error(const FetchError& error) {
  using K = FetchError::Kind;
  switch (error.kind) {
    case K::Empty: return "column is empty";
    case K::UrlExpired: return "presigned url expired";
    case K::Offline: return "offline and no cached bytes for " + error.text;
    case K::Io: return "io: " + error.text;
    case K::Http: return "http " + std::to_string(error.status) + ": " + error.text;
  }
  // Reached only with a kind outside the enumerators.
  return {};
}

}  // namespace columnar
