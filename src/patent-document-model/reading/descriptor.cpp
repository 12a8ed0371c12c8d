// Record descriptions: derived texts and key lookup.
#include "patent-document-model/reading/descriptor.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model::reading {
namespace {

uint32_t key_hash(std::string_view key) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return h;
}

// Names differ mostly in length or first byte: those are checked before memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

int find_name(std::span<const std::string_view> names, std::string_view text) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (same_name(names[i], text)) return static_cast<int>(i);
  }
  return -1;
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
  size_t size = 4;
  while (size < fields_.size() * 2) size *= 2;
  slots_.assign(size, -1);
  for (size_t i = 0; i < fields_.size(); ++i) {
    size_t at = key_hash(fields_[i].name) & (size - 1);
    while (slots_[at] >= 0) at = (at + 1) & (size - 1);
    slots_[at] = static_cast<int16_t>(i);
  }
}

int RecordDesc::find(std::string_view key, size_t hint) const {
  if (hint < fields_.size() && same_name(fields_[hint].name, key)) return static_cast<int>(hint);
  if (fields_.empty()) return -1;
  size_t mask = slots_.size() - 1;
  for (size_t at = key_hash(key) & mask;; at = (at + 1) & mask) {
    int16_t i = slots_[at];
    if (i < 0) return -1;
    if (same_name(fields_[static_cast<size_t>(i)].name, key)) return i;
  }
}

int EnumDesc::find(std::string_view text) const { return find_name(names, text); }

int UnionDesc::find(std::string_view text) const { return find_name(tags, text); }

}  // namespace patent_document_model::reading
