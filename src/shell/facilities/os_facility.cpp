/*
 * Answers questions about the system and the user's locale. The architecture, the kernel version
 * and the fixed Linux values are worked out once, at registration, and stored in their handlers,
 * while the host name and the locale are read again on each call.
 */
#include "shell/facilities/os_facility.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace shell::facilities {

namespace {

using Json = nlohmann::ordered_json;

// Names not listed pass through unchanged, such as "x86_64" and "aarch64".
std::string machine() {
  struct utsname u {};
  if (::uname(&u) != 0) return "unknown";
  std::string m = u.machine;
  // The names other platforms use for the same processors.
  if (m == "i686" || m == "i586" || m == "i486") return "x86";
  if (m == "armv7l" || m == "armv6l") return "arm";
  return m;
}

std::string kernel_version() {
  struct utsname u {};
  return ::uname(&u) == 0 ? u.release : "";
}

framework::FacilityResult host_name() {
  // Zero-filled and offered one byte short, so the name stays terminated even if it is truncated.
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return base::Err(std::string("the host name is not known"));
  return Json(std::string(name.data()));
}

// The locale the user asked for, by the precedence the C library gives the variables.
std::optional<std::string> user_locale() {
  // The first non-empty variable decides, even if it yields no locale: LC_ALL=C hides a LANG of
  // "de_DE".
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return bcp47_locale(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> bcp47_locale(std::string_view posix) {
  // Cuts encoding and modifier before the comparison, so "C.UTF-8" also counts as "C".
  auto cut = posix.find_first_of(".@");
  std::string name(posix.substr(0, cut));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  for (auto& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

void register_os_facility(framework::FacilityRouter& router) {
  // The router reference is used only during registration; the stored handler keeps its own copy
  // of the value.
  auto constant = [&](const char* name, Json value) {
    router.add_sync(name, [value](framework::FacilityCall&) -> framework::FacilityResult { return value; });
  };
  constant("plugin:os|arch", machine());
  constant("plugin:os|exe_extension", "");
  constant("plugin:os|family", "unix");
  constant("plugin:os|os_type", "linux");
  constant("plugin:os|platform", "linux");
  constant("plugin:os|version", kernel_version());
  router.add_sync("plugin:os|hostname", [](framework::FacilityCall&) { return host_name(); });
  router.add_sync("plugin:os|locale", [](framework::FacilityCall&) -> framework::FacilityResult {
    auto locale = user_locale();
    return locale ? Json(*locale) : Json(nullptr);
  });
}

}  // namespace shell::facilities
