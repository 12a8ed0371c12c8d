/*
 * Checks signature verification against the minisign tool itself, then the rule that ties a signed
 * file to the announced version. Files are signed by the tool, optionally spoiled, and judged by
 * both sides, which must agree. The version rule works on the trusted comment's text alone and
 * needs neither keys nor files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/updater/installer_file.h"
#include "commands/updater/minisign.h"
#include "commands/updater/signing_fixture.h"

namespace {

using namespace commands::updater;
using testing_updater::read_file;
using testing_updater::write_file;
namespace fs = std::filesystem;

// Holds two key pairs for the suite: one that the tests treat as configured, and another whose
// signatures must be refused under it. The tests share one directory, so they use different file
// names.
class Signatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vantrelo-sig-" + std::to_string(::getpid()));
    key_ = testing_updater::make_key(dir_ / "key");
    other_ = testing_updater::make_key(dir_ / "other");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Our verdict over the file and its signature file.
  static base::Result<void, std::string> verify(const fs::path& file, const fs::path& sig, const std::string& pubkey) {
    TRY_ASSIGN(auto key, configured_public_key(pubkey));
    TRY_ASSIGN(auto signature, parse_signature(read_file(sig)));
    // The verifier takes the signature first, then the file's bytes, and the key last. The whole
    // file goes in as a single update here.
    SignatureVerifier verifier(signature);
    verifier.update(read_file(file));
    return verifier.finish(key);
  }

  static inline fs::path dir_;
  static inline testing_updater::SigningKey key_;
  static inline testing_updater::SigningKey other_;
};

// Each case is judged by minisign -V too: both must agree.
TEST_F(Signatures, VerdictsAgreeWithMinisign) {
  struct Case {
    const char* name;
    bool legacy;
    // A plain function pointer is enough because the lambdas capture nothing; null leaves the
    // signed files as they are.
    void (*spoil)(const fs::path& file, const fs::path& sig);
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"prehashed", false, nullptr, ""},
      {"legacy", true, nullptr, ""},
      {"flipped byte", false,
       [](const fs::path& f, const fs::path&) {
         auto t = read_file(f);
         t[3] ^= 1;
         write_file(f, t);
       },
       "The signature verification failed"},
      {"flipped byte, legacy", true,
       [](const fs::path& f, const fs::path&) {
         auto t = read_file(f);
         // Turns the leading "#" (0x23) into 0x03. The row is separate from the one above because
         // a legacy signature covers the file's bytes directly, while the newer form covers a hash
         // of them.
         t[0] ^= 0x20;
         write_file(f, t);
       },
       "The signature verification failed"},
      {"edited trusted comment", false,
       [](const fs::path&, const fs::path& s) {
         auto t = read_file(s);
         auto at = t.find("version:3.2.0");
         // The text replaced is 13 characters long, 8 for "version:" and 5 for "3.2.0". The
         // installer is untouched; the edit is caught because minisign also signs the trusted
         // comment.
         t.replace(at, 13, "version:9.9.9");
         write_file(s, t);
       },
       "The signature verification failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "setup.run";
    // Written and signed afresh for each case, which undoes whatever the previous case spoiled.
    write_file(file, "#!/bin/sh\necho installing\n");
    testing_updater::sign_file(key_, file, "timestamp:1\tversion:3.2.0", c.legacy);
    const fs::path sig = file.string() + ".minisig";
    if (c.spoil) c.spoil(file, sig);
    auto ours = verify(file, sig, key_.pubkey_base64);
    const bool minisign_accepts = testing_updater::minisign_verdict(key_, file, sig) == 0;
    EXPECT_EQ(ours.ok(), minisign_accepts);
    if (*c.error) {
      ASSERT_FALSE(ours.ok());
      EXPECT_EQ(ours.error(), c.error);
    }
  }
}

TEST_F(Signatures, AnotherKeyAndMalformedDataAreRefused) {
  const fs::path file = dir_ / "other.run";
  write_file(file, "payload");
  // The signature is valid, but under the other key; it must be refused with the text for a wrong
  // key, not the one for a failed verification.
  testing_updater::sign_file(other_, file, "version:1.0.0");
  auto wrong = verify(file, file.string() + ".minisig", key_.pubkey_base64);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), kWrongKeyText);

  EXPECT_EQ(parse_signature("untrusted comment: x\nnot base64\ntrusted comment: y\nAAAA\n").error(),
            kInvalidEncodingText);
  // "QQ" would need "==" to fill its group of four characters.
  EXPECT_EQ(configured_public_key("QQ").error(), "Invalid padding");
}

TEST(SignedVersion, FieldMustNameTheAnnouncedVersion) {
  struct Case {
    const char* comment;
    const char* announced;
    bool ok;
  };
  // The field is found among tab-separated ones, and a leading "v" is ignored. Text that is no
  // version passes only when the announced text is the same, and a comment without the field
  // passes for any announced version tried here.
  const Case cases[] = {
      {"timestamp:1\tfile:setup.run\tversion:3.1.0", "3.1.0", true},
      {"version:v3.1.0", "3.1.0", true},
      {"timestamp:1\tversion:3.1.0", "3.1.1", false},
      {"version:not-a-version", "not-a-version", true},
      {"version:not-a-version", "3.1.0", false},
      {"timestamp:1\tfile:setup.run", "3.1.1", true},
      {"", "3.1.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    auto r = check_signed_version(c.comment, c.announced);
    EXPECT_EQ(r.ok(), c.ok);
  }
  EXPECT_EQ(check_signed_version("version:3.1.1", "3.1.0").error(),
            "The update was signed for version 3.1.1 but the update endpoint announced version 3.1.0. The endpoint "
            "response may have been tampered with to force installing a different release.");
}

}  // namespace
