/*
 * Turns a tree of menu nodes into GTK widgets and translates accelerator strings into the form GTK
 * parses. Both public builders create an empty shell and hand it to fill, which calls build_item
 * for each child; build_item calls fill again for a submenu, so the widget tree follows the node
 * tree. Text, state and icon are copied into the widgets, so a later change to a node shows only
 * after a rebuild. The builders read the nodes without locking, so their caller holds menu_mutex()
 * around them.
 */
#include "shell/facilities/menu_model.h"

#include <cctype>

#include <gtk/gtk.h>

namespace shell::facilities {

namespace {

// Heap state of one item's "activate" handler. The weak pointer lets a node go away while its
// widget is still on screen; picking that item then does nothing.
struct Activation {
  std::weak_ptr<MenuNode> node;
  MenuActivated activated;
};

// The pixbuf uses the bytes it is given without copying them, so a heap copy of the pixels lives
// until the pixbuf's destroy callback deletes it. Rows are width * 4 bytes apart, so a 16 by 16
// image needs 1024 bytes of RGBA. The caller owns the returned reference.
GdkPixbuf* pixbuf_of(const Image& image) {
  auto* copy = new std::string(image.rgba);
  return gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(copy->data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                  static_cast<int>(image.width), static_cast<int>(image.height),
                                  static_cast<int>(image.width * 4),
                                  [](guchar*, gpointer p) { delete static_cast<std::string*>(p); }, copy);
}

// The underscore marks the mnemonic letter. An unknown name gives null, and build_item then shows
// the name itself.
const char* predefined_label(const std::string& name) {
  static const std::pair<const char*, const char*> kLabels[] = {
      {"Copy", "_Copy"},   {"Cut", "Cu_t"},          {"Paste", "_Paste"},   {"SelectAll", "Select _All"},
      {"Undo", "_Undo"},   {"Redo", "_Redo"},        {"Quit", "_Quit"},     {"About", "_About"},
      {"CloseWindow", "_Close Window"}, {"Minimize", "Mi_nimize"}, {"Maximize", "Ma_ximize"},
      {"Fullscreen", "_Full Screen"}};
  for (const auto& [n, label] : kLabels) {
    if (name == n) return label;
  }
  return nullptr;
}

// Declared ahead because fill and build_item call each other.
GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, const MenuActivated& activated, GtkAccelGroup* keys);

void fill(GtkWidget* shell, const std::shared_ptr<MenuNode>& menu, const MenuActivated& activated,
          GtkAccelGroup* keys) {
  for (const auto& child : menu->children) {
    if (GtkWidget* item = build_item(child, activated, keys)) gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
  }
}

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, const MenuActivated& activated, GtkAccelGroup* keys) {
  // A separator leaves before text, accelerator and handler are dealt with, as it has none of
  // them.
  if (node->kind == MenuKind::Predefined && node->predefined == "Separator") return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  std::string text = node->text;
  // Text set on the node wins over the built-in label.
  if (node->kind == MenuKind::Predefined && text.empty()) {
    const char* label = predefined_label(node->predefined);
    text = label ? label : node->predefined;
  }
  if (node->kind == MenuKind::Check) {
    item = gtk_check_menu_item_new_with_mnemonic(text.c_str());
    // Set before the handler is connected further down: changing the state emits "activate", which
    // would otherwise report a pick the user never made.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
  } else if (node->kind == MenuKind::Icon && node->icon) {
    // A menu item holds a single child, so the image and the label share a box. An Icon node
    // without an image takes the plain branch below.
    item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GdkPixbuf* pixbuf = pixbuf_of(*node->icon);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 16, 16, GDK_INTERP_BILINEAR);
    gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(scaled));
    // The image widget holds its own reference, so both local ones can be dropped.
    g_object_unref(scaled);
    g_object_unref(pixbuf);
    GtkWidget* label = gtk_accel_label_new(text.c_str());
    gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // A label made by hand has to be told whose accelerators to show; the mnemonic constructors do
    // this themselves.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  } else {
    item = gtk_menu_item_new_with_mnemonic(text.c_str());
  }
  gtk_widget_set_sensitive(item, node->enabled);
  if (!node->accelerator.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(node->accelerator.c_str(), &key, &mods);
    if (keys) {
      // In a window's menu bar the combination works as well as shows.
      gtk_widget_add_accelerator(item, "activate", keys, key, mods, GTK_ACCEL_VISIBLE);
    } else {
      // Without a group, as in a popup, the combination is only drawn beside the text and triggers
      // nothing.
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
      if (label && GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
  }
  // Picking a submenu only opens it, so it gets no handler; its children connect their own.
  if (node->kind == MenuKind::Submenu) {
    GtkWidget* sub = gtk_menu_new();
    if (keys) gtk_menu_set_accel_group(GTK_MENU(sub), keys);
    fill(sub, node, activated, keys);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
  } else {
    // The closure owns the Activation and deletes it when the handler is disconnected, at the
    // latest with the item. The locked pointer keeps the node alive during the callback.
    g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                            auto* a = static_cast<Activation*>(p);
                            if (auto n = a->node.lock()) a->activated(n);
                          }),
                          new Activation{node, activated},
                          [](gpointer p, GClosure*) { delete static_cast<Activation*>(p); }, GConnectFlags{});
  }
  return item;
}

}  // namespace

// The mutex is not recursive: code that already holds it must not call anything that locks it
// again.
std::mutex& menu_mutex() {
  static std::mutex m;
  return m;
}

const char* kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::Menu: return "Menu";
    case MenuKind::Submenu: return "Submenu";
    case MenuKind::Item: return "MenuItem";
    case MenuKind::Check: return "Check";
    case MenuKind::Icon: return "Icon";
    case MenuKind::Predefined: return "Predefined";
  }
  return "MenuItem";
}

// Searches through kind_name, so both directions share one set of names. The match is
// case-sensitive, and a new kind must also be added to this list.
std::optional<MenuKind> kind_from_name(std::string_view name) {
  for (MenuKind k : {MenuKind::Menu, MenuKind::Submenu, MenuKind::Item, MenuKind::Check, MenuKind::Icon,
                     MenuKind::Predefined}) {
    if (name == kind_name(k)) return k;
  }
  return std::nullopt;
}

// Each part before the last must be a modifier, in any letter case; the last part is the key.
// "CmdOrCtrl+Shift+Q" collects "<Control>" and "<Shift>", then "q", giving "<Control><Shift>q".
std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  std::string out;
  std::string key;
  std::size_t start = 0;
  while (start <= accelerator.size()) {
    auto plus = accelerator.find('+', start);
    // A trailing "+" is the plus key itself ("Ctrl++").
    if (plus == start && plus + 1 == accelerator.size()) plus = std::string_view::npos;
    std::string part(accelerator.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    std::string lower;
    for (char c : part) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (plus == std::string_view::npos) {
      key = part;
      break;
    }
    if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control") {
      out += "<Control>";
    } else if (lower == "shift") {
      out += "<Shift>";
    } else if (lower == "alt" || lower == "option") {
      out += "<Alt>";
    } else if (lower == "super" || lower == "cmd" || lower == "command" || lower == "meta") {
      out += "<Super>";
    } else {
      return std::nullopt;
    }
    start = plus + 1;
  }
  static const std::pair<const char*, const char*> kKeys[] = {
      {"enter", "Return"}, {"return", "Return"}, {"esc", "Escape"}, {"escape", "Escape"}, {"space", "space"},
      {"plus", "plus"},    {"+", "plus"},        {"tab", "Tab"},     {"backspace", "BackSpace"},
      {"delete", "Delete"}, {"up", "Up"},        {"down", "Down"},   {"left", "Left"}, {"right", "Right"}};
  std::string lower;
  for (char c : key) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // A single character is lower-cased, while a longer name such as "F5" keeps its case, since GDK
  // key names are case-sensitive. The table then overrides both, so "Enter" becomes "Return".
  std::string gtk_key = key.size() == 1 ? lower : key;
  for (const auto& [name, sym] : kKeys) {
    if (lower == name) gtk_key = sym;
  }
  if (gtk_key.empty()) return std::nullopt;
  out += gtk_key;
  guint keyval = 0;
  GdkModifierType mods{};
  // Parsed only as a test: GTK sets the key to 0 when it cannot read the string.
  gtk_accelerator_parse(out.c_str(), &keyval, &mods);
  if (keyval == 0) return std::nullopt;
  return out;
}

// The null group makes accelerators display-only. The items are not visible yet; the caller shows
// the whole menu.
GtkWidget* build_gtk_menu(const std::shared_ptr<MenuNode>& menu, const MenuActivated& activated) {
  GtkWidget* w = gtk_menu_new();
  fill(w, menu, activated, nullptr);
  return w;
}

GtkWidget* build_gtk_menu_bar(const std::shared_ptr<MenuNode>& menu, const MenuActivated& activated,
                              GtkAccelGroup* keys) {
  GtkWidget* w = gtk_menu_bar_new();
  fill(w, menu, activated, keys);
  return w;
}

}  // namespace shell::facilities
