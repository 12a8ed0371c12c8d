/*
 * Registers facility commands by name and runs them behind permission checks. `invoke` takes a
 * call through the permission table, the handler lookup and then the URL scopes, and only after
 * that hands the resolver to the handler. Refusals at these stages share one text. The `*_arg`
 * readers return error texts that a synchronous handler can pass back as its rejection.
 */
#include "framework/core/facility_router.h"

#include "framework/core/webview.h"

namespace framework {

namespace {

// One static object makes both branches of the choice in `invoke` lvalues, so the real arguments
// are bound without a copy.
const nlohmann::ordered_json& empty_object() {
  static const nlohmann::ordered_json kEmpty = nlohmann::ordered_json::object();
  return kEmpty;
}

std::string missing(std::string_view key, std::string_view what) {
  return "invalid args `" + std::string(key) + "`: expected " + std::string(what);
}

}  // namespace

void FacilityRouter::add(std::string_view name, FacilityHandler handler, ScopedUrl scoped_url) {
  // A second registration under the same name replaces the first, its scope function included.
  handlers_[std::string(name)] = Entry{std::move(handler), std::move(scoped_url)};
}

void FacilityRouter::add_sync(std::string_view name, FacilitySyncHandler handler, ScopedUrl scoped_url) {
  add(
      name,
      [handler = std::move(handler)](FacilityCall& call, InvokeResolver resolver) {
        auto result = handler(call);
        if (result.ok()) return std::move(resolver).resolve_json(*result);
        std::move(resolver).reject_text(result.error());
      },
      std::move(scoped_url));
}

bool scopes_allow(std::string_view command, const Grant& grant, std::string_view url) {
  if (grant.scope != 0) {
    const Scope* scope = find_command_scope(grant.scope);
    // A scope number with no table entry refuses the URL instead of counting as no restriction.
    if (!scope || !scope_allows(*scope, url)) return false;
  }
  if (const Scope* scope = find_facility_scope(facility_of(command))) return scope_allows(*scope, url);
  return true;
}

void FacilityRouter::invoke(InvokeMessage message, InvokeResolver resolver) const {
  // Without a web view the label is empty, which no granted window pattern matches.
  const std::string window = message.webview ? message.webview->window_label() : std::string();
  const Grant* grant = admitting_grant(message.command, window, message.local);
  auto it = handlers_.find(message.command);
  if (!grant || it == handlers_.end()) return std::move(resolver).reject_text(kFacilityRefused);

  const auto* json = std::get_if<nlohmann::ordered_json>(&message.body);
  const nlohmann::ordered_json& args = json && json->is_object() ? *json : empty_object();
  if (it->second.scoped_url) {
    auto url = it->second.scoped_url(args);
    if (url && !scopes_allow(message.command, *grant, *url)) return std::move(resolver).reject_text(kFacilityRefused);
  }
  // `call` refers to this frame's message and arguments, so a handler that answers later must copy
  // what it needs before returning.
  FacilityCall call{app_, message, args};
  try {
    it->second.handler(call, std::move(resolver));
  } catch (...) {
    // The resolver went down with the handler's frame, unanswered: that rejects the call.
  }
}

base::Result<std::string, std::string> string_arg(const nlohmann::ordered_json& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return base::Err(missing(key, "a string"));
  return it->get<std::string>();
}

base::Result<double, std::string> number_arg(const nlohmann::ordered_json& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return base::Err(missing(key, "a number"));
  // Integers are accepted too, but beyond 2^53 they may lose precision.
  return it->get<double>();
}

base::Result<bool, std::string> bool_arg(const nlohmann::ordered_json& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return base::Err(missing(key, "a boolean"));
  return it->get<bool>();
}

}  // namespace framework
