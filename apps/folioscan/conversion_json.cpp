// Field names follow the result record; page numbers count from 1.
#include "conversion_json.h"

#include <cstdint>

namespace folioscan::cli {

nlohmann::ordered_json conversion_to_json(const ConversionResult& result) {
  auto pages = nlohmann::ordered_json::array();
  for (const auto& p : result.pages) {
    nlohmann::ordered_json page;
    // The index counts from 0, so index 0 prints as page 1; widening it before the addition keeps
    // the largest 32-bit index from wrapping to 0.
    page["page"] = std::uint64_t{p.page_index} + 1;
    page["markdown"] = p.markdown;
    // A page without a class gets an explicit null, so the key is present in every record.
    page["page_class"] = p.page_class ? nlohmann::ordered_json(*p.page_class) : nlohmann::ordered_json(nullptr);
    page["needs_ocr"] = p.needs_ocr;
    pages.push_back(std::move(page));
  }
  auto classes = nlohmann::ordered_json::array();
  // These page numbers are written as they stand, with no 1 added.
  for (const auto& c : result.page_classes) classes.push_back({{"page", c.page}, {"classes", c.classes}});
  nlohmann::ordered_json out;
  // ordered_json keeps insertion order, so these assignments fix the order of the keys in the
  // output.
  out["pages"] = std::move(pages);
  out["table_pages"] = result.table_pages;
  out["multi_column_pages"] = result.multi_column_pages;
  out["ocr_pages"] = result.ocr_pages;
  out["page_classes"] = std::move(classes);
  out["has_tables_or_columns"] = result.has_tables_or_columns;
  out["odd_letter_pages"] = result.odd_letter_pages;
  return out;
}

}  // namespace folioscan::cli
