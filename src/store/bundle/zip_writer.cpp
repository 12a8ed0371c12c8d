// Zip assembly over libzip.
#include "store/bundle/zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>

namespace store::bundle {
namespace {

// Builds a zip in two phases: the add calls register libzip sources, and zip_close inside finish()
// pulls their data, compresses it and writes the archive. Whatever a source points at therefore
// has to outlive the add call, which is why Impl keeps added bytes and why a reader's failure is
// parked in Impl until finish() can report it. The three add methods differ in the source they
// make and all end in add_source. An in-memory archive also holds a reference of its own to the
// target buffer, read back after the close.
constexpr int kDeflateLevel = 6;
constexpr int kDosEpochYear = 1980;
constexpr int kDosLastYear = 2107;  // seven bits of years after 1980
constexpr DosTime kDosEpoch{0, (1 << 5) | 1};

// The message is taken before zip_error_fini, which may release the text behind it. The error is
// spent afterwards and needs a new init before any further use.
StoreError zip_failure(zip_error_t* error) {
  StoreError out = StoreError::io(zip_error_strerror(error));
  zip_error_fini(error);
  return out;
}

}  // namespace

// Packs the UTC fields into two 16-bit words, with seconds in steps of two. 2024-03-15 13:45:31
// gives time 13<<11 | 45<<5 | 15 = 28079, so the odd second is lost, and date 44<<9 | 3<<5 | 15 =
// 22639.
DosTime dos_time_of(std::time_t utc_seconds) {
  std::tm fields{};
  if (!gmtime_r(&utc_seconds, &fields)) return kDosEpoch;
  int year = fields.tm_year + 1900;
  if (year < kDosEpochYear || year > kDosLastYear) return kDosEpoch;
  DosTime out;
  out.time = static_cast<uint16_t>((fields.tm_hour << 11) | (fields.tm_min << 5) | (fields.tm_sec / 2));
  out.date = static_cast<uint16_t>(((year - kDosEpochYear) << 9) | ((fields.tm_mon + 1) << 5) | fields.tm_mday);
  return out;
}

struct ZipWriter::Impl {
  zip_source_t* target = nullptr;  // the growing archive buffer; none for a file
  zip_t* archive = nullptr;
  // A deque, because growing at its end leaves the earlier elements where they are.
  std::deque<Bytes> held;  // entry bytes, alive until the archive is written
  // The first failure of an entry read later: libzip knows only that a read failed.
  std::optional<StoreError> read_failure;

  // Runs before the members are destroyed, so libzip lets go of its sources while held and
  // read_failure still exist. After a successful finish() the archive is null and at most the
  // target reference is left to drop.
  ~Impl() {
    if (archive) zip_discard(archive);
    if (target) zip_source_free(target);
  }
};

// The state of an entry whose bytes are read when libzip comes to it.
struct ZipWriter::LaterEntry {
  EntryReader read;
  uint64_t size = 0;
  // Points into the writer's Impl, which lives on the heap and so stays put when the ZipWriter is
  // moved.
  std::optional<StoreError>* failure = nullptr;
  Bytes bytes;
  uint64_t at = 0;
  zip_error_t error{};

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<LaterEntry*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN: {
        auto read = self->read();
        // The size was already promised through ZIP_SOURCE_STAT, so a reader that now gives
        // another length fails the entry. An earlier failure is not overwritten, so finish()
        // reports the first one.
        if (!read.ok() || read->size() != self->size) {
          if (!*self->failure) {
            *self->failure = read.ok() ? StoreError::io("an entry changed while the archive was written") : read.error();
          }
          zip_error_set(&self->error, ZIP_ER_READ, 0);
          return -1;
        }
        self->bytes = std::move(read).value();
        self->at = 0;
        return 0;
      }
      case ZIP_SOURCE_READ: {
        // Copies at most what is left, so a read at the end answers 0, which libzip takes as end
        // of data. With 10 bytes held and reads of 8, the answers are 8, 2 and 0.
        const uint64_t n = std::min<uint64_t>(length, self->bytes.size() - self->at);
        if (n > 0) std::memcpy(data, self->bytes.data() + self->at, static_cast<std::size_t>(n));
        self->at += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        // Assigning a fresh vector gives the memory back; opening the source again would call the
        // reader again.
        self->bytes = Bytes();
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE;
        stat->size = self->size;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        // The state deletes itself here, so self must not be touched after this command.
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::create() {
  auto impl = std::make_unique<Impl>();
  zip_error_t error;
  zip_error_init(&error);
  impl->target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!impl->target) return base::Err(zip_failure(&error));
  // The archive handle takes one reference; this one keeps the buffer readable after
  // zip_close.
  zip_source_keep(impl->target);
  impl->archive = zip_open_from_source(impl->target, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!impl->archive) return base::Err(zip_failure(&error));
  zip_error_fini(&error);
  return ZipWriter(std::move(impl));
}

Result<ZipWriter> ZipWriter::create_file(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  int code = 0;
  impl->archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!impl->archive) {
    // zip_open reports a bare code, so it is wrapped in an error object to get its text through
    // zip_failure.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return base::Err(zip_failure(&error));
  }
  return ZipWriter(std::move(impl));
}

Result<void> ZipWriter::add(const std::string& name, Bytes bytes, Method method, DosTime time) {
  const Bytes& kept = impl_->held.emplace_back(std::move(bytes));
  return add_source(name, zip_source_buffer(impl_->archive, kept.data(), kept.size(), 0), method, time);
}

Result<void> ZipWriter::add_file(const std::string& name, const std::filesystem::path& file,
                                                   Method method, DosTime time) {
  // Offset 0 with length -1 takes the whole file.
  return add_source(name, zip_source_file(impl_->archive, file.c_str(), 0, -1), method, time);
}

Result<void> ZipWriter::add_read_later(const std::string& name, uint64_t size, EntryReader read,
                                                         Method method, DosTime time) {
  auto* entry = new LaterEntry{std::move(read), size, &impl_->read_failure, {}, 0, {}};
  zip_error_init(&entry->error);
  zip_source_t* source = zip_source_function(impl_->archive, &LaterEntry::callback, entry);
  // No source was made, so ZIP_SOURCE_FREE will never arrive and the state is deleted here;
  // add_source then turns the null into the error. Once a source exists, it owns the state.
  if (!source) {
    zip_error_fini(&entry->error);
    delete entry;
  }
  return add_source(name, source, method, time);
}

Result<void> ZipWriter::add_source(const std::string& name, void* opaque, Method method,
                                                     DosTime time) {
  zip_t* archive = impl_->archive;
  auto* source = static_cast<zip_source_t*>(opaque);
  if (!source) return base::Err(StoreError::io(zip_strerror(archive)));
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // zip_file_add takes the source over only when it succeeds, so a refused one is freed here. For
  // a LaterEntry that also deletes its state, through the callback.
  if (index < 0) {
    zip_source_free(source);
    return base::Err(StoreError::io(zip_strerror(archive)));
  }
  auto entry = static_cast<zip_uint64_t>(index);
  int set = method == Method::Deflate ? zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kDeflateLevel)
                                      : zip_set_file_compression(archive, entry, ZIP_CM_STORE, 0);
  if (set != 0 || zip_file_set_dostime(archive, entry, time.time, time.date, 0) != 0) {
    return base::Err(StoreError::io(zip_strerror(archive)));
  }
  return base::Ok();
}

Result<Bytes> ZipWriter::finish() {
  if (zip_close(impl_->archive) != 0) {
    if (impl_->read_failure) return base::Err(*impl_->read_failure);
    StoreError error = StoreError::io(zip_strerror(impl_->archive));
    return base::Err(std::move(error));  // the handle stays for the destructor to discard
  }
  // A successful zip_close has freed the handle, so the destructor must not discard it, and the
  // added bytes have been written.
  impl_->archive = nullptr;
  impl_->held.clear();
  zip_source_t* target = impl_->target;
  if (!target) return Bytes();
  zip_stat_t stat;
  if (zip_source_open(target) != 0 || zip_source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return base::Err(StoreError::io(zip_error_strerror(zip_source_error(target))));
  }
  Bytes out(stat.size);
  zip_int64_t read = out.empty() ? 0 : zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  // One read is expected to give the whole buffer, so a short count is an error just like a
  // negative one.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return base::Err(StoreError::io(zip_error_strerror(zip_source_error(target))));
  }
  return out;
}

}  // namespace store::bundle
