// Object: kind tests, typed accessors and capped stream data over qpdf handles.
//
// Every call into the reader sits inside a try block: qpdf parses lazily and may
// throw while resolving a reference or reading a damaged object stream long
// after the document was opened.
#include "folioscan/pdf/object.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>

#include "folioscan/pdf/limit_pipeline.h"
#include "folioscan/pdf/object_access.h"

namespace folioscan::pdf {
namespace {

using Access = Object::Access;

// R comes from the fallback alone, so the callable's result is converted to that type. The
// fallback is built before the call and returned for any exception, which is how the accessors
// below turn a reader failure into none, null or an empty list.
template <typename F, typename R>
R guarded(F&& f, R fallback) {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

// The dictionary a lookup reads: the object itself, a stream's dictionary, or
// the same of a reference's target.
QPDFObjectHandle lookup_dict(QPDFObjectHandle h) {
  // A stream is not itself a dictionary to the reader, so without this step the key lookups would
  // find nothing on streams. Any other kind passes through, and callers still have to test for a
  // dictionary.
  if (h.isStream()) return h.getDict();
  return h;
}

// Decodes (or copies) the stream's data into `sink` through a cap of `limit`
// bytes; the count of bytes that passed.
base::Result<std::size_t, Error> pipe_stream(QPDFObjectHandle stream, std::size_t limit, bool decode,
                                                Pipeline& sink) {
  try {
    if (!stream.isStream()) {
      return base::Err(Error{ErrorKind::WrongType, "not a stream"});
    }
    LimitPipeline cap(&sink, limit);
    bool filtered = false;
    auto& h = stream;
    // The cap stands between the decoder and the sink, so it counts decoded bytes when decoding
    // and stored bytes when copying raw.
    bool ok = h.pipeStreamData(&cap, &filtered, 0, decode ? qpdf_dl_specialized : qpdf_dl_none,
                               /*suppress_warnings=*/true, /*will_retry=*/decode);
    // This test must come before the one on ok: the cap stops the decoding by throwing, and that
    // would otherwise be reported as a plain Decode error.
    if (cap.exceeded()) {
      return base::Err(Error{ErrorKind::LimitExceeded,
                                "stream data exceeds " + std::to_string(limit) + " bytes"});
    }
    if (!ok) return base::Err(Error{ErrorKind::Decode, "stream data could not be decoded"});
    if (decode && !filtered) {
      // A filter the reader does not decode (images, JBIG2 ...): the data would be
      // the raw bytes, which is not what a caller of the decoded content expects.
      return base::Err(Error{ErrorKind::Decode, "unsupported stream filter"});
    }
    // The cap counts a block just before passing it on whole, so after a full run this is the
    // number of bytes the sink received.
    return cap.count();
  } catch (const std::exception& e) {
    return base::Err(Error{ErrorKind::Decode, e.what()});
  } catch (...) {
    return base::Err(Error{ErrorKind::Internal, "unknown reader failure"});
  }
}

base::Result<std::string, Error> pipe_stream(QPDFObjectHandle stream, std::size_t limit, bool decode) {
  std::string out;
  Pl_String sink("folioscan-sink", nullptr, out);
  auto piped = pipe_stream(stream, limit, decode, sink);
  // On failure the sink may already hold the blocks that came before the error. They are dropped
  // here, so a caller gets the complete content or an error, never a truncated string.
  if (!piped.ok()) return base::Err(std::move(piped).error());
  return out;
}


}  // namespace

const char* object_kind_name(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Null: return "Null";
    case ObjectKind::Boolean: return "Boolean";
    case ObjectKind::Integer: return "Integer";
    case ObjectKind::Real: return "Real";
    case ObjectKind::Name: return "Name";
    case ObjectKind::String: return "String";
    case ObjectKind::Array: return "Array";
    case ObjectKind::Dictionary: return "Dictionary";
    case ObjectKind::Stream: return "Stream";
    case ObjectKind::Reference: return "Reference";
  }
  return "Unknown";
}

// The storage is raw bytes, so each constructor must create a handle in it with placement new.
// Assignment and destruction rely on a live handle being there.
Object::Object() { new (storage_) QPDFObjectHandle(QPDFObjectHandle::newNull()); }
Object::Object(const Object& other) : as_reference_(other.as_reference_) {
  new (storage_) QPDFObjectHandle(Access::handle(other));
}
// The source keeps a moved-from handle that its own destructor still destroys. Its reference flag
// is copied and not cleared, so a moved-from Object should only be assigned to or destroyed.
Object::Object(Object&& other) noexcept : as_reference_(other.as_reference_) {
  new (storage_) QPDFObjectHandle(std::move(Access::handle(other)));
}
Object& Object::operator=(const Object& other) {
  Access::handle(*this) = Access::handle(other);
  as_reference_ = other.as_reference_;
  return *this;
}
Object& Object::operator=(Object&& other) noexcept {
  Access::handle(*this) = std::move(Access::handle(other));
  as_reference_ = other.as_reference_;
  return *this;
}
// The compiler sees only a byte array as the member, so the handle must be destroyed by hand or
// its share of the reader's object would leak.
Object::~Object() { Access::handle(*this).~QPDFObjectHandle(); }

ObjectKind Object::kind() const {
  // The flag is answered before the handle is examined, so asking the kind of a stored reference
  // does not make the reader load its target.
  if (as_reference_) return ObjectKind::Reference;
  return guarded(
      [&] {
        auto& h = Access::handle(*this);
        if (h.isBool()) return ObjectKind::Boolean;
        if (h.isInteger()) return ObjectKind::Integer;
        if (h.isReal()) return ObjectKind::Real;
        if (h.isName()) return ObjectKind::Name;
        if (h.isString()) return ObjectKind::String;
        if (h.isArray()) return ObjectKind::Array;
        if (h.isStream()) return ObjectKind::Stream;
        if (h.isDictionary()) return ObjectKind::Dictionary;
        // Whatever none of the tests accept reads as null, as does a value whose resolution
        // throws.
        return ObjectKind::Null;
      },
      ObjectKind::Null);
}

std::optional<ObjectId> Object::reference_id() const {
  // The handle alone cannot tell a stored reference from a resolved object, as both are indirect;
  // the flag decides.
  if (!as_reference_) return std::nullopt;
  return object_id();
}

std::optional<ObjectId> Object::object_id() const {
  auto& h = Access::handle(*this);
  if (!h.isIndirect()) return std::nullopt;
  auto og = h.getObjGen();
  // The range test protects the narrowing casts below: a generation of 65536 would otherwise
  // become 0 and name a different object.
  if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) return std::nullopt;
  return ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

Object Object::resolved() const {
  if (!as_reference_) return *this;
  // The reader resolves a reference when the handle's value is first examined;
  // a dangling reference reads as null.
  return guarded([&] { return Access::direct(Access::handle(*this)); }, Object());
}

std::optional<bool> Object::as_bool() const {
  // Going through kind() makes a reference give none even when its target is a boolean; the caller
  // must call resolved() first. The other typed accessors work the same way.
  if (kind() != ObjectKind::Boolean) return std::nullopt;
  return guarded([&] { return std::optional<bool>(Access::handle(*this).getBoolValue()); },
                 std::optional<bool>());
}

std::optional<std::int64_t> Object::as_integer() const {
  if (kind() != ObjectKind::Integer) return std::nullopt;
  return guarded(
      [&] {
        return std::optional<std::int64_t>(
            static_cast<std::int64_t>(Access::handle(*this).getIntValue()));
      },
      std::optional<std::int64_t>());
}

std::optional<double> Object::as_real() const {
  if (kind() != ObjectKind::Real) return std::nullopt;
  return guarded(
      [&] { return std::optional<double>(Access::handle(*this).getNumericValue()); },
      std::optional<double>());
}

std::optional<double> Object::as_number() const {
  auto k = kind();
  if (k != ObjectKind::Real && k != ObjectKind::Integer) return std::nullopt;
  return guarded(
      [&] { return std::optional<double>(Access::handle(*this).getNumericValue()); },
      std::optional<double>());
}

std::optional<std::string> Object::name_bytes() const {
  if (kind() != ObjectKind::Name) return std::nullopt;
  return guarded(
      [&]() -> std::optional<std::string> {
        std::string n = Access::handle(*this).getName();
        // The reader returns names with their slash, so "/Type" becomes "Type". Only the first
        // slash goes, and the empty name "/" gives an empty string rather than none.
        if (!n.empty() && n.front() == '/') n.erase(0, 1);
        return n;
      },
      std::optional<std::string>());
}

std::optional<std::string> Object::string_bytes() const {
  if (kind() != ObjectKind::String) return std::nullopt;
  return guarded(
      [&] { return std::optional<std::string>(Access::handle(*this).getStringValue()); },
      std::optional<std::string>());
}

std::size_t Object::size() const {
  return guarded(
      [&]() -> std::size_t {
        auto h = Access::handle(*this);
        // The handle is tested directly and not through kind(), which would answer Reference; this
        // is what lets the array and dictionary lookups see through a reference.
        if (!h.isArray()) return 0;
        int n = h.getArrayNItems();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      },
      std::size_t{0});
}

Object Object::at(std::size_t index) const {
  return guarded(
      [&] {
        auto h = Access::handle(*this);
        // The index is compared at full width before it is narrowed to int below, so a huge index
        // gives null instead of wrapping onto a valid element.
        if (!h.isArray() || index >= static_cast<std::size_t>(h.getArrayNItems())) return Object();
        return Access::stored(h.getArrayItem(static_cast<int>(index)));
      },
      Object());
}

std::vector<Object> Object::items() const {
  return guarded(
      [&] {
        std::vector<Object> out;
        auto h = Access::handle(*this);
        if (!h.isArray()) return out;
        int n = h.getArrayNItems();
        out.reserve(static_cast<std::size_t>(std::max(n, 0)));
        // stored() marks indirect elements as references, so they come out unresolved. If any
        // element throws, the whole list is given up for an empty one.
        for (int i = 0; i < n; ++i) out.push_back(Access::stored(h.getArrayItem(i)));
        return out;
      },
      std::vector<Object>());
}

std::optional<Object> Object::get(std::string_view key) const {
  return guarded(
      [&]() -> std::optional<Object> {
        auto d = lookup_dict(Access::handle(*this));
        if (!d.isDictionary()) return std::nullopt;
        std::string k = "/" + std::string(key);
        // The reader's hasKey is false for a null value too, including a reference whose target is
        // missing.
        if (!d.hasKey(k)) return std::nullopt;
        auto v = d.getKey(k);
        if (!v.isIndirect() && v.isNull()) return std::nullopt;
        return Access::stored(v);
      },
      std::optional<Object>());
}

std::optional<ObjectId> Object::reference_entry(std::string_view key) const {
  return guarded(
      [&]() -> std::optional<ObjectId> {
        auto d = lookup_dict(Access::handle(*this));
        if (!d.isDictionary()) return std::nullopt;
        auto v = d.getKey("/" + std::string(key));
        // There is no hasKey test here, unlike in get(), because it would hide references to
        // missing objects.
        if (!v.isIndirect()) return std::nullopt;
        // Going through stored() sets the reference flag and applies the id range test of
        // object_id().
        return Access::stored(v).reference_id();
      },
      std::optional<ObjectId>());
}

std::vector<std::pair<std::string, Object>> Object::entries() const {
  using Entries = std::vector<std::pair<std::string, Object>>;
  return guarded(
      [&] {
        Entries out;
        auto d = lookup_dict(Access::handle(*this));
        if (!d.isDictionary()) return out;
        for (auto& [k, v] : d.getDictAsMap()) {  // std::map: byte order of the keys
          // Only direct nulls are skipped. A reference is kept without looking at its target, so
          // an entry that get() reports as missing can still be listed here.
          if (!v.isIndirect() && v.isNull()) continue;
          out.emplace_back(k.size() && k[0] == '/' ? k.substr(1) : k, Access::stored(v));
        }
        return out;
      },
      Entries());
}

Object Object::stream_dict() const {
  return guarded(
      [&] {
        auto h = Access::handle(*this);
        if (!h.isStream()) return Object();
        // direct() leaves the reference flag off, so the result answers is_dictionary() at once.
        return Access::direct(h.getDict());
      },
      Object());
}

base::Result<std::string, Error> Object::stream_data(std::size_t limit) const {
  return pipe_stream(Access::handle(*this), limit, /*decode=*/true);
}

base::Result<std::string, Error> Object::raw_stream_data(std::size_t limit) const {
  return pipe_stream(Access::handle(*this), limit, /*decode=*/false);
}

base::Result<std::size_t, Error> Object::stream_data_size(std::size_t limit) const {
  Pl_Discard sink;
  // The decoded bytes are thrown away and the length comes from the cap's counter, so memory does
  // not grow with the content, though the full decoding work is still done.
  return pipe_stream(Access::handle(*this), limit, /*decode=*/true, sink);
}

}  // namespace folioscan::pdf
