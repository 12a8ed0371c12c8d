// A 200 MiB installer checked for, downloaded from a loopback server, streamed to its
// part file through the signature check and moved into place; and the check alone
// over the file on disk. Peak RSS is the process's high-water mark (ru_maxrss) after
// the runs, which includes the benchmark's own set-up.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/text/base64.h"
#include "commands/support/loopback_http_server.h"
#include "commands/updater/check_for_update.h"
#include "commands/updater/installer_file.h"
#include "commands/updater/minisign.h"
#include "commands/updater/signing_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace commands::updater;

// Measures an update from manifest to staged installer, and separately the signature check over
// the same bytes. release() writes and signs the installer once, on first use, and both benchmarks
// share its directory, key and signature. The download run publishes a manifest and the installer
// on a loopback server and passes check_for_update a configuration that points there; the other
// run feeds the file from disk through a SignatureVerifier.
constexpr std::size_t kPiece = 1 << 20;
constexpr std::size_t kPieces = 200;

struct Release {
  fs::path dir = fs::temp_directory_path() / "vantrelo-download-bench";
  testing_updater::SigningKey key;
  std::string signature;
  std::string piece = std::string(kPiece, 'x');
  Release() {
    fs::remove_all(dir);
    key = testing_updater::make_key(dir / "key");
    std::ofstream out(dir / "setup.run", std::ios::binary);
    for (std::size_t i = 0; i < kPieces; ++i) out << piece;
    // Flushes the stream before signing; otherwise the signature could cover a file still missing
    // its last buffered bytes.
    out.close();
    signature = testing_updater::sign_file(key, dir / "setup.run", "version:3.2.0");
  }
};

// Both benchmarks call this ahead of their loops, so writing and signing 200 MiB is never timed.
Release& release() {
  static Release r;
  return r;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Download200MiB(benchmark::State& state) {
  auto& r = release();
  testing_support::LoopbackHttpServer server;
  auto body = testing_support::reply(200, r.piece);
  // The reply holds one 1 MiB piece and a count of 200 instead of a 200 MiB string, which would
  // itself raise the peak RSS. Piece and count must match what Release wrote, or the signature
  // would not fit the served bytes.
  body.repeat = kPieces;
  server.set("/setup.run", body);
  server.set("/latest.json", testing_support::reply(200, R"({"version":"3.2.0","url":")" + server.url("/setup.run") +
                                                            R"(","signature":")" + base::encode_base64(r.signature) + "\"}"));
  UpdaterConfig config;
  config.endpoints = {server.url("/latest.json")};
  config.pubkey = r.key.pubkey_base64;
  // Lower than the manifest's 3.2.0, so there is an update to fetch.
  config.current_version = "3.1.0";
  for (auto _ : state) {
    state.PauseTiming();
    // Clears what the previous iteration staged, so that each one starts from an empty directory
    // and downloads again.
    fs::remove_all(r.dir / "local");
    StagedUpdateState staged(r.dir / "local" / "updates");
    state.ResumeTiming();
    auto result = check_for_update(config, staged);
    if (!result.ok()) state.SkipWithError(commands::display_command_error(result.error()).c_str());
  }
  // Linux reports ru_maxrss in KiB, so a reading of 51200 becomes 50 MiB.
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPiece * kPieces));
}
BENCHMARK(BM_Download200MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VerifyStored200MiB(benchmark::State& state) {
  auto& r = release();
  auto key = configured_public_key(r.key.pubkey_base64);
  auto signature = parse_signature(r.signature);
  for (auto _ : state) {
    // Opened anew each time so that reading starts at offset 0, with a new verifier to match; key
    // and signature are parsed once, outside the timing.
    int fd = ::open((r.dir / "setup.run").c_str(), O_RDONLY | O_CLOEXEC);
    SignatureVerifier verifier(*signature);
    auto fed = feed_file(fd, verifier);
    ::close(fd);
    if (!fed.ok() || !verifier.finish(*key).ok()) state.SkipWithError("verification failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPiece * kPieces));
}
BENCHMARK(BM_VerifyStored200MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
