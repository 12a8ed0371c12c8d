// Operation labels by kind.
#include "store/localdb/operation_label.h"

#include <fmt/format.h>

namespace store::localdb {
namespace {

// Builds a label by finding the kind in a fixed table and choosing one of two forms by count. A
// count of 1 uses the singular pattern with the first name; other counts, 0 included, join verb,
// number and plural, as in "Delete 3 pages". A kind that is not in the table gets the fallback
// texts.
struct KindText {
  std::string_view kind;
  std::string_view singular;  // "{}" takes " <name>"; some kinds show no name
  std::string_view verb;
  std::string_view plural;
};

constexpr KindText kKinds[] = {
    {"page", "Delete page{}", "Delete", "pages"},
    {"file", "Delete file{}", "Delete", "files"},
    {"note", "Delete note", "Delete", "notes"},
    {"chart", "Delete chart", "Delete", "charts"},
    {"paper", "Remove paper{}", "Remove", "papers"},
    {"folder", "Delete folder{}", "Delete", "folders"},
    {"product", "Delete product{}", "Delete", "products"},
    {"mapping", "Delete claim chart", "Delete", "claim charts"},
    {"database", "Delete research database{}", "Delete", "research databases"},
    {"standard", "Remove standard{}", "Remove", "standards"},
    {"attribute", "Delete attribute{}", "Delete", "attributes"},
    {"patent", "Remove patent{}", "Remove", "patents"},
};
constexpr KindText kOtherKind = {"", "Remove patent{}", "Delete", "patents"};

}  // namespace

std::string operation_label(std::string_view kind, std::span<const std::string> names, uint64_t count) {
  const KindText* text = &kOtherKind;
  for (const auto& candidate : kKinds) {
    if (candidate.kind == kind) text = &candidate;
  }
  if (count == 1) {
    // The leading space belongs to the suffix, so a missing or empty name gives "Delete page"
    // without a trailing space. Patterns without braces ignore the argument.
    std::string suffix = !names.empty() && !names[0].empty() ? " " + names[0] : std::string();
    return fmt::format(fmt::runtime(text->singular), suffix);
  }
  return fmt::format("{} {} {}", text->verb, count, text->plural);
}

}  // namespace store::localdb
