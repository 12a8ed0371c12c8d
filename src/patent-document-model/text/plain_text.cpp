// Rendering of nodes, claims and blocks as plain text.
#include "patent-document-model/text/plain_text.h"

#include <vector>

#include "patent-document-model/text/white_space.h"

namespace patent_document_model::text {
namespace {

constexpr std::string_view kLine = "\n";
constexpr std::string_view kField = "\t";
constexpr std::string_view kBlockSeparator = "\n\n";

// An empty optional never equals a value, so content without a change mark counts as kept.
bool deleted(const std::optional<Change>& change) { return change == Change::kDeleted; }

// Appends part to out, after separator when out already holds a part. The
// first part becomes out itself: most claims and blocks have only one.
void join(std::string& out, bool& first, std::string_view separator, std::string&& part) {
  if (first) {
    out = std::move(part);
  } else {
    out += separator;
    out += part;
  }
  first = false;
}

// Trims the rendered text inside its own buffer. The offset of the kept part is taken before any
// erase, because `kept` points into `text`, and the tail goes first so that the offset still
// holds. For " ab \n" the offset is 1 and the length 2: erase(3) leaves " ab", then erase(0, 1)
// leaves "ab". For text that is all white space the offset equals the size, so the first erase
// removes nothing and the second everything.
std::string trimmed_plain_text(std::span<const Node> nodes) {
  std::string text = nodes_plain_text(nodes);
  std::string_view kept = trim_white_space(text);
  size_t begin = static_cast<size_t>(kept.data() - text.data());
  text.erase(begin + kept.size());
  text.erase(0, begin);
  return text;
}

// One line for each non-empty item, without bullet or indent. A nested list arrives already set
// off by line feeds, and trimming the item removes the last one: "a" holding a list of b and c
// gives "a\nb\nc".
std::string list_text(const List& list) {
  std::string out;
  bool first = true;
  for (const ListItem& item : list.items) {
    std::string text = trimmed_plain_text(item.content);
    if (!text.empty()) join(out, first, kLine, std::move(text));
  }
  return out;
}

// One line for each item, term and definition parted by a tab. The tab appears only when both have
// text, so an item with one of them has no stray tab at either end.
std::string definition_list_text(const DefinitionList& list) {
  std::string out;
  bool first = true;
  for (const DefinitionItem& item : list.items) {
    std::string line;
    bool first_field = true;
    std::string term = trimmed_plain_text(item.term);
    if (!term.empty()) join(line, first_field, kField, std::move(term));
    std::string definition = trimmed_plain_text(item.content);
    if (!definition.empty()) join(line, first_field, kField, std::move(definition));
    if (!line.empty()) join(out, first, kLine, std::move(line));
  }
  return out;
}

// Adds a row as one line of tab-separated cells. Unlike the fields of a definition list, empty
// cells keep their place so that columns stay aligned: "a", "", "c" gives "a\t\tc". A row without
// any text, or without cells, adds no line at all.
void append_row(const std::vector<Cell>& row, std::string& out, bool& first) {
  std::vector<std::string> cells;
  cells.reserve(row.size());
  bool any = false;
  for (const Cell& cell : row) {
    cells.push_back(trimmed_plain_text(cell.content));
    any = any || !cells.back().empty();
  }
  if (!any) return;
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += kField;
    line += cells[i];
  }
  join(out, first, kLine, std::move(line));
}

// The title, when it has text, is the first line. `first` is shared with append_row, so whichever
// line comes first, title or row, gets no line feed before it.
std::string table_text(const Table& table) {
  std::string out;
  bool first = true;
  std::string title = trimmed_plain_text(table.title);
  if (!title.empty()) join(out, first, kLine, std::move(title));
  for (const TableGroup& group : table.groups) {
    for (const auto& row : group.head) append_row(row, out, first);
    for (const auto& row : group.body) append_row(row, out, first);
  }
  return out;
}

// Only line feeds leave the ends: spaces, tabs and carriage returns stay.
std::string pre_text(const Pre& pre) {
  std::string text = nodes_plain_text(pre.content);
  size_t begin = text.find_first_not_of('\n');
  // Empty text or nothing but line feeds: substr below would throw with npos as its start.
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of('\n');
  // For "\n  x \n\n" begin is 1 and end is 4, which keeps the four bytes "  x ".
  return text.substr(begin, end - begin + 1);
}

// The math tree is preferred, and the formula's content is the fallback when there is no tree or
// the tree holds no text. The two are never both added.
void append_formula(const Formula& formula, std::string& out) {
  if (deleted(formula.change)) return;
  if (formula.math) {
    // `out` already holds the caller's text, so growth, not emptiness, tells whether the math gave
    // anything.
    size_t before = out.size();
    append_math_text(*formula.math, out);
    if (out.size() != before) return;
  }
  append_plain_text(formula.content, out);
}

// Inline kinds add their text directly to `out`; lists, tables and preformatted text are built
// apart and then set off. Nested content comes back here through append_plain_text, so each level
// of nesting adds stack depth.
void append_node(const Node& node, std::string& out) {
  switch (node.kind()) {
    case NodeKind::kText: {
      const Text& text = std::get<Text>(node.value);
      if (!deleted(text.change)) out += text.text;
      return;
    }
    case NodeKind::kBreak: out += kLine; return;
    // Indexes 3 here and 4 below must follow the order of the alternatives in the node's variant;
    // a mismatch makes std::get throw.
    case NodeKind::kFigref: append_plain_text(std::get<3>(node.value).content, out); return;
    case NodeKind::kClaimref: append_plain_text(std::get<4>(node.value).content, out); return;
    case NodeKind::kPatcit: append_plain_text(std::get<Patcit>(node.value).content, out); return;
    case NodeKind::kNplcit: append_plain_text(std::get<Nplcit>(node.value).content, out); return;
    case NodeKind::kFormula: {
      const auto& formula = std::get<Boxed<Formula>>(node.value);
      if (formula) append_formula(*formula, out);
      return;
    }
    case NodeKind::kList: append_set_off(list_text(std::get<List>(node.value)), out); return;
    case NodeKind::kDefinitionList:
      append_set_off(definition_list_text(std::get<DefinitionList>(node.value)), out);
      return;
    case NodeKind::kTable: {
      const auto& table = std::get<Boxed<Table>>(node.value);
      // An empty box still adds its two line feeds, so the text before and after it does not run
      // together.
      append_set_off(table ? table_text(*table) : std::string(), out);
      return;
    }
    case NodeKind::kPre: append_set_off(pre_text(std::get<Pre>(node.value)), out); return;
    case NodeKind::kPage:
    case NodeKind::kImage:
    case NodeKind::kChemistry: return;
  }
}

}  // namespace

void append_plain_text(std::span<const Node> nodes, std::string& out) {
  for (const Node& node : nodes) append_node(node, out);
}

std::string nodes_plain_text(std::span<const Node> nodes) {
  std::string out;
  append_plain_text(nodes, out);
  return out;
}

void append_math_text(const MathNode& math, std::string& out) {
  if (math.text) out += *math.text;
  for (const MathNode& child : math.children) append_math_text(child, out);
}

void append_set_off(std::string_view text, std::string& out) {
  out += kLine;
  out += text;
  out += kLine;
}

std::string claim_plain_text(std::span<const ClaimContent> content) {
  std::string out;
  bool first = true;
  for (const ClaimContent& element : content) {
    // Other kinds of claim content are skipped and leave no blank line.
    if (element.kind() != ClaimContentKind::kClaimText) continue;
    std::string text = trimmed_plain_text(std::get<ClaimText>(element.value).content);
    if (!text.empty()) join(out, first, kLine, std::move(text));
  }
  return out;
}

// Headings and paragraphs are treated alike. Blocks of other kinds and blocks without text add no
// separator either: heading "A", an empty paragraph and paragraph "B" give "A\n\nB".
std::string blocks_plain_text(std::span<const Block> blocks) {
  std::string out;
  bool first = true;
  for (const Block& block : blocks) {
    std::span<const Node> content;
    if (block.kind() == BlockKind::kHeading) {
      content = std::get<Heading>(block.value).content;
    } else if (block.kind() == BlockKind::kParagraph) {
      content = std::get<Paragraph>(block.value).content;
    } else {
      continue;
    }
    std::string text = trimmed_plain_text(content);
    if (!text.empty()) join(out, first, kBlockSeparator, std::move(text));
  }
  return out;
}

}  // namespace patent_document_model::text
