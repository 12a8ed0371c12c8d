// Colour-component counts of colour spaces: named in a resource list, or
// given as an object (a name, an array family, a reference chain).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "folioscan/detector/resource_lookup.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// References followed in a row (and nesting levels) before a colour space is
// given up, so that a reference loop or a deep chain costs nothing.
inline constexpr std::uint32_t kMaxColorSpaceDepth = 4;

// The /ColorSpace entry `name` of one resources dictionary (the entry a
// dictionary or a reference to one); nothing when either is absent.
std::optional<pdf::Object> color_space_in_resources(const pdf::Document& doc, const pdf::Object& resources,
                                                    std::string_view name);

// The component count of the colour space `name` of the first dictionary of
// the list that holds it; nothing when none does.
std::optional<std::uint32_t> resolve_named_color_space(const pdf::Document& doc, const ResourceList& resources,
                                                       std::string_view name);

// The component count of a colour-space object at reference depth `depth`
// (callers start at 0): device and abbreviated names, Indexed, Separation,
// ICCBased (N of 1, 3 or 4), DeviceN and the CIE families; nothing otherwise.
std::optional<std::uint32_t> color_space_components(const pdf::Document& doc, const pdf::Object& space,
                                                    std::uint32_t depth);

}  // namespace folioscan::detector
