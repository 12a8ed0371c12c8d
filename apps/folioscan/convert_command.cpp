// `folioscan convert FILE|- [-o OUT] [--pages LIST] [--page-markers] [--tagged] [--json]`:
// the Markdown of the document's pages (page numbers from 1; a page marked for
// recognition gives none), blank-line separated, each after a
// `<!-- page N -->` line with --page-markers. With -o
// the text goes to a temporary file beside OUT that replaces OUT only once it
// is complete, so a failed run leaves no half-written file (an OUT that is a
// symbolic link keeps it and replaces the file it names); an OUT that is the
// input itself is refused (exit 2). While standard
// error is a terminal it shows a count of the pages done. --tagged reads the
// structure tree: its tables and the types of its marked content join the
// conversion (the --json record is the plain conversion's and refuses it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "conversion_json.h"
#include "page_list.h"
#include "folioscan/intake/convert_loaded_document.h"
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

// The permission bits (with set-id and sticky) a replaced OUT hands on.
constexpr mode_t kPermissionBits = 07777;

// Tries before giving up on finding a free temporary name.
constexpr int kTemporaryNameTries = 16;

// A new file "tmp-NAME-XXXXXX" in `dir`, opened for writing with mode 0666 less
// the umask (what the finished OUT gets, as with any converter); -1 with errno
// set when none can be made.
int create_temporary(const fs::path& dir, const fs::path& out, std::string& path) {
  std::random_device random;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    path = (dir / ("tmp-" + out.filename().string() + "-" + suffix)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Links followed before a symbolic link is taken for a loop, as the system
// itself gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

// The file an OUT that is a symbolic link names, through any chain of links
// (a dangling link names its missing target): the output replaces that file
// and the link stays a link. OUT itself when it is no link; none for a loop.
std::optional<fs::path> link_target(fs::path out) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(out, ec)) || ec) return out;
    const fs::path next = fs::read_symlink(out, ec);
    if (ec) return out;
    out = next.is_absolute() ? next : out.parent_path() / next;
  }
  return std::nullopt;
}

// Output is written in pieces of about this size: the pages' Markdown is
// never joined into one copy of the whole text.
constexpr std::size_t kWriteBlock = 64 * 1024;

// Where the output goes: standard output, or a temporary file beside OUT
// that replaces OUT only once it is complete. The file is made at the first
// write, so that a conversion that fails leaves nothing behind.
class OutputTarget {
 public:
  explicit OutputTarget(const char* named) : named_(named ? std::optional<fs::path>(named) : std::nullopt) {}
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  ~OutputTarget() {
    if (named_ && fd_ >= 0) {
      ::close(fd_);
      ::unlink(temporary_.c_str());
    }
  }

  // False once anything failed; the first failure is what `finish` reports.
  bool write(std::string_view data) {
    if (!error_ && open() && !write_all(fd_, data)) {
      const int e = errno;
      error_ = named_ ? "cannot write " + temporary_ + ": " + std::strerror(e)
                      : std::string("cannot write the output: ") + std::strerror(e);
    }
    return !error_;
  }

  // None when everything is written (and OUT replaced); else what failed.
  std::optional<std::string> finish() {
    if (!error_) open();
    if (error_ || !named_) return error_;
    const bool synced = ::fsync(fd_) == 0;
    const int saved = errno;
    if (::close(std::exchange(fd_, -1)) != 0 || !synced) {
      const int e = synced ? errno : saved;
      ::unlink(temporary_.c_str());
      return "cannot write " + temporary_ + ": " + std::strerror(e);
    }
    if (::rename(temporary_.c_str(), out_.c_str()) != 0) {
      const int e = errno;
      ::unlink(temporary_.c_str());
      return "cannot replace " + out_.string() + ": " + std::strerror(e);
    }
    return std::nullopt;
  }

 private:
  // False, with the error kept, when the temporary file cannot be made.
  bool open() {
    if (fd_ >= 0) return true;
    if (!named_) {
      fd_ = STDOUT_FILENO;
      return true;
    }
    const auto target = link_target(*named_);
    if (!target) {
      error_ = named_->string() + ": " + std::strerror(ELOOP);
      return false;
    }
    out_ = *target;
    const fs::path dir = out_.has_parent_path() ? out_.parent_path() : fs::path(".");
    fd_ = create_temporary(dir, out_, temporary_);
    if (fd_ < 0) {
      const int e = errno;
      error_ = "cannot create a file in " + dir.string() + ": " + std::strerror(e);
      return false;
    }
    // The file that replaces an existing OUT keeps OUT's permissions: a file
    // kept private stays private, a shared one stays readable.
    struct stat existing {};
    if (::stat(out_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd_, existing.st_mode & kPermissionBits) != 0) {
      const int e = errno;
      error_ = "cannot set the permissions of " + temporary_ + ": " + std::strerror(e);
      return false;
    }
    return true;
  }

  std::optional<fs::path> named_;
  fs::path out_;
  std::string temporary_;
  int fd_ = -1;
  std::optional<std::string> error_;
};

// The pages' Markdown as the pages are finished, one blank line apart, each
// with its comment marker when asked for, in blocks of kWriteBlock.
class PageWriter {
 public:
  PageWriter(OutputTarget& target, bool markers) : target_(target), markers_(markers) {}

  // Takes the page's Markdown; the record keeps its verdicts.
  void add(PageMarkdown& page) {
    const std::string text = std::move(page.markdown);
    std::string().swap(page.markdown);
    std::string_view md = text;
    while (!md.empty() && (md.back() == '\n' || md.back() == '\r')) md.remove_suffix(1);
    while (!md.empty() && md.front() == '\n') md.remove_prefix(1);
    if (md.empty() && !markers_) return;
    if (any_) put("\n");
    any_ = true;
    if (markers_) put("<!-- page " + std::to_string(std::uint64_t{page.page_index} + 1) + " -->\n");
    if (!md.empty()) {
      put(md);
      put("\n");
    }
  }

  std::optional<std::string> finish() {
    target_.write(block_);
    return target_.finish();
  }

 private:
  void put(std::string_view piece) {
    block_.append(piece);
    if (block_.size() < kWriteBlock) return;
    target_.write(block_);
    block_.clear();
  }

  OutputTarget& target_;
  bool markers_;
  bool any_ = false;
  std::string block_;
};


// Whether the input ("-" for standard input) and the output name one
// existing file (links followed: a hard or symbolic link to the input is the
// input, and so is standard input redirected from the output file).
bool same_file(const char* input, const char* output) {
  struct stat si {}, so {};
  const bool read = std::string_view(input) == "-" ? ::fstat(STDIN_FILENO, &si) == 0 : ::stat(input, &si) == 0;
  return read && ::stat(output, &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino;
}

// "2, 5-7": page numbers from 1, runs of three or more as ranges.
std::string page_runs(const std::vector<std::uint32_t>& pages) {
  std::string out;
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(pages[i]);
    if (j >= i + 2) {
      out += "-" + std::to_string(pages[j]);
    } else if (j == i + 1) {
      out += ", " + std::to_string(pages[j]);
    }
    i = j + 1;
  }
  return out;
}

// "pages 2, 5 need recognition (scanned)": the selected pages whose text the
// Markdown leaves out, grouped by their class ("no usable text" for a page
// without one).
std::optional<std::string> recognition_note(const ConversionResult& result) {
  std::map<std::string, std::vector<std::uint32_t>> by_class;
  std::set<std::uint32_t> all;
  for (const auto& page : result.pages) {
    if (!page.needs_ocr) continue;
    const std::uint32_t number = page.page_index + 1;
    if (!all.insert(number).second) continue;
    std::string why = page.page_class.value_or("no usable text");
    std::replace(why.begin(), why.end(), '_', ' ');
    by_class[why].push_back(number);
  }
  if (all.empty()) return std::nullopt;
  std::string note = (all.size() == 1 ? "page " : "pages ") +
                     page_runs(std::vector<std::uint32_t>(all.begin(), all.end())) +
                     (all.size() == 1 ? " needs" : " need") + " recognition (";
  if (by_class.size() == 1) {
    note += by_class.begin()->first;
  } else {
    bool first = true;
    for (auto& [why, pages] : by_class) {
      if (!first) note += "; ";
      first = false;
      std::sort(pages.begin(), pages.end());
      note += why + ": " + page_runs(pages);
    }
  }
  return note + ")";
}

// "page 3 may hold garbled text (...)": pages whose text is written although
// its letters read like no language, so that a reader checks them.
std::optional<std::string> garbled_note(const ConversionResult& result) {
  std::vector<std::uint32_t> pages = result.odd_letter_pages;
  if (pages.empty()) return std::nullopt;
  std::sort(pages.begin(), pages.end());
  return std::string(pages.size() == 1 ? "page " : "pages ") + page_runs(pages) +
         " may hold garbled text (its letters read like no language; the text is kept)";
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

// The input is read a block at a time: a character at a time costs more than
// reading a large file.
constexpr std::size_t kReadBlock = 1 << 16;

// The whole stream; false when reading fails.
bool read_all(std::istream& in, std::string& out) {
  std::size_t filled = out.size();
  while (in) {
    out.resize(filled + kReadBlock);
    in.read(out.data() + filled, static_cast<std::streamsize>(kReadBlock));
    filled += static_cast<std::size_t>(in.gcount());
  }
  out.resize(filled);
  return !in.bad();
}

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
      auto parsed = parse_pages(argv[++i]);
      if (!parsed.ok()) {
        std::fprintf(stderr, "folioscan convert: %s\n", bad_page_list(argv[i], parsed.error()).c_str());
        return 2;
      }
      pages_wanted = std::move(parsed.value());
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
  // Writing the Markdown over the PDF would lose the document.
  if (out_path && same_file(file, out_path)) {
    std::fprintf(stderr, "folioscan convert: %s: the output is the input file; choose another -o\n", out_path);
    return 2;
  }
  const std::string name = std::string_view(file) == "-" ? "standard input" : file;
  std::string bytes;
  if (std::string_view(file) == "-") {
    read_all(std::cin, bytes);
  } else {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return fail(name + ": is a folder, not a PDF file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(name + ": cannot open the file: " + std::strerror(errno));
    if (const auto size = fs::file_size(file, ec); !ec) bytes.reserve(static_cast<std::size_t>(size) + kReadBlock);
    if (!read_all(in, bytes)) return fail(name + ": cannot read the file");
  }
  // Sniffing, header search, repairs and the retries of the load cascade.
  auto loaded = intake::load_pdf_bytes(bytes);
  if (!loaded.ok()) return fail(name + ": " + loaded.error().fmt());
  // The document keeps bytes of its own.
  std::string().swap(bytes);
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
  const Progress progress;
  // Without --json each page is written as it is finished.
  OutputTarget output(out_path);
  PageWriter pages_out(output, markers);
  intake::PageSink sink;
  if (!json) sink = [&](PageMarkdown& page) { pages_out.add(page); };
  auto result = intake::convert_loaded_document(
      document, page_count, selection, [&](std::size_t done, std::size_t total) { progress.show(done, total); },
      switches, sink);
  progress.clear();
  if (!result.ok()) {
    // The JSON record's callers read the converter's own error text; the
    // Markdown output keeps an extraction failure as the extractor wrote it.
    const Error& error = result.error();
    return fail(name + ": " + (error.kind == ErrorKind::Parse && !json ? error.message : error.fmt()));
  }
  // The Markdown leaves such pages out; say so, so that an empty or short
  // output is not taken for the whole document.
  if (const auto note = recognition_note(*result)) std::fprintf(stderr, "folioscan convert: %s\n", note->c_str());
  if (const auto note = garbled_note(*result)) std::fprintf(stderr, "folioscan convert: %s\n", note->c_str());
  // With --json the whole result record, page verdicts included.
  if (json) output.write(conversion_to_json(*result).dump() + "\n");
  if (auto err = json ? output.finish() : pages_out.finish()) return fail(*err);
  return 0;
}

}  // namespace folioscan::cli
