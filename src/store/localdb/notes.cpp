// Note versions, steps and plain-text conversions.
#include "store/localdb/notes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/text/unicode_text.h"

namespace store::localdb {
namespace {

// Keeps a note's history as numbered snapshots and step batches, and converts between plain text
// and note documents. A version counts steps, so a batch ends at its own version plus its array
// length, and a note's head is the larger of that end and the newest snapshot. Incoming text is
// split into lines, grouped into blocks and made into paragraph nodes; outgoing text is gathered
// by a depth-first walk. MAX over no rows is NULL and is read as 0, the version whose content is
// the built-in empty document.
Result<int64_t> optional_max(ResearchDbConnection& db, std::string_view sql, std::string_view key) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(sql));
  TRY_ASSIGN(std::optional<int64_t> value,
             statement.query_row({key}, [](const sqlite::Row& row) { return row.optional_int64(0); }));
  return value.value_or(0);
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The pieces are views into text, so its buffer must outlive them. Text with n line breaks gives n
// + 1 pieces: "a\n" gives "a" and an empty piece, and empty text gives one empty piece.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

Json paragraph_of(const std::string& block) {
  Json content = Json::array();
  auto lines = split_lines(block);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines, never before the first, so "a\nb" becomes text, hardBreak, text.
    if (i > 0) content.push_back(Json{{"type", "hardBreak"}});
    if (!lines[i].empty()) content.push_back(Json{{"type", "text"}, {"text", std::string(lines[i])}});
  }
  Json paragraph = Json::object();
  paragraph["type"] = "paragraph";
  paragraph["attrs"] = Json{{"id", new_uuid_v4()}};
  paragraph["content"] = std::move(content);
  return paragraph;
}

bool is_block_type(const std::string& type) {
  return type == "heading" || type == "paragraph" || type == "codeBlock" || type == "blockquote" ||
         type == "listItem" || type == "tableRow";
}

}  // namespace

// One statement reads both aggregates, so the two numbers belong to the same state of the file.
// They stay apart here, where note_head_version merges them.
Result<std::pair<int64_t, int64_t>> query_note_versions(ResearchDbConnection& db, std::string_view key) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT (SELECT MAX(version) FROM snapshots WHERE key = ?1),\n"
                               "(SELECT MAX(version + json_array_length(steps)) FROM deltas WHERE key = ?1)"));
  return statement.query_row({key}, [](const sqlite::Row& row) -> Result<std::pair<int64_t, int64_t>> {
    TRY_ASSIGN(std::optional<int64_t> snapshot, row.optional_int64(0));
    TRY_ASSIGN(std::optional<int64_t> head, row.optional_int64(1));
    return std::pair<int64_t, int64_t>(snapshot.value_or(0), head.value_or(0));
  });
}

Result<int64_t> note_head_version(ResearchDbConnection& db, std::string_view key) {
  TRY_ASSIGN(int64_t snapshot, optional_max(db, "SELECT MAX(version) FROM snapshots WHERE key = ?1", key));
  TRY_ASSIGN(int64_t head,
             optional_max(db, "SELECT MAX(version + json_array_length(steps)) FROM deltas WHERE key = ?1", key));
  // With a snapshot at 10 and a last batch of 3 steps at version 12, the head is 15; with a
  // snapshot at 20 it is 20.
  return std::max(snapshot, head);
}

Result<std::optional<std::string>> load_note_snapshot(ResearchDbConnection& db, std::string_view key,
                                                      int64_t version) {
  // Answered before a statement is prepared, so a note without stored rows, whose head is 0, still
  // has content to load.
  if (version == 0) return std::optional<std::string>(std::string(kEmptyNoteDoc));
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT content FROM snapshots WHERE key = ?1 AND version = ?2"));
  return statement.query_optional({key, version}, [](const sqlite::Row& row) { return row.text(0); });
}

Result<NoteSteps> read_note_deltas(ResearchDbConnection& db, std::string_view key, int64_t since) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT version, clientId, steps FROM deltas WHERE key = ?1 ORDER BY version"));
  NoteSteps out;
  TRY_VOID(statement.for_each({key}, [&](const sqlite::Row& row) -> Result<void> {
    TRY_ASSIGN(int64_t version, row.int64(0));
    TRY_ASSIGN(std::string client, row.text(1));
    TRY_ASSIGN(std::string steps_text, row.text(2));
    TRY_ASSIGN(Json steps, parse_doc(steps_text));
    // Checked before the test against since, so a malformed batch fails the call even when all its
    // steps are older than the caller asked for.
    if (!steps.is_array() || !std::all_of(steps.begin(), steps.end(), [](const Json& s) { return s.is_string(); })) {
      return base::Err(StoreError::io("note steps are not an array of strings"));
    }
    auto count = static_cast<int64_t>(steps.size());
    // A batch at version v with n steps leads to versions v + 1 to v + n, so one that ends at or
    // before since adds nothing.
    if (version + count <= since) return base::Ok();
    // Parsing without exceptions lets an id that is not JSON fall back to its text: 42 becomes a
    // number, abc stays a string.
    Json client_id = Json::parse(client, nullptr, false);
    if (client_id.is_discarded()) client_id = client;
    // Starts inside a batch that straddles since: with version 10, 5 steps and since 12, i starts
    // at 2 and the steps leading to 13, 14 and 15 are taken. For a batch that starts after since
    // the difference is negative, and the max starts it at its first step.
    for (int64_t i = std::max<int64_t>(0, since - version); i < count; ++i) {
      out.steps.push_back(steps[static_cast<std::size_t>(i)].get<std::string>());
      out.client_ids.push_back(client_id);
    }
    return base::Ok();
  }));
  return out;
}

// The deletes open no transaction here, and a failure returns before the later ones run, so a
// caller that needs all or nothing must supply the transaction.
Result<void> delete_page_cascade(ResearchDbConnection& db, std::string_view page_id) {
  TRY_VOID(db.execute_cached("DELETE FROM snapshots WHERE key = ?1", {page_id}));
  TRY_VOID(db.execute_cached("DELETE FROM deltas WHERE key = ?1", {page_id}));
  TRY_VOID(db.execute_cached("DELETE FROM pages WHERE id = ?1", {page_id}));
  return base::Ok();
}

Json note_doc_from_text(std::string_view text) {
  Json paragraphs = Json::array();
  std::vector<std::string_view> block;
  auto flush = [&] {
    if (block.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (i) joined += '\n';
      joined += block[i];
    }
    block.clear();
    std::string trimmed = trim_white_space(joined);
    if (!trimmed.empty()) paragraphs.push_back(paragraph_of(trimmed));
  };
  for (std::string_view line : split_lines(text)) {
    if (is_blank_line(line)) {
      flush();
    } else {
      block.push_back(line);
    }
  }
  // The last block has no blank line after it to flush it. Text without content gives a doc with
  // an empty content array, not the single empty paragraph of kEmptyNoteDoc.
  flush();
  Json doc = Json::object();
  doc["type"] = "doc";
  doc["content"] = std::move(paragraphs);
  return doc;
}

namespace {

// Nesting past this is not a document the editor makes; deeper nodes are not walked,
// so a hostile note cannot exhaust the stack.
constexpr int kMaxNoteDepth = 512;

void append_plain_text(const Json& node, std::string& out, int depth) {
  if (!node.is_object() || depth > kMaxNoteDepth) return;
  auto type = node.find("type");
  bool typed = type != node.end() && type->is_string();
  if (typed && *type == "text") {
    auto text = node.find("text");
    if (text != node.end() && text->is_string()) out += text->get_ref<const std::string&>();
  }
  auto content = node.find("content");
  if (content != node.end() && content->is_array()) {
    for (const auto& child : *content) append_plain_text(child, out, depth + 1);
  }
  // Added after the children, so nested blocks each end their own line: a listItem holding one
  // paragraph ends in two line breaks.
  if (typed && is_block_type(type->get_ref<const std::string&>())) out += '\n';
}

}  // namespace

void note_plain_text(const Json& node, std::string& out) { append_plain_text(node, out, 0); }

}  // namespace store::localdb
