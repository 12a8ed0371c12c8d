// Citations of patent and non-patent literature, and the references they use;
// Citation is the tagged value of the document's citation list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "patent-document-model/boxed.h"
#include "patent-document-model/document_text.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Unset and empty are different values here: a passage whose category is "" does not equal one
// whose category is unset. The same holds for the optional fields of the other records, since
// their comparison goes member by member.
struct CitedPassage {
  std::optional<std::string> category{};
  std::optional<std::string> relevant_claims{};
  std::optional<std::string> location{};
  bool operator==(const CitedPassage&) const = default;
};

// Both ends are text, so page labels that are not plain numbers fit, and nothing here checks that
// first comes before last.
struct PageRange {
  std::optional<std::string> first{};
  std::optional<std::string> last{};
  bool operator==(const PageRange&) const = default;
};

// Every field may be missing, and a default-constructed value has them all unset or empty. The
// dates are PartialIsoDate, whereas cited_date in the citation records is an IsoDate.
struct NplParts {
  std::optional<std::string> npl_type{};
  std::optional<std::string> url{};
  std::optional<std::string> medium{};
  std::vector<std::string> authors{};
  std::optional<std::string> title{};
  std::optional<std::string> serial_title{};
  std::optional<std::string> book_title{};
  std::optional<std::string> volume{};
  std::optional<std::string> issue{};
  std::optional<std::string> pages_first{};
  std::optional<std::string> pages_last{};
  // A list of its own beside pages_first and pages_last; code that wants all pages has to read
  // both places.
  std::vector<PageRange> further_pages{};
  std::optional<std::string> article_id{};
  std::optional<PartialIsoDate> publication_date{};
  std::optional<PartialIsoDate> publication_end_date{};
  std::optional<std::string> edition{};
  std::optional<std::string> imprint_name{};
  std::optional<std::string> imprint_place{};
  std::optional<std::string> isbn{};
  std::optional<std::string> issn{};
  std::optional<std::string> doi{};
  std::optional<std::string> xp_number{};
  std::optional<std::string> database{};
  std::optional<std::string> accession_number{};
  std::optional<PartialIsoDate> retrieved_date{};
  std::optional<std::string> abstract_number{};
  std::optional<std::string> availability{};
  std::optional<std::string> notes{};
  bool operator==(const NplParts&) const = default;
};

// Country, number and kind are plain strings and are marked required in the record's field
// description; the others can be left unset.
struct DocumentRef {
  std::string country{};
  std::string doc_number{};
  std::string kind{};
  std::optional<std::string> name{};
  std::optional<IsoDate> date{};
  std::optional<std::string> dnum{};
  std::optional<std::string> doc_id{};
  bool operator==(const DocumentRef&) const = default;
};

// The patent reference and the two literature fields are independent optionals. The type allows
// several of them or none to be set, so test each before use.
struct CorrespondingDocument {
  std::optional<std::string> category{};
  std::optional<std::string> claims{};
  std::optional<std::string> passage{};
  std::optional<DocumentRef> patent_doc{};
  std::optional<std::string> npl_text{};
  std::optional<NplParts> npl_parts{};
  bool operator==(const CorrespondingDocument&) const = default;
};

// No single identifier is guaranteed, as every one is optional. The citations column reads
// publication_number alone and passes over a citation where it is unset or empty.
struct PatentCitation {
  std::optional<std::string> publication_number{};
  std::optional<std::string> application_number{};
  std::optional<std::string> doc_id{};
  std::optional<std::string> text{};
  std::optional<std::string> name{};
  std::optional<PartialIsoDate> date{};
  std::optional<IsoDate> cited_date{};
  std::optional<std::string> cited_phase{};
  std::optional<std::string> cited_by{};
  std::vector<std::string> also_cited_by{};
  std::optional<std::string> category{};
  std::optional<std::string> relevant_claims{};
  std::vector<CitedPassage> passages{};
  std::vector<std::string> classes{};
  std::vector<CorrespondingDocument> corresponding{};
  bool operator==(const PatentCitation&) const = default;
};

// The text is the one field the record's description marks as required; content and parts may stay
// empty beside it.
struct NplCitation {
  std::optional<std::string> id{};
  std::vector<std::string> inline_ids{};
  std::string text{};
  std::vector<Node> content{};
  // Boxed because a variant is as large as its largest alternative: stored inline, the many fields
  // of NplParts would enlarge every Citation, patents included. Test has_value() before
  // dereferencing, since an unset box holds a null pointer.
  Boxed<NplParts> parts{};
  std::optional<IsoDate> cited_date{};
  std::optional<std::string> cited_phase{};
  std::optional<std::string> cited_by{};
  std::vector<std::string> also_cited_by{};
  std::optional<std::string> category{};
  std::optional<std::string> relevant_claims{};
  std::vector<CitedPassage> passages{};
  std::vector<CorrespondingDocument> corresponding{};
  bool operator==(const NplCitation&) const = default;
};

// An element of the document's citation list: a patent or a literature citation.
enum class CitationKind : uint8_t { kPatent, kNpl };
// Indexed by the value of CitationKind: 0 gives "patent", 1 gives "npl". Enumerators, names and
// the alternatives of Citation::Variant must keep one common order.
inline constexpr std::array<std::string_view, 2> kCitationKindNames = {"patent", "npl"};

// The kind is not stored but read from the variant, so it cannot disagree with the value held: a
// PatentCitation has index 0, which is kPatent, and an NplCitation index 1, which is kNpl.
// Swapping the alternatives without the enumerators would turn the two kinds round.
struct Citation {
  using Variant = std::variant<PatentCitation, NplCitation>;
  // Default construction picks the first alternative, so a new Citation is an empty patent
  // citation.
  Variant value;
  CitationKind kind() const { return static_cast<CitationKind>(value.index()); }
  bool operator==(const Citation&) const = default;
};

}  // namespace patent_document_model
