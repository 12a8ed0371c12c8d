// The parts of Document the intake repairs need beyond reading: the object
// table as loaded, the encryption and size facts, the object-stream bound,
// and the few edits the repairs make to the loaded document.
#include "folioscan/pdf/document.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "folioscan/pdf/document_impl.h"
#include "folioscan/pdf/object_access.h"

namespace folioscan::pdf {
namespace {

using Access = Object::Access;

// Objects one object stream may declare; a forged header cannot make the
// parse longer than this.
constexpr std::size_t kMaxObjectStreamMembers = 1'000'000;

// The byte windows of the stored objects, each from an object's offset to the
// next object's or the end of the file, and whether the keyword "stream"
// occurs in each. Every window is searched once, so the cost stays that of
// reading the file once.
class StreamWindows {
 public:
  StreamWindows(std::string_view bytes, const std::vector<std::pair<ObjectId, std::int64_t>>& stored) {
    for (const auto& [id, offset] : stored)
      if (offset >= 0 && static_cast<std::uint64_t>(offset) < bytes.size()) starts_.push_back(static_cast<std::size_t>(offset));
    std::sort(starts_.begin(), starts_.end());
    starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    holds_.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes.size();
      holds_.push_back(bytes.substr(starts_[i], end - starts_[i]).find("stream") != std::string_view::npos);
    }
  }
  // An offset outside the file holds nothing the reader could read.
  bool may_hold_stream(std::int64_t offset) const {
    if (offset < 0) return false;
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), static_cast<std::uint64_t>(offset));
    if (it == starts_.end() || *it != static_cast<std::uint64_t>(offset)) return false;
    return holds_[static_cast<std::size_t>(it - starts_.begin())];
  }

 private:
  std::vector<std::size_t> starts_;
  std::vector<bool> holds_;
};

}  // namespace

bool Document::has_encrypt() const {
  try {
    return reader().getTrailer().hasKey("/Encrypt");
  } catch (...) {
    return false;
  }
}

const std::vector<ObjectId>& Document::loaded_ids() const {
  auto& cached = impl_->listing.loaded_ids;
  const std::size_t warnings = reader().numWarnings();
  if (cached && impl_->listing.loaded_ids_warnings == warnings) return *cached;
  std::vector<ObjectId> out;
  try {
    for (auto& h : reader().getAllObjects()) {
      if (h.isNull()) continue;
      const auto og = h.getObjGen();
      if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) continue;
      out.push_back(ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())});
    }
  } catch (...) {
    // What was listed before the failure stands.
  }
  std::sort(out.begin(), out.end());
  cached = std::move(out);
  // Counted before the listing: one that warned is listed again next time,
  // when the objects it read no longer warn.
  impl_->listing.loaded_ids_warnings = warnings;
  return *cached;
}

std::vector<ObjectId> Document::loaded_object_ids() const { return loaded_ids(); }

std::vector<ObjectId> Document::loaded_stream_ids() const {
  // A copy: reading an object may warn, and a warning lists the table again.
  std::vector<std::pair<ObjectId, std::int64_t>> stored;
  for (const auto& [id, entry] : xref_entries())
    if (entry.type == XrefEntryType::Uncompressed) stored.emplace_back(id, entry.offset);
  // A stream's dictionary is followed by the keyword "stream": an object
  // whose bytes up to the next object hold none is no stream and is not
  // read. The offsets place the objects only in a file read from its header
  // on, without a rebuilt table.
  const bool offsets_hold = !impl_->recovery && bytes().starts_with("%PDF-");
  const StreamWindows windows(bytes(), stored);
  std::vector<ObjectId> out;
  for (const auto& [id, offset] : stored) {
    if (offsets_hold && !windows.may_hold_stream(offset)) continue;
    try {
      if (reader().getObjectByID(static_cast<int>(id.number), id.generation).isStream()) out.push_back(id);
    } catch (...) {
      // Unreadable: not loaded.
    }
  }
  return out;
}

std::size_t Document::object_count() const { return loaded_ids().size(); }

std::uint32_t Document::xref_size() const {
  try {
    auto size = reader().getTrailer().getKey("/Size");
    if (size.isInteger() && size.getIntValue() >= 0 && size.getIntValue() <= 0xFFFFFFFFll)
      return static_cast<std::uint32_t>(size.getIntValue());
  } catch (...) {
  }
  std::uint32_t highest = 0;
  for (const auto& [id, entry] : xref_table()) highest = std::max(highest, id.number);
  return highest == 0 ? 0 : highest + 1;
}

void Document::skip_oversized_object_streams(std::size_t bound) {
  std::map<std::uint32_t, std::vector<ObjectId>> members;
  std::set<std::uint32_t> compressed;
  for (const auto& [id, entry] : xref_table()) {
    if (entry.type != XrefEntryType::Compressed) continue;
    members[entry.stream_number].push_back(id);
    compressed.insert(id.number);
  }
  for (const auto& [stream_number, ids] : members) {
    // An object stream kept inside another one is no stream (the reader
    // parses no stream data there), and reading it would decode its container
    // before that container's own bound check.
    if (compressed.count(stream_number)) continue;
    auto stream = object(ObjectId{stream_number, 0});
    if (!stream.ok() || !stream.value().is_stream()) continue;
    // Only the decoded length counts here: the reader parses the members of
    // a stream within the bound when one of them is first asked for, and a
    // file's many object streams mostly hold objects no page needs.
    const auto size = stream.value().stream_data_size(bound);
    // Any other failure is the reader's own when it reads the members.
    if (size.ok() || size.error().kind != ErrorKind::LimitExceeded) continue;
    for (const auto id : ids) {
      try {
        reader().replaceObject(QPDFObjGen(static_cast<int>(id.number), id.generation), QPDFObjectHandle::newNull());
      } catch (...) {
      }
    }
  }
}

bool Document::set_integer_array_entry(ObjectId id, std::string_view key, const std::vector<std::int64_t>& values) {
  try {
    auto h = reader().getObjectByID(static_cast<int>(id.number), id.generation);
    QPDFObjectHandle dict = h.isStream() ? h.getDict() : h;
    if (!dict.isDictionary()) return false;
    std::vector<QPDFObjectHandle> items;
    items.reserve(values.size());
    for (const auto v : values) items.push_back(QPDFObjectHandle::newInteger(v));
    dict.replaceKey("/" + std::string(key), QPDFObjectHandle::newArray(items));
    return true;
  } catch (...) {
    return false;
  }
}

bool Document::replace_object(ObjectId id, const Object& value) {
  try {
    QPDFObjectHandle h = Access::handle(value);
    if (h.isIndirect()) h = h.shallowCopy();
    reader().replaceObject(QPDFObjGen(static_cast<int>(id.number), id.generation), h);
    impl_->listing.loaded_ids.reset();
    return true;
  } catch (...) {
    return false;
  }
}

base::Result<std::vector<std::pair<std::uint32_t, Object>>, Error> Document::parse_object_stream(
    std::string_view decoded, std::size_t first) const {
  if (first > decoded.size()) return base::Err(Error{ErrorKind::WrongType, "/First lies past the stream"});
  // The header: pairs of object number and offset relative to /First.
  std::vector<std::pair<std::uint32_t, std::size_t>> pairs;
  const std::string_view header = decoded.substr(0, first);
  std::vector<std::uint64_t> tokens;
  for (std::size_t i = 0; i < header.size();) {
    while (i < header.size() && std::string_view(" \t\r\n\f", 5).find(header[i]) != std::string_view::npos) ++i;
    if (i >= header.size()) break;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(header.data() + i, header.data() + header.size(), v);
    if (ec != std::errc() || end == header.data() + i)
      return base::Err(Error{ErrorKind::WrongType, "object stream header does not read"});
    tokens.push_back(v);
    i = static_cast<std::size_t>(end - header.data());
    if (tokens.size() > 2 * kMaxObjectStreamMembers)
      return base::Err(Error{ErrorKind::LimitExceeded, "object stream declares too many objects"});
  }
  for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
    if (tokens[i] == 0 || tokens[i] > 0xFFFFFFFFull) continue;
    pairs.emplace_back(static_cast<std::uint32_t>(tokens[i]), static_cast<std::size_t>(tokens[i + 1]));
  }
  std::vector<std::pair<std::uint32_t, Object>> out;
  try {
    auto buffer = std::make_shared<Buffer>(decoded.size());
    std::copy(decoded.begin(), decoded.end(), reinterpret_cast<char*>(buffer->getBuffer()));
    auto input = std::make_shared<BufferInputSource>("object stream", buffer.get(), false);
    for (const auto& [number, offset] : pairs) {
      if (first + offset >= decoded.size()) continue;
      input->seek(static_cast<qpdf_offset_t>(first + offset), SEEK_SET);
      QPDFTokenizer tokenizer;
      bool empty = false;
      auto h = QPDFObjectHandle::parse(input, "object stream member", tokenizer, empty, nullptr, &reader());
      if (empty) continue;
      out.emplace_back(number, Access::direct(h));
    }
    // The parsed objects own copies of what they read; the buffer may go.
    return out;
  } catch (const std::exception& e) {
    return base::Err(Error{ErrorKind::WrongType, e.what()});
  } catch (...) {
    return base::Err(Error{ErrorKind::Internal, "unknown reader failure in an object stream"});
  }
}

}  // namespace folioscan::pdf
