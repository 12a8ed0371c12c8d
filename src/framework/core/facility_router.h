// FacilityRouter: the entry of the framework's own facility commands
// ("plugin:<facility>|<command>"), beside the application's dispatcher.
//
// A call is admitted only when the permission table grants its command to the
// calling window with local content, and when the command's scope (and its
// facility's scope) allows the URL the call names; otherwise it is answered with
// kFacilityRefused and nothing runs. Facility commands never reach the application's
// dispatcher, and the application's commands never reach the table.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/core/app_handle.h"
#include "framework/core/invoke.h"
#include "framework/core/permissions.h"

namespace framework {

struct FacilityCall {
  AppHandle& app;
  const InvokeMessage& message;
  // The named arguments (an empty object for a raw body).
  const nlohmann::ordered_json& args;
};

using FacilityResult = base::Result<nlohmann::ordered_json, std::string>;
// Answers the resolver, at once or later.
using FacilityHandler = std::function<void(FacilityCall&, InvokeResolver)>;
// Answered at once with the value or the error text.
using FacilitySyncHandler = std::function<FacilityResult(FacilityCall&)>;
// The URL a call names, checked against the scopes; none when it names none.
using ScopedUrl = std::function<std::optional<std::string>(const nlohmann::ordered_json& args)>;

class FacilityRouter {
 public:
  explicit FacilityRouter(AppHandle& app) : app_(app) {}

  void add(std::string_view name, FacilityHandler handler, ScopedUrl scoped_url = nullptr);
  void add_sync(std::string_view name, FacilitySyncHandler handler, ScopedUrl scoped_url = nullptr);
  bool has(std::string_view name) const { return handlers_.count(std::string(name)) != 0; }

  // Answers the call exactly once, on this thread or later from the handler.
  void invoke(InvokeMessage message, InvokeResolver resolver) const;

 private:
  struct Entry {
    FacilityHandler handler;
    ScopedUrl scoped_url;
  };
  AppHandle& app_;
  std::map<std::string, Entry, std::less<>> handlers_;
};

// Whether the scopes that cover `command` (its grant's and its facility's) allow `url`.
bool scopes_allow(std::string_view command, const Grant& grant, std::string_view url);

// Reads an argument of the call: its value, or an error naming it.
base::Result<std::string, std::string> string_arg(const nlohmann::ordered_json& args, std::string_view key);
base::Result<double, std::string> number_arg(const nlohmann::ordered_json& args, std::string_view key);
base::Result<bool, std::string> bool_arg(const nlohmann::ordered_json& args, std::string_view key);

}  // namespace framework
