// ObjectId: a PDF object number with its generation, compared as a pair.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace folioscan::pdf {

struct ObjectId {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

struct ObjectIdHash {
  std::size_t operator()(const ObjectId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
  }
};

}  // namespace folioscan::pdf
