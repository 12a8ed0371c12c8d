/*
 * Checks the parts of the updater that need no network or files: ordering versions, reading a
 * manifest, choosing a platform entry and filling in an endpoint address. Most cases are rows in a
 * table, with the input as the trace so that a failure names its row.
 */
#include <gtest/gtest.h>

#include "commands/updater/release_manifest.h"
#include "commands/updater/semver.h"
#include "commands/updater/update_check.h"

namespace {

using namespace commands::updater;

// Numeric parts compare as numbers, so beta.2 comes before beta.11 and 3.1.0 before 3.10.0, and a
// number ranks below a word, so alpha.1 comes before alpha.beta. Build text decides only between
// otherwise equal versions: none, then 1, 2, 10, then "a".
TEST(SemVer, OrderFollowsSemanticVersioningWithBuildAsLastTieBreak) {
  // Each version is greater than the one before it.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                             "1.0.0+1",      "1.0.0+2",       "1.0.0+10",         "1.0.0+a",
                             "1.0.1",        "1.2.0",         "3.1.0",            "3.10.0"};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    SCOPED_TRACE(ascending[i]);
    auto lower = parse_semver(ascending[i - 1]);
    auto higher = parse_semver(ascending[i]);
    ASSERT_TRUE(lower.ok() && higher.ok());
    EXPECT_LT(compare_versions(*lower, *higher), 0);
    EXPECT_GT(compare_versions(*higher, *lower), 0);
    // The text must survive parsing and printing unchanged, pre-release and build parts included.
    EXPECT_EQ(canonical_text(*higher), ascending[i]);
  }
}

TEST(SemVer, MalformedVersionsAreRefused) {
  // The last entry is above 18446744073709551615, the largest 64-bit unsigned value. "v1.2.3" is
  // refused here, although the manifest reader accepts a leading "v".
  for (const char* bad : {"", "1", "1.2", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "v1.2.3", "1.2.3 ",
                          "1.2.x", "99999999999999999999.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semver(bad).ok());
  }
}

TEST(ReleaseManifest, ReadsTheServersFields) {
  struct Case {
    const char* json;
    const char* version_or_error;
  };
  // "name" is another spelling of "version", so giving both counts as a duplicate even when the
  // spellings differ. A url or signature missing at the top level has its own message, unlike one
  // missing inside a platform entry.
  const Case cases[] = {
      {R"({"version":"v3.1.0","url":"https://x/a","signature":"s"})", "3.1.0"},
      {R"({"name":"3.1.0","notes":"n","pub_date":"2026-11-02T10:00:00Z","url":"https://x/a","signature":"s"})", "3.1.0"},
      {R"({"version":"3.1.0","version":"3.2.0","url":"https://x/a","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"3.1.0","name":"3.2.0","url":"https://x/a","signature":"s"})", "duplicate field `version`"},
      {R"({"url":"https://x/a","signature":"s"})", "missing field `version`"},
      {R"({"version":"3.1.0","pub_date":"yesterday","url":"https://x/a","signature":"s"})",
       "invalid value for `pub_date`: yesterday"},
      {R"({"version":"3.1.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"3.1.0","url":"https://x/a"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"3.1.0","platforms":{"linux-x86_64":{"url":"https://x/a"}}})", "missing field `signature`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read_release_manifest(c.json);
    // One column serves both outcomes: the version as printed after parsing, or the error text.
    EXPECT_EQ(r.ok() ? canonical_text(r->version) : r.error(), c.version_or_error);
  }
}

TEST(ReleaseManifest, PlatformChoiceFallsBackAndNamesTheTriedKeys) {
  // The keys are tried in order, the more specific one first; the plain key matches when the deb
  // one is absent.
  const std::vector<std::string> keys = {"linux-x86_64-deb", "linux-x86_64"};
  auto only_plain = read_release_manifest(
      R"({"version":"3.1.0","platforms":{"linux-x86_64":{"url":"https://x/plain","signature":"s"}}})");
  ASSERT_TRUE(only_plain.ok());
  EXPECT_EQ(choose_platform(*only_plain, keys)->url, "https://x/plain");

  // The top-level url is not used as a way out: once a `platforms` object is present, one of the
  // keys must be in it.
  auto other = read_release_manifest(
      R"({"version":"3.1.0","url":"https://x/top","signature":"t","platforms":{"linux-x86_64-rpm":{"url":"https://x/r","signature":"s"}}})");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(choose_platform(*other, keys).error(),
            "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` were found in the response "
            "`platforms` object");

  // Without a `platforms` object the top-level url answers for whatever keys are asked.
  auto top = read_release_manifest(R"({"version":"3.1.0","url":"https://x/top","signature":"t"})");
  EXPECT_EQ(choose_platform(*top, keys)->url, "https://x/top");
}

TEST(EndpointUrl, PlaceholdersInBothFormsAndAnEncodedVersion) {
  UpdaterConfig config;
  // The plus sign becomes %2B because a bare plus in a query is commonly read as a space.
  EXPECT_EQ(endpoint_url("https://r.example/desktop/{{target}}-{{arch}}/latest.json?v={{current_version}}", config,
                         "1.2.3+abc"),
            "https://r.example/desktop/linux-x86_64/latest.json?v=1.2.3%2Babc");
  // The braces may arrive percent-encoded, %7B and %7D, and are still recognised. A default
  // configuration gives "unknown" as the bundle type.
  EXPECT_EQ(endpoint_url("https://r.example/%7B%7Btarget%7D%7D/{{bundle_type}}", config, "1.0.0"),
            "https://r.example/linux/unknown");
}

}  // namespace
