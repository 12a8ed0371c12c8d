// Field descriptions of citations and their references.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Each entry pairs a member of the struct with the name it goes by in the description. The
// compiler checks the member pointer but not the string, so renaming a C++ member leaves the
// described name as it was, and a mistyped string still compiles. No entry here carries kRequired,
// in line with a struct whose members are all optionals or lists; in the records below, the mark
// is on the literature citation's text and on the country, number and kind of a DocumentRef, which
// are plain strings. A member added to one of these structs needs its own entry here to be
// described.
PDM_RECORD(PatentCitation,
    field<&PatentCitation::publication_number>("publication_number"),
    field<&PatentCitation::application_number>("application_number"),
    field<&PatentCitation::doc_id>("doc_id"),
    field<&PatentCitation::text>("text"),
    field<&PatentCitation::name>("name"),
    field<&PatentCitation::date>("date"),
    field<&PatentCitation::cited_date>("cited_date"),
    field<&PatentCitation::cited_phase>("cited_phase"),
    field<&PatentCitation::cited_by>("cited_by"),
    field<&PatentCitation::also_cited_by>("also_cited_by"),
    field<&PatentCitation::category>("category"),
    field<&PatentCitation::relevant_claims>("relevant_claims"),
    field<&PatentCitation::passages>("passages"),
    field<&PatentCitation::classes>("classes"),
    field<&PatentCitation::corresponding>("corresponding"))

PDM_RECORD(NplCitation,
    field<&NplCitation::id>("id"),
    field<&NplCitation::inline_ids>("inline_ids"),
    field<&NplCitation::text>("text", kRequired),
    field<&NplCitation::content>("content"),
    field<&NplCitation::parts>("parts"),
    field<&NplCitation::cited_date>("cited_date"),
    field<&NplCitation::cited_phase>("cited_phase"),
    field<&NplCitation::cited_by>("cited_by"),
    field<&NplCitation::also_cited_by>("also_cited_by"),
    field<&NplCitation::category>("category"),
    field<&NplCitation::relevant_claims>("relevant_claims"),
    field<&NplCitation::passages>("passages"),
    field<&NplCitation::corresponding>("corresponding"))

PDM_RECORD(NplParts,
    field<&NplParts::npl_type>("npl_type"),
    field<&NplParts::url>("url"),
    field<&NplParts::medium>("medium"),
    field<&NplParts::authors>("authors"),
    field<&NplParts::title>("title"),
    field<&NplParts::serial_title>("serial_title"),
    field<&NplParts::book_title>("book_title"),
    field<&NplParts::volume>("volume"),
    field<&NplParts::issue>("issue"),
    field<&NplParts::pages_first>("pages_first"),
    field<&NplParts::pages_last>("pages_last"),
    field<&NplParts::further_pages>("further_pages"),
    field<&NplParts::article_id>("article_id"),
    field<&NplParts::publication_date>("publication_date"),
    field<&NplParts::publication_end_date>("publication_end_date"),
    field<&NplParts::edition>("edition"),
    field<&NplParts::imprint_name>("imprint_name"),
    field<&NplParts::imprint_place>("imprint_place"),
    field<&NplParts::isbn>("isbn"),
    field<&NplParts::issn>("issn"),
    field<&NplParts::doi>("doi"),
    field<&NplParts::xp_number>("xp_number"),
    field<&NplParts::database>("database"),
    field<&NplParts::accession_number>("accession_number"),
    field<&NplParts::retrieved_date>("retrieved_date"),
    field<&NplParts::abstract_number>("abstract_number"),
    field<&NplParts::availability>("availability"),
    field<&NplParts::notes>("notes"))

PDM_RECORD(CitedPassage,
    field<&CitedPassage::category>("category"),
    field<&CitedPassage::relevant_claims>("relevant_claims"),
    field<&CitedPassage::location>("location"))

PDM_RECORD(PageRange,
    field<&PageRange::first>("first"),
    field<&PageRange::last>("last"))

PDM_RECORD(CorrespondingDocument,
    field<&CorrespondingDocument::category>("category"),
    field<&CorrespondingDocument::claims>("claims"),
    field<&CorrespondingDocument::passage>("passage"),
    field<&CorrespondingDocument::patent_doc>("patent_doc"),
    field<&CorrespondingDocument::npl_text>("npl_text"),
    field<&CorrespondingDocument::npl_parts>("npl_parts"))

PDM_RECORD(DocumentRef,
    field<&DocumentRef::country>("country", kRequired),
    field<&DocumentRef::doc_number>("doc_number", kRequired),
    field<&DocumentRef::kind>("kind", kRequired),
    field<&DocumentRef::name>("name"),
    field<&DocumentRef::date>("date"),
    field<&DocumentRef::dnum>("dnum"),
    field<&DocumentRef::doc_id>("doc_id"))

PDM_UNION(Citation, kCitationKindNames)

}  // namespace patent_document_model::reading
