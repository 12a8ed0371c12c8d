// Parties and classification records of a patent document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "patent-document-model/enums.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Holds parties and classification symbols as plain values with no checks of their own. Each
// record owns its strings and lists, starts out empty through the {} initializers and compares
// member by member, so list order counts and an absent optional differs from an empty string.
// CpcSet holds ClassificationEntry by value and so follows it. The array form of a record goes by
// declaration order, so moving a member changes what its position means.
struct Party {
  std::string name{};
  std::optional<std::string> standardized_name{};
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
  std::optional<std::string> nationality{};
  std::optional<std::string> residence{};
  std::optional<std::string> capacity{};
  std::optional<std::string> assignee_type{};
  bool deceased{};
  // std::vector may be declared with the still incomplete Party, which std::optional may not.
  // Equality follows the nesting all the way down.
  std::vector<Party> representatives{};
  std::vector<std::string> designated_states{};
  std::vector<std::string> extension_states{};
  std::optional<IsoDate> transfer_date{};
  bool operator==(const Party&) const = default;
};

struct Examiner {
  std::string name{};
  // {} gives the enumeration's zero value, so a default Examiner already carries a role, unlike
  // the optional role of ClassificationEntry.
  ExaminerRole role{};
  std::optional<std::string> department{};
  bool operator==(const Examiner&) const = default;
};

struct ClassificationEntry {
  std::string symbol{};
  std::optional<ClassificationWriter> writer{};
  std::optional<ClassificationRole> role{};
  std::optional<IsoDate> version{};
  std::optional<std::string> edition{};
  std::optional<std::string> level{};
  std::optional<std::string> position{};
  std::optional<std::string> value{};
  std::optional<IsoDate> action_date{};
  std::optional<std::string> status{};
  std::optional<std::string> data_source{};
  std::optional<std::string> office{};
  std::optional<std::string> scheme_origination{};
  std::optional<std::string> link_group{};
  bool operator==(const ClassificationEntry&) const = default;
};

struct CpcSet {
  std::optional<std::string> group_number{};
  std::optional<ClassificationWriter> writer{};
  std::vector<std::string> symbols{};
  std::vector<ClassificationEntry> entries{};
  bool operator==(const CpcSet&) const = default;
};

struct Locarno {
  std::optional<std::string> edition{};
  std::string classification{};
  bool operator==(const Locarno&) const = default;
};

}  // namespace patent_document_model
