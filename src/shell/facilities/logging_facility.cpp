#include "shell/facilities/logging_facility.h"

#include "base/log/log.h"
#include "framework/core/webview.h"

namespace shell::facilities {

namespace {

constexpr std::size_t kMaxLocationBytes = 200;

}  // namespace

void register_logging_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:log|log", [](framework::FacilityCall& call) -> framework::FacilityResult {
    auto message = framework::string_arg(call.args, "message");
    if (!message.ok()) return base::Err(message.error());
    auto level = framework::number_arg(call.args, "level");
    if (!level.ok()) return base::Err(level.error());
    // 1 trace, 2 debug, 3 info, 4 warn, 5 error.
    const int n = static_cast<int>(*level);
    if (n < 1 || n > 5 || n != *level) return base::Err(std::string("invalid args `level`: expected 1 to 5"));
    // One target for every page: targets live as long as the process, so a page
    // must not mint them. The record's location goes before its text.
    static const base::log::Logger kPageLog = base::log::logger(kPageLogTarget);
    constexpr base::log::Level kLevels[] = {base::log::Level::kTrace, base::log::Level::kDebug,
                                            base::log::Level::kInfo, base::log::Level::kWarn,
                                            base::log::Level::kError};
    std::string text;
    if (auto it = call.args.find("location"); it != call.args.end() && it->is_string()) {
      text = "[" + it->get<std::string>().substr(0, kMaxLocationBytes) + "] ";
    }
    text += *message;
    kPageLog.write(kLevels[n - 1], text);
    return nlohmann::ordered_json(nullptr);
  });
}

}  // namespace shell::facilities
