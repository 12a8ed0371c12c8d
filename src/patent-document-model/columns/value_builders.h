// The building blocks the patent columns share: list and text values, the state
// columns with their fixed country lists, and the trimming of object members.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patent-document-model/patent_document.h"

namespace patent_document_model::columns {

// The contracting states of the European Patent Convention a designation may name.
inline constexpr std::array<std::string_view, 40> kDesignatedStateCountries = {
    "AL", "AT", "BE", "BG", "CH", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR", "GB",
    "GR", "HR", "HU", "IE", "IS", "IT", "LI", "LT", "LU", "LV", "MC", "MD", "ME", "MK",
    "MT", "NL", "NO", "PL", "PT", "RO", "RS", "SE", "SI", "SK", "SM", "TR"};
// The states a European patent has been extended to.
inline constexpr std::array<std::string_view, 10> kExtensionStateCountries = {"AL", "BA", "HR", "LT", "LV",
                                                                             "ME", "MK", "RO", "RS", "SI"};
// The states with a validation agreement.
inline constexpr std::array<std::string_view, 6> kValidationStateCountries = {"GE", "KH", "LA", "MA", "MD", "TN"};

// The texts joined with " | " and split again at every " | ": a text holding the
// separator becomes several elements, and a lone empty text gives none.
nlohmann::ordered_json list_value(std::span<const std::string> texts);

// The text, or "" when unset.
nlohmann::ordered_json text_value(std::optional<std::string_view> text);

// {country, status} for each code of countries that the entries name (the last
// entry of a country wins), in the order of countries; [] unless the document's
// country is "EP".
nlohmann::ordered_json state_column(const PatentDocument& document, std::span<const StateEntry> entries,
                                    std::span<const std::string_view> countries);

// Every object element of an array keeps only the named members, in their order.
nlohmann::ordered_json keep_members(nlohmann::ordered_json value, std::span<const std::string_view> names);

}  // namespace patent_document_model::columns
