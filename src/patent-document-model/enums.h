// The enumerations of the patent document model and their JSON names.
//
// Each value is held as the index of its name; the names, in declaration
// order, are the JSON form, the display text and the order in which reading
// errors list them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace patent_document_model {

// Pairs each enumeration with an array of names, so that casting a value to an index gives its
// text: kLapsed is 10 here and entry 10 is "Lapsed". No enumerator has an explicit number, so a
// change to one list must be made at the same place in the other. A value-initialized field takes
// the first enumerator, which is why fields that may be missing need an optional around them.
// Three of the enumerations also have a to_string; for the others the array is the lookup offered
// here.
enum class PatentStatus : uint8_t {
  kInForce, kInForceChallenged, kFiled, kExamination, kIntentionToGrant, kIntentionToReject,
  kWithdrawn, kAbandoned, kRejected, kExpired, kLapsed, kRevoked,
};
// The size is written out, so a surplus name fails to compile while a missing one only leaves an
// empty view at the end.
inline constexpr std::array<std::string_view, 12> kPatentStatusNames = {
    "In-force", "In-force - Challenged", "Filed", "Examination", "Intention to grant",
    "Intention to reject", "Withdrawn", "Abandoned", "Rejected", "Expired", "Lapsed", "Revoked"};

// Shares several names with PatentStatus but at other positions: "Lapsed" is 4 here and 10 there.
// Convert between the two by name or by an explicit mapping, not by casting the number.
enum class StateStatus : uint8_t { kDesignated, kInForce, kUnitaryEffect, kNotValidated, kLapsed, kExpired, kRevoked };
inline constexpr std::array<std::string_view, 7> kStateStatusNames = {
    "Designated", "In-force", "Unitary effect", "Not validated", "Lapsed", "Expired", "Revoked"};

// The progress of the effect itself, separate from StateStatus::kUnitaryEffect, which is one
// state's status.
enum class UnitaryEffect : uint8_t { kRequested, kRegistered };
inline constexpr std::array<std::string_view, 2> kUnitaryEffectNames = {"requested", "registered"};

enum class ExaminerRole : uint8_t { kPrimary, kAssistant, kSearchReport };
inline constexpr std::array<std::string_view, 3> kExaminerRoleNames = {"primary", "assistant", "search_report"};

enum class ClassificationRole : uint8_t {
  kMain, kFurther, kAdditional, kLinkedIndexing, kUnlinkedIndexing, kSupplementary,
};
// These names join words with underscores, while the document relationships use hyphens. Both are
// JSON text, so the spelling must not be made uniform.
inline constexpr std::array<std::string_view, 6> kClassificationRoleNames = {
    "main", "further", "additional", "linked_indexing", "unlinked_indexing", "supplementary"};

enum class ClassificationWriter : uint8_t { kEpFullText, kUsFullText, kDocdb };
inline constexpr std::array<std::string_view, 3> kClassificationWriterNames = {"ep_full_text", "us_full_text",
                                                                               "docdb"};

enum class DocumentRelationship : uint8_t {
  kAddition, kDivisional, kContinuation, kContinuationInPart, kContinuingReissue, kReissue,
  kReexamination, kPreviouslyPublished, kPreviouslyPublishedByOther, kSubstitute, kUtilityModel,
  kEpRelated, kEpRelationAppno, kEpRelationPubno, kProvisional,
};
// With fifteen entries a slip in order is easy to miss: "provisional" must stay last, at index 14,
// to match kProvisional.
inline constexpr std::array<std::string_view, 15> kDocumentRelationshipNames = {
    "addition", "divisional", "continuation", "continuation-in-part", "continuing-reissue",
    "reissue", "reexamination", "previously-published", "previously-published-by-other",
    "substitute", "utility-model", "ep-related", "ep-relation-appno", "ep-relation-pubno",
    "provisional"};

enum class MoleculeRole : uint8_t { kActive, kIntermediate, kMetabolite, kSalt, kProdrug, kScaffold, kExample };
inline constexpr std::array<std::string_view, 7> kMoleculeRoleNames = {
    "active", "intermediate", "metabolite", "salt", "prodrug", "scaffold", "example"};

// kExample also occurs in MoleculeRole, at 6 rather than 2; the scoped enumerations keep the two
// from being mixed up.
enum class MoleculeSource : uint8_t { kIndependentClaim, kDependentClaim, kExample, kDescription };
inline constexpr std::array<std::string_view, 4> kMoleculeSourceNames = {"independent_claim", "dependent_claim",
                                                                         "example", "description"};

// The small enumerations of the document-text model.
enum class Mark : uint8_t { kBold, kItalic, kUnderline, kOverline, kSmallcaps, kSuperscript, kSubscript };
// Text::marks holds a list of these values, so one run can carry several at once.
inline constexpr std::array<std::string_view, 7> kMarkNames = {"bold",      "italic",      "underline", "overline",
                                                               "smallcaps", "superscript", "subscript"};

enum class Change : uint8_t { kInserted, kDeleted };
inline constexpr std::array<std::string_view, 2> kChangeNames = {"inserted", "deleted"};

// There is no value for left alignment, and value-initialization gives kCenter, so a plain Align
// field could not express that nothing was set.
enum class Align : uint8_t { kCenter, kRight, kJustify, kChar };
inline constexpr std::array<std::string_view, 4> kAlignNames = {"center", "right", "justify", "char"};

enum class VAlign : uint8_t { kMiddle, kBottom };
inline constexpr std::array<std::string_view, 2> kVAlignNames = {"middle", "bottom"};

enum class SectionEnd : uint8_t { kLead, kTail };
inline constexpr std::array<std::string_view, 2> kSectionEndNames = {"lead", "tail"};

// Has one value only; the other state is expressed by leaving an optional of this type empty.
enum class FormulaDisplay : uint8_t { kBlock };
inline constexpr std::array<std::string_view, 1> kFormulaDisplayNames = {"block"};

// The JSON name (and display text) of a value.
std::string_view to_string(PatentStatus v);
// The cast value indexes the name array without a bounds check, so it must be a declared
// enumerator. The returned view refers to a constant and stays valid for the whole run.
std::string_view to_string(StateStatus v);
std::string_view to_string(UnitaryEffect v);

}  // namespace patent_document_model
