// Menus and their items as the page builds them: a model held in the resource
// table, from which GTK widgets are built on the main thread whenever a menu is
// shown (a popup, or a window's menu bar, rebuilt when its menu changes).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/channel.h"
#include "framework/core/resource_table.h"
#include "shell/facilities/image_facility.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace shell::facilities {

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Predefined };

struct MenuNode : framework::Resource {
  MenuKind kind = MenuKind::Item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;  // GTK form ("<Control>q"); empty for none
  std::shared_ptr<Image> icon;
  std::string predefined;  // "Separator", "Copy", "Quit", ...
  std::vector<std::shared_ptr<MenuNode>> children;  // Menu and Submenu
  std::optional<framework::Channel> handler;        // told the id of an activated item
};

// Guards every node; nodes are only read or changed with it held.
std::mutex& menu_mutex();

const char* kind_name(MenuKind kind);
std::optional<MenuKind> kind_from_name(std::string_view name);

// "CmdOrCtrl+Shift+Q" in the GTK accelerator form; none when it names no key.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

// Main thread. Builds the widgets of a menu (a GtkMenu) or of a menu bar; `activated`
// is called with the node of an item the user picked. A bar's accelerators go into
// `keys`, the window's group, so that they work while the window has the focus.
using MenuActivated = std::function<void(const std::shared_ptr<MenuNode>&)>;
GtkWidget* build_gtk_menu(const std::shared_ptr<MenuNode>& menu, const MenuActivated& activated);
GtkWidget* build_gtk_menu_bar(const std::shared_ptr<MenuNode>& menu, const MenuActivated& activated,
                              GtkAccelGroup* keys);

}  // namespace shell::facilities
