// Value readers by member type, shared by every record description.
//
// read_value(source, member, link) reads one JSON value into a member of the
// model, choosing the reading from the member's C++ type: text, booleans,
// integers of a width, floats, the validated values, enumerations, records,
// tagged values, optional values, lists and maps from text. It works over
// both value sources (the document text and buffered content). On failure
// the innermost value records its path.
//
// field<&Record::member>("key") makes the field description of a member;
// only required fields and fields whose array element may not be left out
// name their presence, the others follow from the member's type.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "patent-document-model/boxed.h"
#include "patent-document-model/reading/content.h"
#include "patent-document-model/reading/descriptor.h"
#include "patent-document-model/reading/scalar_readers.h"
#include "patent-document-model/reading/text_source.h"
#include "patent-document-model/values.h"

namespace patent_document_model::reading {

// Structure readers, one per source (record_reader.cpp); the scalar ones
// are in scalar_readers.h.
template <class Src> bool read_enum(Src& s, const EnumDesc& d, size_t& index, const PathLink& link);
template <class Src> bool read_record(Src& s, void* out, const RecordDesc& d, const PathLink& link);
template <class Src> bool read_union(Src& s, const UnionDesc& d, void* out, const PathLink& link);

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsBoxed : std::false_type {};
template <class T> struct IsBoxed<Boxed<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsTextMap : std::false_type {};
template <class T> struct IsTextMap<std::map<std::string, T>> : std::true_type {};

template <class T, class = void> struct IsRecord : std::false_type {};
template <class T> struct IsRecord<T, std::void_t<decltype(RecordTraits<T>::desc())>> : std::true_type {};
template <class T, class = void> struct IsEnum : std::false_type {};
template <class T> struct IsEnum<T, std::void_t<decltype(EnumTraits<T>::desc())>> : std::true_type {};
template <class T, class = void> struct IsUnion : std::false_type {};
template <class T> struct IsUnion<T, std::void_t<decltype(UnionTraits<T>::desc())>> : std::true_type {};

template <class Src, class V>
bool read_value(Src& s, V& out, const PathLink& link);

// The first elements of a list, read in place on the stack: most lists of a
// document are short, and gathering them first lets the list be allocated
// once at its exact size instead of growing 1, 2, 4.
template <class E, size_t N>
class ListStart {
 public:
  ListStart() = default;
  ListStart(const ListStart&) = delete;
  ListStart& operator=(const ListStart&) = delete;
  ~ListStart() {
    for (size_t i = 0; i < size_; ++i) at(i).~E();
  }
  bool full() const { return size_ == N; }
  E& emplace() { return *new (storage_ + size_++ * sizeof(E)) E(); }
  // Moves the gathered elements to the end of `out`, leaving room for `extra` more.
  void move_to(std::vector<E>& out, size_t extra) {
    out.reserve(out.size() + size_ + extra);
    for (size_t i = 0; i < size_; ++i) out.push_back(std::move(at(i)));
  }

 private:
  E& at(size_t i) { return *std::launder(reinterpret_cast<E*>(storage_ + i * sizeof(E))); }
  alignas(E) unsigned char storage_[N * sizeof(E)];
  size_t size_ = 0;
};

template <class Src, class E>
bool read_list(Src& s, std::vector<E>& out, const PathLink& link) {
  if (!expect_container(s, ValueKind::kArray, "a sequence") || !s.begin_array()) return false;
  // Large records, and lists of them, are rare: they grow as usual.
  constexpr size_t kOnStack = sizeof(E) <= 256 ? 4 : 0;
  size_t i = 0;
  if constexpr (kOnStack > 0) {
    ListStart<E, kOnStack> start;
    for (;; ++i) {
      bool more = false;
      if (!s.next_element(more)) return false;
      if (!more) {
        start.move_to(out, 0);
        return true;
      }
      PathLink child = link.child_index(i);
      if (!read_value(s, start.emplace(), child)) return false;
      if (start.full()) break;
    }
    start.move_to(out, kOnStack);
    ++i;
  }
  for (;; ++i) {
    bool more = false;
    if (!s.next_element(more)) return false;
    if (!more) return true;
    PathLink child = link.child_index(i);
    out.emplace_back();
    if (!read_value(s, out.back(), child)) return false;
  }
}

template <class Src, class V>
bool read_text_map(Src& s, std::map<std::string, V>& out, const PathLink& link) {
  if (!expect_container(s, ValueKind::kObject, "a map") || !s.begin_object()) return false;
  while (true) {
    std::string_view k;
    bool done = false;
    if (!s.next_key(k, done)) {
      s.note_path(link.child_unknown_key());
      return false;
    }
    if (done) return true;
    std::string key(k);
    PathLink child = link.child_key(key);
    V value{};
    if (!read_value(s, value, child)) return false;
    out.insert_or_assign(std::move(key), std::move(value));  // a repeated key keeps the later value
  }
}

template <class Src, class V>
bool read_value(Src& s, V& out, const PathLink& link) {
  bool ok;
  if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    // Made from its text at once rather than made empty and then given it.
    ValueKind kind;
    std::string_view v;
    if (!s.peek(kind)) {
      ok = false;
    } else if (kind == ValueKind::kNull) {
      out.reset();
      ok = s.read_null();
    } else if (kind != ValueKind::kString) {
      ok = fail_invalid_type(s, "a string");
    } else if ((ok = s.read_string(v))) {
      out.emplace(v);
    }
  } else if constexpr (IsOptional<V>::value || IsBoxed<V>::value) {
    bool is_null = false;
    if (!is_null_next(s, is_null)) {
      ok = false;
    } else if (is_null) {
      out.reset();
      ok = true;
    } else {
      out.emplace();
      ok = read_value(s, *out, link);
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    ok = read_text(s, out);
  } else if constexpr (std::is_same_v<V, bool>) {
    ok = read_bool(s, out);
  } else if constexpr (std::is_same_v<V, uint32_t>) {
    ok = read_u32(s, out);
  } else if constexpr (std::is_same_v<V, uint8_t>) {
    ok = read_u8(s, out);
  } else if constexpr (std::is_same_v<V, int64_t>) {
    ok = read_i64(s, out);
  } else if constexpr (std::is_same_v<V, double>) {
    ok = read_f64(s, out);
  } else if constexpr (std::is_same_v<V, IsoDate>) {
    ok = read_iso_date(s, out);
  } else if constexpr (std::is_same_v<V, PartialIsoDate>) {
    ok = read_partial_iso_date(s, out);
  } else if constexpr (std::is_same_v<V, LanguageCode>) {
    ok = read_language_code(s, out);
  } else if constexpr (std::is_same_v<V, JsonNumber>) {
    ok = read_json_number(s, out);
  } else if constexpr (IsVector<V>::value) {
    ok = read_list(s, out, link);
  } else if constexpr (IsTextMap<V>::value) {
    ok = read_text_map(s, out, link);
  } else if constexpr (IsEnum<V>::value) {
    size_t index = 0;
    ok = read_enum(s, EnumTraits<V>::desc(), index, link);
    if (ok) out = static_cast<V>(index);
  } else if constexpr (IsUnion<V>::value) {
    ok = read_union(s, UnionTraits<V>::desc(), &out, link);
  } else {
    static_assert(IsRecord<V>::value, "no reading for this member type");
    ok = read_record(s, &out, RecordTraits<V>::desc(), link);
  }
  if (!ok) s.note_path(link);
  return ok;
}

template <auto Member> struct MemberOf;
template <class C, class M, M C::*P> struct MemberOf<P> {
  using Record = C;
  using Type = M;
};

template <class M>
constexpr Presence default_presence() {
  if constexpr (IsOptional<M>::value || IsBoxed<M>::value) {
    return Presence::kOptional;
  } else {
    return Presence::kDefaulted;
  }
}

inline constexpr Presence kRequired = Presence::kRequired;
inline constexpr Presence kArrayRequired = Presence::kArrayRequired;

template <auto P>
FieldDesc field(std::string_view name, std::optional<Presence> presence = std::nullopt) {
  using R = typename MemberOf<P>::Record;
  using M = typename MemberOf<P>::Type;
  return FieldDesc{
      name, presence ? *presence : default_presence<M>(),
      [](TextSource& s, void* r, const PathLink& l) { return read_value(s, static_cast<R*>(r)->*P, l); },
      [](ContentSource& s, void* r, const PathLink& l) { return read_value(s, static_cast<R*>(r)->*P, l); }};
}

// The record type a tagged value's alternative holds.
template <class A> struct RecordOf { using Type = A; };
template <class T> struct RecordOf<Boxed<T>> { using Type = T; };

// Reads the record of tag `I` of a tagged value from buffered content. The
// record is always made afresh: buffered reading follows a direct attempt
// that may have failed halfway through a record of the same kind.
template <class U, size_t I>
bool read_union_variant(ContentSource& s, void* value) {
  using Alt = std::variant_alternative_t<I, typename U::Variant>;
  Alt& alt = static_cast<U*>(value)->value.template emplace<I>();
  void* record = &alt;
  if constexpr (IsBoxed<Alt>::value) record = &alt.emplace();
  return read_record(s, record, RecordTraits<typename RecordOf<Alt>::Type>::desc(), PathLink::root());
}

template <class U, size_t... I>
bool read_union_dispatch(ContentSource& s, size_t tag, void* value, std::index_sequence<I...>) {
  using Fn = bool (*)(ContentSource&, void*);
  static constexpr Fn kTable[] = {&read_union_variant<U, I>...};
  return kTable[tag](s, value);
}

template <class U>
bool read_union_tag(ContentSource& s, size_t tag, void* value) {
  return read_union_dispatch<U>(s, tag, value,
                                std::make_index_sequence<std::variant_size_v<typename U::Variant>>{});
}

// Tagged values from the text, after the tag: values read straight from the
// text are freshly made (the first reading of each), so one that already
// holds a default record of the chosen kind, as a new value holds its first
// kind, keeps it instead of making it again.
template <class U, size_t I>
void* prepare_union_record(void* value) {
  using Alt = std::variant_alternative_t<I, typename U::Variant>;
  typename U::Variant& v = static_cast<U*>(value)->value;
  Alt& alt = v.index() == I ? *std::get_if<I>(&v) : v.template emplace<I>();
  if constexpr (IsBoxed<Alt>::value) {
    return &alt.emplace();
  } else {
    return &alt;
  }
}

template <class U, size_t... I>
std::vector<UnionRecord> union_records(std::index_sequence<I...>) {
  using V = typename U::Variant;
  return {UnionRecord{&prepare_union_record<U, I>,
                      &RecordTraits<typename RecordOf<std::variant_alternative_t<I, V>>::Type>::desc()}...};
}

template <class U>
std::vector<UnionRecord> union_records() {
  return union_records<U>(std::make_index_sequence<std::variant_size_v<typename U::Variant>>{});
}

}  // namespace patent_document_model::reading

// Declare the description of a record, enumeration or tagged value (inside
// namespace patent_document_model::reading); the definitions live in the
// descriptions/ sources.
#define PDM_DECLARE_RECORD(T) \
  template <>                 \
  struct RecordTraits<T> {    \
    static const RecordDesc& desc(); \
  }
#define PDM_DECLARE_ENUM(T) \
  template <>               \
  struct EnumTraits<T> {    \
    static const EnumDesc& desc(); \
  }
#define PDM_DECLARE_UNION(T) \
  template <>                \
  struct UnionTraits<T> {    \
    static const UnionDesc& desc(); \
  }
