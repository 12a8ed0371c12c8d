// Field descriptions of legal events, states and court records.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Describes legal events, per-country states and court records by pairing struct members with
// string keys. LegalEvent is one wide, flat record: only its sequence number, office, date and
// code are kRequired, and the many details on lapses, fees, certificates and classifications carry
// no flag, so code using them has to allow for their absence. Its class_ member goes by the key
// "class", since that word is a C++ keyword. The key "date" is kRequired in LegalEvent but not in
// StateEntry, SpcRegistration or the Upc records. The Upc records carry no kRequired at all, and
// their nesting keys run from decisions in UpcAction to appeals in UpcDecision.
PDM_RECORD(LegalEvent,
    field<&LegalEvent::sequence_number>("sequence_number", kRequired),
    field<&LegalEvent::event_id>("event_id"),
    field<&LegalEvent::providing_office>("providing_office", kRequired),
    field<&LegalEvent::date>("date", kRequired),
    field<&LegalEvent::code>("code", kRequired),
    field<&LegalEvent::class_>("class"),
    field<&LegalEvent::class_description>("class_description"),
    field<&LegalEvent::st27_code>("st27_code"),
    field<&LegalEvent::date_effective>("date_effective"),
    field<&LegalEvent::description_english>("description_english"),
    field<&LegalEvent::description_original>("description_original"),
    field<&LegalEvent::text>("text"),
    field<&LegalEvent::gazette_num>("gazette_num"),
    field<&LegalEvent::gazette_date>("gazette_date"),
    field<&LegalEvent::reference_country>("reference_country"),
    field<&LegalEvent::reference_number>("reference_number"),
    field<&LegalEvent::reference_kind>("reference_kind"),
    field<&LegalEvent::reference_name>("reference_name"),
    field<&LegalEvent::reference_date>("reference_date"),
    field<&LegalEvent::publication_kind>("publication_kind"),
    field<&LegalEvent::publication_date>("publication_date"),
    field<&LegalEvent::reference_text>("reference_text"),
    field<&LegalEvent::withdrawal_date>("withdrawal_date"),
    field<&LegalEvent::filing_date>("filing_date"),
    field<&LegalEvent::lapse_country>("lapse_country"),
    field<&LegalEvent::lapse_date>("lapse_date"),
    field<&LegalEvent::reinstatement_country>("reinstatement_country"),
    field<&LegalEvent::reinstatement_date>("reinstatement_date"),
    field<&LegalEvent::fee_payment_country>("fee_payment_country"),
    field<&LegalEvent::fee_payment_date>("fee_payment_date"),
    field<&LegalEvent::fee_payment_year>("fee_payment_year"),
    field<&LegalEvent::designated_states>("designated_states"),
    field<&LegalEvent::extension_states>("extension_states"),
    field<&LegalEvent::paid_states>("paid_states"),
    field<&LegalEvent::spc_number>("spc_number"),
    field<&LegalEvent::spc_filing_date>("spc_filing_date"),
    field<&LegalEvent::expiry_date>("expiry_date"),
    field<&LegalEvent::extension_date>("extension_date"),
    field<&LegalEvent::spc_product>("spc_product"),
    field<&LegalEvent::spc_registrations>("spc_registrations"),
    field<&LegalEvent::spc_text>("spc_text"),
    field<&LegalEvent::classification_scheme>("classification_scheme"),
    field<&LegalEvent::classification_office>("classification_office"),
    field<&LegalEvent::classification_edition>("classification_edition"),
    field<&LegalEvent::classification_date>("classification_date"),
    field<&LegalEvent::classification_symbol>("classification_symbol"),
    field<&LegalEvent::parties>("parties"),
    field<&LegalEvent::conveyance>("conveyance"))

PDM_RECORD(LegalEventParty,
    field<&LegalEventParty::party_type>("party_type", kRequired),
    field<&LegalEventParty::names>("names"))

PDM_RECORD(SpcRegistration,
    field<&SpcRegistration::country>("country", kRequired),
    field<&SpcRegistration::number>("number", kRequired),
    field<&SpcRegistration::date>("date"),
    field<&SpcRegistration::level>("level", kRequired),
    field<&SpcRegistration::region>("region"))

PDM_RECORD(StateEntry,
    field<&StateEntry::country>("country", kRequired),
    field<&StateEntry::status>("status", kRequired),
    field<&StateEntry::date>("date"),
    field<&StateEntry::withdrawal_date>("withdrawal_date"),
    field<&StateEntry::end_date>("end_date"))

PDM_RECORD(Upc,
    field<&Upc::opt_out>("opt_out"))

PDM_RECORD(UpcOptOut,
    field<&UpcOptOut::filed>("filed"),
    field<&UpcOptOut::withdrawn>("withdrawn"),
    field<&UpcOptOut::registration_date>("registration_date"),
    field<&UpcOptOut::registration_case_number>("registration_case_number"),
    field<&UpcOptOut::withdrawal_date>("withdrawal_date"),
    field<&UpcOptOut::withdrawal_case_number>("withdrawal_case_number"))

PDM_RECORD(UpcAction,
    field<&UpcAction::date>("date"),
    field<&UpcAction::action_type>("action_type"),
    field<&UpcAction::case_number>("case_number"),
    field<&UpcAction::spc_country>("spc_country"),
    field<&UpcAction::spc_number>("spc_number"),
    field<&UpcAction::decisions>("decisions"))

PDM_RECORD(UpcDecision,
    field<&UpcDecision::date>("date"),
    field<&UpcDecision::reference>("reference"),
    field<&UpcDecision::decision>("decision"),
    field<&UpcDecision::appeals>("appeals"))

PDM_RECORD(UpcAppeal,
    field<&UpcAppeal::date>("date"),
    field<&UpcAppeal::case_number>("case_number"),
    field<&UpcAppeal::decision_date>("decision_date"),
    field<&UpcAppeal::decision_reference>("decision_reference"),
    field<&UpcAppeal::decision_outcome>("decision_outcome"))

PDM_ENUM(StateStatus, kStateStatusNames)
PDM_ENUM(UnitaryEffect, kUnitaryEffectNames)

}  // namespace patent_document_model::reading
