/*
 * Creates tray icons for the page, finds them by id and changes them. Creation and the setters
 * check that the call is usable on the calling thread, then go through on_main to run apply on the
 * main thread, where the indicator and GTK may be touched. The resource table owns the items,
 * while a map from id to resource number, under its own mutex, serves the duplicate check, lookup
 * and removal by id. A new item enters the table and the map only after apply has succeeded.
 */
#include "shell/facilities/tray_facility.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "framework/gtk/main_thread.h"
#include "shell/facilities/facility_window.h"
#include "shell/facilities/gerror_text.h"
#include "shell/facilities/image_facility.h"
#include "shell/facilities/menu_model.h"

namespace shell::facilities {

namespace {

// Icon name shown until an image is supplied.
constexpr const char* kDefaultIcon = "application-x-executable";

class TrayItem : public framework::Resource {
 public:
  // The last reference may go on another thread, so the release is posted to the main one. The
  // lambda captures the pointer and not the item, which is gone by the time it runs.
  ~TrayItem() override {
    AppIndicator* indicator = indicator_;
    if (indicator) framework::gtk::post_to_main([indicator] { g_object_unref(indicator); });
  }
  std::string id;
  // Null until creation has run, which is why the destructor tests it.
  AppIndicator* indicator_ = nullptr;  // main thread only
  std::filesystem::path temp_dir = std::filesystem::temp_directory_path();
  std::string tooltip;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  // Part of the icon's file name, raised for each write, so that a new image reaches the indicator
  // as a new path.
  int icon_serial = 0;
};

// Tray items by their id, beside the resource table that owns them.
struct TrayIds {
  // Guards ids.
  std::mutex mutex;
  std::map<std::string, framework::ResourceId> ids;
};

TrayIds& tray_ids() {
  static TrayIds ids;
  return ids;
}

// The shared pointer returned keeps the item alive for work on the main thread, even if the page
// closes the resource meanwhile.
base::Result<std::shared_ptr<TrayItem>, std::string> tray_arg(FacilityCall& call) {
  auto rid = rid_arg(call.args);
  if (!rid.ok()) return base::Err(rid.error());
  auto tray = resources(call.app).get<TrayItem>(*rid);
  if (!tray) return base::Err("tray icon " + std::to_string(*rid) + " not found");
  return tray;
}

// The indicator shows icons by file: the image goes to a PNG in the temporary folder.
base::Result<std::string, std::string> write_icon(TrayItem& tray, const Image& image) {
  // The error is not looked at here: an unusable folder makes the save below fail, and that is
  // reported.
  std::error_code ec;
  std::filesystem::create_directories(tray.temp_dir, ec);
  // With process 4242, the id "main" and a first icon, the name ends in "4242-main-1.png".
  // valid_id admits no "/", so the id cannot add a folder to the path.
  auto path = tray.temp_dir / ("vantrelo-tray-" + std::to_string(::getpid()) + "-" + tray.id + "-" +
                               std::to_string(++tray.icon_serial) + ".png");
  // The pixbuf does not copy the pixels; its destroy callback deletes this string when the pixbuf
  // is released after saving.
  auto* copy = new std::string(image.rgba);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(copy->data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(image.width), static_cast<int>(image.height),
                                               static_cast<int>(image.width * 4),
                                               [](guchar*, gpointer p) { delete static_cast<std::string*>(p); }, copy);
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    return base::Err("the tray icon could not be written: " + take_gerror_text(error, "unknown error"));
  }
  return path.string();
}

// Main thread.
FacilityResult apply(FacilityCall& call, const std::shared_ptr<TrayItem>& tray, const Json& args) {
  // Taken first, so that an icon in the same call is already written to the new folder. A key that
  // is absent leaves its setting alone. Steps are not rolled back: an error at the icon or the
  // menu keeps what came before it and skips what follows.
  if (args.contains("tempDirPath") && args["tempDirPath"].is_string()) tray->temp_dir = args["tempDirPath"].get<std::string>();
  if (args.contains("icon") && !args["icon"].is_null()) {
    // image_arg reads from a call's arguments, and the values wanted here may be the nested
    // options of the original call, so they are wrapped in a call of their own.
    FacilityCall inner{call.app, call.message, args};
    auto image = image_arg(inner, "icon");
    if (!image.ok()) return base::Err(image.error());
    auto path = write_icon(*tray, **image);
    if (!path.ok()) return base::Err(path.error());
    app_indicator_set_icon_full(tray->indicator_, path->c_str(), tray->id.c_str());
  }
  if (args.contains("menu")) {
    GtkWidget* menu = nullptr;
    // An unsigned number picks a menu from the resource table; anything else, null included, puts
    // an empty menu in place.
    if (args["menu"].is_number_unsigned()) {
      auto node = resources(call.app).get<MenuNode>(static_cast<framework::ResourceId>(args["menu"].get<std::uint64_t>()));
      if (!node) return base::Err(std::string("menu not found"));
      // Held while the nodes are read. The callback below runs later, on a pick, and therefore
      // takes the lock itself.
      std::lock_guard lock(menu_mutex());
      menu = build_gtk_menu(node, [](const std::shared_ptr<MenuNode>& n) {
        std::optional<framework::Channel> handler;
        std::string id;
        {
          // Copies handler and id under the lock and sends after releasing it, so the channel is
          // not called with the menu mutex held.
          std::lock_guard lock(menu_mutex());
          handler = n->handler;
          id = n->id;
        }
        if (handler) handler->send(Json(id));
      });
    } else {
      menu = gtk_menu_new();
    }
    // New GTK menu items start hidden, so the whole tree is shown before the indicator takes it.
    gtk_widget_show_all(menu);
    app_indicator_set_menu(tray->indicator_, GTK_MENU(menu));
  }
  if (args.contains("title") && args["title"].is_string()) {
    app_indicator_set_title(tray->indicator_, args["title"].get<std::string>().c_str());
  }
  if (args.contains("tooltip") && args["tooltip"].is_string()) tray->tooltip = args["tooltip"].get<std::string>();
  if (args.contains("visible") && args["visible"].is_boolean()) {
    app_indicator_set_status(tray->indicator_,
                             args["visible"].get<bool>() ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  }
  if (args.contains("asTemplate") && args["asTemplate"].is_boolean()) tray->icon_as_template = args["asTemplate"].get<bool>();
  if (args.contains("onLeft") && args["onLeft"].is_boolean()) tray->menu_on_left_click = args["onLeft"].get<bool>();
  return Json(nullptr);
}

// Accepts 1 to 64 characters. The id becomes part of the indicator's id and of icon file names,
// hence the narrow set.
bool valid_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

void register_tray_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:tray|new", [](FacilityCall& call) -> FacilityResult {
    static std::atomic<int> next{1};
    auto tray = std::make_shared<TrayItem>();
    // The settings may come nested under "options" or directly as the arguments.
    const Json& options = call.args.contains("options") && call.args["options"].is_object() ? call.args["options"] : call.args;
    // The counter moves only when no text id is given, so such items are named "tray-1", "tray-2"
    // and so on.
    tray->id = options.contains("id") && options["id"].is_string() ? options["id"].get<std::string>()
                                                                   : "tray-" + std::to_string(next++);
    if (!valid_id(tray->id)) return base::Err(std::string("invalid args `id`: letters, digits, '-' and '_' only"));
    {
      // Released at the end of this block, so it is not held while the main thread does its work.
      std::lock_guard lock(tray_ids().mutex);
      if (tray_ids().ids.count(tray->id)) return base::Err("a tray icon with the id " + tray->id + " exists");
    }
    // Copies: the main thread may run this after the call gave up waiting.
    auto made = on_main([app = &call.app, message = call.message, tray, options = Json(options)]() -> FacilityResult {
      FacilityCall inner{*app, message, options};
      // Must come before apply, which uses the indicator without testing it.
      tray->indicator_ = app_indicator_new(("vantrelo-" + tray->id).c_str(), kDefaultIcon,
                                           APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
      // An indicator without a menu is never shown.
      app_indicator_set_menu(tray->indicator_, GTK_MENU(gtk_menu_new()));
      // Active by default; apply runs afterwards, so a "visible" of false in the options still
      // hides it.
      app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
      return apply(inner, tray, options);
    });
    // On failure nothing has been registered, and the indicator is released along with the last
    // reference to the item.
    if (!made.ok()) return made;
    auto rid = resources(call.app).add(tray);
    std::lock_guard lock(tray_ids().mutex);
    tray_ids().ids[tray->id] = rid;
    return Json::array({rid, tray->id});
  });
  router.add_sync("plugin:tray|get_by_id", [](FacilityCall& call) -> FacilityResult {
    auto id = framework::string_arg(call.args, "id");
    if (!id.ok()) return base::Err(id.error());
    std::lock_guard lock(tray_ids().mutex);
    auto it = tray_ids().ids.find(*id);
    // An unknown id is answered with null, not an error.
    return it == tray_ids().ids.end() ? Json(nullptr) : Json(it->second);
  });
  router.add_sync("plugin:tray|remove_by_id", [](FacilityCall& call) -> FacilityResult {
    auto id = framework::string_arg(call.args, "id");
    if (!id.ok()) return base::Err(id.error());
    // Copied out so that the resource is closed after the lock is released. An unknown id leaves
    // it empty, and the command still succeeds.
    std::optional<framework::ResourceId> rid;
    {
      std::lock_guard lock(tray_ids().mutex);
      if (auto it = tray_ids().ids.find(*id); it != tray_ids().ids.end()) {
        rid = it->second;
        tray_ids().ids.erase(it);
      }
    }
    if (rid) resources(call.app).close(*rid);
    return Json(nullptr);
  });
  // Builds the handler for one set command. It insists on the required keys but passes all the
  // arguments on, so other keys that apply knows take effect in the same call.
  auto setter = [](std::initializer_list<const char*> required) {
    std::vector<std::string> keys(required.begin(), required.end());
    return [keys](FacilityCall& call) -> FacilityResult {
      auto tray = tray_arg(call);
      if (!tray.ok()) return base::Err(tray.error());
      for (const auto& k : keys) {
        // Only presence is tested; apply ignores, for instance, a title that is not a string.
        if (!call.args.contains(k)) return base::Err("invalid args `" + k + "`: missing");
      }
      Json args = call.args;
      // A null icon thus passes the test above, and the current icon stays.
      if (args.contains("icon") && args["icon"].is_null()) args.erase("icon");
      // The application is captured as a pointer and must outlive the queued work; the item is
      // shared and the arguments are copied.
      return on_main([app = &call.app, message = call.message, tray = *tray, args]() -> FacilityResult {
        FacilityCall inner{*app, message, args};
        return apply(inner, tray, args);
      });
    };
  };
  router.add_sync("plugin:tray|set_icon", setter({"icon"}));
  router.add_sync("plugin:tray|set_icon_as_template", setter({"asTemplate"}));
  router.add_sync("plugin:tray|set_icon_with_as_template", setter({"icon", "asTemplate"}));
  router.add_sync("plugin:tray|set_menu", setter({"menu"}));
  router.add_sync("plugin:tray|set_title", setter({"title"}));
  router.add_sync("plugin:tray|set_tooltip", setter({"tooltip"}));
  router.add_sync("plugin:tray|set_visible", setter({"visible"}));
  router.add_sync("plugin:tray|set_show_menu_on_left_click", setter({"onLeft"}));
  router.add_sync("plugin:tray|set_temp_dir_path", setter({"tempDirPath"}));
}

}  // namespace shell::facilities
