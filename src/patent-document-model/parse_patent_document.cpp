// The reading entry of a patent document.
#include "patent-document-model/parse_patent_document.h"

#include "patent-document-model/reading/content.h"
#include "patent-document-model/reading/declarations.h"
#include "patent-document-model/reading/text_source.h"

namespace patent_document_model {

// Works in two checked steps: read_value fills the document from the source, then finish()
// confirms that nothing follows it. A failure in either returns an error and drops the record
// filled so far.
base::Result<PatentDocument, ParseError> parse_patent_document(std::string_view json) {
  reading::ReadError error;
  reading::Content content;
  reading::TextSource source(json, error, content);
  PatentDocument document;
  reading::PathLink root = reading::PathLink::root();
  if (!reading::read_value(source, document, root)) {
    // Both calls come before the message is put together, since it reads error.message and
    // error.path.
    source.place();
    source.note_path(root);
    return base::Err(ParseError{error.message + " at " + error.path, std::nullopt});
  }
  reading::ReadError trailing;
  if (!source.finish(trailing)) {
    return base::Err(ParseError{std::string(kTrailingCharactersMessage), trailing.message});
  }
  return document;
}

}  // namespace patent_document_model
