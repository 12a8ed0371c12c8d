// Search reports and the records inside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/citations.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Holds a search report as a tree of plain values, with SearchReport at the root owning its pages,
// citations, families, limitations and unity details directly or in vectors. The nested records
// come first because the root needs their complete types. Equality compares member by member down
// the tree, so list order counts and an empty optional differs from one holding empty text.
struct ReportPage {
  std::string id{};
  std::string file{};
  std::optional<JsonNumber> width{};
  std::optional<JsonNumber> height{};
  std::optional<std::string> orientation{};
  // Through read_value() this must be an unsigned 32-bit integer or null: 4294967296, -1 and 1.5
  // all fail.
  std::optional<uint32_t> page{};
  bool operator==(const ReportPage&) const = default;
};

struct ReportCitation {
  std::string id{};
  std::string category{};
  std::optional<std::string> claims{};
  std::optional<std::string> passage{};
  std::optional<DocumentRef> patent_doc{};
  std::optional<std::string> npl_text{};
  std::optional<NplParts> npl_parts{};
  std::vector<CorrespondingDocument> corresponding{};
  std::optional<std::string> cited_phase{};
  std::optional<std::string> cited_by{};
  bool operator==(const ReportCitation&) const = default;
};

struct ReportFamily {
  // Not optional, so read_value() rejects a null here, while a null for the date below leaves it
  // empty.
  std::string cited_doc{};
  std::optional<IsoDate> cited_doc_date{};
  std::vector<DocumentRef> members{};
  bool operator==(const ReportFamily&) const = default;
};

struct SearchLimitation {
  std::optional<std::string> sequence{};
  std::optional<std::string> reason_type{};
  std::optional<std::string> claims_searched{};
  std::optional<std::string> claims_searched_incompletely{};
  std::optional<std::string> claims_not_searched{};
  std::optional<std::string> reason{};
  bool operator==(const SearchLimitation&) const = default;
};

struct UnityOfInvention {
  std::vector<std::string> inventions{};
  std::optional<std::string> fee_case{};
  std::optional<std::string> fee_claims{};
  // A plain bool starts as false, so a value never set cannot be told from an explicit false.
  bool supplementary{};
  std::optional<std::string> fee_protest{};
  bool operator==(const UnityOfInvention&) const = default;
};

struct SearchReport {
  std::optional<LanguageCode> lang{};
  std::optional<std::string> office{};
  std::optional<IsoDate> date_produced{};
  std::vector<ReportPage> pages{};
  std::optional<IsoDate> date_mailed{};
  std::optional<IsoDate> date_search_completed{};
  std::optional<IsoDate> date_supplementary_search{};
  std::optional<IsoDate> date_search_correction{};
  std::optional<std::string> search_office{};
  std::optional<std::string> search_office_code{};
  std::optional<std::string> srep_type{};
  std::optional<std::string> file_reference{};
  std::vector<std::string> fields_searched{};
  std::vector<ReportCitation> citations{};
  std::optional<std::string> citations_note{};
  std::vector<ReportFamily> patent_families{};
  std::optional<std::string> written_opinion{};
  std::optional<std::string> search_opinion{};
  std::optional<std::string> incomplete_search{};
  std::vector<SearchLimitation> search_limitations{};
  std::optional<std::string> declaration{};
  std::optional<std::string> claims_not_searched{};
  // Free text, held apart from the structured record in unity; nothing in this type keeps the two
  // in step, so code changing one must consider the other.
  std::optional<std::string> unity_of_invention{};
  std::optional<UnityOfInvention> unity{};
  std::optional<DocumentRef> earlier_search{};
  std::optional<std::string> figure_to_publish{};
  std::optional<std::string> figure_to_publish_info{};
  // Three states: empty, false and true. Testing the optional itself only asks whether a value is
  // present, so one holding false still passes; dereference it to get the answer.
  std::optional<bool> abstract_modified{};
  std::optional<bool> title_modified{};
  bool operator==(const SearchReport&) const = default;
};

}  // namespace patent_document_model
