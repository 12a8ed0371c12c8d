// Where each kind's installed copy lives, which registry package it comes from, its
// ".version" record, and the check that tells whether the copy is the pinned build.
//
// Layout of the harness folder: "claude" and "codex" (the installed copies), "cwd"
// (working folder of short-lived harness processes), and while an installation
// runs "{kind}-{version}.tgz.part" (the download) and "{kind}.part" (the staging
// folder). Every temporary entry ends in ".part", which start-up removes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/harness/harness_kind.h"
#include "platform/processes/process_groups.h"

namespace commands::harness {

struct HarnessPackage {
  std::string name;     // registry name in URL form ("/" of the scope as "%2F")
  std::string version;  // exact registry version, also the record's first word
  std::filesystem::path binary;  // relative to the kind folder and to the archive's "package"
  std::optional<std::filesystem::path> extract_dir;  // everything below it is installed
};

using VersionTriple = std::array<std::uint32_t, 3>;

HarnessPackage harness_package(HarnessKind kind);
VersionTriple pinned_triple(HarnessKind kind);
std::string pinned_version(HarnessKind kind);

std::filesystem::path kind_folder(const std::filesystem::path& root, HarnessKind kind);
// The installed executable when the file system knows the path (any file type).
std::optional<std::filesystem::path> managed_binary(const std::filesystem::path& root, HarnessKind kind);
// root / "cwd", created when missing (a failure is only logged).
std::filesystem::path ensure_cwd(const std::filesystem::path& root);

// The first word that reads major.minor.patch (three unsigned 32-bit numbers,
// an optional "+" each; a fourth piece is ignored).
std::optional<VersionTriple> parse_version(std::string_view text);

bool is_pinned_build(const std::optional<std::string>& record, const std::optional<std::string>& reported,
                     std::string_view package_version, std::uint64_t binary_size, HarnessKind kind);

// Writes "{version} {size}" (or the version alone when the size is unknown) to
// folder/.version; a failure is only logged.
void record_installed_version(const std::filesystem::path& folder, const std::filesystem::path& binary,
                              std::string_view version);

struct InstallCheck {
  std::string path;  // the binary's path as text
  bool current = false;
};

// None when no copy is installed (or an unrecorded one gives no version).
boost::asio::awaitable<std::optional<InstallCheck>> check_install(std::filesystem::path root, HarnessKind kind,
                                                                  std::shared_ptr<platform::ProcessGroups> groups);

}  // namespace commands::harness
