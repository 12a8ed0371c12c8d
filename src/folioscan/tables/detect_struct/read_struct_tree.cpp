// The structure-tree walk: one depth-first pass from the tree root in
// document order, with a visited set of indirect elements (a tree that points
// back into itself is walked once), a depth cap and a node cap.
//
// Inside a table, TR starts a row and TH/TD a cell of that row; every other
// element is looked through. Everything below a cell, nested tables included,
// is that cell's content. Marked content outside a cell belongs to no table.
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "folioscan/pdf/object_id.h"
#include "folioscan/tables/detect_struct/struct_tree.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_struct {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where a kid sits: the page inherited from the nearest element with /Pg, the
// type of the element that holds it (none at the root), and its table, row
// and cell, if any.
struct Context {
  std::optional<std::uint32_t> page;
  const StructType* holder = nullptr;
  std::size_t table = kNone, row = kNone, cell = kNone;
};

class TreeWalk {
 public:
  TreeWalk(const pdf::Document& doc, StructTreeRequest request, StructTree& out)
      : doc_(doc), request_(request), out_(out) {}

  void run() {
    const auto root_dict = doc_.trailer().get("Root");
    if (!root_dict) return;
    const auto tree = root_dict->get("StructTreeRoot");
    if (!tree) return;
    const pdf::Object root = tree->resolved();
    if (!root.is_dictionary()) return;
    if (auto rm = root.get("RoleMap")) role_map_ = rm->resolved();
    if (auto pages = doc_.pages(); pages.ok())
      for (const auto& p : *pages) page_numbers_.emplace(p.id, p.number);
    const auto kids = root.get("K");
    if (!kids) return;
    visit_kids(*kids, Context{}, 0);
  }

 private:
  // True once the node cap is reached (and the walk marked cut short).
  bool full() {
    if (nodes_ < request_.max_nodes) return false;
    stop(fmt::format("more than {} nodes", request_.max_nodes));
    return true;
  }

  void stop(const std::string& why) {
    if (!out_.truncated) tables::log::detect_struct().warn("structure tree: walk cut short, {}", why);
    out_.truncated = true;
  }

  void visit_kids(const pdf::Object& k, const Context& ctx, int depth) {
    const pdf::Object v = k.resolved();
    if (v.is_array()) {
      const std::size_t n = v.size();
      for (std::size_t i = 0; i < n && !full(); ++i) visit_kid(v.at(i), ctx, depth);
    } else {
      visit_kid(k, ctx, depth);
    }
  }

  void visit_kid(const pdf::Object& kid, const Context& ctx, int depth) {
    if (full()) return;
    ++nodes_;
    const auto ref = kid.reference_id();
    const pdf::Object d = ref ? kid.resolved() : kid;
    if (auto id = d.as_integer()) {
      add_mcid(*id, ctx.page, ctx);
      return;
    }
    if (!d.is_dictionary()) return;
    if (ref && !visited_.insert(*ref).second) return;  // seen before: a cycle or a shared kid
    const auto type = name_of(d.get("Type"));
    if (type == "OBJR") return;  // an annotation or XObject, no marked content
    if (type == "MCR" || (!d.has("S") && d.has("MCID"))) {
      visit_mcr(d, ctx);
      return;
    }
    visit_element(d, ctx, depth + 1);
  }

  // Marked content in a form XObject's stream (/Stm) has no id on the page's
  // items, so it is left out.
  void visit_mcr(const pdf::Object& d, const Context& ctx) {
    if (d.has("Stm")) return;
    const auto mcid = d.get("MCID");
    if (!mcid) return;
    const auto id = mcid->resolved().as_integer();
    if (!id) return;
    const auto own = page_of(d);
    add_mcid(*id, own ? own : ctx.page, ctx);
  }

  void visit_element(const pdf::Object& d, const Context& parent, int depth) {
    if (depth > kMaxStructDepth) {
      stop(fmt::format("elements nested deeper than {}", kMaxStructDepth));
      return;
    }
    const auto s = name_of(d.get("S"));
    if (!s) return;
    Context ctx = parent;
    if (auto p = page_of(d)) ctx.page = p;
    const StructType& type = resolve_type(*s);
    ctx.holder = &type;
    const bool in_cell = ctx.cell != kNone;
    if (request_.tables && !in_cell) {
      if (type.kind == StructKind::Table) {
        ctx.table = out_.tables.size();
        ctx.row = kNone;
        out_.tables.emplace_back();
      } else if (type.kind == StructKind::TR && ctx.table != kNone) {
        ctx.row = out_.tables[ctx.table].rows.size();
        out_.tables[ctx.table].rows.emplace_back();
      } else if ((type.kind == StructKind::TH || type.kind == StructKind::TD) && ctx.row != kNone) {
        auto& row = out_.tables[ctx.table].rows[ctx.row];
        ctx.cell = row.size();
        row.push_back(StructCell{{}, type.kind == StructKind::TH});
      }
    }
    if (auto k = d.get("K")) visit_kids(*k, ctx, depth);
  }

  void add_mcid(std::int64_t mcid, std::optional<std::uint32_t> page, const Context& ctx) {
    if (!page) return;  // content that names no page cannot be matched
    if (ctx.cell != kNone) out_.tables[ctx.table].rows[ctx.row][ctx.cell].content.push_back(McidRef{mcid, *page});
    if (request_.roles && ctx.holder) out_.roles[*page].try_emplace(mcid, *ctx.holder);
  }

  std::optional<std::uint32_t> page_of(const pdf::Object& d) const {
    const auto id = d.reference_entry("Pg");
    if (!id) return std::nullopt;
    const auto it = page_numbers_.find(*id);
    if (it == page_numbers_.end()) return std::nullopt;
    return it->second;
  }

  static std::optional<std::string> name_of(const std::optional<pdf::Object>& o) {
    if (!o) return std::nullopt;
    return o->resolved().name_bytes();
  }

  // A standard name stands for itself; another name follows the role map until
  // it reaches a standard one, and stays an `Other` type when it does not.
  const StructType& resolve_type(const std::string& name) {
    if (auto it = types_.find(name); it != types_.end()) return it->second;
    std::string cur = name;
    std::set<std::string> seen;
    for (int step = 0; step < kMaxRoleMapSteps && !standard_struct_kind(cur); ++step) {
      if (!role_map_.is_dictionary() || !seen.insert(cur).second) break;
      const auto next = name_of(role_map_.get(cur));
      if (!next) break;
      cur = *next;
    }
    StructType t = standard_struct_kind(cur) ? struct_type_of(cur) : struct_type_of(name);
    return types_.emplace(name, std::move(t)).first->second;
  }

  const pdf::Document& doc_;
  StructTreeRequest request_;
  StructTree& out_;
  pdf::Object role_map_;
  std::unordered_map<pdf::ObjectId, std::uint32_t, pdf::ObjectIdHash> page_numbers_;
  std::unordered_set<pdf::ObjectId, pdf::ObjectIdHash> visited_;
  std::unordered_map<std::string, StructType> types_;
  std::size_t nodes_ = 0;
};

}  // namespace

StructTree read_struct_tree(const pdf::Document& doc, StructTreeRequest request) {
  StructTree out;
  TreeWalk(doc, request, out).run();
  std::erase_if(out.tables, [](const StructTable& t) { return t.rows.empty(); });
  auto& log = tables::log::detect_struct();
  if (log.should_log(spdlog::level::debug)) {
    std::size_t ids = 0;
    for (const auto& [page, roles] : out.roles) ids += roles.size();
    log.debug("structure tree: {} tables, {} pages with roles ({} marked-content ids)", out.tables.size(),
              out.roles.size(), ids);
  }
  return out;
}

PageStructTables struct_tables_by_page(const std::vector<StructTable>& tables) {
  PageStructTables out;
  for (const auto& t : tables) {
    std::map<std::uint32_t, StructTable> parts;
    for (const auto& row : t.rows) {
      std::set<std::uint32_t> pages;
      for (const auto& cell : row)
        for (const auto& ref : cell.content) pages.insert(ref.page);
      std::size_t listed = 0;
      for (auto it = pages.begin(); it != pages.end() && listed < kMaxRowPages; ++it, ++listed)
        parts[*it].rows.push_back(row);
    }
    for (auto& [page, part] : parts) out[page].push_back(std::move(part));
  }
  return out;
}

PageStructTables read_struct_tables(const pdf::Document& doc) {
  return struct_tables_by_page(read_struct_tree(doc, StructTreeRequest{true, false}).tables);
}

}  // namespace folioscan::tables::detect_struct
