// Colour-component counts of colour spaces.
#include "folioscan/detector/color_space.h"

#include <limits>
#include <string>

#include "folioscan/detector/inline_image.h"

namespace folioscan::detector {
namespace {

// The component count of an array colour space, its family name read.
std::optional<std::uint32_t> array_components(const pdf::Document& doc, const pdf::Object& space) {
  if (space.size() == 0) return std::nullopt;
  auto head = resolve_once(doc, space.at(0));
  if (!head) return std::nullopt;
  auto family = head->name_bytes();
  if (!family) return std::nullopt;
  // One value per sample, a palette index or a tint, whatever the base or alternate space is, so
  // the rest of the array is not read.
  if (*family == "I" || *family == "Indexed" || *family == "Separation") return 1;
  if (*family == "Pattern") return std::nullopt;
  if (*family == "ICCBased") {
    if (space.size() < 2) return std::nullopt;
    auto profile = resolve_once(doc, space.at(1));
    if (!profile || !profile->is_stream()) return std::nullopt;
    auto n_value = profile->get("N");
    if (!n_value) return std::nullopt;
    auto n_object = resolve_once(doc, *n_value);
    if (!n_object) return std::nullopt;
    auto n = n_object->as_integer();
    // n is an optional: when N is not an integer it equals none of the three values, and the
    // result is nothing.
    if (n == 1 || n == 3 || n == 4) return static_cast<std::uint32_t>(*n);
    return std::nullopt;
  }
  if (*family == "DeviceN") {
    if (space.size() < 2) return std::nullopt;
    auto names = resolve_once(doc, space.at(1));
    if (!names || !names->is_array()) return std::nullopt;
    // DeviceN has one component per colorant, so the length of the names array is the answer; the
    // names themselves are not looked at.
    const std::size_t count = names->size();
    if (count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(count);
  }
  // Any other family is judged by its name alone, through the same function that handles a space
  // given as a bare name.
  return content_mask::color_space_name_components(*family);
}

}  // namespace

std::optional<pdf::Object> color_space_in_resources(const pdf::Document& doc, const pdf::Object& resources,
                                                    std::string_view name) {
  auto dict = as_dictionary(doc, resources);
  if (!dict) return std::nullopt;
  auto table = as_dictionary(doc, dict->get("ColorSpace"));
  if (!table) return std::nullopt;
  return table->get(name);
}

std::optional<std::uint32_t> resolve_named_color_space(const pdf::Document& doc, const ResourceList& resources,
                                                       std::string_view name) {
  // The first dictionary that holds the name decides. If its entry yields no component count, the
  // result is nothing and the later dictionaries are not tried, so a nearer definition hides an
  // inherited one.
  for (const auto& res : resources)
    if (auto space = color_space_in_resources(doc, res, name)) return color_space_components(doc, *space, 0);
  return std::nullopt;
}

std::optional<std::uint32_t> color_space_components(const pdf::Document& doc, const pdf::Object& space,
                                                    std::uint32_t depth) {
  // Iterative: each reference followed is one level deeper.
  pdf::Object current = space;
  for (;;) {
    // Tested before the reference check, so the limit applies to the object just reached. From
    // depth 0, a chain of four references ends at depth 4 and is accepted; a fifth makes the depth
    // 5 and gives nothing, even if it leads to a plain name. A loop ends the same way.
    if (depth > kMaxColorSpaceDepth) return std::nullopt;
    if (!current.is_reference()) break;
    auto target = resolve_once(doc, current);
    if (!target) return std::nullopt;
    current = std::move(*target);
    ++depth;
  }
  if (auto name = current.name_bytes()) return content_mask::color_space_name_components(*name);
  if (current.is_array()) return array_components(doc, current);
  return std::nullopt;
}

}  // namespace folioscan::detector
