// Record descriptions: derived texts and key lookup.
#include "patent-document-model/reading/descriptor.h"

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model::reading {
namespace {

uint32_t key_hash(std::string_view key) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return h;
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
  if (hint < fields_.size() && fields_[hint].name == key) return static_cast<int>(hint);
  if (fields_.empty()) return -1;
  size_t mask = slots_.size() - 1;
  for (size_t at = key_hash(key) & mask;; at = (at + 1) & mask) {
    int16_t i = slots_[at];
    if (i < 0) return -1;
    if (fields_[static_cast<size_t>(i)].name == key) return i;
  }
}

int EnumDesc::find(std::string_view text) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<int>(i);
  }
  return -1;
}

int UnionDesc::find(std::string_view text) const {
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == text) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace patent_document_model::reading
