// The converter's entry in this process, as the desktop commands call it:
// pages per second of `convert_pdf_bytes` on each half of the shared corpus
// (icdar2013-eu, misc) with the share of the load cascade in it, the same
// files through `folioscan convert`, `pdftotext -layout` and `mutool draw -F
// txt` (a process per file), and the cross-reference repair and whole load of a 50 MB file whose
// table has 19-byte entry lines.
//
// Files are read into memory before the clock starts; files that do not
// convert (the empty and the encrypted one) still count their time but no
// pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/intake/load_cascade.h"
#include "folioscan/intake/xref_repair.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSets[] = {"icdar2013-eu", "misc"};

struct Input {
  std::string path;
  std::string bytes;
};

fs::path corpus_root() {
  const char* env = std::getenv("FOLIOSCAN_CORPUS");
  return env ? fs::path(env) : fs::path(FOLIOSCAN_CORPUS_DIR);
}

const std::vector<Input>& corpus_set(std::size_t which) {
  static std::vector<std::vector<Input>> sets = [] {
    std::vector<std::vector<Input>> out;
    for (const char* name : kSets) {
      std::vector<Input> list;
      std::error_code ec;
      std::vector<fs::path> paths;
      for (const auto& e : fs::directory_iterator(corpus_root() / name, ec))
        if (e.path().extension() == ".pdf") paths.push_back(e.path());
      std::sort(paths.begin(), paths.end());
      for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        list.push_back({p.string(), std::string(std::istreambuf_iterator<char>(in), {})});
      }
      out.push_back(std::move(list));
    }
    return out;
  }();
  return sets.at(which);
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Arg: the corpus set. Counters: pages/s of the whole entry, and the load
// cascade's share of it (the cascade timed alone over the same files).
void BM_ConvertPdfBytes(benchmark::State& state) {
  const auto& set = corpus_set(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(kSets[state.range(0)]);
  std::size_t pages = 0, failed = 0;
  double convert_s = 0, load_s = 0;
  for (auto _ : state) {
    pages = failed = 0;
    auto t0 = Clock::now();
    for (const auto& f : set) {
      auto r = folioscan::convert_pdf_bytes(f.bytes, std::nullopt);
      if (r.ok()) pages += r.value().pages.size();
      else ++failed;
    }
    convert_s += seconds_since(t0);
    state.PauseTiming();
    t0 = Clock::now();
    for (const auto& f : set) benchmark::DoNotOptimize(folioscan::intake::load_pdf_bytes(f.bytes).ok());
    load_s += seconds_since(t0);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(set.size());
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] = static_cast<double>(pages) * n / convert_s;
  state.counters["load_share"] = load_s / convert_s;
}
BENCHMARK(BM_ConvertPdfBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The load cascade alone (sniffing, repairs, load, the object-list repairs),
// as the share above times it, with more rounds for a steadier figure.
void BM_LoadPdfBytes(benchmark::State& state) {
  const auto& set = corpus_set(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(kSets[state.range(0)]);
  for (auto _ : state)
    for (const auto& f : set) benchmark::DoNotOptimize(folioscan::intake::load_pdf_bytes(f.bytes).ok());
  state.counters["files"] = static_cast<double>(set.size());
}
BENCHMARK(BM_LoadPdfBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

std::vector<folioscan::bench::File> process_set(std::size_t which) {
  std::vector<folioscan::bench::File> out;
  for (const auto& f : corpus_set(which)) {
    const std::size_t pages = folioscan::bench::page_count(f.path);
    if (pages > 0) out.push_back({f.path, pages});
  }
  return out;
}

// `folioscan convert` the same way as the two below, a process per file, so
// the three compare like with like (start-up included).
void BM_FolioscanConvertSet(benchmark::State& state) {
  state.SetLabel(kSets[state.range(0)]);
  folioscan::bench::run_files(state, process_set(static_cast<std::size_t>(state.range(0))),
                              std::string(FOLIOSCAN_BIN) + " convert ", "");
}
BENCHMARK(BM_FolioscanConvertSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftotextLayoutSet(benchmark::State& state) {
  state.SetLabel(kSets[state.range(0)]);
  folioscan::bench::run_files(state, process_set(static_cast<std::size_t>(state.range(0))), "pdftotext -layout ",
                              " -");
}
BENCHMARK(BM_PdftotextLayoutSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MutoolTextSet(benchmark::State& state) {
  state.SetLabel(kSets[state.range(0)]);
  folioscan::bench::run_files(state, process_set(static_cast<std::size_t>(state.range(0))),
                              "mutool draw -F txt -o /dev/null ", "");
}
BENCHMARK(BM_MutoolTextSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A file of about 50 MB whose classic table ends its entry lines in one byte.
// Arg 0: a few objects and one large stream; arg 1: objects of about 100
// bytes each, so the table itself is large.
constexpr std::size_t kRepairFileBytes = 50u << 20;
constexpr std::size_t kNineteen = 19;  // bytes of one entry line

std::string nineteen_byte_file(bool many_objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const auto add = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  if (many_objects) {
    add("<< /Length 0 >>\nstream\n\nendstream");
    const std::string filler = "<< /Kind /Filler /Note (" + std::string(60, 'x') + ") >>";
    while (out.size() + kNineteen * offsets.size() < kRepairFileBytes) add(filler);
  } else {
    const std::string content = std::string(kRepairFileBytes - out.size() - 4 * kNineteen - 200, ' ');
    add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const std::size_t xref_at = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\n";
  char line[32];
  for (const auto o : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n\n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

void BM_RepairXref50MB(benchmark::State& state) {
  const std::string bytes = nineteen_byte_file(state.range(0) == 1);
  std::size_t repaired = 0;
  for (auto _ : state) {
    auto r = folioscan::intake::xref_repair::repair_xref(bytes);
    repaired = r ? r->size() : 0;
    benchmark::DoNotOptimize(repaired);
  }
  if (repaired == 0) state.SkipWithError("no repaired copy");
  state.counters["input_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_RepairXref50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole load cascade on the same files: the failed first load, the
// candidates, the load of the repaired copy and the repairs after it.
void BM_LoadRepaired50MB(benchmark::State& state) {
  const std::string bytes = nineteen_byte_file(state.range(0) == 1);
  bool ok = false;
  for (auto _ : state) {
    auto r = folioscan::intake::load_pdf_bytes(bytes);
    ok = r.ok();
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("did not load");
}
BENCHMARK(BM_LoadRepaired50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
