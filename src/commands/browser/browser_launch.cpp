/*
 * Launches a headless browser on a fresh profile and connects a WebSocket to its DevTools
 * endpoint. browser_launch registers the session first, spawns the browser, polls the profile for
 * the port file, asks the browser over HTTP for its URL and then hands the open socket to the
 * pump. Until that handover a guard object owns the clean-up, so each early return kills the
 * browser, drops the table entry and deletes the profile. The polling and the connection block the
 * calling thread.
 */
#include "commands/browser/browser_launch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <thread>

#include "base/text/os_error.h"
#include "commands/browser/browser_discovery.h"
#include "commands/browser/http_get.h"
#include "commands/browser/stray_browsers.h"
#include "store/common/new_id.h"

namespace commands::browser {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

constexpr std::uint64_t kMaxVersionAnswerBytes = 64 * 1024;

// A pidfd keeps referring to this one process, even if its number is later reused for another.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// A pidfd becomes readable when its process ends. The zero timeout makes this a plain look that
// neither blocks nor reaps the child.
bool exited(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

std::vector<std::string> browser_arguments(const fs::path& profile) {
  // Port 0 lets the browser pick a free port, which is why the launch has to learn it from the
  // port file in this same profile folder.
  std::vector<std::string> args = {
      "--headless=new",
      "--remote-debugging-port=0",
      "--user-data-dir=" + profile.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-updater-scheduler",
      "--mute-audio",
      "--window-size=1440,900",
  };
  // The profile is thrown away with the session: its secrets need no keyring, and
  // asking the desktop's keyring would stop the browser at an unlock prompt.
  args.push_back("--password-store=basic");
  // Chromium refuses to start its sandbox as root (containers, CI).
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("about:blank");
  return args;
}

// Asks the browser's version endpoint for its WebSocket URL. Each failure, be it the request,
// malformed JSON or a missing or non-string field, yields none, and devtools_url then falls back
// to the port file's path.
std::optional<std::string> announced_url(std::uint16_t port) {
  HttpGetOptions options;
  options.url = "http://127.0.0.1:" + std::to_string(port) + "/json/version";
  options.timeout = VERSION_REQUEST_TIMEOUT;
  options.max_body_bytes = kMaxVersionAnswerBytes;
  options.no_proxy = true;
  std::string body;
  auto got = http_get(options, nullptr, [&body](std::string_view piece) {
    body.append(piece);
    return true;
  });
  if (!got.ok()) return std::nullopt;
  try {
    auto value = nlohmann::json::parse(body);
    auto it = value.find("webSocketDebuggerUrl");
    if (value.is_object() && it != value.end() && it->is_string()) return it->get<std::string>();
  } catch (...) {
  }
  return std::nullopt;
}

// Everything a failed launch must undo: the entry, the browser and its profile.
struct LaunchGuard {
  std::shared_ptr<BrowserSessions> sessions;
  std::string id;
  fs::path profile;
  std::shared_ptr<platform::ChildProcess> child;
  // Set once the launch has succeeded; the destructor then undoes nothing.
  bool done = false;

  ~LaunchGuard() {
    if (done) return;
    // Declared first so that it is destroyed last: the live count drops only after the browser is
    // reaped and the profile removed, and wait_until_idle cannot report idle before that.
    struct Finished {
      BrowserSessions& sessions;
      ~Finished() { sessions.session_finished(); }
    } finished{*sessions};
    // The browser is killed and waited for before its profile is deleted, as a running one could
    // still write files there. The child is null when the launch failed before the spawn.
    if (child) {
      child->kill_group();
      (void)child->wait_blocking();
    }
    sessions->remove(id);
    if (!profile.empty()) {
      std::error_code ec;
      fs::remove_all(profile, ec);
    }
  }
};

}  // namespace

std::string devtools_url(std::uint16_t port, const std::string& port_file_path, const std::optional<std::string>& announced) {
  const std::string authority = "127.0.0.1:" + std::to_string(port);
  if (announced) {
    auto url = boost::urls::parse_uri(*announced);
    if (url && url->scheme() == "ws" && url->encoded_authority() == authority && !url->has_userinfo()) {
      std::string path(url->encoded_path());
      if (!path.empty() && path.front() == '/') return "ws://" + authority + path;
    }
  }
  return "ws://" + authority + (port_file_path.empty() ? std::string("/devtools/browser") : port_file_path);
}

nlohmann::ordered_json to_json(const LaunchedBrowser& launched) {
  nlohmann::ordered_json out;
  out["id"] = launched.id;
  out["wsUrl"] = launched.ws_url;
  out["kind"] = launched.kind;
  out["pid"] = launched.pid;
  out["downloadPath"] = launched.download_path;
  return out;
}

base::Result<LaunchedBrowser, std::string> browser_launch(asio::io_context& io, std::shared_ptr<BrowserSessions> sessions,
                                                          std::shared_ptr<platform::ProcessGroups> groups,
                                                          EventSink on_event, const LaunchOptions& options) {
  const std::string id = store::localdb::new_id();
  auto session = std::make_shared<BrowserSession>(asio::make_strand(io.get_executor()));
  sessions->insert(id, session);
  sessions->session_started();
  // Follows session_started directly, so that each return below is matched by one
  // session_finished, from the guard or after the handover.
  LaunchGuard guard{sessions, id, {}, nullptr};

  auto found = options.path_env ? find_browser_executable(*options.path_env) : find_browser_executable();
  if (!found) return base::Err(std::string("no-browser"));

  const fs::path profile = sessions->profile_root() / id;
  const fs::path downloads = profile / "downloads";
  std::error_code ec;
  fs::create_directories(downloads, ec);
  if (ec) return base::Err("could not create chrome profile dir: " + base::os_error_text(ec));
  // Set only now, so a launch that found no browser has no folder to delete.
  guard.profile = profile;

  platform::SpawnOptions spawn;
  spawn.program = found->path;
  spawn.args = browser_arguments(profile);
  spawn.env = platform::Environment::inherit();
  auto spawned = platform::ChildProcess::spawn(session->strand(), spawn, groups);
  if (!spawned.ok()) return base::Err("could not launch browser: " + spawned.error());
  std::shared_ptr<platform::ChildProcess> child = std::move(spawned).value();
  guard.child = child;
  // Makes the process reachable through the session table, so kill_all_sessions can end a launch
  // that is still waiting below.
  session->set_child(child);
  record_browser(profile, child->pid());
  platform::UniqueFd exit_fd(open_pidfd(child->pid()));
  if (!exit_fd.valid()) return base::Err("could not launch browser: " + base::os_error_text(errno));

  // The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + options.wait_limit;
  std::optional<std::pair<std::uint16_t, std::string>> port;
  for (;;) {
    // The file is read before the exit and deadline checks, so a port written during the last
    // sleep still counts, and even a zero wait limit gets one look.
    port = read_devtools_active_port(profile);
    if (port) break;
    if (exited(exit_fd.get())) {
      // The pidfd has already reported the end, so this collects the exit status for the message
      // rather than waiting for the browser to finish.
      auto status = child->wait_blocking();
      std::string code = status.ok() ? "exit code: " + std::to_string(exit_code_of(*status)) : status.error();
      return base::Err("browser exited before devtools was ready (" + code + ")");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return base::Err(std::string("timed out waiting for the browser devtools port"));
    }
    std::this_thread::sleep_for(DEVTOOLS_POLL_INTERVAL);
  }

  const std::string url = devtools_url(port->first, port->second, announced_url(port->first));
  auto socket = std::make_unique<DevtoolsSocket>(session->strand());
  try {
    auto parsed = boost::urls::parse_uri(url);
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port->first);
    // The TCP connection goes to the loopback address and the port from the file; the URL
    // contributes only the path used in the handshake.
    boost::beast::get_lowest_layer(*socket).connect(endpoint);
    socket->read_message_max(kMaxDevtoolsMessageBytes);
    socket->handshake("127.0.0.1:" + std::to_string(port->first), std::string(parsed->encoded_path()));
  } catch (const std::exception& e) {
    return base::Err("could not connect to the browser: " + std::string(e.what()));
  }

  LaunchedBrowser launched{id, url, found->kind, static_cast<std::uint32_t>(child->pid()), downloads.string()};
  session->set_pid(launched.pid);
  // From here the browser, its exit descriptor and the profile belong to the pump, so the guard
  // must stand down before the pump starts or both would clean up.
  guard.done = true;
  // release gives up the descriptor without closing it; otherwise exit_fd would close it on return
  // while the pump still held its number.
  start_devtools_pump(PumpParts{std::move(socket), child, exit_fd.release(), session, sessions, std::move(on_event), id,
                                profile});
  return launched;
}

}  // namespace commands::browser
