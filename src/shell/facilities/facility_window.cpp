/*
 * Gives the facilities their common steps: finding the calling window, running work on the main
 * thread, and reading resource numbers. on_window builds on calling_window and on_main, so its
 * callback gets a window already checked on the main thread.
 */
#include "shell/facilities/facility_window.h"

#include "framework/gtk/main_thread.h"

namespace shell::facilities {

std::shared_ptr<framework::gtk::WebviewWindow> calling_window(const FacilityCall& call) {
  return std::dynamic_pointer_cast<framework::gtk::WebviewWindow>(call.message.webview);
}

FacilityResult on_main(std::function<FacilityResult()> f) {
  auto r = framework::gtk::run_on_main<FacilityResult>(std::move(f));
  // An empty result means that f's answer never came back, as opposed to an error returned by f
  // itself.
  if (!r) return base::Err(std::string("the window did not answer"));
  return std::move(*r);
}

FacilityResult on_window(const FacilityCall& call, std::function<FacilityResult(framework::gtk::WebviewWindow&)> f) {
  auto window = calling_window(call);
  if (!window) return base::Err(std::string("the calling webview is not the webview of a window"));
  return on_main([window, f = std::move(f)]() -> FacilityResult {
    // Checked on the main thread, since the window may have closed while the call was queued.
    if (window->destroyed()) return base::Err(std::string("the window is closed"));
    return f(*window);
  });
}

framework::ResourceTable& resources(framework::AppHandle& app) { return app.state<framework::ResourceTable>(); }

base::Result<framework::ResourceId, std::string> rid_arg(const Json& args, std::string_view key) {
  auto it = args.find(key);
  // The range check comes before the narrowing cast: 4294967296 is refused instead of becoming 0.
  if (it == args.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > UINT32_MAX) {
    return base::Err("invalid args `" + std::string(key) + "`: expected a resource number");
  }
  return static_cast<framework::ResourceId>(it->get<std::uint64_t>());
}

}  // namespace shell::facilities
