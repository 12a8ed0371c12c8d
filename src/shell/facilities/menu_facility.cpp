/*
 * Keeps menus as a tree of shared MenuNode objects and turns it into GTK widgets when it has to be
 * shown. Calls from the page build nodes with make_node and add_children or work on one node
 * through state, with menu_mutex guarding the tree. Bars are not edited in place: after a change
 * from the page, refresh_bars rebuilds on the main thread the bars that set_bar registered. Clicks
 * come back through activated, which sends the item's id to its handler. The registry of bars has
 * its own mutex, not held together with menu_mutex.
 */
#include "shell/facilities/menu_facility.h"

#include <gtk/gtk.h>

#include "framework/gtk/main_thread.h"
#include "shell/facilities/facility_window.h"
#include "shell/facilities/menu_model.h"

namespace shell::facilities {

namespace {

using framework::gtk::WebviewWindow;
using Node = std::shared_ptr<MenuNode>;

// Levels below the root: make_node starts at 0, so depth 16 is accepted and 17 refused.
constexpr std::size_t kMaxMenuDepth = 16;
// Counts one parent's direct children, not the whole tree.
constexpr std::size_t kMaxMenuItems = 10000;

// Which window shows which menu as its bar, so that a change is shown there too.
struct WindowMenus {
  std::mutex mutex;
  // Weak pointers, so the registry keeps neither closed windows nor dropped menus alive; an entry
  // may have expired and must be locked before use.
  std::vector<std::pair<std::weak_ptr<WebviewWindow>, std::weak_ptr<MenuNode>>> bars;
};

WindowMenus& window_menus() {
  static WindowMenus menus;
  return menus;
}

// The number comes first here. The answers of `items`, `get` and `remove_at` carry only id and
// kind, since a child need not have a number.
Json ref_json(framework::AppHandle& app, const Node& node, framework::ResourceId rid) {
  (void)app;
  return Json::array({rid, node->id, kind_name(node->kind)});
}

// The pointer is shared, so the node lives through the call even if its number is released
// meanwhile.
base::Result<Node, std::string> node_arg(FacilityCall& call, std::string_view key = "rid") {
  auto rid = rid_arg(call.args, key);
  if (!rid.ok()) return base::Err(rid.error());
  auto node = resources(call.app).get<MenuNode>(*rid);
  if (!node) return base::Err("menu item " + std::to_string(*rid) + " not found");
  return node;
}

// Whether `node` is `target` or holds it, within the depth limit (deeper counts as held).
bool holds(const Node& node, const MenuNode* target, std::size_t depth) {
  // Started at depth 0, the walk looks at levels 0 to 16 and gives up at 17. The caller must hold
  // menu_mutex, because children is read at each level.
  if (node.get() == target || depth > kMaxMenuDepth) return true;
  for (const auto& c : node->children) {
    if (holds(c, target, depth + 1)) return true;
  }
  return false;
}

// Handler and id are copied under the lock and sent after it is released, so sending does not hold
// up work on the tree. A check item is flipped first, so a page that asks `is_checked` on
// receiving the id gets the new value.
void activated(const Node& node) {
  std::optional<framework::Channel> handler;
  std::string id;
  {
    std::lock_guard lock(menu_mutex());
    handler = node->handler;
    id = node->id;
    if (node->kind == MenuKind::Check) node->checked = !node->checked;
  }
  if (handler) handler->send(Json(id));
}

// Main thread: shows the menu as the window's bar, built afresh from the model.
void show_bar(WebviewWindow& window, const Node& menu) {
  // Held through the build, which reads the same nodes that calls from the page change.
  std::lock_guard lock(menu_mutex());
  GtkAccelGroup* keys = gtk_accel_group_new();
  window.set_menu_bar(build_gtk_menu_bar(menu, activated, keys), keys);
  g_object_unref(keys);
}

// After a change: rebuild the bars that show a menu.
void refresh_bars() {
  // The bars are looked up when the posted work runs, not now, so a window destroyed in between is
  // skipped.
  framework::gtk::post_to_main([] {
    // Live entries are copied out first: the shared pointers keep window and menu alive during the
    // rebuild, and the registry's mutex is free again before show_bar takes menu_mutex. All live
    // bars are rebuilt, whether or not the changed node is in them.
    std::vector<std::pair<std::shared_ptr<WebviewWindow>, Node>> live;
    {
      std::lock_guard lock(window_menus().mutex);
      for (const auto& [w, m] : window_menus().bars) {
        auto window = w.lock();
        auto menu = m.lock();
        if (window && menu && !window->destroyed()) live.emplace_back(window, menu);
      }
    }
    for (const auto& [window, menu] : live) show_bar(*window, menu);
  });
}

// Declared early because make_node and add_children call each other for nested items.
base::Result<Node, std::string> make_node(FacilityCall& call, const Json& spec, std::size_t depth);

// Works in two phases: the items are resolved or built first, then checked and inserted under one
// lock, so a bad item leaves the parent unchanged. `depth` is the parent's level; without `at` the
// items go to the end.
base::Result<void, std::string> add_children(FacilityCall& call, const Node& parent, const Json& items,
                                             std::size_t depth, std::optional<std::size_t> at) {
  if (!items.is_array()) return base::Err(std::string("invalid args `items`: expected a list"));
  std::vector<Node> nodes;
  for (const auto& item : items) {
    Node child;
    if (item.is_number_unsigned()) {
      // A number links the existing node instead of copying it, so one item can stand in several
      // menus and a change to it shows in each.
      child = resources(call.app).get<MenuNode>(static_cast<framework::ResourceId>(item.get<std::uint64_t>()));
      if (!child) return base::Err(std::string("menu item not found"));
    } else {
      // Called without menu_mutex, since an item with its own items comes back into add_children,
      // which takes the lock.
      auto made = make_node(call, item, depth + 1);
      if (!made.ok()) return base::Err(made.error());
      child = *made;
    }
    if (child->kind == MenuKind::Menu) return base::Err(std::string("a menu cannot be an item"));
    nodes.push_back(child);
  }
  std::lock_guard lock(menu_mutex());
  if (parent->kind != MenuKind::Menu && parent->kind != MenuKind::Submenu) {
    return base::Err(std::string("only menus and submenus hold items"));
  }
  if (parent->children.size() + nodes.size() > kMaxMenuItems) return base::Err(std::string("too many items"));
  // Checked under the same lock as the insert, so no other call can close a cycle in between. If
  // submenu A holds B, adding A to B finds B inside A and is refused.
  for (const auto& n : nodes) {
    if (holds(n, parent.get(), 0)) return base::Err(std::string("a menu cannot hold itself"));
  }
  // A position past the end is pulled back to it: 9 in a menu of 3 inserts at 3.
  std::size_t pos = at ? std::min(*at, parent->children.size()) : parent->children.size();
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(pos), nodes.begin(), nodes.end());
  return base::Ok();
}

// {"kind", "id"?, "text"?, "enabled"?, "checked"?, "accelerator"?, "icon"?, "item"?, "items"?}
base::Result<Node, std::string> make_node(FacilityCall& call, const Json& spec, std::size_t depth) {
  if (depth > kMaxMenuDepth) return base::Err(std::string("the menu is nested too deep"));
  if (!spec.is_object()) return base::Err(std::string("invalid args: expected a menu item"));
  auto node = std::make_shared<MenuNode>();
  // A missing or non-string kind means a plain item; an unknown name is refused. spec is const,
  // and indexing an absent key of a const Json is undefined, so contains comes first here and
  // below.
  auto kind = spec.contains("kind") && spec["kind"].is_string() ? kind_from_name(spec["kind"].get<std::string>())
                                                                 : std::optional<MenuKind>(MenuKind::Item);
  if (!kind) return base::Err(std::string("invalid args `kind`: not a menu kind"));
  node->kind = *kind;
  static std::atomic<std::uint64_t> next_id{1};
  // Generated ids run item-1, item-2 and so on, and the atomic counter keeps them distinct across
  // threads. An id from the page is taken without a check for duplicates.
  node->id = spec.contains("id") && spec["id"].is_string() ? spec["id"].get<std::string>()
                                                            : "item-" + std::to_string(next_id++);
  // A value of the wrong type is passed over here, and the field keeps its MenuNode default.
  if (spec.contains("text") && spec["text"].is_string()) node->text = spec["text"].get<std::string>();
  if (spec.contains("enabled") && spec["enabled"].is_boolean()) node->enabled = spec["enabled"].get<bool>();
  if (spec.contains("checked") && spec["checked"].is_boolean()) node->checked = spec["checked"].get<bool>();
  if (spec.contains("item") && spec["item"].is_string()) node->predefined = spec["item"].get<std::string>();
  if (node->kind == MenuKind::Predefined && node->predefined.empty()) {
    return base::Err(std::string("invalid args `item`: a predefined item needs its name"));
  }
  if (spec.contains("accelerator") && spec["accelerator"].is_string()) {
    auto acc = gtk_accelerator(spec["accelerator"].get<std::string>());
    if (!acc) return base::Err(std::string("invalid args `accelerator`: not a key combination"));
    node->accelerator = *acc;
  }
  if (spec.contains("icon") && !spec["icon"].is_null()) {
    // The icon is read from the item's own spec, which may be nested.
    FacilityCall inner{call.app, call.message, spec};
    auto icon = image_arg(inner, "icon");
    if (!icon.ok()) return base::Err(icon.error());
    node->icon = *icon;
  }
  if (spec.contains("handler") && spec["handler"].is_string()) {
    // The channel is bound to the webview that made this call. A string that is no channel
    // reference leaves the item without a handler and is not an error.
    if (auto id = framework::Channel::parse_reference(spec["handler"].get<std::string>())) {
      node->handler = framework::Channel(*id, call.message.webview);
    }
  }
  // Comes after the kind is set, because add_children checks it: `items` on a plain item is
  // refused, even as an empty list.
  if (spec.contains("items")) {
    auto added = add_children(call, node, spec["items"], depth, std::nullopt);
    if (!added.ok()) return base::Err(added.error());
  }
  return node;
}

// Only the top node gets a number here. Children built from nested specs live through their
// parent's list.
FacilityResult add_node(FacilityCall& call, const Node& node) {
  auto rid = resources(call.app).add(node);
  return ref_json(call.app, node, rid);
}

Json predefined(const char* name) { return Json{{"kind", "Predefined"}, {"item", name}}; }

FacilityResult set_bar(FacilityCall& call, bool every_window) {
  auto menu = node_arg(call);
  if (!menu.ok()) return base::Err(menu.error());
  if ((*menu)->kind != MenuKind::Menu) return base::Err(std::string("only a menu can be a menu bar"));
  std::vector<std::shared_ptr<WebviewWindow>> windows;
  // Covers the windows present at this call; later ones are not added. Webviews that are not a
  // WebviewWindow fail the cast and are left out.
  if (every_window) {
    for (const auto& w : call.app.webviews()) {
      if (auto gw = std::dynamic_pointer_cast<WebviewWindow>(w)) windows.push_back(gw);
    }
  } else if (auto w = calling_window(call)) {
    windows.push_back(w);
  } else {
    return base::Err(std::string("the calling webview is not the webview of a window"));
  }
  {
    std::lock_guard lock(window_menus().mutex);
    auto& bars = window_menus().bars;
    for (const auto& w : windows) {
      // Removes this window's earlier entry and those whose window is gone, so refresh_bars does
      // not draw two menus onto one window.
      std::erase_if(bars, [&](const auto& b) { return b.first.expired() || b.first.lock() == w; });
      bars.emplace_back(w, *menu);
    }
  }
  // Registered first and drawn second, so a refresh running in between already shows the new menu.
  // The captured pointers keep the objects alive, but a window may be destroyed by then, hence the
  // test.
  return on_main([windows, menu = *menu]() -> FacilityResult {
    for (const auto& w : windows) {
      if (!w->destroyed()) show_bar(*w, menu);
    }
    return Json(nullptr);
  });
}

// Registers a call that works on one node. f runs with menu_mutex held and can use the node
// directly; work that takes the lock itself, such as add_children, is kept out of it. The refresh
// is posted after the lock is released, whatever f answered.
template <typename F>
void state(framework::FacilityRouter& router, const char* name, F f) {
  router.add_sync(name, [f](FacilityCall& call) -> FacilityResult {
    auto node = node_arg(call);
    if (!node.ok()) return base::Err(node.error());
    FacilityResult r = [&] {
      std::lock_guard lock(menu_mutex());
      return f(call, **node);
    }();
    refresh_bars();
    return r;
  });
}

}  // namespace

void register_menu_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:menu|new", [](FacilityCall& call) -> FacilityResult {
    // The options are copied, then `kind` and `handler` from the top level are laid over them and
    // win.
    Json spec = call.args.contains("options") && call.args["options"].is_object() ? call.args["options"] : Json::object();
    if (call.args.contains("kind")) spec["kind"] = call.args["kind"];
    if (call.args.contains("handler")) spec["handler"] = call.args["handler"];
    auto node = make_node(call, spec, 0);
    if (!node.ok()) return base::Err(node.error());
    return add_node(call, *node);
  });
  // The fixed spec goes through make_node like one from the page, so its entries get generated ids
  // and the same checks.
  router.add_sync("plugin:menu|create_default", [](FacilityCall& call) -> FacilityResult {
    Json spec{{"kind", "Menu"},
              {"items",
               Json::array({Json{{"kind", "Submenu"}, {"text", "_File"}, {"items", Json::array({predefined("CloseWindow"), predefined("Quit")})}},
                            Json{{"kind", "Submenu"},
                                 {"text", "_Edit"},
                                 {"items", Json::array({predefined("Undo"), predefined("Redo"), predefined("Separator"),
                                                        predefined("Cut"), predefined("Copy"), predefined("Paste"),
                                                        predefined("SelectAll")})}}})}};
    if (call.args.contains("handler")) spec["handler"] = call.args["handler"];
    auto node = make_node(call, spec, 0);
    if (!node.ok()) return base::Err(node.error());
    return add_node(call, *node);
  });
  // Makes the three handlers that add items: nullopt appends, 0 prepends, and from_args reads the
  // index from the call. They do not use state, because add_children locks for itself.
  auto insert = [](std::optional<std::size_t> fixed, bool from_args) {
    return [fixed, from_args](FacilityCall& call) -> FacilityResult {
      auto menu = node_arg(call);
      if (!menu.ok()) return base::Err(menu.error());
      auto items = call.args.find("items");
      if (items == call.args.end()) return base::Err(std::string("invalid args `items`: expected a list"));
      std::optional<std::size_t> at = fixed;
      if (from_args) {
        auto pos = framework::number_arg(call.args, "position");
        if (!pos.ok() || *pos < 0) return base::Err(std::string("invalid args `position`: expected an index"));
        // A fraction is cut off, 1.7 giving 1.
        at = static_cast<std::size_t>(*pos);
      }
      auto added = add_children(call, *menu, *items, 0, at);
      if (!added.ok()) return base::Err(added.error());
      refresh_bars();
      return Json(nullptr);
    };
  };
  router.add_sync("plugin:menu|append", insert(std::nullopt, false));
  // A prepended list keeps its order: a and b put before c give a, b, c.
  router.add_sync("plugin:menu|prepend", insert(0, false));
  router.add_sync("plugin:menu|insert", insert(std::nullopt, true));
  state(router, "plugin:menu|remove", [](FacilityCall& call, MenuNode& menu) -> FacilityResult {
    auto rid = rid_arg(call.args, "item");
    if (!rid.ok()) return base::Err(rid.error());
    auto item = resources(call.app).get<MenuNode>(*rid);
    // Takes out each place where this node stands, compared by pointer. An unknown number gives a
    // null item, which matches nothing, as add_children admits no null child. The node keeps its
    // number and can be added again.
    std::erase(menu.children, item);
    return Json(nullptr);
  });
  state(router, "plugin:menu|remove_at", [](FacilityCall& call, MenuNode& menu) -> FacilityResult {
    auto pos = framework::number_arg(call.args, "position");
    if (!pos.ok() || *pos < 0) return base::Err(std::string("invalid args `position`: expected an index"));
    auto i = static_cast<std::size_t>(*pos);
    if (i >= menu.children.size()) return Json(nullptr);
    // Holds the node past the erase, which may drop the last other reference before id and kind
    // are read.
    auto removed = menu.children[i];
    menu.children.erase(menu.children.begin() + static_cast<std::ptrdiff_t>(i));
    return Json::array({removed->id, kind_name(removed->kind)});
  });
  state(router, "plugin:menu|items", [](FacilityCall&, MenuNode& menu) -> FacilityResult {
    Json out = Json::array();
    for (const auto& c : menu.children) out.push_back(Json::array({c->id, kind_name(c->kind)}));
    return out;
  });
  state(router, "plugin:menu|get", [](FacilityCall& call, MenuNode& menu) -> FacilityResult {
    auto id = framework::string_arg(call.args, "id");
    if (!id.ok()) return base::Err(id.error());
    // Looks at direct children only; the first match wins if ids repeat.
    for (const auto& c : menu.children) {
      if (c->id == *id) return Json::array({c->id, kind_name(c->kind)});
    }
    return Json(nullptr);
  });
  state(router, "plugin:menu|is_checked", [](FacilityCall&, MenuNode& n) -> FacilityResult { return Json(n.checked); });
  state(router, "plugin:menu|set_checked", [](FacilityCall& call, MenuNode& n) -> FacilityResult {
    auto v = framework::bool_arg(call.args, "checked");
    // A bad argument returns before the node is touched, so the old state stays; the setters below
    // keep to the same order.
    if (!v.ok()) return base::Err(v.error());
    n.checked = *v;
    return Json(nullptr);
  });
  state(router, "plugin:menu|is_enabled", [](FacilityCall&, MenuNode& n) -> FacilityResult { return Json(n.enabled); });
  state(router, "plugin:menu|set_enabled", [](FacilityCall& call, MenuNode& n) -> FacilityResult {
    auto v = framework::bool_arg(call.args, "enabled");
    if (!v.ok()) return base::Err(v.error());
    n.enabled = *v;
    return Json(nullptr);
  });
  state(router, "plugin:menu|text", [](FacilityCall&, MenuNode& n) -> FacilityResult { return Json(n.text); });
  state(router, "plugin:menu|set_text", [](FacilityCall& call, MenuNode& n) -> FacilityResult {
    auto v = framework::string_arg(call.args, "text");
    if (!v.ok()) return base::Err(v.error());
    n.text = *v;
    return Json(nullptr);
  });
  state(router, "plugin:menu|set_accelerator", [](FacilityCall& call, MenuNode& n) -> FacilityResult {
    auto it = call.args.find("accelerator");
    // Missing or null clears the accelerator. Another non-string is refused, where make_node would
    // pass over it.
    if (it == call.args.end() || it->is_null()) {
      n.accelerator.clear();
      return Json(nullptr);
    }
    auto acc = it->is_string() ? gtk_accelerator(it->get<std::string>()) : std::nullopt;
    if (!acc) return base::Err(std::string("invalid args `accelerator`: not a key combination"));
    n.accelerator = *acc;
    return Json(nullptr);
  });
  router.add_sync("plugin:menu|set_icon", [](FacilityCall& call) -> FacilityResult {
    auto node = node_arg(call);
    if (!node.ok()) return base::Err(node.error());
    // Stays empty for a missing or null icon, which clears the node's. The image is decoded before
    // menu_mutex is taken, so a slow decode does not block the tree.
    std::shared_ptr<Image> icon;
    if (call.args.contains("icon") && !call.args["icon"].is_null()) {
      auto image = image_arg(call, "icon");
      if (!image.ok()) return base::Err(image.error());
      icon = *image;
    }
    {
      std::lock_guard lock(menu_mutex());
      (*node)->icon = icon;
    }
    refresh_bars();
    return Json(nullptr);
  });
  router.add_sync("plugin:menu|popup", [](FacilityCall& call) -> FacilityResult {
    auto menu = node_arg(call);
    if (!menu.ok()) return base::Err(menu.error());
    return on_window(call, [menu = *menu](WebviewWindow& window) -> FacilityResult {
      GtkWidget* popup = nullptr;
      {
        // The lock ends with the build, before the popup is shown, since activated needs it for a
        // click. The popup is a snapshot: refresh_bars rebuilds bars only.
        std::lock_guard lock(menu_mutex());
        popup = build_gtk_menu(menu, activated);
      }
      gtk_menu_attach_to_widget(GTK_MENU(popup), window.gtk_window(), nullptr);
      gtk_widget_show_all(popup);
      gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
      return Json(nullptr);
    });
  });
  router.add_sync("plugin:menu|set_as_app_menu", [](FacilityCall& call) { return set_bar(call, true); });
  router.add_sync("plugin:menu|set_as_window_menu", [](FacilityCall& call) { return set_bar(call, false); });
  // Menus of another platform's menu bar: nothing shows them here.
  for (const char* name : {"plugin:menu|set_as_help_menu", "plugin:menu|set_as_windows_menu"}) {
    router.add_sync(name, [](FacilityCall& call) -> FacilityResult {
      // The number is still looked up, so a bad one is refused as in the other calls.
      auto node = node_arg(call);
      if (!node.ok()) return base::Err(node.error());
      return Json(nullptr);
    });
  }
}

}  // namespace shell::facilities
