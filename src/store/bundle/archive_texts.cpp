// The README of a research archive, byte for byte.
#include "store/bundle/archive_texts.h"

namespace store::bundle {
namespace {

// Builds the README entry of an archive from one fixed text and one optional paragraph. The
// literals are joined with no separator, so each line carries its own newline and an empty line is
// a newline alone. The exporter writes the result as the first entry, and asks for the paragraph
// once papers or standards has at least one row. The text describes entry names and line members
// that the exporter produces, so a change on one side needs the same change on the other.
constexpr std::string_view kReadme =
    "# Vantrelo research export\n"
    "\n"
    "This archive is one research database exported from Vantrelo.\n"
    "\n"
    "## Layout\n"
    "\n"
    "- `manifest.json` gives the format, schema version, export time, database name and entry counts.\n"
    "- Each `.ndjson` file holds one record per line, one file per record type.\n"
    "- `media.ndjson` has one line per attachment: its name, mime type and path under `files/`.\n"
    "- `files/` holds the attachment bytes under their original names.\n"
    "- `events.ndjson` is the activity log: one line per recorded change to this research.\n"
    "\n"
    "## Record model\n"
    "\n"
    "Almost all per-record data lives in `values.ndjson`, where one line is a\n"
    "`(record, attribute, value)` triple:\n"
    "\n"
    "- For a product's own fields, `record` is the product id and `attribute` is either a\n"
    "  built-in field name such as `websites` or `features`, or an id from `attributes.ndjson`.\n"
    "- For a mapping (a claim chart), there is one line per charted claim. `record` is the\n"
    "  publication number of the charted patent, `attribute` is the target id (a product id,\n"
    "  or the publication number of a reference patent; a combination of reference patents\n"
    "  joins their publication numbers, sorted, with `+`), and `value` is\n"
    "  `{ kind, claim, dependsOn, matched, total, references, score }`. `kind` names what the\n"
    "  target id is (`product` or `patent`), `claim` is the claim number, and `dependsOn`,\n"
    "  present only on a dependent claim, lists the claims it depends on. The other four\n"
    "  appear once the claim is charted: how many of its elements were found in the target,\n"
    "  how many elements were assessed, the claim numbers named by each element that refers\n"
    "  to other claims, and the claim's match score, which for a dependent claim counts its\n"
    "  own elements alone and for an independent claim also the claims it refers to.\n"
    "  The chart itself is a document in `snapshots.ndjson` keyed by the line's `_id`.\n"
    "- For a note, `value.note` points at a row in `snapshots.ndjson`, which holds the body.\n"
    "\n"
    "`patents.ndjson` lists publication numbers only. Patent titles, claims and dates are not\n"
    "part of this archive; Vantrelo refetches them from the public patent corpus on import.\n";

// The leading newline makes the blank line between the two parts, as the main text already ends
// its last line. The position and time it speaks of are the `seq` and `added_at` members written
// for both tables.
constexpr std::string_view kPaperParagraph =
    "\n"
    "`papers.ndjson` lists paper ids and `standards.ndjson` lists standard ids such as\n"
    "`ietf:RFC 9114`, each with its position and the time it was added. Their titles,\n"
    "abstracts and dates are not part of this archive; Vantrelo refetches them from the paper\n"
    "and standard corpora on import.\n";

}  // namespace

// The constants are views, so the main text is copied into a string that can grow. Without the
// paragraph the README names neither papers.ndjson nor standards.ndjson, which matches an archive
// that has no such entries.
std::string readme_text(bool with_papers) {
  std::string text(kReadme);
  if (with_papers) text += kPaperParagraph;
  return text;
}

}  // namespace store::bundle
