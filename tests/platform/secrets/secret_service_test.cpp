// The Secret Service store against a real GNOME Keyring. run_with_keyring.sh starts a
// private D-Bus session with an unlocked keyring of its own for each case; without one the
// cases skip.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "platform/secrets/secret_service_store.h"

namespace {

using platform::secrets::SecretServiceStore;

// Drives SecretServiceStore through set, get and remove and checks what a caller relies on: a
// missing entry reads as an empty optional and not as an error, while an oversized value or a
// locked collection gives an error with an exact text. The fixture holds the store and decides
// whether a case runs at all. The cases share one service name and some key names, so they count
// on a keyring that starts without them.
constexpr const char* kService = "com.vantrelo.desktop";

class SecretServiceKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running. The variable must be exactly
    // 1; a value such as "true" skips too.
    const char* ready = std::getenv("VANTRELO_TEST_SECRET_SERVICE");
    if (!ready || std::string(ready) != "1") GTEST_SKIP() << "no Secret Service with an unlocked keyring";
  }
  SecretServiceStore store_;
};

TEST_F(SecretServiceKeyring, SetGetReplaceDelete) {
  EXPECT_EQ(store_.get(kService, "anthropic_api_key").value(), std::nullopt);
  // Removing a key that was never stored is a success, so callers need not look first.
  ASSERT_TRUE(store_.remove(kService, "anthropic_api_key").ok());

  ASSERT_TRUE(store_.set(kService, "anthropic_api_key", "sk-first").ok());
  ASSERT_TRUE(store_.set(kService, "anthropic_api_key", "sk-second \xE2\x82\xAC").ok());
  EXPECT_EQ(store_.get(kService, "anthropic_api_key").value(), "sk-second \xE2\x82\xAC");
  EXPECT_EQ(store_.get(kService, "openai_api_key").value(), std::nullopt);
  // The same key under another service finds nothing: an entry is found by service and key
  // together.
  EXPECT_EQ(store_.get("other.application", "anthropic_api_key").value(), std::nullopt);

  // An empty string is a stored value, and must not read back as a missing entry.
  ASSERT_TRUE(store_.set(kService, "session_token", "").ok());
  EXPECT_EQ(store_.get(kService, "session_token").value(), "");

  ASSERT_TRUE(store_.remove(kService, "anthropic_api_key").ok());
  EXPECT_EQ(store_.get(kService, "anthropic_api_key").value(), std::nullopt);
  EXPECT_EQ(store_.get(kService, "session_token").value(), "");
}

TEST_F(SecretServiceKeyring, ValueOverTheLimitIsRefused) {
  // The limit counts UTF-16 bytes: 1280 ASCII letters take 2 bytes each, exactly 2560, and one
  // more letter makes 2562.
  const std::string fits(1280, 'k');
  ASSERT_TRUE(store_.set(kService, "gemini_api_key", fits).ok());
  auto refused = store_.set(kService, "gemini_api_key", fits + "k");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text,
            "Value of 'password encoded as UTF-16' is longer than the platform limit of 2560 chars");
  // The refused set must leave the earlier value in place.
  EXPECT_EQ(store_.get(kService, "gemini_api_key").value(), fits);
}

TEST_F(SecretServiceKeyring, LockedCollectionIsReportedWithoutPrompting) {
  ASSERT_TRUE(store_.set(kService, "openai_api_key", "sk-locked").ok());
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_TRUE(service) << error->message;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_TRUE(collection);
  GList* objects = g_list_append(nullptr, collection);
  ASSERT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  // This frees only the list cells; the reference to the collection is dropped separately on the
  // next line.
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);

  const std::string locked = "Couldn't access platform storage: the Secret Service collection is locked";
  auto got = store_.get(kService, "openai_api_key");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, locked);
  auto set = store_.set(kService, "openai_api_key", "sk-other");
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().text, locked);
  // No entry exists for this key yet, so this covers creating an item, where the set above covers
  // replacing one.
  auto created = store_.set(kService, "gemini_api_key", "sk-new");
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().text, locked);
  auto removed = store_.remove(kService, "openai_api_key");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().text, locked);
}

}  // namespace
