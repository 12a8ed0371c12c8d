// What the sign-in probe makes of the programs' answers.
#include <sodium.h>

#include <gtest/gtest.h>

#include "commands/harness/auth_probe.h"
#include "harness_test_dir.h"

namespace commands::harness {
namespace {

using Outcome = AuthProbe::Outcome;

// The test tokens are built here, padded or not, so that the reader in codex_identity can be tried
// with both spellings of the same claims.
std::string base64url(const std::string& bytes, bool padded) {
  // The length macro counts the closing NUL, and the padded variant is the longer of the two, so
  // one size fits both. For the five bytes of "[1,2]" that is 8 characters plus the NUL, 9 in all,
  // of which the unpadded form uses 7 and the NUL.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    padded ? sodium_base64_VARIANT_URLSAFE : sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // Cuts the string at the first NUL. Without this the NUL bytes left in the buffer would become
  // part of the token.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The token goes into the JSON unescaped, so it must hold no quote or backslash. Base64url text,
// dots and exclamation marks are fine.
std::string auth_json(const std::string& token) { return R"({"tokens":{"id_token":")" + token + R"("}})"; }

// A string in authMethod is an answer, and only the exact, case-sensitive "claude.ai" means signed
// in. A missing or non-string value, another JSON type at the top, or text after the object is no
// answer at all.
TEST(ClaudeStatus, AuthMethodDecides) {
  struct Case {
    std::string out;
    Outcome outcome;
    std::optional<AccountIdentity> identity;
  };
  const Case cases[] = {
      {R"({"authMethod":"claude.ai","email":"a@b.c","subscriptionType":"max"})", Outcome::kSignedIn,
       AccountIdentity{"a@b.c", "max"}},
      {"\n  {\"authMethod\":\"claude.ai\",\"email\":\"a@b.c\",\"subscriptionType\":null}\n\n", Outcome::kSignedIn,
       AccountIdentity{"a@b.c", std::nullopt}},
      {R"({"authMethod":"claude.ai","email":5})", Outcome::kSignedIn, AccountIdentity{}},
      {R"({"authMethod":"Claude.ai"})", Outcome::kSignedOut, std::nullopt},
      {R"({"authMethod":""})", Outcome::kSignedOut, std::nullopt},
      {R"({"authMethod":null})", Outcome::kNoAnswer, std::nullopt},
      {R"({"authMethod":3})", Outcome::kNoAnswer, std::nullopt},
      {R"({"loggedIn":true})", Outcome::kNoAnswer, std::nullopt},
      {R"(["claude.ai"])", Outcome::kNoAnswer, std::nullopt},
      {"", Outcome::kNoAnswer, std::nullopt},
      {"Logged in", Outcome::kNoAnswer, std::nullopt},
      {R"({"authMethod":"claude.ai"} trailing)", Outcome::kNoAnswer, std::nullopt},
  };
  for (const auto& c : cases) {
    auto probe = read_claude_status(c.out);
    EXPECT_EQ(probe.outcome, c.outcome) << c.out;
    // An identity with nothing in it differs from no identity: a signed-in answer whose email is
    // the number 5 must still give an AccountIdentity{}, not nullopt.
    EXPECT_EQ(probe.identity, c.identity) << c.out;
  }
}

// Exit code 0 means signed in even when nothing was printed. Another code means signed out only if
// the text has a hint, whatever its case; otherwise a failure such as a lost network would pass
// for a sign-out.
TEST(CodexStatus, FailingRunsLookForSignedOutHints) {
  struct Case {
    int code;
    std::string out, err;
    Outcome outcome;
  };
  const Case cases[] = {
      {1, "", "Error: NOT LOGGED IN", Outcome::kSignedOut},
      {1, "run codex ", "login first", Outcome::kSignedOut},  // the two outputs joined
      {2, "You are not signed in", "", Outcome::kSignedOut},
      {1, "", "network down", Outcome::kNoAnswer},
      {0, "", "", Outcome::kSignedIn},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_codex_status(c.code, c.out, c.err, std::nullopt).outcome, c.outcome) << c.out << c.err;
  }
}

TEST(CodexStatus, IdentityComesFromTheIdTokenClaims) {
  // These claims are 76 bytes, one more than a multiple of three, so the padded form has 104
  // characters ending in "==" and the unpadded one 102. With a multiple of three the first two
  // cases would be the same.
  const std::string claims = R"({"email":"a@b.c","https://api.openai.com/auth":{"chatgpt_plan_type":"plus"}})";
  struct Case {
    std::string auth;
    std::optional<AccountIdentity> identity;
  };
  // Claims that cannot be found or decoded give nullopt. Claims that decode to JSON of an
  // unexpected shape give an identity without the parts that could not be read.
  const Case cases[] = {
      {auth_json("h." + base64url(claims, false) + ".s"), AccountIdentity{"a@b.c", "plus"}},
      {auth_json("h." + base64url(claims, true) + ".s"), AccountIdentity{"a@b.c", "plus"}},
      {auth_json("h." + base64url(claims, false)), AccountIdentity{"a@b.c", "plus"}},  // one dot: the rest
      {auth_json("nodots"), std::nullopt},
      {auth_json("h.!!!.s"), std::nullopt},
      {auth_json("h." + base64url("[1,2]", false) + ".s"), AccountIdentity{}},
      {auth_json("h." + base64url(R"({"email":"a@b.c","https://api.openai.com/auth":"plus"})", false) + ".s"),
       AccountIdentity{"a@b.c", std::nullopt}},
      {R"({"tokens":{"id_token":5}})", std::nullopt},
      {R"({"tokens":[]})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(codex_identity(c.auth), c.identity) << c.auth;
}

TEST(CodexStatus, ASignedInRunReadsAuthJsonOfTheHome) {
  testing::TestDir dir;
  const std::string claims = R"({"email":"a@b.c"})";
  // This must run before auth.json is written, while the home is still empty.
  auto none = read_codex_status(0, "", "", dir.path());
  EXPECT_EQ(none.outcome, Outcome::kSignedIn);
  EXPECT_FALSE(none.identity) << "no auth.json: signed in without identity";
  testing::write_file(dir.path() / "auth.json", auth_json("h." + base64url(claims, false) + ".s"));
  auto known = read_codex_status(0, "", "", dir.path());
  EXPECT_EQ(known.identity, (AccountIdentity{"a@b.c", std::nullopt}));
  EXPECT_EQ(codex_home(dir.path()), dir.path());
}

}  // namespace
}  // namespace commands::harness
