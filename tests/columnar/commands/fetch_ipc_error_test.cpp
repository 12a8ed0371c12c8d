/*
 * Checks that each kind of FetchError listed here gives its exact JSON through to_ipc_error, and
 * that display_fetch_error puts the details into a readable line.
 */
#include "columnar/commands/fetch_ipc_error.h"

#include <gtest/gtest.h>

namespace {

using columnar::FetchError;
using columnar::commands::to_ipc_error;

TEST(FetchIpcError, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  // Whole strings are compared, so the order of the keys is part of what is checked, and
  // url_expired must give "urlExpired" with no other field.
  const Case cases[] = {
      {to_ipc_error(FetchError::http(403, "denied")), R"({"kind":"http","status":403,"message":"denied"})"},
      {to_ipc_error(FetchError::empty()), R"({"kind":"empty"})"},
      {to_ipc_error(FetchError::url_expired()), R"({"kind":"urlExpired"})"},
      {to_ipc_error(FetchError::offline("title")), R"({"kind":"offline","attribute":"title"})"},
      {to_ipc_error(FetchError::io("disk full")), R"({"kind":"io","message":"disk full"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

TEST(FetchIpcError, DisplayTexts) {
  // The text carries both status and message.
  EXPECT_EQ(columnar::display_fetch_error(FetchError::http(500, "boom")), "http 500: boom");
  EXPECT_EQ(columnar::display_fetch_error(FetchError::offline("a")), "offline and no cached bytes for a");
}

}  // namespace
