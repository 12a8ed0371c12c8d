// XObjects of a resource set and the per-page library of decoded form
// XObjects.
//
// A form painted many times on a page is fetched, decompressed, lexed and
// given its font tables once per page: the library keeps each decoded form for
// the page. Decompressed form bytes are charged to a page budget and to a
// document budget, so thousands of "Do" calls on distinct large forms cannot
// inflate gigabytes; a form refused for a budget contributes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folioscan/extractor/content_decode.h"
#include "folioscan/extractor/font_styles.h"
#include "folioscan/extractor/matrix.h"
#include "folioscan/extractor/page_font_decoder.h"
#include "folioscan/extractor/text_paint.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

// Decompressed bytes of one form's content.
inline constexpr std::size_t kMaxFormContentBytes = std::size_t{64} << 20;
// Decompressed form bytes per page and per document, all forms together.
inline constexpr std::uint64_t kMaxFormBytesPerPage = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxFormBytesPerDocument = std::uint64_t{1} << 30;
// Operations of one form's content.
inline constexpr std::uint64_t kMaxFormOperations = 1000000;
// Nesting: forms are entered at depths 0 to kMaxFormDepth.
inline constexpr std::uint8_t kMaxFormDepth = 5;

struct XObjectEntry {
  bool is_form = false;
  pdf::ObjectId id;
};
using XObjectTable = std::map<std::string, XObjectEntry, std::less<>>;

// The "XObject" entries of a resources dictionary (a reference is resolved).
XObjectTable xobject_table(const pdf::Object& resources);

// Invocations and operations of forms on one page.
struct ExpansionBudget {
  std::uint64_t invocations = 0;
  std::uint64_t operations = 0;
  std::uint64_t max_invocations = 10000;
  std::uint64_t max_operations = 1000000;
  bool truncated = false;
};

struct FormContent {
  std::vector<ContentOperation> ops;
  Matrix matrix;
  XObjectTable xobjects;
  text_paint::PaintResources paint;
  FontStyleTable styles;
  std::unique_ptr<PageFontDecoder> fonts;
};

struct FormByteLimits {
  std::uint64_t per_form = kMaxFormContentBytes;
  std::uint64_t per_page = kMaxFormBytesPerPage;
  std::uint64_t per_document = kMaxFormBytesPerDocument;
};

class FormLibrary {
 public:
  // `maps` and `document_bytes` outlive the library; `document_bytes` counts the
  // document's decompressed form bytes across pages.
  FormLibrary(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps, std::uint64_t& document_bytes,
              FormByteLimits limits = {});
  // The same, reading font programs through the document's program cache
  // (which outlives the library) instead of one of its own.
  FormLibrary(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps, std::uint64_t& document_bytes,
              fonts::FontProgramCache& programs, FormByteLimits limits = {});

  // Forms then take their font tables from the document's cache (which
  // outlives the library) instead of building them for this page.
  void share_font_tables(PageFontTableCache& cache) { font_tables_ = &cache; }
  // The forms' shown codes join the page's count.
  void count_shown_codes_into(fonts::ShownCodeTally* tally) { shown_codes_ = tally; }

  // The decoded form; none when it cannot be read or a byte budget refuses it.
  const FormContent* form(const pdf::ObjectId& id);
  bool byte_budget_refused() const { return refused_; }

 private:
  const pdf::Document& doc_;
  const fonts::tounicode::DocumentCharMaps& maps_;
  std::uint64_t& document_bytes_;
  fonts::FontProgramCache own_programs_;
  fonts::FontProgramCache& programs_;
  PageFontTableCache* font_tables_ = nullptr;
  fonts::ShownCodeTally* shown_codes_ = nullptr;
  FormByteLimits limits_;
  std::uint64_t page_bytes_ = 0;
  bool refused_ = false;
  std::map<pdf::ObjectId, std::unique_ptr<FormContent>> cache_;  // null: unreadable
};

}  // namespace folioscan::extractor
