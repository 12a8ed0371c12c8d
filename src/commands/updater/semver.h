// Semantic versions (2.0.0) as the updater reads and orders them: release folders,
// the manifest's version and the version named in a signed comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace commands::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated pre-release identifiers
  std::vector<std::string> build;  // dot-separated build identifiers

  bool operator==(const SemVer&) const = default;
};

// Strict parsing: three numbers without leading zeros, optional "-pre" and "+build".
base::Result<SemVer, std::string> parse_semver(std::string_view text);

// major.minor.patch[-pre][+build]
std::string canonical_text(const SemVer& version);

// Negative, zero or positive. Pre-release ranks below its release; identifiers compare
// numerically when both are numbers, numbers before words, words by bytes, a shorter
// list first. Build metadata breaks the last tie the same way.
int compare_versions(const SemVer& a, const SemVer& b);

}  // namespace commands::updater
