// Link annotations and filled-in form fields as text items: a page's URI
// links (web and mail addresses only) and the document's terminal fields
// that have a value, placed on their pages.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

// The form-field walk stops after this many fields or steps, and below this
// depth.
inline constexpr std::size_t kMaxFormFields = 99999;
inline constexpr int kMaxFormFieldDepth = 100;

using PageMap = std::map<pdf::ObjectId, std::uint32_t>;

// Whether a link target may reach the converter's output: http, https and
// mailto addresses (the scheme compared without regard to case).
bool is_allowed_link_uri(std::string_view uri);

std::vector<common::TextItem> collect_link_items(const pdf::Object& page_dict, std::uint32_t page_number);
std::vector<common::TextItem> collect_form_field_items(const pdf::Document& doc, const std::vector<pdf::Page>& pages);

}  // namespace folioscan::extractor
