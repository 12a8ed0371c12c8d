// Field descriptions of parties and classifications.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Pairs members of the party, examiner and classification structs with their string keys and ties
// three enumerations to name tables. Each record with kRequired entries marks just what identifies
// it: a Party needs only its name, an Examiner a name and role, a ClassificationEntry its symbol
// and a Locarno its classification. CpcSet marks nothing, so none of its four entries can be
// counted on. Address parts of a Party are separate unflagged entries, which lets a party be
// described by name alone. The key "role" occurs in both Examiner and ClassificationEntry, with
// kRequired only in the former.
PDM_RECORD(Party,
    field<&Party::name>("name", kRequired),
    field<&Party::standardized_name>("standardized_name"),
    field<&Party::suffix>("suffix"),
    field<&Party::synonyms>("synonyms"),
    field<&Party::id>("id"),
    field<&Party::reference>("reference"),
    field<&Party::street>("street"),
    field<&Party::city>("city"),
    field<&Party::country>("country"),
    field<&Party::county>("county"),
    field<&Party::state>("state"),
    field<&Party::postal_code>("postal_code"),
    field<&Party::pobox>("pobox"),
    field<&Party::nationality>("nationality"),
    field<&Party::residence>("residence"),
    field<&Party::capacity>("capacity"),
    field<&Party::assignee_type>("assignee_type"),
    field<&Party::deceased>("deceased"),
    field<&Party::representatives>("representatives"),
    field<&Party::designated_states>("designated_states"),
    field<&Party::extension_states>("extension_states"),
    field<&Party::transfer_date>("transfer_date"))

PDM_RECORD(Examiner,
    field<&Examiner::name>("name", kRequired),
    field<&Examiner::role>("role", kRequired),
    field<&Examiner::department>("department"))

PDM_RECORD(ClassificationEntry,
    field<&ClassificationEntry::symbol>("symbol", kRequired),
    field<&ClassificationEntry::writer>("writer"),
    field<&ClassificationEntry::role>("role"),
    field<&ClassificationEntry::version>("version"),
    field<&ClassificationEntry::edition>("edition"),
    field<&ClassificationEntry::level>("level"),
    field<&ClassificationEntry::position>("position"),
    field<&ClassificationEntry::value>("value"),
    field<&ClassificationEntry::action_date>("action_date"),
    field<&ClassificationEntry::status>("status"),
    field<&ClassificationEntry::data_source>("data_source"),
    field<&ClassificationEntry::office>("office"),
    field<&ClassificationEntry::scheme_origination>("scheme_origination"),
    field<&ClassificationEntry::link_group>("link_group"))

PDM_RECORD(CpcSet,
    field<&CpcSet::group_number>("group_number"),
    field<&CpcSet::writer>("writer"),
    field<&CpcSet::symbols>("symbols"),
    field<&CpcSet::entries>("entries"))

PDM_RECORD(Locarno,
    field<&Locarno::edition>("edition"),
    field<&Locarno::classification>("classification", kRequired))

PDM_ENUM(ExaminerRole, kExaminerRoleNames)
PDM_ENUM(ClassificationRole, kClassificationRoleNames)
PDM_ENUM(ClassificationWriter, kClassificationWriterNames)

}  // namespace patent_document_model::reading
