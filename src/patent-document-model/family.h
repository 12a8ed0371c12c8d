// Priorities, family, applications, related documents, corrections and the
// smaller registration records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/document_text.h"
#include "patent-document-model/enums.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Plain value records that hold their data directly and offer only member-by-member equality. A
// bare string is a field with no absent state, an optional separates missing from empty, and a
// vector shows nothing given only by being empty. Lists compare in order, so the same entries in
// another order make two records unequal. Most records stand alone; the family abstract reuses the
// block text of the document model, and the correction notes are built from language-tagged texts.
struct Priority {
  std::string publication_number{};
  std::optional<IsoDate> date{};
  std::optional<std::string> linkage_type{};
  std::optional<std::string> active_indicator{};
  std::optional<std::string> doc_id{};
  std::optional<std::string> original_number{};
  bool operator==(const Priority&) const = default;
};

// Unlike Priority, this keeps country and kind in fields of their own beside the number; the two
// records are not interchangeable.
struct PriorityClaim {
  std::string number{};
  std::optional<std::string> country{};
  std::optional<IsoDate> date{};
  std::optional<std::string> kind{};
  bool operator==(const PriorityClaim&) const = default;
};

struct FamilyMember {
  std::string publication_number{};
  std::string country{};
  std::string kind{};
  // Optional because a plain PatentStatus would start as kInForce and make an unknown status read
  // as in force.
  std::optional<PatentStatus> status{};
  // Three states: unknown, false and true. Testing the optional itself only asks whether a value
  // is present, so a stored false passes that test; compare with true or read the value.
  std::optional<bool> is_representative{};
  std::optional<bool> is_family_representative{};
  std::optional<std::string> application_number{};
  bool operator==(const FamilyMember&) const = default;
};

struct FamilyAbstract {
  std::string publication_number{};
  std::optional<std::string> source{};
  std::optional<LanguageCode> language{};
  // Full block text with headings, paragraphs and markers, not a flat string; an abstract without
  // text is an empty list.
  std::vector<Block> blocks{};
  bool operator==(const FamilyAbstract&) const = default;
};

// Country and number are separate here, whereas FamilyMember also has one publication_number
// string. Comparing the two needs a conversion.
struct ApplicationPublication {
  std::string country{};
  std::string doc_number{};
  std::optional<std::string> kind{};
  std::optional<IsoDate> date{};
  bool operator==(const ApplicationPublication&) const = default;
};

// No field is required, so a default record is valid and says nothing; whether there is a PCT
// filing at all has to be told by whoever holds the record.
struct Pct {
  std::optional<std::string> filing_number{};
  std::optional<IsoDate> filing_date{};
  std::optional<std::string> publication_number{};
  std::optional<IsoDate> publication_date{};
  std::optional<std::string> publication_bulletin{};
  std::optional<LanguageCode> filing_language{};
  std::optional<LanguageCode> publication_language{};
  std::optional<IsoDate> national_phase_date{};
  std::optional<IsoDate> national_phase_commencement_date{};
  std::optional<IsoDate> prior_art_effect_date{};
  // Plain strings without a status or date, unlike StateEntry. Duplicates are not removed here.
  std::vector<std::string> designated_states{};
  std::vector<std::string> elected_states{};
  bool operator==(const Pct&) const = default;
};

struct PreviouslyFiledApplication {
  std::optional<std::string> number{};
  std::optional<IsoDate> date{};
  std::optional<std::string> country{};
  std::optional<std::string> kind{};
  bool operator==(const PreviouslyFiledApplication&) const = default;
};

struct RelatedDocument {
  // Not optional, so it starts as kAddition; set it whenever a record is built, or the document
  // will read as an addition.
  DocumentRelationship relationship{};
  std::optional<std::string> application_number{};
  std::optional<std::string> publication_number{};
  std::optional<IsoDate> date{};
  // Free text rather than PatentStatus, so it can hold wording that the enumeration lacks.
  std::optional<std::string> status{};
  std::optional<std::string> child_application_number{};
  std::optional<IsoDate> publication_date{};
  std::optional<std::string> pct_filing_number{};
  std::optional<IsoDate> pct_filing_date{};
  std::optional<IsoDate> international_filing_date{};
  bool operator==(const RelatedDocument&) const = default;
};

// Describes the document being corrected, while CorrectionInfo carries the codes and notes of the
// correction.
struct CorrectionRelationship {
  std::optional<std::string> corrected_document{};
  std::optional<IsoDate> corrected_date{};
  std::optional<std::string> corrected_country{};
  std::optional<std::string> corrected_kind{};
  std::optional<std::string> correction_type{};
  std::optional<std::string> description{};
  bool operator==(const CorrectionRelationship&) const = default;
};

struct LangText {
  LanguageCode lang{};
  std::string text{};
  bool operator==(const LangText&) const = default;
};

struct CorrectionInfo {
  std::optional<std::string> correction_code{};
  std::optional<IsoDate> cancellation_date{};
  std::optional<std::string> inid_codes{};
  // One entry per language text. Nothing prevents two entries with the same language, so a lookup
  // must decide which one it takes.
  std::vector<LangText> standard_notes{};
  std::vector<LangText> affected_parts{};
  bool operator==(const CorrectionInfo&) const = default;
};

struct HagueRegistration {
  std::optional<std::string> number{};
  std::optional<IsoDate> registration_date{};
  std::optional<IsoDate> filing_date{};
  std::optional<IsoDate> publication_date{};
  bool operator==(const HagueRegistration&) const = default;
};

struct Botanic {
  std::optional<std::string> latin_name{};
  std::optional<std::string> variety{};
  bool operator==(const Botanic&) const = default;
};

struct MicroorganismDeposit {
  std::optional<std::string> institution{};
  std::optional<std::string> file_number{};
  // A string, unlike the other dates in these records, which are IsoDate. Its form is not
  // guaranteed, so do not compare or sort it as a date.
  std::optional<std::string> date{};
  bool operator==(const MicroorganismDeposit&) const = default;
};

struct SequenceListing {
  std::optional<std::string> file{};
  std::optional<std::string> format{};
  std::optional<std::string> carriers{};
  bool operator==(const SequenceListing&) const = default;
};

}  // namespace patent_document_model
