// libarchive under the research archive reader, for the methods libzip lacks.
#include "store/bundle/other_methods.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace store::bundle {
namespace {

constexpr std::size_t kFileBlockBytes = std::size_t{1} << 16;

struct LibarchiveCloser {
  void operator()(archive* handle) const { archive_read_free(handle); }
};

// A file source read with pread at a position of libarchive's own, so that the
// descriptor's offset, which libzip's reads use, is never moved.
struct FileReader {
  int fd = -1;
  int64_t size = 0;
  int64_t at = 0;
  std::vector<uint8_t> block = std::vector<uint8_t>(kFileBlockBytes);

  static la_ssize_t read(archive* handle, void* data, const void** out) {
    auto* self = static_cast<FileReader*>(data);
    while (true) {
      ssize_t n = ::pread(self->fd, self->block.data(), self->block.size(), static_cast<off_t>(self->at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        archive_set_error(handle, errno, "%s", std::strerror(errno));
        return -1;
      }
      self->at += n;
      *out = self->block.data();
      return n;
    }
  }
  static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<FileReader*>(data);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->at : self->size;
    if (base + offset < 0) return ARCHIVE_FATAL;
    self->at = base + offset;
    return self->at;
  }
  static la_int64_t skip(archive*, void* data, la_int64_t request) {
    auto* self = static_cast<FileReader*>(data);
    self->at += request;
    return request;
  }
};

}  // namespace

struct OtherMethodEntry::Impl {
  FileReader file;
  std::unique_ptr<archive, LibarchiveCloser> handle;
  std::string name;
  int32_t method = 0;
  bool started = false;
};

OtherMethodEntry::OtherMethodEntry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OtherMethodEntry::OtherMethodEntry(OtherMethodEntry&&) noexcept = default;
OtherMethodEntry& OtherMethodEntry::operator=(OtherMethodEntry&&) noexcept = default;
OtherMethodEntry::~OtherMethodEntry() = default;

std::string compression_method_name(int32_t method) {
  switch (method) {
    case 1: return "Shrink";
    case 6: return "Implode";
    case 9: return "Deflate64";
    case 10: return "PKWARE Implode";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "zstd";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return fmt::format("method {}", method);
  }
}

StoreError unsupported_method(const std::string& entry, int32_t method) {
  return StoreError::io(fmt::format("the entry {} is compressed with {}, which this version of Vantrelo cannot read",
                                    entry, compression_method_name(method)));
}

Result<OtherMethodEntry> OtherMethodEntry::open(const ArchiveSource& source, const std::string& name,
                                                                  int occurrence, int32_t method) {
  auto impl = std::make_unique<Impl>();
  impl->name = name;
  impl->method = method;
  impl->handle.reset(archive_read_new());
  archive* handle = impl->handle.get();
  if (!handle) return base::Err(StoreError::io("out of memory"));
  archive_read_support_format_zip_seekable(handle);
  int opened = ARCHIVE_FATAL;
  if (source.is_file()) {
    impl->file.fd = source.fd();
    impl->file.size = static_cast<int64_t>(source.size());
    archive_read_set_callback_data(handle, &impl->file);
    archive_read_set_read_callback(handle, &FileReader::read);
    archive_read_set_seek_callback(handle, &FileReader::seek);
    archive_read_set_skip_callback(handle, &FileReader::skip);
    opened = archive_read_open1(handle);
  } else {
    opened = archive_read_open_memory(handle, source.bytes().data(), source.bytes().size());
  }
  if (opened != ARCHIVE_OK) return base::Err(unsupported_method(name, method));
  archive_entry* entry = nullptr;
  int seen = 0;
  while (archive_read_next_header(handle, &entry) == ARCHIVE_OK) {
    const char* path = archive_entry_pathname_utf8(entry);
    if (!path) path = archive_entry_pathname(entry);
    if (!path || name != path || seen++ < occurrence) continue;
    return OtherMethodEntry(std::move(impl));
  }
  return base::Err(unsupported_method(name, method));
}

Result<std::size_t> OtherMethodEntry::read(std::span<uint8_t> buffer) {
  archive* handle = impl_->handle.get();
  la_ssize_t n = archive_read_data(handle, buffer.data(), buffer.size());
  if (n < 0) {
    // A method or an encryption libarchive does not know either is refused by name;
    // anything else is damaged data. libarchive tells the former by its file-format
    // error number, which is EILSEQ where EFTYPE does not exist (as on Linux).
    if (!impl_->started && archive_errno(handle) == EILSEQ) {
      return base::Err(unsupported_method(impl_->name, impl_->method));
    }
    const char* text = archive_error_string(handle);
    return base::Err(StoreError::io(text ? text : "the entry could not be read"));
  }
  impl_->started = true;
  return static_cast<std::size_t>(n);
}

}  // namespace store::bundle
