// In-memory zip assembly over libzip.
#include "store/bundle/zip_writer.h"

#include <zip.h>

#include <deque>

namespace store::bundle {
namespace {

constexpr int kDeflateLevel = 6;
constexpr int kDosEpochYear = 1980;
constexpr int kDosLastYear = 2107;  // seven bits of years after 1980
constexpr DosTime kDosEpoch{0, (1 << 5) | 1};

StoreError zip_failure(zip_error_t* error) {
  StoreError out = StoreError::io(zip_error_strerror(error));
  zip_error_fini(error);
  return out;
}

}  // namespace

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
  zip_source_t* target = nullptr;  // the growing archive buffer
  zip_t* archive = nullptr;
  std::deque<Bytes> held;  // entry bytes, alive until the archive is written

  ~Impl() {
    if (archive) zip_discard(archive);
    if (target) zip_source_free(target);
  }
};

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

base::Result<ZipWriter, StoreError> ZipWriter::create() {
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

base::Result<void, StoreError> ZipWriter::add(const std::string& name, Bytes bytes, Method method, DosTime time) {
  zip_t* archive = impl_->archive;
  const Bytes& kept = impl_->held.emplace_back(std::move(bytes));
  zip_source_t* source = zip_source_buffer(archive, kept.data(), kept.size(), 0);
  if (!source) return base::Err(StoreError::io(zip_strerror(archive)));
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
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

base::Result<Bytes, StoreError> ZipWriter::finish() {
  if (zip_close(impl_->archive) != 0) {
    StoreError error = StoreError::io(zip_strerror(impl_->archive));
    return base::Err(std::move(error));  // the handle stays for the destructor to discard
  }
  impl_->archive = nullptr;
  impl_->held.clear();
  zip_source_t* target = impl_->target;
  zip_stat_t stat;
  if (zip_source_open(target) != 0 || zip_source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return base::Err(StoreError::io(zip_error_strerror(zip_source_error(target))));
  }
  Bytes out(stat.size);
  zip_int64_t read = out.empty() ? 0 : zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return base::Err(StoreError::io(zip_error_strerror(zip_source_error(target))));
  }
  return out;
}

}  // namespace store::bundle
