// What the facilities share: the calling window, work on the main thread, and the
// table of objects the page holds.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/facility_router.h"
#include "framework/core/resource_table.h"
#include "framework/gtk/webview_window.h"

namespace shell::facilities {

using Json = nlohmann::ordered_json;
using framework::FacilityCall;
using framework::FacilityResult;

// The window of the calling view; none for a view of no GTK window.
std::shared_ptr<framework::gtk::WebviewWindow> calling_window(const FacilityCall& call);

// Runs f on the main thread with the calling window, which exists while f runs; an
// error when the view has no window, the window is closed or the loop does not answer.
FacilityResult on_window(const FacilityCall& call, std::function<FacilityResult(framework::gtk::WebviewWindow&)> f);

// Runs f on the main thread; an error when the loop does not answer.
FacilityResult on_main(std::function<FacilityResult()> f);

// The program's resource table (registered with the facilities).
framework::ResourceTable& resources(framework::AppHandle& app);

// A resource number argument ("rid").
base::Result<framework::ResourceId, std::string> rid_arg(const Json& args, std::string_view key = "rid");

}  // namespace shell::facilities
