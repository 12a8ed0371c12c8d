// Field descriptions of unitary patent and procedure records.
#include "patent-document-model/reading/declarations.h"

namespace patent_document_model::reading {

// Connects the structs for unitary protection, opposition, licensing, limitation, revocation and
// review to their string keys. Almost everything is unflagged: kRequired appears only on the name
// of Opponent and Licensee and on the country of Lapse, so readers of the other records must cope
// with each value being absent. Opponent and Licensee open with the same sixteen entries, from
// name to kind, written out in full in both; a change to that common part has to be made twice.
// After it, Opponent adds two dates and Licensee adds designated_states. Both use the singular key
// "representative", unlike the plural "representatives" of Party.
PDM_RECORD(UnitaryPatentProtection,
    field<&UnitaryPatentProtection::request_date>("request_date"),
    field<&UnitaryPatentProtection::decision_date>("decision_date"),
    field<&UnitaryPatentProtection::decision>("decision"),
    field<&UnitaryPatentProtection::withdrawal_date>("withdrawal_date"),
    field<&UnitaryPatentProtection::registration_date>("registration_date"),
    field<&UnitaryPatentProtection::effect_date>("effect_date"),
    field<&UnitaryPatentProtection::member_states>("member_states"),
    field<&UnitaryPatentProtection::upc_actions>("upc_actions"),
    field<&UnitaryPatentProtection::lapse_dispatch_date>("lapse_dispatch_date"),
    field<&UnitaryPatentProtection::lapse_dispatch_kind>("lapse_dispatch_kind"),
    field<&UnitaryPatentProtection::lapse_effect_date>("lapse_effect_date"),
    field<&UnitaryPatentProtection::lapse_effect_kind>("lapse_effect_kind"),
    field<&UnitaryPatentProtection::inventors>("inventors"),
    field<&UnitaryPatentProtection::proprietors>("proprietors"),
    field<&UnitaryPatentProtection::agents>("agents"),
    field<&UnitaryPatentProtection::limitation_procedures>("limitation_procedures"),
    field<&UnitaryPatentProtection::intention_to_license_date>("intention_to_license_date"),
    field<&UnitaryPatentProtection::intention_to_license_withdrawal_date>("intention_to_license_withdrawal_date"),
    field<&UnitaryPatentProtection::interruption_date>("interruption_date"),
    field<&UnitaryPatentProtection::interruption_kind>("interruption_kind"),
    field<&UnitaryPatentProtection::resumption_date>("resumption_date"),
    field<&UnitaryPatentProtection::place_of_business_country>("place_of_business_country"),
    field<&UnitaryPatentProtection::legal_means>("legal_means"),
    field<&UnitaryPatentProtection::authority_communications>("authority_communications"),
    field<&UnitaryPatentProtection::licensing_commitments>("licensing_commitments"),
    field<&UnitaryPatentProtection::renewal_fees>("renewal_fees"),
    field<&UnitaryPatentProtection::public_notification>("public_notification"),
    field<&UnitaryPatentProtection::revocation_procedures>("revocation_procedures"),
    field<&UnitaryPatentProtection::reestablishment>("reestablishment"),
    field<&UnitaryPatentProtection::licensees>("licensees"))

PDM_RECORD(UppReestablishment,
    field<&UppReestablishment::request_date>("request_date"),
    field<&UppReestablishment::request_kind>("request_kind"),
    field<&UppReestablishment::decision_date>("decision_date"),
    field<&UppReestablishment::decision>("decision"),
    field<&UppReestablishment::revocation_date>("revocation_date"))

PDM_RECORD(AuthorityCommunication,
    field<&AuthorityCommunication::sequence>("sequence"),
    field<&AuthorityCommunication::date>("date"),
    field<&AuthorityCommunication::name>("name"),
    field<&AuthorityCommunication::organization>("organization"))

PDM_RECORD(LicensingCommitment,
    field<&LicensingCommitment::sequence>("sequence"),
    field<&LicensingCommitment::date>("date"),
    field<&LicensingCommitment::country>("country"))

PDM_RECORD(RenewalFees,
    field<&RenewalFees::ordinal_year>("ordinal_year"),
    field<&RenewalFees::payment_date>("payment_date"),
    field<&RenewalFees::penalty_start_date>("penalty_start_date"),
    field<&RenewalFees::penalty_date>("penalty_date"))

PDM_RECORD(LegalMeansEntry,
    field<&LegalMeansEntry::date>("date"),
    field<&LegalMeansEntry::number>("number"),
    field<&LegalMeansEntry::countries>("countries"))

PDM_RECORD(PublicNotification,
    field<&PublicNotification::inspection_place>("inspection_place"),
    field<&PublicNotification::party>("party"),
    field<&PublicNotification::text>("text"))

PDM_RECORD(Opponent,
    field<&Opponent::name>("name", kRequired),
    field<&Opponent::suffix>("suffix"),
    field<&Opponent::synonyms>("synonyms"),
    field<&Opponent::id>("id"),
    field<&Opponent::reference>("reference"),
    field<&Opponent::street>("street"),
    field<&Opponent::city>("city"),
    field<&Opponent::country>("country"),
    field<&Opponent::county>("county"),
    field<&Opponent::state>("state"),
    field<&Opponent::postal_code>("postal_code"),
    field<&Opponent::pobox>("pobox"),
    field<&Opponent::representative>("representative"),
    field<&Opponent::serial_number>("serial_number"),
    field<&Opponent::date>("date"),
    field<&Opponent::kind>("kind"),
    field<&Opponent::deemed_not_filed_date>("deemed_not_filed_date"),
    field<&Opponent::inadmissible_date>("inadmissible_date"))

PDM_RECORD(Licensee,
    field<&Licensee::name>("name", kRequired),
    field<&Licensee::suffix>("suffix"),
    field<&Licensee::synonyms>("synonyms"),
    field<&Licensee::id>("id"),
    field<&Licensee::reference>("reference"),
    field<&Licensee::street>("street"),
    field<&Licensee::city>("city"),
    field<&Licensee::country>("country"),
    field<&Licensee::county>("county"),
    field<&Licensee::state>("state"),
    field<&Licensee::postal_code>("postal_code"),
    field<&Licensee::pobox>("pobox"),
    field<&Licensee::representative>("representative"),
    field<&Licensee::serial_number>("serial_number"),
    field<&Licensee::date>("date"),
    field<&Licensee::kind>("kind"),
    field<&Licensee::designated_states>("designated_states"))

PDM_RECORD(TermOfGrant,
    field<&TermOfGrant::disclaimer_date>("disclaimer_date"),
    field<&TermOfGrant::terminal_disclaimer>("terminal_disclaimer"),
    field<&TermOfGrant::length>("length"),
    field<&TermOfGrant::extension>("extension"),
    field<&TermOfGrant::continued_prosecution>("continued_prosecution"),
    field<&TermOfGrant::prior_disclosure_affidavit>("prior_disclosure_affidavit"),
    field<&TermOfGrant::lapses>("lapses"),
    field<&TermOfGrant::validation_lapses>("validation_lapses"))

PDM_RECORD(Lapse,
    field<&Lapse::country>("country", kRequired),
    field<&Lapse::date>("date"))

PDM_RECORD(LimitationDecision,
    field<&LimitationDecision::kind>("kind"),
    field<&LimitationDecision::date>("date"),
    field<&LimitationDecision::bulletin_number>("bulletin_number"),
    field<&LimitationDecision::sequence>("sequence"))

PDM_RECORD(LimitationProcedure,
    field<&LimitationProcedure::sequence>("sequence"),
    field<&LimitationProcedure::filings>("filings"),
    field<&LimitationProcedure::rejection>("rejection"),
    field<&LimitationProcedure::allowed>("allowed"))

PDM_RECORD(LimitationFiling,
    field<&LimitationFiling::date>("date"),
    field<&LimitationFiling::kind>("kind"),
    field<&LimitationFiling::decision>("decision"),
    field<&LimitationFiling::payment_date>("payment_date"))

PDM_RECORD(LimitationRejection,
    field<&LimitationRejection::kind>("kind"),
    field<&LimitationRejection::dispatch_date>("dispatch_date"),
    field<&LimitationRejection::legal_effect_date>("legal_effect_date"))

PDM_RECORD(LimitationAllowed,
    field<&LimitationAllowed::dispatch_date>("dispatch_date"),
    field<&LimitationAllowed::translation_date>("translation_date"),
    field<&LimitationAllowed::payment_date>("payment_date"))

PDM_RECORD(RevocationProcedure,
    field<&RevocationProcedure::date>("date"),
    field<&RevocationProcedure::kind>("kind"),
    field<&RevocationProcedure::decision>("decision"),
    field<&RevocationProcedure::payment_date>("payment_date"),
    field<&RevocationProcedure::language>("language"),
    field<&RevocationProcedure::dispatch_date>("dispatch_date"),
    field<&RevocationProcedure::legal_effect_date>("legal_effect_date"))

PDM_RECORD(PetitionForReview,
    field<&PetitionForReview::review_number>("review_number"),
    field<&PetitionForReview::appeal_number>("appeal_number"),
    field<&PetitionForReview::petitioner_code>("petitioner_code"),
    field<&PetitionForReview::date>("date"),
    field<&PetitionForReview::decision_date>("decision_date"),
    field<&PetitionForReview::decision_kind>("decision_kind"))

}  // namespace patent_document_model::reading
