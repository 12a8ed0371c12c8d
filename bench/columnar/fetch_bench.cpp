// A manifest sync of 32 columns of 4 MiB from a loopback server (every column checked
// as zlib and written to the cache with its fsync), against curl fetching the same 32
// URLs four at a time into /dev/null as a process of its own; and validate_zlib
// against a bare inflate loop over one column.
//
// The columns are stored-block zlib streams of random bytes, so inflating them is
// about a copy: the check costs least here. The compressible stream of the second
// pair is deflated text, where inflating does real work.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "columnar/commands/columnar_sync_manifest.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/support/loopback_server.h"
#include "columnar/support/zlib_bytes.h"

namespace {

namespace fs = std::filesystem;
using columnar::testing::LoopbackServer;

constexpr int kColumns = 32;
constexpr std::size_t kColumnBytes = 4u << 20;

struct Fixture {
  LoopbackServer server;
  std::string body = columnar::testing::zlib_stream_of_size(kColumnBytes);
  std::vector<columnar::ManifestEntry> entries;
  Fixture() {
    server.on("/index", [](const columnar::testing::Request&, columnar::testing::Reply& r) {
      r.send(200, columnar::testing::zlib_of("index"));
    });
    entries.push_back({"index", "k", server.url("/index")});
    for (int i = 0; i < kColumns; ++i) {
      const std::string path = "/c" + std::to_string(i);
      server.on(path, [this](const columnar::testing::Request&, columnar::testing::Reply& r) { r.send(200, body); });
      entries.push_back({"c" + std::to_string(i), "k", server.url(path)});
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SyncManifest(benchmark::State& state) {
  auto& f = fixture();
  const fs::path root = fs::temp_directory_path() / ("vantrelo-fetch-bench-" + std::to_string(::getpid()));
  columnar::ColumnarState cache(root);
  std::int64_t version = 0;
  for (auto _ : state) {
    auto result = columnar::commands::columnar_sync_manifest(cache, "db", ++version, f.entries, {},
                                                             [](const columnar::commands::ColumnarEvent&) {});
    if (!result.ok() || result->fetched != kColumns + 1) state.SkipWithError("sync failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kColumns * kColumnBytes);
  fs::remove_all(root);
}
BENCHMARK(BM_SyncManifest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlParallel(benchmark::State& state) {
  auto& f = fixture();
  std::string command = "curl -s -S --no-progress-meter --parallel --parallel-max 4";
  for (int i = 0; i < kColumns; ++i) command += " -o /dev/null " + f.server.url("/c" + std::to_string(i));
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kColumns * kColumnBytes);
}
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::string compressible_column() {
  std::string text;
  for (int i = 0; text.size() < 6 * kColumnBytes; ++i) text += "\"EP" + std::to_string(3000000 + i * 7919) + "A1\"\n";
  return columnar::testing::zlib_of(text);
}

void BM_ValidateZlib(benchmark::State& state) {
  static const std::string column = compressible_column();
  for (auto _ : state) {
    bool ok = columnar::fetch::validate_zlib(
        {reinterpret_cast<const std::uint8_t*>(column.data()), column.size()});
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * column.size()));
}
BENCHMARK(BM_ValidateZlib)->Unit(benchmark::kMillisecond);

// The least an inflate of the same bytes can cost: one call, one large sink.
void BM_BareInflate(benchmark::State& state) {
  static const std::string column = compressible_column();
  std::vector<Bytef> sink(1 << 16);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(column.data()));
    z.avail_in = static_cast<uInt>(column.size());
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      status = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * column.size()));
}
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond);

}  // namespace
