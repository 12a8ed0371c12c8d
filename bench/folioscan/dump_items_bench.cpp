// `folioscan dump-items` over the shared corpus and a generated 1,000-page
// document, against poppler's pdftotext and MuPDF's `mutool draw -F txt` on
// the same files, a process per file as a user runs them; and the peak memory
// of dump-items on the 1,000-page document. Pages per second are the "pages"
// counter over the benchmark's time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folioscan/pdf/document.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGeneratedPages = 1000;
constexpr int kLinesPerPage = 45;

struct File {
  std::string path;
  std::size_t pages;
};

// A 1,000-page document of Helvetica text lines, written once per run.
std::string generated_document() {
  static const std::string path = [] {
    fs::path p = fs::temp_directory_path() / ("folioscan-bench-" + std::to_string(getpid()) + ".pdf");
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");  // 3
    for (int i = 0; i < kGeneratedPages; ++i) {
      std::string content = "BT /F1 11 Tf 72 760 Td 13 TL ";
      for (int l = 0; l < kLinesPerPage; ++l)
        content += "[(Line " + std::to_string(l) + " of page " + std::to_string(i + 1) +
                   ": the quick brown fox jumps) -250 (over the lazy dog.)] TJ T* ";
      content += "ET 72 100 m 540 100 l S";
      const std::size_t page_obj = objs.size() + 1;
      objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + std::to_string(page_obj + 1) + " 0 R >>");
      objs.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      kids += std::to_string(page_obj) + " 0 R ";
    }
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kGeneratedPages) + " >>";
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objs.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(p, std::ios::binary) << out;
    return p.string();
  }();
  // Removed when the benchmark exits.
  static const struct Remover {
    std::string p;
    ~Remover() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remover{path};
  return path;
}

const std::vector<File>& files() {
  static const std::vector<File> out = [] {
    std::vector<File> v;
    const char* env = std::getenv("FOLIOSCAN_CORPUS");
    fs::path root = env ? env : FOLIOSCAN_CORPUS_DIR;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().extension() != ".pdf") continue;
      auto doc = folioscan::pdf::Document::open_file(it->path());
      if (!doc.ok()) continue;  // the empty and the encrypted file
      auto pages = doc->pages();
      if (!pages.ok() || pages->empty()) continue;
      v.push_back({it->path().string(), pages->size()});
    }
    v.push_back({generated_document(), kGeneratedPages});
    return v;
  }();
  return out;
}

std::size_t total_pages() {
  std::size_t n = 0;
  for (const auto& f : files()) n += f.pages;
  return n;
}

void run_all(benchmark::State& state, const std::string& before, const std::string& after) {
  for (auto _ : state)
    for (const auto& f : files())
      benchmark::DoNotOptimize(std::system((before + "'" + f.path + "'" + after + " >/dev/null 2>&1").c_str()));
  state.counters["pages"] = static_cast<double>(total_pages());
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(total_pages()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_FolioscanDumpItems(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", ""); }
BENCHMARK(BM_FolioscanDumpItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftotextReference(benchmark::State& state) { run_all(state, "pdftotext ", " -"); }
BENCHMARK(BM_PdftotextReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MutoolTextReference(benchmark::State& state) { run_all(state, "mutool draw -F txt -o /dev/null ", ""); }
BENCHMARK(BM_MutoolTextReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak resident memory of one process over the generated document.
double peak_kib(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

void BM_PeakMemory1000Pages(benchmark::State& state) {
  double folioscan = 0, pdftotext = 0, mutool = 0;
  for (auto _ : state) {
    folioscan = peak_kib({FOLIOSCAN_BIN, "dump-items", generated_document()});
    pdftotext = peak_kib({"pdftotext", generated_document(), "-"});
    mutool = peak_kib({"mutool", "draw", "-F", "txt", "-o", "/dev/null", generated_document()});
  }
  state.counters["folioscan_peak_MiB"] = folioscan / 1024;
  state.counters["pdftotext_peak_MiB"] = pdftotext / 1024;
  state.counters["mutool_peak_MiB"] = mutool / 1024;
}
BENCHMARK(BM_PeakMemory1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
