// Rich-text notes: full documents at chosen versions in `snapshots`, batches of editing
// steps in `deltas` (a batch at version v with n steps leads to v + n), both under the
// note's key (a page id or a note cell's value id).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// The content of a new note: one empty paragraph.
inline constexpr std::string_view kEmptyNoteDoc = R"({"type":"doc","content":[{"type":"paragraph"}]})";

// (latest snapshot version, delta head), 0 for none.
Result<std::pair<int64_t, int64_t>> query_note_versions(ResearchDbConnection& db, std::string_view key);

// The larger of the latest snapshot version and the delta head.
Result<int64_t> note_head_version(ResearchDbConnection& db, std::string_view key);

// The snapshot content; version 0 is the empty note without a read.
Result<std::optional<std::string>> load_note_snapshot(ResearchDbConnection& db, std::string_view key,
                                                      int64_t version);

struct NoteSteps {
  std::vector<std::string> steps;
  std::vector<Json> client_ids;  // one per step: the id as JSON when it parses, else as text
};

// Every step after version `since`, in version order. A malformed batch fails the call.
Result<NoteSteps> read_note_deltas(ResearchDbConnection& db, std::string_view key, int64_t since);

// Deletes the page's snapshots, deltas and the page (its charts cascade).
Result<void> delete_page_cascade(ResearchDbConnection& db, std::string_view page_id);

// A note document of paragraphs from plain text: blank lines separate paragraphs,
// single line breaks become hard breaks; every paragraph gets a fresh UUID.
Json note_doc_from_text(std::string_view text);

// Appends the note's plain text: text nodes, a line break after each block node.
void note_plain_text(const Json& node, std::string& out);

}  // namespace store::localdb
