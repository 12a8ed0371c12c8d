// `folioscan convert FILE|- [-o OUT] [--pages LIST] [--page-markers] [--tagged] [--json]`:
// the Markdown of the document's pages (page numbers from 1), blank-line
// separated, each after a `<!-- page N -->` line with --page-markers. With -o
// the text goes to a temporary file beside OUT that replaces OUT only once it
// is complete, so a failed run leaves no half-written file. While standard
// error is a terminal it shows a count of the pages done. --tagged reads the
// structure tree: its tables and the types of its marked content join the
// conversion (the --json record is the plain conversion's and refuses it).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "conversion_json.h"
#include "page_list.h"
#include "folioscan/intake/convert_loaded_document.h"
#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/intake/load_cascade.h"
#include "folioscan/pdf/document.h"

namespace folioscan::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: folioscan convert FILE|- [-o OUT] [--pages LIST] [--page-markers] [--tagged] [--json]\n";

int fail(const std::string& what) {
  std::fprintf(stderr, "folioscan convert: %s\n", what.c_str());
  return 1;
}

std::string joined_pages(const intake::ConversionResult& result, bool markers) {
  std::string out;
  for (const auto& page : result.pages) {
    std::string_view md = page.markdown;
    while (!md.empty() && (md.back() == '\n' || md.back() == '\r')) md.remove_suffix(1);
    while (!md.empty() && md.front() == '\n') md.remove_prefix(1);
    if (md.empty() && !markers) continue;
    if (!out.empty()) out += "\n";
    if (markers) out += "<!-- page " + std::to_string(page.index + 1) + " -->\n";
    if (!md.empty()) {
      out.append(md);
      out += "\n";
    }
  }
  return out;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `text` under a temporary name in OUT's folder, then renames it over
// OUT; on any failure the temporary file is removed and OUT is untouched.
std::optional<std::string> write_atomically(const fs::path& out, const std::string& text) {
  const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("tmp-" + out.filename().string() + "-XXXXXX")).string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(tmpl.c_str());
    return "cannot write " + tmpl + ": " + std::strerror(written ? errno : saved);
  }
  if (::rename(tmpl.c_str(), out.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmpl.c_str());
    return "cannot replace " + out.string() + ": " + std::strerror(e);
  }
  return std::nullopt;
}

// "\r12/40 pages", redrawn in place; cleared at the end.
struct Progress {
  bool on = ::isatty(STDERR_FILENO) == 1;
  void show(std::size_t done, std::size_t total) const {
    if (on) std::fprintf(stderr, "\r%zu/%zu pages", done, total);
  }
  void clear() const {
    if (on) std::fprintf(stderr, "\r\033[K");
  }
};

}  // namespace

int run_convert(int argc, char** argv) {
  const char* file = nullptr;
  const char* out_path = nullptr;
  std::optional<std::set<std::uint32_t>> pages_wanted;
  bool markers = false;
  bool json = false;
  intake::ConversionSwitches switches;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--pages" && i + 1 < argc) {
      pages_wanted = parse_pages(argv[++i]);
      if (!pages_wanted) {
        std::fprintf(stderr, "folioscan convert: bad page list '%s'\n", argv[i]);
        return 2;
      }
    } else if (a == "-o" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (a == "--page-markers") {
      markers = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--tagged") {
      switches.tagged = true;
    } else if (!file && (a == "-" || (!a.empty() && a[0] != '-'))) {
      file = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!file) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (json && switches.tagged) {
    std::fputs("folioscan convert: --tagged does not combine with --json\n", stderr);
    return 2;
  }
  const std::string name = std::string_view(file) == "-" ? "standard input" : file;
  std::string bytes;
  if (std::string_view(file) == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(name + ": cannot open the file");
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return fail(name + ": cannot read the file");
  }
  // Sniffing, header search, repairs and the retries of the load cascade.
  auto loaded = intake::load_pdf_bytes(bytes);
  if (!loaded.ok()) return fail(name + ": " + loaded.error().fmt());
  const pdf::Document& document = loaded->document;
  const std::uint32_t page_count = loaded->page_count;
  std::optional<std::vector<std::uint32_t>> selection;
  if (pages_wanted) {
    if (!pages_wanted->empty() && *pages_wanted->rbegin() > page_count)
      return fail(name + ": page " + std::to_string(*pages_wanted->rbegin()) +
                  " is past the last page (the document has " + std::to_string(page_count) + ")");
    selection.emplace();
    for (std::uint32_t p : *pages_wanted) selection->push_back(p - 1);
  }
  if (json) {
    // The whole result record, page verdicts included.
    auto converted = convert_pdf_bytes(bytes, selection);
    if (!converted.ok()) return fail(name + ": " + converted.error().fmt());
    const std::string text = conversion_to_json(*converted).dump() + "\n";
    if (out_path) {
      if (auto err = write_atomically(out_path, text)) return fail(*err);
      return 0;
    }
    if (!write_all(STDOUT_FILENO, text)) return fail(std::string("cannot write the output: ") + std::strerror(errno));
    return 0;
  }
  const Progress progress;
  auto result = intake::convert_loaded_document(document, page_count, selection,
                                                [&](std::size_t done, std::size_t total) { progress.show(done, total); },
                                                switches);
  progress.clear();
  if (!result.ok()) return fail(name + ": " + result.error());
  const std::string text = joined_pages(*result, markers);
  if (out_path) {
    if (auto err = write_atomically(out_path, text)) return fail(*err);
    return 0;
  }
  if (!write_all(STDOUT_FILENO, text)) return fail(std::string("cannot write the output: ") + std::strerror(errno));
  return 0;
}

}  // namespace folioscan::cli
