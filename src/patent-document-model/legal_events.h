// Legal events, state lists and Unified Patent Court records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/enums.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Value records for events, state lists and court data, compared member by member. An event owns
// its parties and SPC registrations; on the court side an action owns its decisions and each
// decision its appeals, so copying the outer record copies everything inside. The opt-out is kept
// apart from the actions. Nothing here checks that related fields agree, so the code that fills a
// record has to see to that.
struct LegalEventParty {
  std::string party_type{};
  std::vector<std::string> names{};
  bool operator==(const LegalEventParty&) const = default;
};

struct SpcRegistration {
  std::string country{};
  std::string number{};
  std::optional<IsoDate> date{};
  std::string level{};
  std::optional<std::string> region{};
  bool operator==(const SpcRegistration&) const = default;
};

// One flat record serves all sorts of events: the optional fields that do not apply stay empty.
// Only the sequence number, office, date and code have no absent state, so a default event carries
// their initial values rather than a sign that they are missing.
struct LegalEvent {
  uint32_t sequence_number{};
  std::optional<int64_t> event_id{};
  std::string providing_office{};
  IsoDate date{};
  std::string code{};
  // The underscore avoids the keyword class.
  std::optional<std::string> class_{};
  std::optional<std::string> class_description{};
  std::optional<std::string> st27_code{};
  std::optional<IsoDate> date_effective{};
  std::optional<std::string> description_english{};
  std::optional<std::string> description_original{};
  std::optional<std::string> text{};
  std::optional<std::string> gazette_num{};
  std::optional<IsoDate> gazette_date{};
  std::optional<std::string> reference_country{};
  std::optional<std::string> reference_number{};
  std::optional<std::string> reference_kind{};
  std::optional<std::string> reference_name{};
  std::optional<IsoDate> reference_date{};
  std::optional<std::string> publication_kind{};
  std::optional<IsoDate> publication_date{};
  std::optional<std::string> reference_text{};
  std::optional<IsoDate> withdrawal_date{};
  std::optional<IsoDate> filing_date{};
  std::optional<std::string> lapse_country{};
  std::optional<IsoDate> lapse_date{};
  std::optional<std::string> reinstatement_country{};
  std::optional<IsoDate> reinstatement_date{};
  std::optional<std::string> fee_payment_country{};
  std::optional<IsoDate> fee_payment_date{};
  // A plain number, not a date; do not confuse it with the year inside fee_payment_date.
  std::optional<uint32_t> fee_payment_year{};
  // Three independent lists of plain strings. A state may occur in more than one, and their order
  // counts in equality.
  std::vector<std::string> designated_states{};
  std::vector<std::string> extension_states{};
  std::vector<std::string> paid_states{};
  std::optional<std::string> spc_number{};
  std::optional<IsoDate> spc_filing_date{};
  std::optional<IsoDate> expiry_date{};
  std::optional<IsoDate> extension_date{};
  std::optional<std::string> spc_product{};
  // Holds several registrations, each with its own country and number, beside the single
  // spc_number of the event; neither is derived from the other.
  std::vector<SpcRegistration> spc_registrations{};
  std::optional<std::string> spc_text{};
  std::optional<std::string> classification_scheme{};
  std::optional<std::string> classification_office{};
  std::optional<std::string> classification_edition{};
  std::optional<IsoDate> classification_date{};
  std::optional<std::string> classification_symbol{};
  // Names are grouped under their party type, so one entry may hold several names. Two entries of
  // the same type are not merged.
  std::vector<LegalEventParty> parties{};
  std::optional<std::string> conveyance{};
  bool operator==(const LegalEvent&) const = default;
};

struct StateEntry {
  std::string country{};
  // Starts as kDesignated, the first enumerator, so an entry whose status was not set looks like a
  // designated state.
  StateStatus status{};
  std::optional<IsoDate> date{};
  std::optional<IsoDate> withdrawal_date{};
  std::optional<IsoDate> end_date{};
  bool operator==(const StateEntry&) const = default;
};

// The two flags are independent: the type does not require filed to be true when withdrawn is, nor
// a date or case number to go with either.
struct UpcOptOut {
  bool filed{};
  bool withdrawn{};
  std::optional<IsoDate> registration_date{};
  std::optional<std::string> registration_case_number{};
  std::optional<IsoDate> withdrawal_date{};
  std::optional<std::string> withdrawal_case_number{};
  bool operator==(const UpcOptOut&) const = default;
};

struct Upc {
  // Empty means there is no opt-out record, which is not equal to a record with filed set to
  // false.
  std::optional<UpcOptOut> opt_out{};
  bool operator==(const Upc&) const = default;
};

// Has its own date, outcome and case number, since it may run under another number than the action
// that led to it.
struct UpcAppeal {
  std::optional<IsoDate> date{};
  std::optional<std::string> case_number{};
  std::optional<IsoDate> decision_date{};
  std::optional<std::string> decision_reference{};
  std::optional<std::string> decision_outcome{};
  bool operator==(const UpcAppeal&) const = default;
};

struct UpcDecision {
  std::optional<IsoDate> date{};
  std::optional<std::string> reference{};
  std::optional<std::string> decision{};
  // Appeals belong to the decision they concern, not to the action, so collecting all appeals of
  // an action means walking through its decisions.
  std::vector<UpcAppeal> appeals{};
  bool operator==(const UpcDecision&) const = default;
};

// Each scalar field is optional, so an action may be known by its case number alone, and an empty
// decisions list does not tell whether a decision is pending or unknown.
struct UpcAction {
  std::optional<IsoDate> date{};
  std::optional<std::string> action_type{};
  std::optional<std::string> case_number{};
  std::optional<std::string> spc_country{};
  std::optional<std::string> spc_number{};
  std::vector<UpcDecision> decisions{};
  bool operator==(const UpcAction&) const = default;
};

}  // namespace patent_document_model
