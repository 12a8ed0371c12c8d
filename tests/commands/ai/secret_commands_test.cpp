// The secrets commands: the allowed names, results, and credential-store failures.
#include <gtest/gtest.h>

#include "commands/ai/secret_commands.h"
#include "commands/ai/secret_keys.h"
#include "platform/secrets/memory_credential_store.h"

namespace {

using namespace commands::ai;
using nlohmann::ordered_json;
using platform::secrets::CredentialError;

// Counts the calls that reach the store, and can fail them all.
class ProbeStore final : public platform::secrets::CredentialStore {
 public:
  std::optional<CredentialError> failure;
  int calls = 0;
  base::Result<std::optional<std::string>, CredentialError> get(std::string_view, std::string_view) override {
    ++calls;
    if (failure) return base::Err(*failure);
    return std::optional<std::string>();
  }
  base::Result<void, CredentialError> set(std::string_view, std::string_view, std::string_view) override {
    ++calls;
    if (failure) return base::Err(*failure);
    return base::Ok();
  }
  base::Result<void, CredentialError> remove(std::string_view, std::string_view) override {
    ++calls;
    if (failure) return base::Err(*failure);
    return base::Ok();
  }
};

SecretsState memory_state() {
  return {std::make_shared<platform::secrets::MemoryCredentialStore>(), "com.vantrelo.desktop"};
}

TEST(SecretCommands, RefusesNamesOutsideTheAllowedOnesBeforeTheStore) {
  auto probe = std::make_shared<ProbeStore>();
  const SecretsState state{probe, "com.vantrelo.desktop"};
  for (const char* name : {"Session_Token", "session_token ", "", "anthropic_api_key\n", "github_token"}) {
    const std::string expected = ordered_json("secret key not allowed: " + std::string(name)).dump();
    auto got = secret_get(state, name);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(commands::to_ipc_error(got.error()).dump(), expected);
    auto set = secret_set(state, name, "v");
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error(), commands::CommandError::secret_key_not_allowed(name));
    EXPECT_FALSE(secret_delete(state, name).ok());
    EXPECT_FALSE(read_secret(state, name).ok());
  }
  EXPECT_EQ(probe->calls, 0);
  for (auto name : ALLOWED_KEYS) EXPECT_TRUE(secret_get(state, name).ok());
  EXPECT_EQ(probe->calls, 4);
}

TEST(SecretCommands, GetSetDelete) {
  const SecretsState state = memory_state();
  EXPECT_EQ(secret_get(state, "gemini_api_key").value(), ordered_json(nullptr));
  EXPECT_EQ(secret_delete(state, "gemini_api_key").value(), ordered_json(nullptr));
  EXPECT_EQ(secret_set(state, "gemini_api_key", "first").value(), ordered_json(nullptr));
  EXPECT_EQ(secret_set(state, "gemini_api_key", "second").value(), ordered_json(nullptr));
  EXPECT_EQ(secret_get(state, "gemini_api_key").value(), ordered_json("second"));
  EXPECT_EQ(read_secret(state, "gemini_api_key").value(), "second");
  ASSERT_TRUE(secret_set(state, "session_token", "").ok());
  EXPECT_EQ(secret_get(state, "session_token").value().dump(), R"("")");
  ASSERT_TRUE(secret_delete(state, "gemini_api_key").ok());
  EXPECT_EQ(secret_get(state, "gemini_api_key").value(), ordered_json(nullptr));
  EXPECT_EQ(read_secret(state, "gemini_api_key").value(), std::nullopt);
}

TEST(SecretCommands, OverTheLimitKeepsTheEarlierSecret) {
  const SecretsState state = memory_state();
  ASSERT_TRUE(secret_set(state, "openai_api_key", std::string(1280, 'k')).ok());
  auto refused = secret_set(state, "openai_api_key", std::string(1281, 'k'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, commands::CommandError::Kind::CredentialStore);
  EXPECT_EQ(commands::to_ipc_error(refused.error()).dump(),
            R"("Value of 'password encoded as UTF-16' is longer than the platform limit of 2560 chars")");
  EXPECT_EQ(secret_get(state, "openai_api_key").value(), ordered_json(std::string(1280, 'k')));
}

TEST(SecretCommands, StoreFailuresPassThroughUnchanged) {
  auto probe = std::make_shared<ProbeStore>();
  probe->failure = CredentialError{"Couldn't access platform storage: the Secret Service collection is locked"};
  const SecretsState state{probe, "com.vantrelo.desktop"};
  for (auto result : {secret_get(state, "session_token"), secret_set(state, "session_token", "t"),
                      secret_delete(state, "session_token")}) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), commands::CommandError::credential_store(probe->failure->text));
  }
}

}  // namespace
