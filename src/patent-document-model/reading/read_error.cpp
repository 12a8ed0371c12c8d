// Rendering of failure paths.
#include "patent-document-model/reading/read_error.h"

#include <vector>

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model::reading {

// Renders where a read failed by following parent links from the innermost value outwards, then
// walking the collected links backwards so the outermost comes first. Root links add nothing, so
// key "claims", index 2 and key "text" give claims[2].text. Every link in the chain must still be
// alive during the call.
std::string render_path(const PathLink& link) {
  std::vector<const PathLink*> chain;
  for (const PathLink* p = &link; p != nullptr; p = p->parent) {
    if (p->kind != PathLink::Kind::kRoot) chain.push_back(p);
  }
  if (chain.empty()) return ".";
  std::string out;
  bool first = true;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const PathLink& seg = **it;
    switch (seg.kind) {
      case PathLink::Kind::kIndex:
        out += "[" + std::to_string(seg.index) + "]";
        break;
      case PathLink::Kind::kKey:
        if (!first) out += ".";
        out += escape_control(seg.key);
        break;
      case PathLink::Kind::kUnknownKey:
        if (!first) out += ".";
        out += "?";
        break;
      case PathLink::Kind::kRoot:
        break;
    }
    // An index counts as a segment too, so a key after a leading index gets its dot: [0].name.
    first = false;
  }
  return out;
}

}  // namespace patent_document_model::reading
