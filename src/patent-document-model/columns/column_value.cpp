// How each patent column is derived from the document.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "patent-document-model/columns/patent_columns.h"
#include "patent-document-model/columns/value_builders.h"
#include "patent-document-model/kinds/compact_code.h"
#include "patent-document-model/text/claim_object.h"
#include "patent-document-model/text/plain_text.h"
#include "patent-document-model/text/white_space.h"

namespace patent_document_model::columns {
namespace {

using Json = nlohmann::ordered_json;

// Leaves out is_family_representative and application_number, which family_object writes and
// keep_members then drops.
constexpr std::array<std::string_view, 5> kFamilyMembers = {"publication_number", "country", "kind", "status",
                                                            "is_representative"};
// Leaves out orientation and page, which figure_object writes when they are set.
constexpr std::array<std::string_view, 8> kFigureMembers = {"id",     "file", "num",    "width",
                                                            "height", "kind", "format", "is_representative"};

// The result borrows from the document, so it must not outlive it; text_value copies the text into
// the JSON value straight away.
template <typename Value>
std::optional<std::string_view> text_of(const std::optional<Value>& value) {
  if (!value) return std::nullopt;
  // The branch has to be chosen at compile time: std::string has no text member, so an ordinary if
  // would not compile for it.
  if constexpr (std::is_same_v<Value, std::string>) {
    return std::string_view(*value);
  } else {
    return std::string_view(value->text);
  }
}

// Each kind goes through its own accessor, so a whole number is not turned into a float on the
// way: 640 stays 640 and does not become 640.0.
Json number_value(const JsonNumber& number) {
  switch (number.kind()) {
    case JsonNumber::Kind::kUnsigned: return number.unsigned_value();
    case JsonNumber::Kind::kNegative: return number.negative_value();
    case JsonNumber::Kind::kFloat: return number.float_value();
  }
  return nullptr;
}

// Names go through list_value, so a name such as "A | B" comes out as two elements and a single
// empty name gives []. Repeated names stay.
Json party_names(const std::vector<Party>& parties) {
  std::vector<std::string> names;
  names.reserve(parties.size());
  for (const Party& party : parties) names.push_back(party.name);
  return list_value(names);
}

Json abstract_value(const PatentDocument& d) {
  return text::collapse_whitespace(text::blocks_plain_text(d.abstract));
}

// An unset status becomes "" and not null, as with the other text columns.
Json status_value(const PatentDocument& d) {
  return text_value(d.status ? std::optional(to_string(*d.status)) : std::nullopt);
}

// The document's own symbols as they are, then each C-set symbol not met before;
// symbols are compared without their ASCII white space.
Json cpc_value(const PatentDocument& d) {
  // Example: with cpc {"A61K 31/00"} and a C-set {"A61K31/00", "A61P 35/00"}, the first set symbol
  // has a key already seen and is skipped; the second is appended with its space kept. Repeats
  // within cpc itself are not removed, because only set symbols are tested against seen.
  std::vector<std::string> symbols = d.cpc;
  std::unordered_set<std::string> seen;
  for (const std::string& symbol : d.cpc) seen.insert(strip_ascii_whitespace(symbol));
  for (const CpcSet& set : d.csets) {
    for (const std::string& symbol : set.symbols) {
      std::string key = strip_ascii_whitespace(symbol);
      // A symbol that is blank once stripped is skipped before it can enter seen. The insert both
      // tests and records the key, so a symbol shared by two sets is added once.
      if (key.empty() || !seen.insert(std::move(key)).second) continue;
      symbols.push_back(symbol);
    }
  }
  return list_value(symbols);
}

// Gives the distinct publication numbers of the patent citations, in order of first appearance.
// The set holds views into the document's own strings, which stay in place while this runs.
Json citations_value(const PatentDocument& d) {
  Json out = Json::array();
  std::unordered_set<std::string_view> seen;
  for (const Citation& citation : d.citations) {
    if (citation.kind() != CitationKind::kPatent) continue;
    // The kind check above must come first: std::get throws when the variant holds a literature
    // citation.
    const auto& number = std::get<PatentCitation>(citation.value).publication_number;
    if (!number || number->empty() || !seen.insert(*number).second) continue;
    out.push_back(*number);
  }
  return out;
}

// Unset optionals are left out rather than written as null. A set is_representative is written
// even when false, unlike the flag of a figure.
Json family_object(const FamilyMember& m) {
  Json o = Json::object();
  o["publication_number"] = m.publication_number;
  o["country"] = m.country;
  o["kind"] = m.kind;
  if (m.status) o["status"] = to_string(*m.status);
  if (m.is_representative) o["is_representative"] = *m.is_representative;
  if (m.is_family_representative) o["is_family_representative"] = *m.is_family_representative;
  if (m.application_number) o["application_number"] = *m.application_number;
  return o;
}

// The order of these assignments is the order of members in the column, since ordered_json keeps
// insertion order and keep_members preserves it.
Json figure_object(const Figure& f) {
  Json o = Json::object();
  o["id"] = f.id;
  o["file"] = f.file;
  if (f.num) o["num"] = *f.num;
  if (f.width) o["width"] = number_value(*f.width);
  if (f.height) o["height"] = number_value(*f.height);
  if (f.kind) o["kind"] = *f.kind;
  if (f.format) o["format"] = *f.format;
  if (f.orientation) o["orientation"] = *f.orientation;
  if (f.page) o["page"] = *f.page;
  if (f.is_representative) o["is_representative"] = true;
  return o;
}

// Builds the full object for each record and trims the array afterwards. The kept list only
// selects: reordering it does not reorder the output.
template <typename Record, typename ToObject>
Json objects_of(const std::vector<Record>& records, ToObject to_object, std::span<const std::string_view> kept) {
  Json out = Json::array();
  for (const Record& record : records) out.push_back(to_object(record));
  return keep_members(std::move(out), kept);
}

// Distinct codes in ascending numeric order: events without a class first, then
// by class; shorter codes before longer ones.
Json legal_events_value(const PatentDocument& d) {
  std::vector<CompactCode> codes;
  codes.reserve(d.legal_events.size());
  for (const LegalEvent& event : d.legal_events) {
    auto letter = event.class_ ? std::optional<std::string_view>(*event.class_) : std::nullopt;
    // An event whose class and code cannot be packed is left out of the column.
    if (auto code = compact_code_pack(letter, event.code)) codes.push_back(*code);
  }
  std::sort(codes.begin(), codes.end());
  // std::unique removes only neighbouring duplicates, so it relies on the sort before it.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  Json out = Json::array();
  for (CompactCode code : codes) {
    if (auto text = compact_code_format(code)) out.push_back(std::move(*text));
  }
  return out;
}

// Original claims come first, then amended ones, without merging: a claim number found in both
// lists appears twice. Claims for which claim_object returns nothing are skipped.
Json claims_value(const PatentDocument& d) {
  Json out = Json::array();
  // Pointers let one loop walk both vectors without copying them.
  for (const auto* list : {&d.claims, &d.amended_claims}) {
    for (const Claim& claim : *list) {
      if (auto object = text::columns::claim_object(claim)) out.push_back(std::move(*object));
    }
  }
  return out;
}

using Derive = Json (*)(const PatentDocument&);

// In the order of PATENT_COLUMNS.
constexpr std::array<Derive, 21> kDerivations = {
    abstract_value,
    [](const PatentDocument& d) { return party_names(d.applicants); },
    [](const PatentDocument& d) { return text_value(text_of(d.application_date)); },
    [](const PatentDocument& d) { return text_value(text_of(d.application_number)); },
    [](const PatentDocument& d) { return party_names(d.assignees); },
    citations_value,
    claims_value,
    cpc_value,
    [](const PatentDocument& d) { return state_column(d, d.designated_states, kDesignatedStateCountries); },
    [](const PatentDocument& d) { return text_value(text_of(d.earliest_priority_date)); },
    [](const PatentDocument& d) { return state_column(d, d.extension_states, kExtensionStateCountries); },
    [](const PatentDocument& d) { return objects_of(d.family, family_object, kFamilyMembers); },
    [](const PatentDocument& d) { return objects_of(d.figures, figure_object, kFigureMembers); },
    [](const PatentDocument& d) { return text_value(text_of(d.grant_date)); },
    [](const PatentDocument& d) { return party_names(d.inventors); },
    [](const PatentDocument& d) { return text_value(text_of(d.language)); },
    legal_events_value,
    [](const PatentDocument& d) { return text_value(text_of(d.publication_date)); },
    status_value,
    [](const PatentDocument& d) { return text_value(text_of(d.title)); },
    [](const PatentDocument& d) { return state_column(d, d.validation_states, kValidationStateCountries); },
};
// Compares only the lengths. The order must be kept by hand: two swapped entries still compile but
// put each value under the other's name.
static_assert(kDerivations.size() == kPatentColumnTable.size());

}  // namespace

// The index of the matching name selects the derivation, so a match at index 5 calls
// citations_value. The match is exact, including case.
Json column_value(const PatentDocument& document, std::string_view name) {
  for (size_t i = 0; i < kPatentColumnTable.size(); ++i) {
    if (kPatentColumnTable[i].name == name) return kDerivations[i](document);
  }
  // Null marks an unknown name; a known text or list column without data gives "" or [] instead.
  return nullptr;
}

}  // namespace patent_document_model::columns
