// Declarations of every description of the model, so that the value readers
// know which member types are records, enumerations and tagged values.
#pragma once

#include "patent-document-model/patent_document.h"
#include "patent-document-model/reading/message_text.h"
#include "patent-document-model/reading/record_list.h"
#include "patent-document-model/reading/value_readers.h"

namespace patent_document_model::reading {

// Declares the descriptions of the model's types and supplies the macros that define them. Records
// are declared from the single list PDM_MODEL_RECORDS, while enumerations and tagged values are
// named one by one. PDM_RECORD, PDM_ENUM and PDM_UNION each define a desc() whose local static is
// built on the first call and reused afterwards. #T puts the C++ type name into the description,
// so renaming a type changes error texts such as "struct Party".
#define PDM_DECLARE_LISTED_RECORD(T) PDM_DECLARE_RECORD(T);
PDM_MODEL_RECORDS(PDM_DECLARE_LISTED_RECORD)
#undef PDM_DECLARE_LISTED_RECORD

PDM_DECLARE_ENUM(PatentStatus);
PDM_DECLARE_ENUM(StateStatus);
PDM_DECLARE_ENUM(UnitaryEffect);
PDM_DECLARE_ENUM(ExaminerRole);
PDM_DECLARE_ENUM(ClassificationRole);
PDM_DECLARE_ENUM(ClassificationWriter);
PDM_DECLARE_ENUM(DocumentRelationship);
PDM_DECLARE_ENUM(MoleculeRole);
PDM_DECLARE_ENUM(MoleculeSource);
PDM_DECLARE_ENUM(Mark);
PDM_DECLARE_ENUM(Change);
PDM_DECLARE_ENUM(Align);
PDM_DECLARE_ENUM(VAlign);
PDM_DECLARE_ENUM(SectionEnd);
PDM_DECLARE_ENUM(FormulaDisplay);

PDM_DECLARE_UNION(Node);
PDM_DECLARE_UNION(Block);
PDM_DECLARE_UNION(ClaimContent);
PDM_DECLARE_UNION(Citation);

// Definitions, for the descriptions/ sources.
#define PDM_RECORD(T, ...)                                \
  const RecordDesc& RecordTraits<T>::desc() {             \
    static const RecordDesc d(#T, {__VA_ARGS__});         \
    return d;                                             \
  }
// The description and its index keep spans over names, so the argument must be an array that lives
// as long as the static, not a temporary.
#define PDM_ENUM(T, names)                                         \
  const EnumDesc& EnumTraits<T>::desc() {                          \
    static const EnumDesc d{#T, names, expected_names(names), NameIndex(names)}; \
    return d;                                                      \
  }
// tags needs the same lifetime as names above. Its order numbers the tags, and the entries of
// union_records must follow that order because they are looked up by tag.
#define PDM_UNION(T, tags)                                                                  \
  const UnionDesc& UnionTraits<T>::desc() {                                                 \
    static const UnionDesc d{#T, tags, "internally tagged enum " #T, expected_names(tags),  \
                             &read_union_tag<T>, NameIndex(tags), union_records<T>()};     \
    return d;                                                                               \
  }

}  // namespace patent_document_model::reading
