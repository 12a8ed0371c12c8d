/*
 * Checks that command errors, once converted for ipc, are written as a bare JSON string with the
 * message text and no object around it.
 */
#include "commands/command_error.h"

#include <gtest/gtest.h>

namespace {

using commands::CommandError;

TEST(CommandError, JsonForms) {
  struct Case {
    ipc::IpcError error;
    const char* json;
  };
  // The last row needs the j delimiter because its text contains a parenthesis followed by a
  // quote, which would end a plain raw string early.
  const Case cases[] = {
      {to_ipc_error(CommandError::secret_key_not_allowed("x y")), R"("secret key not allowed: x y")"},
      {to_ipc_error(CommandError::of(CommandError::Kind::NoPendingUpdate)), R"("no update is ready to install")"},
      {to_ipc_error(CommandError::io("Permission denied (os error 13)")), R"j("Permission denied (os error 13)")j"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.dump(), c.json);
}

}  // namespace
