// Unitary patent protection, opposition, licence, term and post-grant
// procedure records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/boxed.h"
#include "patent-document-model/legal_events.h"
#include "patent-document-model/parties.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Holds procedure data as nested plain values: small records come first, and
// UnitaryPatentProtection gathers many of them together with Party and UpcAction. A std::optional
// member needs its type complete, so a record has to stay above those that hold it. Nothing here
// checks dates or their order. The defaulted == compares member by member and is usable only while
// every member type has an == of its own.
struct UppReestablishment {
  std::optional<IsoDate> request_date{};
  std::optional<std::string> request_kind{};
  std::optional<IsoDate> decision_date{};
  std::optional<std::string> decision{};
  std::optional<IsoDate> revocation_date{};
  bool operator==(const UppReestablishment&) const = default;
};

// sequence is text here and in LicensingCommitment, so "1" and "01" are unequal, and plain string
// sorting puts "10" before "9".
struct AuthorityCommunication {
  std::optional<std::string> sequence{};
  std::optional<IsoDate> date{};
  std::optional<std::string> name{};
  std::optional<std::string> organization{};
  bool operator==(const AuthorityCommunication&) const = default;
};

struct LicensingCommitment {
  std::optional<std::string> sequence{};
  std::optional<IsoDate> date{};
  std::optional<std::string> country{};
  bool operator==(const LicensingCommitment&) const = default;
};

// Three dates of one type follow each other, so swapping two in a positional initializer still
// compiles; naming the members avoids that.
struct RenewalFees {
  std::optional<std::string> ordinal_year{};
  std::optional<IsoDate> payment_date{};
  std::optional<IsoDate> penalty_start_date{};
  std::optional<IsoDate> penalty_date{};
  bool operator==(const RenewalFees&) const = default;
};

struct LegalMeansEntry {
  std::optional<IsoDate> date{};
  std::optional<std::string> number{};
  // An empty list is the only form of "no countries"; the type has no separate absent state.
  std::vector<std::string> countries{};
  bool operator==(const LegalMeansEntry&) const = default;
};

struct PublicNotification {
  std::optional<std::string> inspection_place{};
  std::optional<Party> party{};
  std::optional<std::string> text{};
  bool operator==(const PublicNotification&) const = default;
};

// The address members repeat names from Party, but Party is no base, so values move between the
// two one member at a time. Party's nationality, residence and capacity, among others, have no
// place here.
struct Opponent {
  std::string name{};
  std::optional<std::string> suffix{};
  std::vector<std::string> synonyms{};
  std::optional<std::string> id{};
  std::optional<std::string> reference{};
  std::optional<std::string> street{};
  std::optional<std::string> city{};
  std::optional<std::string> country{};
  std::optional<std::string> county{};
  std::optional<std::string> state{};
  std::optional<std::string> postal_code{};
  std::optional<std::string> pobox{};
  // A single representative where Party has a list, so code converting from a Party must decide
  // what to do with several or none.
  Boxed<Party> representative{};
  std::optional<std::string> serial_number{};
  std::optional<IsoDate> date{};
  std::optional<std::string> kind{};
  std::optional<IsoDate> deemed_not_filed_date{};
  std::optional<IsoDate> inadmissible_date{};
  bool operator==(const Opponent&) const = default;
};

// The first 16 members, up to kind, match Opponent in name and order. Position 16, counted from 0,
// is then a list of states here but a date there, so the array forms of the two are not
// interchangeable.
struct Licensee {
  std::string name{};
  std::optional<std::string> suffix{};
  std::vector<std::string> synonyms{};
  std::optional<std::string> id{};
  std::optional<std::string> reference{};
  std::optional<std::string> street{};
  std::optional<std::string> city{};
  std::optional<std::string> country{};
  std::optional<std::string> county{};
  std::optional<std::string> state{};
  std::optional<std::string> postal_code{};
  std::optional<std::string> pobox{};
  Boxed<Party> representative{};
  std::optional<std::string> serial_number{};
  std::optional<IsoDate> date{};
  std::optional<std::string> kind{};
  std::vector<std::string> designated_states{};
  bool operator==(const Licensee&) const = default;
};

// A default Lapse has an empty country and no date. The date may also be missing beside a known
// country, so test it before use.
struct Lapse {
  std::string country{};
  std::optional<IsoDate> date{};
  bool operator==(const Lapse&) const = default;
};

struct TermOfGrant {
  std::optional<IsoDate> disclaimer_date{};
  // A plain bool has only two states, so this flag and the two below cannot tell "not stated" from
  // "no"; a default record says false.
  bool terminal_disclaimer{};
  std::optional<std::string> length{};
  // Absent and 0 are different values and compare unequal. Unlike length, which stays text, this
  // is a number and cannot be negative.
  std::optional<uint32_t> extension{};
  bool continued_prosecution{};
  bool prior_disclosure_affidavit{};
  std::vector<Lapse> lapses{};
  // Same element type as lapses but a list of its own: moving one Lapse from one list to the other
  // makes two records unequal.
  std::vector<Lapse> validation_lapses{};
  bool operator==(const TermOfGrant&) const = default;
};

// kind comes before date here, while LimitationFiling starts with date, so positional initializers
// cannot be carried from one to the other.
struct LimitationDecision {
  std::optional<std::string> kind{};
  std::optional<IsoDate> date{};
  std::optional<std::string> bulletin_number{};
  std::optional<std::string> sequence{};
  bool operator==(const LimitationDecision&) const = default;
};

struct LimitationFiling {
  std::optional<IsoDate> date{};
  std::optional<std::string> kind{};
  std::optional<std::string> decision{};
  std::optional<IsoDate> payment_date{};
  bool operator==(const LimitationFiling&) const = default;
};

struct LimitationRejection {
  std::optional<std::string> kind{};
  std::optional<IsoDate> dispatch_date{};
  std::optional<IsoDate> legal_effect_date{};
  bool operator==(const LimitationRejection&) const = default;
};

struct LimitationAllowed {
  std::optional<IsoDate> dispatch_date{};
  std::optional<IsoDate> translation_date{};
  std::optional<IsoDate> payment_date{};
  bool operator==(const LimitationAllowed&) const = default;
};

// Filings may repeat, while rejection and allowed hold at most one record each. The type lets both
// be set, or neither, so test each by itself.
struct LimitationProcedure {
  std::optional<std::string> sequence{};
  std::vector<LimitationFiling> filings{};
  std::optional<LimitationRejection> rejection{};
  std::optional<LimitationAllowed> allowed{};
  bool operator==(const LimitationProcedure&) const = default;
};

// Starts with the four members of LimitationFiling in the same order, then adds the language and
// the two dates that LimitationRejection holds, all in one flat record without a list of filings.
struct RevocationProcedure {
  std::optional<IsoDate> date{};
  std::optional<std::string> kind{};
  std::optional<std::string> decision{};
  std::optional<IsoDate> payment_date{};
  std::optional<LanguageCode> language{};
  std::optional<IsoDate> dispatch_date{};
  std::optional<IsoDate> legal_effect_date{};
  bool operator==(const RevocationProcedure&) const = default;
};

// Each of the 30 members is an optional or a vector, so a default record is wholly empty and
// equals any other default one.
struct UnitaryPatentProtection {
  std::optional<IsoDate> request_date{};
  std::optional<IsoDate> decision_date{};
  std::optional<std::string> decision{};
  std::optional<IsoDate> withdrawal_date{};
  std::optional<IsoDate> registration_date{};
  std::optional<IsoDate> effect_date{};
  std::vector<std::string> member_states{};
  std::vector<UpcAction> upc_actions{};
  // The lapse is kept as two date and kind pairs in four independent optionals; a kind can stand
  // without its date.
  std::optional<IsoDate> lapse_dispatch_date{};
  std::optional<std::string> lapse_dispatch_kind{};
  std::optional<IsoDate> lapse_effect_date{};
  std::optional<std::string> lapse_effect_kind{};
  std::vector<Party> inventors{};
  std::vector<Party> proprietors{};
  std::vector<Party> agents{};
  std::vector<LimitationProcedure> limitation_procedures{};
  std::optional<IsoDate> intention_to_license_date{};
  std::optional<IsoDate> intention_to_license_withdrawal_date{};
  std::optional<IsoDate> interruption_date{};
  std::optional<std::string> interruption_kind{};
  std::optional<IsoDate> resumption_date{};
  std::optional<std::string> place_of_business_country{};
  std::vector<LegalMeansEntry> legal_means{};
  std::vector<AuthorityCommunication> authority_communications{};
  std::vector<LicensingCommitment> licensing_commitments{};
  std::optional<RenewalFees> renewal_fees{};
  std::optional<PublicNotification> public_notification{};
  std::vector<RevocationProcedure> revocation_procedures{};
  std::optional<UppReestablishment> reestablishment{};
  std::vector<Licensee> licensees{};
  bool operator==(const UnitaryPatentProtection&) const = default;
};

// Every member is optional, the two numbers included, so neither can serve as a lookup key without
// a check.
struct PetitionForReview {
  std::optional<std::string> review_number{};
  std::optional<std::string> appeal_number{};
  std::optional<std::string> petitioner_code{};
  std::optional<IsoDate> date{};
  std::optional<IsoDate> decision_date{};
  std::optional<std::string> decision_kind{};
  bool operator==(const PetitionForReview&) const = default;
};

}  // namespace patent_document_model
