/*
 * Installs a pinned harness program: it downloads the package archive, checks its SHA-512, unpacks
 * it beside the final folder, runs it to learn its version and then swaps it into place.
 * install_harness takes the kind's lock and returns early when the installed copy is current;
 * otherwise it refreshes the accounts with the old copy and calls run_install. The blocking half,
 * download_and_stage, runs as a separate task, while the version probe and the swap follow in the
 * coroutine. The new copy reaches its final place after passing both the checksum and the version
 * check, so a failure in either leaves the installed copy as it was.
 */
#include "commands/harness/install_harness.h"

#include <fcntl.h>
#include <linux/fs.h>  // RENAME_EXCHANGE
#include <openssl/evp.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/text/base64.h"
#include "commands/harness/auth_probe.h"
#include "commands/harness/command_task.h"
#include "commands/harness/extract_archive.h"
#include "commands/harness/harness_events.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/http_fetch.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/private_files.h"
#include "commands/harness/version_probe.h"
#include "platform/processes/unique_fd.h"

namespace commands::harness {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace json = base::json;
using nlohmann::ordered_json;

namespace {

constexpr std::size_t kSha512Bytes = 64;
constexpr std::string_view kSha512Prefix = "sha512-";

// Lets a unique_ptr free the digest context on each of the many early returns.
struct DigestCloser {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Steps up to the staged copy with its record: everything that blocks.
base::Result<void, std::string> download_and_stage(const fs::path& root, HarnessKind kind,
                                                   const ProgressSink& progress) {
  progress(InstallProgress::resolving());
  if (auto created = create_private_dirs(root); !created.ok()) {
    return base::Err(fmt::format("could not create {}: {}", root.string(), created.error()));
  }
  auto package = harness_package(kind);
  auto base_url = registry_base();
  if (!base_url.ok()) return base::Err(fmt::format("could not prepare the download: {}", base_url.error()));

  // The registry is asked for one exact version, so the answer describes a single package and
  // names its archive and digest.
  auto meta_url = fmt::format("{}/{}/{}", *base_url, package.name, package.version);
  auto body = http_get_text(meta_url, kMaxMetadataBytes);
  if (!body.ok()) {
    const auto& f = body.error();
    switch (f.stage) {
      case FetchFailure::Stage::kPrepare: return base::Err(fmt::format("could not prepare the download: {}", f.message));
      case FetchFailure::Stage::kSend: return base::Err(fmt::format("registry request failed: {}", f.message));
      case FetchFailure::Stage::kStatus: return base::Err(fmt::format("registry returned an error: {}", f.message));
      case FetchFailure::Stage::kBody: return base::Err(fmt::format("registry response was not readable: {}", f.message));
    }
  }
  auto meta = parse_package_meta(*body);
  if (!meta.ok()) return base::Err(fmt::format("registry response was not readable: {}", meta.error().to_string()));
  // Decoded before the download starts, so an integrity text in another format fails without
  // fetching the archive.
  TRY_ASSIGN(std::string expected, sha512_integrity_digest(meta->dist.integrity));

  // The archive lies in the harness folder under a ".part" name, apart from the staging folder it
  // is unpacked into.
  auto archive = root / fmt::format("{}-{}.tgz.part", kind_name(kind), package.version);
  platform::UniqueFd file;
  std::unique_ptr<EVP_MD_CTX, DigestCloser> digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha512(), nullptr) != 1) {
    return base::Err(std::string("could not prepare the download: SHA-512 is unavailable"));
  }
  std::uint64_t received = 0;
  std::uint64_t reported = 0;
  std::optional<std::uint64_t> total;
  // Set when the disk, not the network, ends the download, to keep the two kinds of failure apart
  // after http_get returns.
  std::optional<std::string> write_error;

  FetchSink sink;
  // The file is opened here and not before the request, so a failed request or an error status
  // creates no archive file. O_TRUNC drops the bytes of an earlier attempt, which would otherwise
  // remain behind a shorter download; 0600 keeps the file to its owner.
  sink.on_start = [&](std::optional<std::uint64_t> length) -> std::optional<std::string> {
    total = length;
    file.reset(::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.valid()) {
      write_error = fmt::format("could not write to {}: {}", archive.string(), std::strerror(errno));
      return write_error;
    }
    progress(InstallProgress::downloading(0, total));
    return std::nullopt;
  };
  sink.on_piece = [&](std::string_view piece) -> std::optional<std::string> {
    // The digest is fed the same pieces that go to the file, so the archive need not be read again
    // for the check.
    EVP_DigestUpdate(digest.get(), piece.data(), piece.size());
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again: if 4096 of 10000 bytes
    // were taken, the next call starts at offset 4096 with 5904 left.
    while (done < piece.size()) {
      auto n = ::write(file.get(), piece.data() + done, piece.size() - done);
      // A signal interrupted the call before anything was written; the same bytes are tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        write_error = fmt::format("could not write the harness archive: {}", std::strerror(errno));
        return write_error;
      }
      done += static_cast<std::size_t>(n);
    }
    received += piece.size();
    // Reports at most once per piece, and only after at least kProgressStepBytes have come in
    // since the last report, so small pieces do not flood the channel. The final bytes may go
    // unreported; the verifying event follows them.
    if (received - reported >= kProgressStepBytes) {
      reported = received;
      progress(InstallProgress::downloading(received, total));
    }
    return std::nullopt;
  };
  auto fetched = http_get(meta->dist.tarball, sink);
  // Must come before the look at `fetched`: http_get returns a callback's text as a kBody failure,
  // which would put "download interrupted" in front of a disk error.
  if (write_error) return base::Err(*write_error);
  if (!fetched.ok()) {
    const auto& f = fetched.error();
    switch (f.stage) {
      case FetchFailure::Stage::kPrepare: return base::Err(fmt::format("could not prepare the download: {}", f.message));
      case FetchFailure::Stage::kSend: return base::Err(fmt::format("download failed: {}", f.message));
      case FetchFailure::Stage::kStatus: return base::Err(fmt::format("download returned an error: {}", f.message));
      case FetchFailure::Stage::kBody: return base::Err(fmt::format("download interrupted: {}", f.message));
    }
  }
  // Flushed while the descriptor is still open, so a late disk error shows up here and not as a
  // damaged archive during unpacking.
  if (::fsync(file.get()) != 0) return base::Err(fmt::format("could not flush the harness archive: {}", std::strerror(errno)));
  file.reset();

  progress(InstallProgress::verifying());
  unsigned char actual[EVP_MAX_MD_SIZE];
  unsigned int actual_length = 0;
  EVP_DigestFinal_ex(digest.get(), actual, &actual_length);
  // The lengths are compared first, because sodium_memcmp reads actual_length bytes from both
  // sides and a shorter expected digest would be read past its end.
  if (actual_length != expected.size() ||
      sodium_memcmp(actual, expected.data(), actual_length) != 0) {
    (void)remove_tree(archive);
    return base::Err(std::string("the downloaded harness failed its checksum"));
  }

  progress(InstallProgress::extracting());
  // A staging folder left by an earlier run is removed first, so old files cannot mix with the
  // unpacked ones.
  auto staging = root / fmt::format("{}.part", kind_name(kind));
  (void)remove_tree(staging);
  auto extracted = extract_harness_archive(archive, staging, package.binary, package.extract_dir);
  if (!extracted.ok()) return base::Err(extracted.error());
  (void)remove_tree(archive);
  // The record is written inside the staging folder, so it moves into place together with the
  // program it describes.
  record_installed_version(staging, staging / package.binary, package.version);
  return base::Ok();
}

// Puts the staged folder in the kind folder's place in one step; the old copy (if
// any) ends up under the staging name and is deleted.
base::Result<void, std::string> swap_into_place(const fs::path& staging, const fs::path& target) {
  // lstat does not follow links, so even a dangling symbolic link at the target counts as present
  // and is exchanged. Both paths must lie on one filesystem, as a rename cannot cross to another.
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) {
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      return base::Err(fmt::format("could not place the harness binary: {}", std::strerror(errno)));
    }
    (void)remove_tree(staging);
    return base::Ok();
  }
  // RENAME_NOREPLACE makes the call fail if something has appeared at the target since the lstat,
  // instead of replacing it.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    return base::Err(fmt::format("could not place the harness binary: {}", std::strerror(errno)));
  }
  return base::Ok();
}

// Before a copy is replaced, its signed-in accounts are confirmed with it.
asio::awaitable<void> refresh_accounts(HarnessState& state, HarnessKind kind, const std::string& program) {
  auto cwd = ensure_cwd(state.root());
  // Takes a copy of the accounts, so the registry lock is not held while the probes run.
  auto accounts = state.read_accounts([&](const Registry& r) { return r.of(kind); });
  if (accounts.empty()) co_return;
  auto executor = co_await asio::this_coro::executor;
  using Probe = decltype(asio::co_spawn(executor, probe_auth(kind, program, cwd, std::nullopt, nullptr), asio::deferred));
  // Each deferred probe starts when the group is awaited, so the accounts are probed side by side
  // and not one after another.
  std::vector<Probe> probes;
  // Only folders of the harness folder are probed: accounts.json may name any path.
  std::erase_if(accounts, [&](const Account& a) { return !is_account_folder_of(state.root(), kind, a.dir); });
  if (accounts.empty()) co_return;
  for (const auto& account : accounts) {
    probes.push_back(asio::co_spawn(
        executor, probe_auth(kind, program, cwd, fs::path(account.dir), state.groups()), asio::deferred));
  }
  // The results come back in the order the probes were added, whatever order they finished in, so
  // index i means the same account in `accounts`, `failures` and `outcomes`. This holds because
  // the list is filtered before the probes are made and not changed after.
  auto [order, failures, outcomes] = co_await asio::experimental::make_parallel_group(std::move(probes))
                                         .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
  (void)order;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    // An account whose probe threw or did not answer signed-in keeps its entry unchanged.
    if (failures[i] || outcomes[i].outcome != AuthProbe::Outcome::kSignedIn) continue;
    confirm_account(state, kind, accounts[i].id, outcomes[i].identity);
  }
}

}  // namespace

const json::RecordSpec& json_record_spec(json::Tag<PackageDist>) {
  static const json::RecordSpec spec{"PackageDist",
                                     {json::required_field<&PackageDist::tarball>("tarball"),
                                      json::required_field<&PackageDist::integrity>("integrity")}};
  return spec;
}

const json::RecordSpec& json_record_spec(json::Tag<PackageMeta>) {
  static const json::RecordSpec spec{"PackageMeta", {json::required_field<&PackageMeta::dist>("dist")}};
  return spec;
}

base::Result<PackageMeta, json::ReadError> parse_package_meta(std::string_view text) {
  return json::read_from_text<PackageMeta>(text);
}

// Returns the raw digest bytes that follow "sha512-". A text such as "sha1-..." is refused, and so
// is an empty one, since substr then yields an empty view. The digest's length is not checked here
// but when it is compared with the computed one.
base::Result<std::string, std::string> sha512_integrity_digest(std::string_view integrity) {
  if (integrity.substr(0, kSha512Prefix.size()) != kSha512Prefix) {
    return base::Err(fmt::format("unsupported integrity format: {}", integrity));
  }
  auto digest = base::text::decode_base64_strict(integrity.substr(kSha512Prefix.size()));
  if (!digest) return base::Err(fmt::format("integrity was not valid base64: {}", integrity));
  return std::move(*digest);
}

// Expects the caller to hold the kind's lock, because the archive and staging names are fixed per
// kind and two runs at once would write to the same paths.
asio::awaitable<base::Result<Installed, std::string>> run_install(HarnessState& state, framework::Runtime& runtime,
                                                                  HarnessKind kind, ProgressSink progress) {
  fs::path root = state.root();
  // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
  auto stage = [root, kind, progress] { return download_and_stage(root, kind, progress); };
  auto staged = co_await run_blocking(runtime, std::move(stage));
  // An empty result means the task gave no answer at all; an error from the download itself is in
  // the Result inside and is passed on next.
  if (!staged) co_return base::Err(std::string("extraction task failed: the task ended abnormally"));
  if (!staged->ok()) co_return base::Err(staged->error());

  auto package = harness_package(kind);
  auto staging = root / fmt::format("{}.part", kind_name(kind));
  auto cwd = ensure_cwd(root);
  // The program is run from the staging folder, so a copy that cannot start or reports the wrong
  // version is deleted before it can replace a working one.
  auto answer = co_await commands::ai::probe_cli_version((staging / package.binary).string(), cwd, kind, state.groups());
  if (!answer) {
    (void)remove_tree(staging);
    co_return base::Err(std::string("the downloaded harness did not report a version"));
  }
  // The parsed versions are compared, not the texts, while the message quotes the answer as it was
  // given.
  if (parse_version(*answer) != pinned_triple(kind)) {
    (void)remove_tree(staging);
    co_return base::Err(fmt::format("the downloaded harness reports {}, not the pinned {}", *answer, pinned_version(kind)));
  }
  auto target = kind_folder(root, kind);
  if (auto placed = swap_into_place(staging, target); !placed.ok()) co_return base::Err(placed.error());
  // The path is built from the target, since the staging path tested above no longer holds the new
  // copy.
  co_return Installed{(target / package.binary).string(), *answer};
}

asio::awaitable<base::Result<std::string, std::string>> install_harness(std::shared_ptr<HarnessState> state,
                                                                        framework::Runtime& runtime, HarnessKind kind,
                                                                        ProgressSink progress) {
  // The guard lives until the coroutine ends. The check comes after the lock, so a second call for
  // the same kind that waited here finds the copy the first one installed and returns its path
  // without downloading.
  auto guard = co_await state->kind_lock(kind)->lock();
  auto check = co_await check_install(state->root(), kind, state->groups());
  if (check && check->current) {
    progress(InstallProgress::done(check->path, harness_package(kind).version));
    co_return check->path;
  }
  // Has to run before run_install, which replaces the program that does the probing. With no
  // managed copy yet there is nothing to probe with and the step is skipped.
  if (auto existing = managed_binary(state->root(), kind)) co_await refresh_accounts(*state, kind, existing->string());

  auto installed = co_await run_install(*state, runtime, kind, progress);
  if (!installed.ok()) {
    harness_log().warn("[harness] install failed kind={} err={}", kind_display(kind), installed.error());
    // A failure goes out twice, as an event on the progress channel and as the returned error,
    // with the same text.
    progress(InstallProgress::failed(installed.error()));
    co_return base::Err(installed.error());
  }
  harness_log().info("[harness] installed kind={} path={} version={}", kind_display(kind), installed->path,
                     installed->version);
  progress(InstallProgress::done(installed->path, installed->version));
  co_return installed->path;
}

}  // namespace commands::harness
