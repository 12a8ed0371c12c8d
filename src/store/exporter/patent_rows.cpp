// Patent rows from stored documents.
#include "store/exporter/patent_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/log/log.h"
#include "patent-document-model/parse_patent_document.h"
#include "store/common/path_segment.h"

namespace store::exporter {
namespace {

namespace pdm = patent_document_model;

const base::log::Logger& log() {
  static const base::log::Logger kLog = base::log::logger(kLogTarget);
  return kLog;
}

void warn_unreadable(std::string_view publication_number, std::string_view error) {
  log().warn("[local] patent unreadable publication={} error={}", publication_number, error);
}

struct ReadOutcome {
  std::optional<std::string> bytes;  // none when the file could not be read
  int error = 0;                     // errno of the failure
};

// The whole file, read with the system calls so that a missing file can be told
// from one that cannot be read.
ReadOutcome read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, errno};
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return {std::nullopt, error};
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return {std::move(bytes), 0};
}

Row patent_row(const std::string& publication_number, const std::filesystem::path& patent_folder,
               std::span<const std::string_view> column_names, bool& damaged) {
  // The numbers come from the database; one that is no plain file name could name
  // a file outside the patent folder, so it is never opened. The download refuses
  // such numbers too, so no document of theirs can exist: like a missing file,
  // this is no warning.
  if (auto segment = check_path_segment(publication_number); !segment.ok()) {
    log().debug("[local] patent not read publication={} error={}", publication_number, segment.error().message);
    return row_cells_without_document(publication_number, column_names);
  }
  ReadOutcome read = read_whole_file(patent_folder / (publication_number + ".json"));
  if (!read.bytes) {
    if (read.error != ENOENT) {
      warn_unreadable(publication_number, std::strerror(read.error));
      damaged = true;
    }
    return row_cells_without_document(publication_number, column_names);
  }
  auto document = pdm::parse_patent_document(*read.bytes);
  if (!document.ok()) {
    warn_unreadable(publication_number, document.error().to_string());
    damaged = true;
    return row_cells_without_document(publication_number, column_names);
  }
  auto cells = pdm::columns::column_cells(*document, pdm::columns::PATENT_COLUMNS);
  return row_cells_from_document(cells, publication_number, column_names);
}

}  // namespace

void visit_patent_rows(std::span<const std::string> publication_numbers, const std::filesystem::path& patent_folder,
                       std::span<const std::string_view> column_names, const std::function<void(Row&&)>& visit,
                       std::vector<std::string>* damaged, const DocumentRefetch& refetch) {
  for (const std::string& number : publication_numbers) {
    bool unreadable = false;
    Row row = patent_row(number, patent_folder, column_names, unreadable);
    if (unreadable && refetch && refetch(number)) {
      unreadable = false;
      row = patent_row(number, patent_folder, column_names, unreadable);
    }
    visit(std::move(row));
    if (unreadable && damaged) damaged->push_back(number);
  }
}

std::vector<Row> patent_rows(std::span<const std::string> publication_numbers,
                             const std::filesystem::path& patent_folder,
                             std::span<const std::string_view> column_names) {
  std::vector<Row> rows;
  rows.reserve(publication_numbers.size());
  visit_patent_rows(publication_numbers, patent_folder, column_names, [&](Row&& row) { rows.push_back(std::move(row)); });
  return rows;
}

}  // namespace store::exporter
