// Strict and loose JSON equalities.
#include "store/localdb/json/equality.h"

#include <nlohmann/json.hpp>

namespace json {
namespace {

using Value = nlohmann::ordered_json;

bool is_integer(const Value& v) { return v.is_number_integer(); }  // signed or unsigned

bool integers_equal(const Value& a, const Value& b) {
  if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
  if (a.is_number_unsigned()) return b.get<int64_t>() >= 0 && a.get<uint64_t>() == static_cast<uint64_t>(b.get<int64_t>());
  if (b.is_number_unsigned()) return a.get<int64_t>() >= 0 && b.get<uint64_t>() == static_cast<uint64_t>(a.get<int64_t>());
  return a.get<int64_t>() == b.get<int64_t>();
}

const Value* member_or_null(const Value& object, const std::string& key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool strictly_equal(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    if (is_integer(a) && is_integer(b)) return integers_equal(a, b);
    if (a.is_number_float() && b.is_number_float()) return a.get<double>() == b.get<double>();
    return false;
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!strictly_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const Value* other = member_or_null(b, key);
      if (!other || !strictly_equal(value, *other)) return false;
    }
    return true;
  }
  return a == b;  // null, boolean, string
}

bool opt_values_equal(const Value* a, const Value* b) {
  if (!a || !b) return !a && !b;
  return strictly_equal(*a, *b);
}

bool slice_contains_value(std::span<const Value> list, const Value& value) {
  for (const auto& element : list) {
    if (strictly_equal(element, value)) return true;
  }
  return false;
}

bool loosely_equal(const Value* a, const Value* b) {
  bool a_none = !a || a->is_null();
  bool b_none = !b || b->is_null();
  if (a_none || b_none) return a_none && b_none;
  if (a->is_number() && b->is_number()) return a->get<double>() == b->get<double>();
  if (a->is_array() && b->is_array()) {
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (!loosely_equal(&(*a)[i], &(*b)[i])) return false;
    }
    return true;
  }
  if (a->is_object() && b->is_object()) {
    for (const auto& [key, value] : a->items()) {
      if (!loosely_equal(&value, member_or_null(*b, key))) return false;
    }
    for (const auto& [key, value] : b->items()) {
      if (!a->contains(key) && !loosely_equal(nullptr, &value)) return false;
    }
    return true;
  }
  if (a->type() != b->type()) return false;
  return *a == *b;  // boolean, string
}

bool texts_loosely_equal(std::string_view a, std::string_view b) {
  Value pa = Value::parse(a, nullptr, false);
  Value pb = Value::parse(b, nullptr, false);
  if (pa.is_discarded() || pb.is_discarded()) return a == b;
  return loosely_equal(&pa, &pb);
}

}  // namespace json
