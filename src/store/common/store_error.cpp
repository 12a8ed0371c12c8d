/*
 * Turns a store error into one line of text; for a lock error the text is fixed and its message
 * ignored.
 */
#include "store/common/store_error.h"

namespace store {

std::string display_store_error(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::Io: return "io: " + error.message;
    case StoreError::Kind::Sqlite: return "sqlite: " + error.message;
    case StoreError::Kind::Lock: return "store connection lock poisoned";
  }
  return {};
}

}  // namespace store
