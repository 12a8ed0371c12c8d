/*
 * Carries a store failure over into the cache's own error type with its message and kind, and
 * renders any cache error as one line of text.
 */
#include "columnar/columnar_error.h"

namespace columnar {

ColumnarError::ColumnarError(const store::StoreError& error) : text(error.message) {
  // kind starts as Io from its member initializer, so a store kind that matches no case stays Io.
  switch (error.kind) {
    case store::StoreError::Kind::Io: kind = Kind::Io; return;
    case store::StoreError::Kind::Sqlite: kind = Kind::Sqlite; return;
    case store::StoreError::Kind::Lock: kind = Kind::Lock; return;
  }
}

std::string display_columnar_error(const ColumnarError& error) {
  using K = ColumnarError::Kind;
  switch (error.kind) {
    case K::Empty: return "column is empty";
    case K::UrlExpired: return "presigned url expired";
    case K::Offline: return "offline and no cached bytes for " + error.text;
    case K::Io: return "io: " + error.text;
    case K::Http: return "http " + std::to_string(error.status) + ": " + error.text;
    case K::Sqlite: return "sqlite: " + error.text;
    case K::Lock: return "store connection lock poisoned";
  }
  return {};
}

}  // namespace columnar
