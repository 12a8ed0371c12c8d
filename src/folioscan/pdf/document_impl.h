// Document::Impl: what a Document owns, for the adapter's implementation files
// only (it pulls in the reader's headers).
#pragma once

#include <qpdf/QPDF.hh>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/pdf/document.h"

namespace folioscan::pdf {

struct Document::Impl {
  std::string bytes;  // the reader reads from this buffer for the document's life
  QPDF qpdf;
  // Whether the reader rebuilds a damaged table: its offsets may then move
  // under a reading.
  bool recovery = true;
  // The ids of the loaded objects and the cross-reference table, listed once:
  // listing the objects reads every object of the file, and the reader hands
  // out its table as a copy. Each list is kept with the reader's warning count
  // at the time; the reader warns whenever it reconstructs its table from a
  // damaged file, so a new warning means listing again. Edits that can change
  // which objects load drop the object list.
  struct Listing {
    std::optional<std::vector<ObjectId>> loaded_ids;
    std::size_t loaded_ids_warnings = 0;
    std::optional<std::vector<std::pair<ObjectId, XrefEntry>>> xref;
    std::size_t xref_warnings = 0;
  };
  Listing listing;
};

}  // namespace folioscan::pdf
