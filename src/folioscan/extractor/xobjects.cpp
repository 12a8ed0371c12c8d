// XObject tables and the page's form library.
#include "folioscan/extractor/xobjects.h"

#include <algorithm>

#include "folioscan/extractor/extraction_log.h"

namespace folioscan::extractor {
namespace {

// Lists the forms and images that a resource dictionary names, and loads a form on request into
// decoded operations, matrix, paint resources, fonts and a table of its nested XObjects.
// FormLibrary::form keeps results by object id, failures included, and charges the bytes it reads
// to a page and a document budget. Nested forms are only listed, so loading one form does not load
// those inside it. A missing or short Matrix array leaves the default matrix, and an entry that is
// no number keeps its default value.
Matrix form_matrix(const pdf::Object& dict) {
  Matrix m;
  auto v = dict.get("Matrix");
  if (!v || !v->is_array() || v->size() < 6) return m;
  float* f[6] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
  for (std::size_t i = 0; i < 6; ++i) {
    pdf::Object el = v->at(i);
    if (auto n = el.as_number()) *f[i] = static_cast<float>(*n);
  }
  return m;
}

}  // namespace

// Values that are not indirect references are left out, since an entry is identified by its object
// id, as are streams whose subtype is neither Form nor Image.
XObjectTable xobject_table(const pdf::Object& resources) {
  XObjectTable out;
  pdf::Object res = resources.resolved();
  if (!res.is_dictionary()) return out;
  auto xo = res.get("XObject");
  if (!xo) return out;
  pdf::Object dict = xo->resolved();
  if (!dict.is_dictionary()) return out;
  for (auto& [name, value] : dict.entries()) {
    auto id = value.reference_id();
    if (!id) continue;
    pdf::Object stream = value.resolved();
    if (!stream.is_stream()) continue;
    auto subtype = stream.stream_dict().get("Subtype");
    auto n = subtype ? subtype->name_bytes() : std::nullopt;
    if (!n) continue;
    if (*n == "Form") out.emplace(name, XObjectEntry{true, *id});
    else if (*n == "Image") out.emplace(name, XObjectEntry{false, *id});
  }
  return out;
}

FormLibrary::FormLibrary(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps,
                         std::uint64_t& document_bytes, FormByteLimits limits)
    : doc_(doc), maps_(maps), document_bytes_(document_bytes), programs_(own_programs_), limits_(limits) {}

FormLibrary::FormLibrary(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps,
                         std::uint64_t& document_bytes, fonts::FontProgramCache& programs, FormByteLimits limits)
    : doc_(doc), maps_(maps), document_bytes_(document_bytes), programs_(programs), limits_(limits) {}

const FormContent* FormLibrary::form(const pdf::ObjectId& id) {
  if (auto it = cache_.find(id); it != cache_.end()) return it->second.get();
  // The slot is made before loading, so each early return leaves a null in the cache and a failed
  // form is neither read nor logged again.
  std::unique_ptr<FormContent>& slot = cache_[id];
  auto obj = doc_.object(id);
  if (!obj.ok() || !obj->is_stream()) return nullptr;
  // Clamping the spent bytes first keeps the unsigned subtraction from wrapping: 120 spent of 100
  // leaves 0.
  const std::uint64_t page_left = limits_.per_page - std::min(page_bytes_, limits_.per_page);
  const std::uint64_t doc_left = limits_.per_document - std::min(document_bytes_, limits_.per_document);
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>({limits_.per_form, page_left, doc_left}));
  auto data = obj->stream_data(limit);
  // A stream whose filters fail is tried again as raw bytes, under the same limit. One that is
  // merely too large is not.
  if (!data.ok() && data.error().kind != ErrorKind::LimitExceeded) data = obj->raw_stream_data(limit);
  if (!data.ok()) {
    if (data.error().kind == ErrorKind::LimitExceeded) {
      // Tells a form too large by itself from one that met a spent budget; only the latter sets
      // `refused_`.
      if (limit == limits_.per_form) {
        extractor::log::xobjects().warn("form xobject ({}, {}): skipping — content stream exceeds {} decompressed bytes",
                                        id.number, id.generation, limits_.per_form);
      } else {
        refused_ = true;
        extractor::log::xobjects().warn(
            "form xobject ({}, {}): skipping — the page's or document's form byte budget is spent", id.number,
            id.generation);
      }
    }
    return nullptr;
  }
  // Charged before the operations are decoded, so a form that fails there still uses up budget.
  page_bytes_ += data->size();
  document_bytes_ += data->size();
  auto decoded = content_decode::decode_operations(*data, kMaxFormOperations);
  if (decoded.status != ContentDecodeStatus::Decoded) return nullptr;
  if (decoded.values_dropped)
    extractor::log::xobjects().warn(
        "form xobject ({}, {}): more operand values than are kept; the rest were dropped and text may be missing",
        id.number, id.generation);
  auto content = std::make_unique<FormContent>();
  content->ops = std::move(decoded.operations);
  pdf::Object dict = obj->stream_dict();
  content->matrix = form_matrix(dict);
  pdf::FontMap fonts;
  if (auto res = dict.get("Resources")) {
    pdf::Object r = res->resolved();
    content->xobjects = xobject_table(r);
    text_paint::load_paint_resources(content->paint, r);
    if (r.is_dictionary()) {
      if (auto f = r.get("Font")) fonts = pdf::fonts_of_font_dict(*f);
    }
  }
  content->fonts = font_tables_ ? std::make_unique<PageFontDecoder>(font_tables_->tables(fonts, maps_, programs_), maps_)
                                : std::make_unique<PageFontDecoder>(fonts, maps_, programs_);
  content->fonts->count_shown_codes_into(shown_codes_);
  // Needs the decoder built above, whose metrics table it reads.
  content->styles = font_styles(fonts, content->fonts->metrics_table(), programs_);
  // Stored only once complete. The cache keeps ownership, and callers get a plain pointer into it.
  slot = std::move(content);
  return slot.get();
}

}  // namespace folioscan::extractor
