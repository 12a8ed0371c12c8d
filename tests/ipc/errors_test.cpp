#include "ipc/errors/ipc_error.h"

#include <gtest/gtest.h>

namespace {

using columnar::fetch::FetchError;
using commands::CommandError;
using store::StoreError;

TEST(IpcErrors, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  const Case cases[] = {
      {ipc::invoke_error_from_store_error(StoreError::lock()), R"({"kind":"lock"})"},
      {ipc::invoke_error_from_store_error(StoreError::io("missing header: db")),
       R"({"kind":"io","message":"missing header: db"})"},
      {ipc::invoke_error_from_store_error(StoreError::sqlite("no such table: x")),
       R"({"kind":"sqlite","message":"no such table: x"})"},
      {ipc::invoke_error_from_fetch_error(FetchError::http(403, "denied")),
       R"({"kind":"http","status":403,"message":"denied"})"},
      {ipc::invoke_error_from_fetch_error(FetchError::empty()), R"({"kind":"empty"})"},
      {ipc::invoke_error_from_fetch_error(FetchError::url_expired()), R"({"kind":"urlExpired"})"},
      {ipc::invoke_error_from_fetch_error(FetchError::offline("title")),
       R"({"kind":"offline","attribute":"title"})"},
      {ipc::invoke_error_from_command_error(CommandError::secret_key_not_allowed("x y")),
       R"("secret key not allowed: x y")"},
      {ipc::invoke_error_from_command_error(CommandError::of(CommandError::Kind::NoPendingUpdate)),
       R"("no update is ready to install")"},
      {ipc::invoke_error_from_command_error(CommandError::io("Permission denied (os error 13)")),
       R"j("Permission denied (os error 13)")j"},
      {ipc::invoke_error_from_string(""), R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

TEST(IpcErrors, DisplayTexts) {
  EXPECT_EQ(store::display_store_error(StoreError::io("x")), "io: x");
  EXPECT_EQ(store::display_store_error(StoreError::lock()), "store connection lock poisoned");
  EXPECT_EQ(columnar::fetch::display_fetch_error(FetchError::http(500, "boom")), "http 500: boom");
  EXPECT_EQ(columnar::fetch::display_fetch_error(FetchError::offline("a")),
            "offline and no cached bytes for a");
}

}  // namespace
