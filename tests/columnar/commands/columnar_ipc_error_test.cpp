/*
 * Checks the two ways a ColumnarError is shown: as JSON through to_ipc_error and as text through
 * display_columnar_error. A store failure turned into a ColumnarError must come out of both just
 * as the store's own functions give it.
 */
#include "columnar/commands/columnar_ipc_error.h"

#include <gtest/gtest.h>

#include "store/commands/store_ipc_error.h"

namespace {

using columnar::ColumnarError;
using columnar::commands::to_ipc_error;

TEST(ColumnarIpcError, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  // The dumped text is compared whole, so key order counts and a kind must not carry fields it has
  // no use for: empty gives its kind alone, offline adds only the attribute.
  const Case cases[] = {
      {to_ipc_error(ColumnarError::http(403, "denied")), R"({"kind":"http","status":403,"message":"denied"})"},
      {to_ipc_error(ColumnarError::empty()), R"({"kind":"empty"})"},
      {to_ipc_error(ColumnarError::url_expired()), R"({"kind":"urlExpired"})"},
      {to_ipc_error(ColumnarError::offline("title")), R"({"kind":"offline","attribute":"title"})"},
      {to_ipc_error(ColumnarError::io("disk full")), R"({"kind":"io","message":"disk full"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

TEST(ColumnarIpcError, DisplayTexts) {
  EXPECT_EQ(columnar::display_columnar_error(ColumnarError::http(500, "boom")), "http 500: boom");
  EXPECT_EQ(columnar::display_columnar_error(ColumnarError::offline("a")), "offline and no cached bytes for a");
}

// A store failure an export meets reaches the interface and the log exactly as the
// store's own commands give it.
TEST(ColumnarIpcError, StoreFailuresKeepTheStoreForms) {
  const store::StoreError failures[] = {
      store::StoreError::io("disk full"),
      store::StoreError::sqlite("database is locked"),
      store::StoreError::lock(),
  };
  for (const auto& failure : failures) {
    // The conversion from StoreError is implicit. The expected output comes from the store's
    // functions rather than from literals, so the two forms can't drift apart unnoticed.
    const ColumnarError error = failure;
    EXPECT_EQ(to_ipc_error(error).dump(), store::commands::to_ipc_error(failure).dump());
    EXPECT_EQ(columnar::display_columnar_error(error), store::display_store_error(failure));
    EXPECT_EQ(error.text, failure.message);
  }
}

}  // namespace
