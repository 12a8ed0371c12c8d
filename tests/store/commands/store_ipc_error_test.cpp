/*
 * Compares the exact JSON text that store errors have as IPC errors, and their separate display
 * text, so a changed key order or wording fails; a lock error has a kind but no message.
 */
#include "store/commands/store_ipc_error.h"

#include <gtest/gtest.h>

namespace {

using store::StoreError;
using store::commands::to_ipc_error;

TEST(StoreIpcError, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  const Case cases[] = {
      {to_ipc_error(StoreError::lock()), R"({"kind":"lock"})"},
      {to_ipc_error(StoreError::io("missing header: db")), R"({"kind":"io","message":"missing header: db"})"},
      {to_ipc_error(StoreError::sqlite("no such table: x")), R"({"kind":"sqlite","message":"no such table: x"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

TEST(StoreIpcError, DisplayTexts) {
  EXPECT_EQ(store::display_store_error(StoreError::io("x")), "io: x");
  EXPECT_EQ(store::display_store_error(StoreError::lock()), "store connection lock poisoned");
}

}  // namespace
