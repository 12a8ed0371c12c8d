// The list of every record description.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

std::vector<const RecordDesc*> all_record_descs() {
#define PDM_LISTED_RECORD_DESC(T) &RecordTraits<T>::desc(),
  return {PDM_MODEL_RECORDS(PDM_LISTED_RECORD_DESC)};
#undef PDM_LISTED_RECORD_DESC
}

}  // namespace patent_document_model::reading
