// Field descriptions of priorities, family and related records.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Binds priority, family, related-document and correction structs to their string keys, together
// with smaller records for deposits, plant names and sequence listings. Presence is set per
// record, not per key: PriorityClaim and PreviouslyFiledApplication use the same four keys, but
// "number" is kRequired only in the first. In the same way publication_number is kRequired in
// Priority, FamilyMember and FamilyAbstract, yet carries no flag in Pct or RelatedDocument. Check
// the flag in the record at hand before copying an entry across. LangText is the one record here
// with kRequired on its whole list, so both lang and text are marked. DocumentRelationship is the
// only enumeration, tied to its name table at the end.
PDM_RECORD(Priority,
    field<&Priority::publication_number>("publication_number", kRequired),
    field<&Priority::date>("date"),
    field<&Priority::linkage_type>("linkage_type"),
    field<&Priority::active_indicator>("active_indicator"),
    field<&Priority::doc_id>("doc_id"),
    field<&Priority::original_number>("original_number"))

PDM_RECORD(PriorityClaim,
    field<&PriorityClaim::number>("number", kRequired),
    field<&PriorityClaim::country>("country"),
    field<&PriorityClaim::date>("date"),
    field<&PriorityClaim::kind>("kind"))

PDM_RECORD(FamilyMember,
    field<&FamilyMember::publication_number>("publication_number", kRequired),
    field<&FamilyMember::country>("country", kRequired),
    field<&FamilyMember::kind>("kind", kRequired),
    field<&FamilyMember::status>("status"),
    field<&FamilyMember::is_representative>("is_representative"),
    field<&FamilyMember::is_family_representative>("is_family_representative"),
    field<&FamilyMember::application_number>("application_number"))

PDM_RECORD(FamilyAbstract,
    field<&FamilyAbstract::publication_number>("publication_number", kRequired),
    field<&FamilyAbstract::source>("source"),
    field<&FamilyAbstract::language>("language"),
    field<&FamilyAbstract::blocks>("blocks"))

PDM_RECORD(ApplicationPublication,
    field<&ApplicationPublication::country>("country", kRequired),
    field<&ApplicationPublication::doc_number>("doc_number", kRequired),
    field<&ApplicationPublication::kind>("kind"),
    field<&ApplicationPublication::date>("date"))

PDM_RECORD(Pct,
    field<&Pct::filing_number>("filing_number"),
    field<&Pct::filing_date>("filing_date"),
    field<&Pct::publication_number>("publication_number"),
    field<&Pct::publication_date>("publication_date"),
    field<&Pct::publication_bulletin>("publication_bulletin"),
    field<&Pct::filing_language>("filing_language"),
    field<&Pct::publication_language>("publication_language"),
    field<&Pct::national_phase_date>("national_phase_date"),
    field<&Pct::national_phase_commencement_date>("national_phase_commencement_date"),
    field<&Pct::prior_art_effect_date>("prior_art_effect_date"),
    field<&Pct::designated_states>("designated_states"),
    field<&Pct::elected_states>("elected_states"))

PDM_RECORD(PreviouslyFiledApplication,
    field<&PreviouslyFiledApplication::number>("number"),
    field<&PreviouslyFiledApplication::date>("date"),
    field<&PreviouslyFiledApplication::country>("country"),
    field<&PreviouslyFiledApplication::kind>("kind"))

PDM_RECORD(RelatedDocument,
    field<&RelatedDocument::relationship>("relationship", kRequired),
    field<&RelatedDocument::application_number>("application_number"),
    field<&RelatedDocument::publication_number>("publication_number"),
    field<&RelatedDocument::date>("date"),
    field<&RelatedDocument::status>("status"),
    field<&RelatedDocument::child_application_number>("child_application_number"),
    field<&RelatedDocument::publication_date>("publication_date"),
    field<&RelatedDocument::pct_filing_number>("pct_filing_number"),
    field<&RelatedDocument::pct_filing_date>("pct_filing_date"),
    field<&RelatedDocument::international_filing_date>("international_filing_date"))

PDM_RECORD(CorrectionInfo,
    field<&CorrectionInfo::correction_code>("correction_code"),
    field<&CorrectionInfo::cancellation_date>("cancellation_date"),
    field<&CorrectionInfo::inid_codes>("inid_codes"),
    field<&CorrectionInfo::standard_notes>("standard_notes"),
    field<&CorrectionInfo::affected_parts>("affected_parts"))

PDM_RECORD(CorrectionRelationship,
    field<&CorrectionRelationship::corrected_document>("corrected_document"),
    field<&CorrectionRelationship::corrected_date>("corrected_date"),
    field<&CorrectionRelationship::corrected_country>("corrected_country"),
    field<&CorrectionRelationship::corrected_kind>("corrected_kind"),
    field<&CorrectionRelationship::correction_type>("correction_type"),
    field<&CorrectionRelationship::description>("description"))

PDM_RECORD(LangText,
    field<&LangText::lang>("lang", kRequired),
    field<&LangText::text>("text", kRequired))

PDM_RECORD(HagueRegistration,
    field<&HagueRegistration::number>("number"),
    field<&HagueRegistration::registration_date>("registration_date"),
    field<&HagueRegistration::filing_date>("filing_date"),
    field<&HagueRegistration::publication_date>("publication_date"))

PDM_RECORD(Botanic,
    field<&Botanic::latin_name>("latin_name"),
    field<&Botanic::variety>("variety"))

PDM_RECORD(MicroorganismDeposit,
    field<&MicroorganismDeposit::institution>("institution"),
    field<&MicroorganismDeposit::file_number>("file_number"),
    field<&MicroorganismDeposit::date>("date"))

PDM_RECORD(SequenceListing,
    field<&SequenceListing::file>("file"),
    field<&SequenceListing::format>("format"),
    field<&SequenceListing::carriers>("carriers"))

PDM_ENUM(DocumentRelationship, kDocumentRelationshipNames)

}  // namespace patent_document_model::reading
