// Records of the document-text model (abstract, description, claims, inline
// text) and its three tagged values: Block, Node and ClaimContent.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "patent-document-model/boxed.h"
#include "patent-document-model/enums.h"
#include "patent-document-model/values.h"

namespace patent_document_model {

// Members of type std::vector<Node> have no `{}` initializer (they start empty all
// the same): clang instantiates the vector's constexpr constructor at such an
// initializer, while Node is still incomplete, and refuses it.
struct Node;

// One run of inline text with its styling. An empty optional means the value was not given, which
// differs from an empty string or a level of 0. Equality goes member by member, and marks compares
// in order, so bold then italic is not equal to italic then bold.
struct Text {
  std::string text{};
  std::vector<Mark> marks{};
  std::optional<std::string> underline_style{};
  std::optional<std::string> overline_style{};
  std::optional<uint8_t> script_level{};
  std::optional<Change> change{};
  bool operator==(const Text&) const = default;
};

// Figure and claim references share this record and nothing in it says which one it is. Only the
// position in Node::Variant tells them apart, so keep the kind when taking a Reference out of its
// node.
struct Reference {
  std::vector<std::string> ids{};
  std::vector<Node> content;
  bool operator==(const Reference&) const = default;
};

struct Patcit {
  std::optional<std::string> id{};
  std::optional<std::string> dnum{};
  std::optional<std::string> dnum_type{};
  std::vector<Node> content;
  bool operator==(const Patcit&) const = default;
};

struct Nplcit {
  std::optional<std::string> id{};
  std::optional<std::string> url{};
  std::vector<Node> content;
  bool operator==(const Nplcit&) const = default;
};

struct Pre {
  std::vector<Node> content;
  bool operator==(const Pre&) const = default;
};

// The same marker type is an alternative of Node, Block and ClaimContent, so a page change can be
// recorded at each of these levels.
struct Page {
  uint32_t n{};
  bool operator==(const Page&) const = default;
};

// Carries no content of its own. end has no absent state and starts as kLead, the first
// enumerator, so a tail marker must set it explicitly.
struct Section {
  std::string name{};
  std::optional<std::string> label{};
  SectionEnd end{};
  bool operator==(const Section&) const = default;
};

struct Heading {
  std::optional<std::string> id{};
  std::optional<uint32_t> level{};
  std::vector<Node> content;
  bool operator==(const Heading&) const = default;
};

struct Paragraph {
  std::optional<std::string> id{};
  std::optional<std::string> num{};
  std::vector<Node> content;
  bool operator==(const Paragraph&) const = default;
};

// Node has no ClaimText alternative, so one claim text cannot contain another. A claim is a flat
// sequence, and depth is the only field here that can hold nesting.
struct ClaimText {
  std::optional<uint8_t> depth{};
  std::vector<Node> content;
  bool operator==(const ClaimText&) const = default;
};

// The alternative behind kBreak. It has no members, so two of them are equal in every case.
struct Empty {
  bool operator==(const Empty&) const = default;
};

struct Cell {
  std::optional<std::string> id{};
  // The trailing underscore is needed because char is a keyword.
  std::optional<std::string> char_{};
  std::optional<uint32_t> colspan{};
  std::optional<uint32_t> rowspan{};
  // Align has no enumerator for left and VAlign none for top, so an empty optional is the one
  // state left for a cell with neither of the listed values.
  std::optional<Align> align{};
  std::optional<VAlign> valign{};
  std::vector<Node> content;
  bool operator==(const Cell&) const = default;
};

// head and body are lists of rows, so body[2][0] is the first cell of the third row. Nothing ties
// the row lengths to each other or to the sizes of widths and chars; check bounds before using one
// index across them.
struct TableGroup {
  std::vector<std::string> widths{};
  std::vector<std::string> chars{};
  std::vector<std::vector<Cell>> head{};
  std::vector<std::vector<Cell>> body{};
  bool operator==(const TableGroup&) const = default;
};

// Content is a list of nodes and a node may itself hold a List, which is how lists nest.
struct ListItem {
  std::optional<std::string> id{};
  std::optional<std::string> num{};
  std::vector<Node> content;
  bool operator==(const ListItem&) const = default;
};

struct List {
  std::optional<std::string> id{};
  bool ordered{};
  std::optional<std::string> style{};
  std::vector<ListItem> items{};
  bool operator==(const List&) const = default;
};

struct DefinitionItem {
  std::vector<Node> term;
  std::vector<Node> content;
  bool operator==(const DefinitionItem&) const = default;
};

struct DefinitionList {
  std::optional<std::string> id{};
  std::vector<DefinitionItem> items{};
  bool operator==(const DefinitionList&) const = default;
};

// Holds no nodes, so it is complete here and the table, formula and chemistry records below can
// keep it by value.
struct Image {
  std::optional<std::string> id{};
  std::string file{};
  std::optional<JsonNumber> width{};
  std::optional<JsonNumber> height{};
  std::optional<std::string> kind{};
  std::optional<std::string> alt{};
  bool inline_{};
  std::optional<Change> change{};
  bool operator==(const Image&) const = default;
};

// A table may hold an image, cell groups, both or neither; the type does not make them exclusive.
struct Table {
  std::optional<std::string> id{};
  std::optional<std::string> num{};
  std::optional<std::string> frame{};
  bool page_wide{};
  std::optional<std::string> orientation{};
  std::optional<std::string> style{};
  std::vector<Node> title;
  std::optional<Image> image{};
  std::vector<TableGroup> groups{};
  bool operator==(const Table&) const = default;
};

// A tree held by value: copying a node copies everything below it. The children initializer is
// allowed, unlike those of the Node vectors, because a member initializer is read with its own
// class already complete.
struct MathNode {
  std::string name{};
  // The map keeps attributes sorted by name, so the order in which they were added affects neither
  // iteration nor equality.
  std::map<std::string, std::string> attrs{};
  std::optional<std::string> text{};
  std::vector<MathNode> children{};
  bool operator==(const MathNode&) const = default;
};

// The math tree, image, source file and content are independent of each other; code that reads a
// formula must expect several of them, or none.
struct Formula {
  std::optional<std::string> id{};
  std::optional<std::string> num{};
  // The enumeration has the single value kBlock, so this is in effect a yes or no.
  std::optional<FormulaDisplay> display{};
  std::optional<MathNode> math{};
  std::optional<Image> image{};
  std::optional<std::string> source_file{};
  std::vector<Node> content;
  std::optional<Change> change{};
  bool operator==(const Formula&) const = default;
};

struct Chemistry {
  std::optional<std::string> id{};
  std::optional<std::string> num{};
  std::optional<Image> image{};
  std::optional<std::string> cdx_file{};
  std::optional<std::string> mol_file{};
  std::optional<Change> change{};
  bool operator==(const Chemistry&) const = default;
};

// Inline text: one of 14 kinds; `figref` and `claimref` both carry a Reference.
enum class NodeKind : uint8_t {
  // The order must match the alternatives of Node::Variant, because kind() casts the variant index
  // straight to this type. Add or move a kind in the enumeration, the name table and the variant
  // together.
  kText, kBreak, kPage, kFigref, kClaimref, kPatcit, kNplcit, kImage, kFormula, kChemistry, kList,
  kDefinitionList, kTable, kPre,
};
// Indexed by NodeKind. A name too many does not compile, but a missing one leaves an empty last
// entry without an error.
inline constexpr std::array<std::string_view, 14> kNodeKindNames = {
    "text", "break", "page", "figref", "claimref", "patcit", "nplcit", "image", "formula",
    "chemistry", "list", "definitionList", "table", "pre"};

struct Node {
  // The large, rare kinds are boxed so that a node stays the size of a text run.
  using Variant = std::variant<Text, Empty, Page, Reference, Reference, Patcit, Nplcit, Boxed<Image>,
                               Boxed<Formula>, Boxed<Chemistry>, List, DefinitionList, Boxed<Table>, Pre>;
  // Reference is listed twice, so access by type does not compile for it: use std::get<3> for a
  // figref and std::get<4> for a claimref, and std::in_place_index to build one. A default node is
  // an empty Text, the first alternative.
  Variant value;
  // A variant left without a value by a throwing assignment has the index npos, which narrows to
  // 255 and matches no enumerator.
  NodeKind kind() const { return static_cast<NodeKind>(value.index()); }
  // The variant compares its index before its content, so a figref and a claimref with the same
  // ids and content are unequal.
  bool operator==(const Node&) const = default;
};

// Block text (abstract, description): headings, paragraphs and markers.
enum class BlockKind : uint8_t { kHeading, kParagraph, kPage, kSection };
// Same order as BlockKind and the alternatives of Block::Variant; all three change together.
inline constexpr std::array<std::string_view, 4> kBlockKindNames = {"heading", "paragraph", "page", "section"};

struct Block {
  using Variant = std::variant<Heading, Paragraph, Page, Section>;
  // The four types are distinct, so access by type, such as std::get<Paragraph>, works here,
  // unlike for a Reference in a Node.
  Variant value;
  BlockKind kind() const { return static_cast<BlockKind>(value.index()); }
  bool operator==(const Block&) const = default;
};

// One element of a claim's content.
enum class ClaimContentKind : uint8_t { kClaimText, kPage };
inline constexpr std::array<std::string_view, 2> kClaimContentKindNames = {"claimText", "page"};

// Follows the same scheme as Block: the variant index is the kind, so kClaimText must stay at 0
// and kPage at 1.
struct ClaimContent {
  using Variant = std::variant<ClaimText, Page>;
  Variant value;
  ClaimContentKind kind() const { return static_cast<ClaimContentKind>(value.index()); }
  bool operator==(const ClaimContent&) const = default;
};

}  // namespace patent_document_model
