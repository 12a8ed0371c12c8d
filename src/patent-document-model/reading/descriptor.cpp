// Record descriptions: derived texts and key lookup.
#include "patent-document-model/reading/descriptor.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model::reading {
namespace {

// Names differ mostly in length or first byte: those are checked before memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

}  // namespace

std::string_view presence_word(Presence p) {
  switch (p) {
    case Presence::kRequired: return "required";
    case Presence::kOptional: return "optional";
    case Presence::kDefaulted: return "defaulted";
    case Presence::kArrayRequired: return "array-required";
  }
  return "";
}

RecordDesc::RecordDesc(std::string_view name, std::vector<FieldDesc> fields)
    : name_(name), fields_(std::move(fields)) {
  expected_ = "struct " + std::string(name_);
  length_text_ = reading::length_text(name_, fields_.size());
  std::vector<std::string_view> names;
  for (const FieldDesc& f : fields_) names.push_back(f.name);
  if (!names.empty()) names_list_ = expected_names(names);
  // The text source matches field names in place (see TextSource::next_key),
  // which needs them to be plain ASCII without quotes or backslashes.
  for ([[maybe_unused]] const FieldDesc& f : fields_) {
    assert(std::all_of(f.name.begin(), f.name.end(), [](char c) { return c > 0x20 && c < 0x7f && c != '"' && c != '\\'; }));
  }
  assert(fields_.size() <= kMaxFields);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].presence == Presence::kRequired) required_[i / 64] |= uint64_t{1} << (i % 64);
  }
  names_ = std::move(names);
  index_ = NameIndex(names_);
  for (std::string_view n : names_) patterns_.emplace_back(n);
  patterns_.emplace_back();
}

int RecordDesc::find(std::string_view key, size_t hint) const {
  if (hint < fields_.size() && same_name(fields_[hint].name, key)) return static_cast<int>(hint);
  return index_.find(key);
}

NameIndex::NameIndex(std::span<const std::string_view> names) : names_(names) {
  // Four slots a name keep the probe sequences short.
  size_t size = 8;
  while (size < names.size() * 4) size *= 2;
  slots_.assign(size, -1);
  mask_ = size - 1;
  for (size_t i = 0; i < names.size(); ++i) {
    size_t at = hash(names[i]) & (size - 1);
    while (slots_[at] >= 0) at = (at + 1) & (size - 1);
    slots_[at] = static_cast<int16_t>(i);
  }
}

}  // namespace patent_document_model::reading
