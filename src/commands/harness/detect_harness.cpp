/*
 * Works out the status of one harness kind for one account and renders it as JSON. detect_harness
 * goes from cheap to costly: account folder, installation, remembered sign-in, and only then a
 * probe process. Each step that settles the answer returns at once, so a sign-in is looked at only
 * for a current installation.
 */
#include "commands/harness/detect_harness.h"

#include "commands/harness/auth_probe.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/install_layout.h"

namespace commands::harness {

nlohmann::ordered_json harness_status_json(const HarnessStatus& status) {
  nlohmann::ordered_json out;
  switch (status.state) {
    // Returns early because a missing harness has no path to report.
    case HarnessStatus::State::kMissing: out["state"] = "missing"; return out;
    case HarnessStatus::State::kOutdated: out["state"] = "outdated"; break;
    case HarnessStatus::State::kSignedOut: out["state"] = "signedOut"; break;
    case HarnessStatus::State::kReady: out["state"] = "ready"; break;
  }
  out["path"] = status.path;
  if (status.state == HarnessStatus::State::kReady && status.account) out["account"] = identity_json(*status.account);
  return out;
}

boost::asio::awaitable<base::Result<HarnessStatus, std::string>> detect_harness(std::shared_ptr<HarnessState> state,
                                                                               HarnessKind kind,
                                                                               std::optional<std::string> account,
                                                                               bool fresh) {
  using State = HarnessStatus::State;
  // An account whose folder cannot be determined is the one case that ends in an error instead of
  // a status.
  auto folder = account_dir(*state, kind, account);
  if (!folder.ok()) co_return base::Err(folder.error());
  auto check = co_await check_install(state->root(), kind, state->groups());
  if (!check) {
    harness_log().warn("[harness] no managed binary found kind={}", kind_display(kind));
    co_return HarnessStatus{};
  }
  if (!check->current) co_return HarnessStatus{State::kOutdated, check->path, std::nullopt};
  harness_log().info("[harness] resolved path={}", check->path);

  auto key = account_key(kind, account);
  if (!fresh) {
    // This comes after the installation check, so a remembered sign-in cannot hide a missing or
    // outdated program. With fresh set the probe runs regardless.
    if (auto cached = state->cached_sign_in(key)) co_return HarnessStatus{State::kReady, check->path, *cached};
  }
  auto cwd = ensure_cwd(state->root());
  auto probe = co_await probe_auth(kind, check->path, cwd, *folder, state->groups());
  switch (probe.outcome) {
    // Only this outcome is remembered, including when the probe learned no identity.
    case AuthProbe::Outcome::kSignedIn:
      confirm_account(*state, kind, account, probe.identity);
      state->remember_sign_in(key, probe.identity);
      co_return HarnessStatus{State::kReady, check->path, probe.identity};
    case AuthProbe::Outcome::kSignedOut:
      co_return HarnessStatus{State::kSignedOut, check->path, std::nullopt};
    case AuthProbe::Outcome::kNoAnswer:
      break;
  }
  // A probe without an answer does not block use: the harness is reported as ready with no
  // account, and nothing is remembered.
  co_return HarnessStatus{State::kReady, check->path, std::nullopt};
}

}  // namespace commands::harness
