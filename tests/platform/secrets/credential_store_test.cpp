// The in-memory store, the UTF-16 limit shared by every store, and the Secret Service store
// when no service answers: it must report the failure, quickly, never hang.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/secrets/credential_errors.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/secrets/secret_service_store.h"
#include "support/remove_folder.h"

namespace {

using namespace platform::secrets;

constexpr const char* kService = "com.vantrelo.desktop";
// Compared in full, so any change of wording fails here. The 2560 is reached by 1280 UTF-16 units
// of two bytes each.
const std::string kTooLongText = "Value of 'password encoded as UTF-16' is longer than the platform limit of 2560 chars";

// Takes a string rather than a char so that a multi-byte UTF-8 sequence can be repeated whole.
std::string repeat(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(CredentialLimit, CountsUtf16Bytes) {
  struct Case {
    std::string text;
    std::size_t bytes;
  };
  // Malformed input still gets a length: the cut-off sequence has two bytes, each counted as one
  // unit, so 2 * 2 = 4.
  const Case cases[] = {
      {"", 0},
      {"abc", 6},
      {"\xC3\xA9", 2},           // U+00E9: one unit
      {"\xE2\x82\xAC", 2},       // U+20AC: one unit
      {"\xF0\x9F\x98\x80", 4},   // U+1F600: a surrogate pair
      {"\xFF\xFE", 4},           // not UTF-8: one unit per byte
      {"\xE2\x82", 4},           // a cut-off sequence
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_byte_length(c.text), c.bytes) << c.text;
}

TEST(CredentialLimit, RefusesOneUnitOverTheLimit) {
  // A false result means accepted. Both values sit exactly on the limit: 1280 * 2 and 640
  // surrogate pairs * 4 are each 2560 bytes. One more "a" makes 2562.
  EXPECT_FALSE(check_value_length(repeat("a", 1280)));
  EXPECT_FALSE(check_value_length(repeat("\xF0\x9F\x98\x80", 640)));
  auto refused = check_value_length(repeat("a", 1281));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, kTooLongText);
  EXPECT_TRUE(check_value_length(repeat("\xF0\x9F\x98\x80", 640) + "a"));
}

TEST(MemoryCredentialStore, SetGetReplaceDelete) {
  MemoryCredentialStore store;
  // A missing entry is a success holding nullopt, not an error.
  EXPECT_EQ(store.get(kService, "openai_api_key").value(), std::nullopt);
  ASSERT_TRUE(store.set(kService, "openai_api_key", "first").ok());
  ASSERT_TRUE(store.set(kService, "openai_api_key", "second").ok());
  EXPECT_EQ(store.get(kService, "openai_api_key").value(), "second");
  // The service is part of the key, so the same name under another service finds nothing.
  EXPECT_EQ(store.get("other.service", "openai_api_key").value(), std::nullopt);
  ASSERT_TRUE(store.set(kService, "session_token", "").ok());
  EXPECT_EQ(store.get(kService, "session_token").value(), "");

  auto refused = store.set(kService, "openai_api_key", repeat("a", 1281));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, kTooLongText);
  // The refused set must leave the earlier value in place.
  EXPECT_EQ(store.get(kService, "openai_api_key").value(), "second");

  ASSERT_TRUE(store.remove(kService, "openai_api_key").ok());
  // Removing an entry that is already gone also succeeds.
  ASSERT_TRUE(store.remove(kService, "openai_api_key").ok());
  EXPECT_EQ(store.get(kService, "openai_api_key").value(), std::nullopt);
}

// A bus socket that accepts connections and never says a word.
class SilentBus {
 public:
  SilentBus() {
    dir_ = std::filesystem::temp_directory_path() / ("vantrelo-silent-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "bus").string();
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed above and the copy stops one byte short of the array, so the path
    // stays NUL-terminated.
    path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and a
    // constructor does not allow that.
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Nothing calls accept: the kernel completes connections into the backlog, so a client
    // connects and then waits for a reply that never comes.
    EXPECT_EQ(::listen(fd_, 8), 0);
  }
  ~SilentBus() {
    ::close(fd_);
    // Closing a bound Unix socket leaves its file behind, so the folder is removed with it.
    test_support::remove_folder(dir_);
  }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  int fd_ = -1;
};

TEST(SecretServiceStore, SilentBusEndsAtTheDeadline) {
  SilentBus bus;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  SecretServiceStore store(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  auto got = store.get(kService, "anthropic_api_key");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(got.ok());
  // The 300 in the message is the limit given to the constructor, so the two change together.
  EXPECT_EQ(got.error().text, "Couldn't access platform storage: the Secret Service did not answer within 300 ms");
  // Far above the 300 ms limit, to allow for a slow machine while still catching a hang.
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(SecretServiceStore, MissingBusIsReported) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrelo/bus", 1);
  SecretServiceStore store(std::chrono::milliseconds(2000));
  auto set = store.set(kService, "anthropic_api_key", "k");
  ASSERT_FALSE(set.ok());
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // reason after it open.
  EXPECT_EQ(set.error().text.rfind("Couldn't access platform storage: ", 0), 0u) << set.error().text;
  // A refused value is refused before the store is reached.
  auto long_value = store.set(kService, "anthropic_api_key", repeat("a", 1281));
  ASSERT_FALSE(long_value.ok());
  // The bus is still missing here, so getting the length message instead of the storage one proves
  // the order of the checks.
  EXPECT_EQ(long_value.error().text, kTooLongText);
}

}  // namespace
