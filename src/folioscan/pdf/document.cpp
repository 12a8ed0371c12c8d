// Document over qpdf: opening from bytes or a file, objects, pages, fonts and
// the cross-reference table; every reader exception stops here.
#include "folioscan/pdf/document.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <exception>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "folioscan/pdf/document_impl.h"
#include "folioscan/pdf/object_access.h"

namespace folioscan::pdf {
namespace {

using Access = Object::Access;

Error internal(const char* what) { return Error{ErrorKind::Internal, what}; }

// Codes without a case of their own, those a newer qpdf may add among them, fall to Other, so no
// code is refused.
ReaderCode reader_code_of(qpdf_error_code_e code) {
  switch (code) {
    case qpdf_e_internal: return ReaderCode::Internal;
    case qpdf_e_system: return ReaderCode::System;
    case qpdf_e_unsupported: return ReaderCode::Unsupported;
    case qpdf_e_password: return ReaderCode::Password;
    case qpdf_e_damaged_pdf: return ReaderCode::DamagedPdf;
    case qpdf_e_pages: return ReaderCode::Pages;
    case qpdf_e_object: return ReaderCode::Object;
    default: return ReaderCode::Other;
  }
}

// None for a direct object, which has no number to be asked for by.
std::optional<ObjectId> id_of(QPDFObjectHandle h) {
  if (!h.isIndirect()) return std::nullopt;
  auto og = h.getObjGen();
  // The range is checked before the casts narrow it: a generation of 65536 would otherwise wrap to
  // 0 and name a different object.
  if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) return std::nullopt;
  return ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

}  // namespace


// Non-const from a const method because the reader loads objects when they are first asked for, so
// even reading changes its state.
QPDF& Document::reader() const { return impl_->qpdf; }
std::string_view Document::bytes() const { return impl_->bytes; }

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header, where Impl is only declared and unique_ptr could not
// destroy it. A moved-from Document has no Impl left, so it may only be assigned to or destroyed.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

base::Result<Document, Error> Document::open_bytes(std::string bytes,
                                                      std::string_view description) {
  return open_bytes(std::move(bytes), LoadOptions{}, description);
}

base::Result<Document, Error> Document::open_bytes(std::string bytes, const LoadOptions& options,
                                                      std::string_view description) {
  if (bytes.size() > kMaxDocumentBytes) {
    return base::Err(Error{ErrorKind::LimitExceeded, "document is too large"});
  }
  if (bytes.empty()) return base::Err(Error{ErrorKind::Open, "empty file"});
  try {
    auto impl = std::make_unique<Impl>();
    // The reader works on this buffer without copying it, so the bytes must live exactly as long
    // as it does. Both sit in the heap-held Impl, so moving the Document leaves their address
    // unchanged.
    impl->bytes = std::move(bytes);
    impl->qpdf.setSuppressWarnings(true);
    // Has to be set before processMemoryFile, which already reads the cross-reference table. The
    // choice is also kept in Impl, since `loaded_stream_ids` trusts the table's offsets only when
    // no rebuild was allowed.
    impl->qpdf.setAttemptRecovery(options.recovery);
    impl->recovery = options.recovery;
    // A string_view need not end in a NUL, which c_str() of the copy guarantees.
    std::string desc(description);
    impl->qpdf.processMemoryFile(desc.c_str(), impl->bytes.data(), impl->bytes.size(),
                                 options.password ? options.password->c_str() : nullptr);
    Document doc(std::move(impl));
    // Done before the caller gets the document, so no object handed out can come from a stream
    // past the bound.
    doc.skip_oversized_object_streams(options.object_stream_bound);
    return doc;
  } catch (const QPDFExc& e) {
    // QPDFExc is itself a std::exception, so its handler must stand first or the reader's code
    // would be lost.
    return base::Err(Error{ErrorKind::Open, e.getMessageDetail(), reader_code_of(e.getErrorCode())});
  } catch (const std::exception& e) {
    return base::Err(Error{ErrorKind::Open, e.what(), ReaderCode::Other});
  } catch (...) {
    return base::Err(internal("unknown reader failure while opening"));
  }
}

base::Result<Document, Error> Document::open_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return base::Err(Error{ErrorKind::Open, "cannot read " + path.string()});
  // Compared before the buffer below is allocated, so an oversized file costs no memory.
  if (size > kMaxDocumentBytes) {
    return base::Err(Error{ErrorKind::LimitExceeded, "document is too large"});
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Err(Error{ErrorKind::Open, "cannot open " + path.string()});
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank since its size was taken sets the fail and end bits together and is still
  // accepted: with 1000 bytes expected and 900 read, the resize below leaves 900. Only a failure
  // short of the end is an error.
  if (!in && !in.eof()) return base::Err(Error{ErrorKind::Open, "cannot read " + path.string()});
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return open_bytes(std::move(bytes), path.string());
}

Object Document::trailer() const {
  try {
    return Access::direct(impl_->qpdf.getTrailer());
  } catch (...) {
    return Object();
  }
}

base::Result<Object, Error> Document::object(ObjectId id) const {
  try {
    auto h = impl_->qpdf.getObjectByID(static_cast<int>(id.number), id.generation);
    // The reader answers an unknown id with null, so an object written as null counts as not found
    // too, as do the members `skip_oversized_object_streams` replaced.
    if (h.isNull()) return base::Err(Error{ErrorKind::NotFound, "no such object"});
    return Access::direct(h);
  } catch (const std::exception& e) {
    return base::Err(Error{ErrorKind::NotFound, e.what()});
  } catch (...) {
    return base::Err(internal("unknown reader failure"));
  }
}

base::Result<Object, Error> Document::resolve_dict(const Object& o) const {
  Object r = o.resolved();
  if (!r.is_dictionary()) {
    return base::Err(Error{ErrorKind::WrongType,
                              std::string("expected Dictionary, found ") + object_kind_name(r.kind())});
  }
  return r;
}

namespace {

// The page leaves below `node`, each once, in tree order; a kid seen before
// (a loop back to an ancestor, a page listed twice) is passed over.
void collect_page_leaves(QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen,
                         std::vector<QPDFObjectHandle>& out) {
  // The root is depth 0, so with a cap of 64 a node at depth 64 is still taken and one at 65 is
  // dropped with all below it.
  if (depth > kMaxPageTreeDepth || !node.isDictionary()) return;
  // Direct nodes all share the object id 0 0; recorded in the set, the second of them would be
  // taken for a repeat.
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
  QPDFObjectHandle kids = node.getKey("/Kids");
  // A dictionary without a /Kids array counts as a page whatever its /Type says; an empty array
  // yields no page.
  if (!kids.isArray()) {
    out.push_back(node);
    return;
  }
  for (int i = 0; i < kids.getArrayNItems(); ++i) collect_page_leaves(kids.getArrayItem(i), depth + 1, seen, out);
}

// The reader refuses a page tree with a loop as a whole; the pages outside
// the loop are still there to read.
std::vector<QPDFObjectHandle> page_leaves(QPDF& qpdf) {
  try {
    return qpdf.getAllPages();
  } catch (const QPDFExc& e) {
    // Other failures go on to `pages`, which turns them into an Internal error.
    if (e.getErrorCode() != qpdf_e_pages) throw;
  }
  std::vector<QPDFObjectHandle> out;
  std::set<QPDFObjGen> seen;
  collect_page_leaves(qpdf.getRoot().getKey("/Pages"), 0, seen, out);
  return out;
}

}  // namespace

base::Result<std::vector<Page>, Error> Document::pages() const {
  try {
    std::vector<Page> out;
    const auto all = page_leaves(impl_->qpdf);
    out.reserve(all.size());
    std::uint32_t n = 0;
    for (const auto& h : all) {
      Page p;
      p.number = ++n;
      // A page written directly into /Kids has no id; it keeps a default one and still takes its
      // number, so later pages do not shift.
      p.id = id_of(h).value_or(ObjectId{});
      p.dict = Access::direct(h);
      out.push_back(std::move(p));
    }
    return out;
  } catch (const std::exception& e) {
    return base::Err(Error{ErrorKind::Internal, e.what()});
  } catch (...) {
    return base::Err(internal("unknown reader failure while listing pages"));
  }
}

base::Result<PageResources, Error> Document::page_resources(const Page& page) const {
  PageResources out;
  if (auto own = page.dict.get("Resources")) {
    Object r = own->resolved();
    if (r.is_dictionary()) out.own = r;
  }
  // Walk up the page tree; a visited set and a depth cap keep a cyclic /Parent
  // chain from looping.
  std::set<ObjectId> seen;
  // Seeded with the page itself, so a /Parent leading back to it ends the walk.
  if (auto id = page.dict.object_id()) seen.insert(*id);
  Object node = page.dict;
  for (int depth = 0; depth < kMaxPageTreeDepth; ++depth) {
    auto parent = node.get("Parent");
    if (!parent) break;
    Object p = parent->resolved();
    if (!p.is_dictionary()) break;
    if (auto id = p.object_id()) {
      if (!seen.insert(*id).second) break;
    }
    if (auto res = p.get("Resources")) {
      Object r = res->resolved();
      if (r.is_dictionary()) {
        // Asked of the entry as written, since only references are listed here. The two lists need
        // not line up: a direct nearest dictionary and an indirect one above it give one id but
        // two dictionaries.
        if (auto rid = res->reference_id()) out.inherited.push_back(*rid);
        out.inherited_dicts.push_back(r);
      }
    }
    node = p;
  }
  return out;
}

FontMap fonts_of_font_dict(const Object& font_dict) {
  FontMap out;
  Object fd = font_dict.resolved();
  if (!fd.is_dictionary()) return out;
  for (auto& [name, value] : fd.entries()) {
    Object v = value.resolved();
    if (v.is_dictionary()) out.emplace(name, v);
  }
  return out;
}

base::Result<FontMap, Error> Document::page_fonts(const Page& page) const {
  TRY_ASSIGN(PageResources res, page_resources(page));
  // The nearest /Resources decides, as page-tree inheritance does for the
  // whole dictionary.
  std::optional<Object> resources = res.own;
  // An own dictionary without /Font still wins, and the page then has no fonts even if an ancestor
  // lists some.
  if (!resources && !res.inherited_dicts.empty()) resources = res.inherited_dicts.front();
  if (!resources) return FontMap{};
  auto fonts = resources->get("Font");
  if (!fonts) return FontMap{};
  return fonts_of_font_dict(*fonts);
}

namespace {

XrefEntry entry_of(const QPDFXRefEntry& e) {
  XrefEntry x;
  // Each field is read only under its own type, as qpdf throws when asked for the offset of a
  // compressed entry; the others stay 0.
  switch (e.getType()) {
    case 1:
      x.type = XrefEntryType::Uncompressed;
      x.offset = e.getOffset();
      break;
    case 2:
      x.type = XrefEntryType::Compressed;
      x.stream_number = static_cast<std::uint32_t>(e.getObjStreamNumber());
      x.stream_index = static_cast<std::uint32_t>(e.getObjStreamIndex());
      break;
    default:
      x.type = XrefEntryType::Free;
  }
  return x;
}

bool valid_id(QPDFObjGen og) { return og.getObj() > 0 && og.getGen() >= 0 && og.getGen() <= 0xFFFF; }

}  // namespace

const std::vector<std::pair<ObjectId, XrefEntry>>& Document::xref_entries() const {
  auto& cached = impl_->listing.xref;
  const std::size_t warnings = impl_->qpdf.numWarnings();
  // A rebuild of the table while objects are read comes with a warning, so an unchanged warning
  // count means the cached list still holds. The reference returned is good only until a later
  // call lists again; callers that read objects while looping need a copy.
  if (cached && impl_->listing.xref_warnings == warnings) return *cached;
  std::vector<std::pair<ObjectId, XrefEntry>> out;
  try {
    // Ordered by number, then generation.
    for (auto& [og, e] : impl_->qpdf.getXRefTable()) {
      if (!valid_id(og)) continue;
      out.emplace_back(ObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())},
                       entry_of(e));
    }
  } catch (...) {
    // A failure leaves an empty table, not a partial one, and that is cached like any other
    // result.
    out.clear();
  }
  cached = std::move(out);
  impl_->listing.xref_warnings = warnings;
  return *cached;
}

std::optional<XrefEntry> Document::xref_entry(std::uint32_t number) const {
  // The lowest generation of `number`, as the table orders them.
  const auto& table = xref_entries();
  // Searching for generation 0 lands on the first row not below it: with object 7 stored as
  // generations 2 and 5, on 7 2. If 7 is absent it lands on the next number, hence the check that
  // follows.
  const auto it = std::lower_bound(table.begin(), table.end(), ObjectId{number, 0},
                                   [](const auto& row, const ObjectId& id) { return row.first < id; });
  if (it == table.end() || it->first.number != number) return std::nullopt;
  return it->second;
}

std::vector<std::pair<ObjectId, XrefEntry>> Document::xref_table() const { return xref_entries(); }

}  // namespace folioscan::pdf
