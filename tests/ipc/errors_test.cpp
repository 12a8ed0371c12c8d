/*
 * Builds IPC errors from a plain string or from a kind with optional members, and compares their
 * dump() text byte for byte with the expected JSON, so spacing and member order count too.
 */
#include "ipc/errors/ipc_error.h"

#include <gtest/gtest.h>

namespace {

TEST(IpcErrors, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  const Case cases[] = {
      {ipc::invoke_error_from_string(""), R"("")"},
      {ipc::invoke_error_from_string("caf\xe9"), "\"caf\xef\xbf\xbd\""},
      {ipc::invoke_error_of_kind("lock"), R"({"kind":"lock"})"},
      // "kind" stays first whatever the members' names.
      {ipc::invoke_error_of_kind("http", {{"status", 403}, {"message", "denied"}, {"attribute", "a"}}),
       R"({"kind":"http","status":403,"message":"denied","attribute":"a"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

}  // namespace
