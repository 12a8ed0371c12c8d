// Installation of the pinned build of one kind: registry metadata, a streamed
// download hashed as it arrives, the SHA-512 integrity check, unpacking into a
// staging folder, a version check of the staged copy, and one atomic swap into the
// kind folder.
//
// The staged copy is checked before it replaces anything, so a wrong build never
// takes the place of a working one; the swap exchanges the two folders in one
// rename, so a crash leaves one complete copy in place.
#pragma once

#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/harness/harness_state.h"
#include "framework/core/runtime.h"

namespace commands::harness {

// A progress event goes out as soon as this much more has been written.
inline constexpr std::uint64_t kProgressStepBytes = 4 * 1024 * 1024;

using ProgressSink = std::function<void(const nlohmann::ordered_json& event)>;

struct PackageDist {
  std::string tarball;
  std::string integrity;
};
struct PackageMeta {
  PackageDist dist;
};
const base::json::RecordSpec& json_record_spec(base::json::Tag<PackageDist>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<PackageMeta>);
base::Result<PackageMeta, base::json::ReadError> parse_package_meta(std::string_view text);

// The expected SHA-512 digest of an integrity text ("sha512-" and padded base64).
base::Result<std::string, std::string> sha512_integrity_digest(std::string_view integrity);

struct Installed {
  std::string path;
  std::string version;
};

boost::asio::awaitable<base::Result<Installed, std::string>> run_install(HarnessState& state,
                                                                         framework::Runtime& runtime,
                                                                         HarnessKind kind, ProgressSink progress);

// The command: answers the binary's path.
boost::asio::awaitable<base::Result<std::string, std::string>> install_harness(std::shared_ptr<HarnessState> state,
                                                                               framework::Runtime& runtime,
                                                                               HarnessKind kind, ProgressSink progress);

}  // namespace commands::harness
