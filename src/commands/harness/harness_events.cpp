/*
 * Builds the JSON events that report the progress of an installation and of a sign-in. Each event
 * starts as an object from typed, whose "type" member tells the receiver which other members to
 * expect; the builders keep no state and do not enforce an order between events.
 */
#include "commands/harness/harness_events.h"

namespace commands::harness {

using nlohmann::ordered_json;

namespace {

// "type" is inserted first and ordered_json keeps insertion order, so it leads in the written
// text.
ordered_json typed(const char* type) {
  ordered_json e;
  e["type"] = type;
  return e;
}

}  // namespace

ordered_json InstallProgress::resolving() { return typed("resolving"); }

ordered_json InstallProgress::downloading(std::uint64_t received, std::optional<std::uint64_t> total) {
  auto e = typed("downloading");
  e["received"] = received;
  // An unknown total is sent as null, so the key is present in every downloading event and cannot
  // be confused with a total of 0.
  e["total"] = total ? ordered_json(*total) : ordered_json(nullptr);
  return e;
}

ordered_json InstallProgress::verifying() { return typed("verifying"); }
ordered_json InstallProgress::extracting() { return typed("extracting"); }

ordered_json InstallProgress::done(const std::string& path, const std::string& version) {
  auto e = typed("done");
  e["path"] = path;
  e["version"] = version;
  return e;
}

ordered_json InstallProgress::failed(const std::string& message) {
  auto e = typed("failed");
  e["message"] = message;
  return e;
}

ordered_json LoginEvent::url(const std::string& address) {
  auto e = typed("url");
  e["url"] = address;
  return e;
}

ordered_json LoginEvent::line(const std::string& text) {
  auto e = typed("line");
  e["line"] = text;
  return e;
}

ordered_json LoginEvent::exit(std::optional<int> code) {
  auto e = typed("exit");
  // A missing exit code becomes null, which keeps it apart from the code 0.
  e["code"] = code ? ordered_json(*code) : ordered_json(nullptr);
  return e;
}

}  // namespace commands::harness
