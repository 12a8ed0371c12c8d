// Export rows of 10,000 stored generated documents, one pass as the rebuild makes
// it: each file read, parsed and turned into its 22 cells, every row held until
// the end. Reports rows per second, the process's peak resident size while the
// rows are held and, for scale, the bytes of the 22 column entries and their size
// deflated at level 6 as a generation stores them. The generated texts draw on a
// vocabulary of a few words, so they deflate far better than real ones.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document_generator.h"
#include "store/exporter/export_columns.h"
#include "store/exporter/patent_rows.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kDocuments = 10000;
// About the size of a granted patent's stored document without its description.
constexpr size_t kDocumentBytes = 16 << 10;
constexpr int kDeflateLevel = 6;
constexpr double kMiB = 1024.0 * 1024.0;

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB;  // ru_maxrss is in KiB
}

size_t deflated_size(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<Bytef> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
            kDeflateLevel);
  return size;
}

// The stored documents, written once, one at a time so that writing leaves
// little behind, and removed at exit.
struct Store {
  fs::path folder;
  std::vector<std::string> numbers;

  Store() : folder(fs::temp_directory_path() / ("vantrelo-rows-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    for (size_t i = 0; i < kDocuments; ++i) {
      std::string number = "EP" + std::to_string(3000000 + i) + "A1";
      std::ofstream(folder / (number + ".json"), std::ios::binary)
          << patent_document_bench::generate_column_document(kDocumentBytes, number);
      numbers.push_back(std::move(number));
    }
  }
  ~Store() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
};

const Store& store() {
  static const Store kStore;
  return kStore;
}

// One pass: the resident peak of a second one would include the first one's
// joined entries.
void BM_PatentRows(benchmark::State& state) {
  const Store& s = store();
  double rss_before = peak_rss_mib();
  double rss_with_rows = 0;
  size_t compressed = 0;
  size_t cell_bytes = 0;
  for (auto _ : state) {
    auto rows = store::exporter::patent_rows(s.numbers, s.folder, store::exporter::export_column_names());
    state.PauseTiming();
    // The peak while every row is held, before the entries below are joined.
    rss_with_rows = peak_rss_mib();
    compressed = 0;
    cell_bytes = 0;
    for (size_t c = 0; c < store::exporter::export_column_names().size(); ++c) {
      std::string entry;
      for (const auto& row : rows) {
        entry += row[c];
        entry += '\n';
      }
      cell_bytes += entry.size();
      compressed += deflated_size(entry);
    }
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kDocuments * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_rows_MiB"] = rss_with_rows;
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["cells_MiB"] = static_cast<double>(cell_bytes) / kMiB;
  state.counters["deflated_MiB"] = static_cast<double>(compressed) / kMiB;
}

// One level-6 zlib stream per column, fed each row's cell and a line feed.
class StreamedEntries {
 public:
  explicit StreamedEntries(size_t columns) : streams_(columns) {
    for (z_stream& stream : streams_) deflateInit(&stream, kDeflateLevel);
  }
  ~StreamedEntries() {
    for (z_stream& stream : streams_) deflateEnd(&stream);
  }
  StreamedEntries(const StreamedEntries&) = delete;
  StreamedEntries& operator=(const StreamedEntries&) = delete;

  void add(size_t column, std::string_view cell) {
    feed(streams_[column], cell, Z_NO_FLUSH);
    feed(streams_[column], "\n", Z_NO_FLUSH);
  }
  size_t finish() {
    for (z_stream& stream : streams_) feed(stream, {}, Z_FINISH);
    return written_;
  }

 private:
  void feed(z_stream& stream, std::string_view bytes, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status;
    do {
      stream.next_out = buffer_;
      stream.avail_out = sizeof buffer_;
      status = deflate(&stream, flush);
      written_ += sizeof buffer_ - stream.avail_out;
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }

  std::vector<z_stream> streams_;
  Bytef buffer_[1 << 14];
  size_t written_ = 0;
};

// The same rows, each handed to the 22 streams as it is built and then dropped.
void BM_PatentRowsStreamed(benchmark::State& state) {
  const Store& s = store();
  double rss_before = peak_rss_mib();
  size_t compressed = 0;
  for (auto _ : state) {
    auto names = store::exporter::export_column_names();
    StreamedEntries entries(names.size());
    store::exporter::visit_patent_rows(s.numbers, s.folder, names, [&](store::exporter::Row&& row) {
      for (size_t c = 0; c < row.size(); ++c) entries.add(c, row[c]);
    });
    compressed = entries.finish();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kDocuments * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["rss_before_MiB"] = rss_before;
  state.counters["deflated_MiB"] = static_cast<double>(compressed) / kMiB;
}

// Run each alone (--benchmark_filter) for its own resident peak.
BENCHMARK(BM_PatentRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatentRowsStreamed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
