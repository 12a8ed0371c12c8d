// What a conversion gives back: one Markdown record per selected page with
// the document-level page lists, or the converter's one error type
// (folioscan::Error), whose display text is what the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/common/error.h"

namespace folioscan {

struct PageMarkdown {
  std::string markdown;  // empty when needs_ocr
  std::optional<std::string> page_class;
  std::uint32_t page_index = 0;  // the selected index, from 0
  bool needs_ocr = false;
};

struct PageClasses {
  std::uint32_t page = 0;  // from 1
  std::vector<std::string> classes;
};

struct ConversionResult {
  std::vector<PageMarkdown> pages;
  std::vector<std::uint32_t> table_pages;
  std::vector<std::uint32_t> multi_column_pages;
  // Page numbers from 1; 64 bits so the index after the largest u32 index
  // does not wrap to 0.
  std::vector<std::uint64_t> ocr_pages;
  std::vector<PageClasses> page_classes;
  bool has_tables_or_columns = false;
  // Selected pages whose text is kept although its letters read like no
  // language (test data, codes, or a font whose letters stand for others),
  // page numbers from 1 in selection order, each once.
  std::vector<std::uint32_t> odd_letter_pages;
};

// The error a failed load gives the user: the reader's `error` mapped onto
// the conversion's kinds (Io, Parse, Encrypted, InvalidStructure, NotPdf).
Error load_error(const Error& error);

// The reader errors that mean encryption (those `load_error` maps to
// `Encrypted`).
bool is_encryption_error(const Error& error);

}  // namespace folioscan
