/*
 * Asks the configured endpoints, in order, for a release manifest and returns the update it offers
 * this platform, or an empty optional when there is none to install. Each endpoint's placeholders
 * are filled in, the response is fetched and read, and the first manifest that reads correctly
 * ends the search. Its version is then ranked against the running one and its platform entry
 * chosen. Some failures move on to the next endpoint while others end the check, so the choice
 * between `continue` and `return` in the loop matters.
 */
#include "commands/updater/update_check.h"

#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "commands/browser/http_get.h"
#include "commands/updater/updater_log.h"
#include "commands/updater/check_for_update.h"
#include "commands/updater/release_manifest.h"
#include "commands/updater/semver.h"

namespace commands::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again and the loop ends. `from` must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string percent_encode_version(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // The plus of build metadata must be encoded because many servers read a bare one in a query
    // as a space: "1.4.0+5" becomes "1.4.0%2B5". Control characters and bytes outside ASCII are
    // encoded too; everything else passes unchanged.
    if (c <= 0x1F || c == 0x7F || c == '+' || c > 0x7F) {
      out += '%';
      // High half of the byte first: the plus is 0x2B, giving "2" and then "B".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// Each placeholder is replaced in two spellings, with its braces percent-encoded and plain, since
// an endpoint may be configured either way. Only the version is encoded; target, arch and bundle
// type go in as they are.
std::string endpoint_url(const std::string& endpoint, const UpdaterConfig& config, const std::string& current_version) {
  std::string url = endpoint;
  const std::string e = percent_encode_version(current_version);
  replace_all(url, "%7B%7Bcurrent_version%7D%7D", e);
  replace_all(url, "%7B%7Btarget%7D%7D", config.target);
  replace_all(url, "%7B%7Barch%7D%7D", config.arch);
  replace_all(url, "%7B%7Bbundle_type%7D%7D", config.bundle_type);
  replace_all(url, "{{current_version}}", e);
  replace_all(url, "{{target}}", config.target);
  replace_all(url, "{{arch}}", config.arch);
  replace_all(url, "{{bundle_type}}", config.bundle_type);
  return url;
}

base::Result<std::optional<AvailableUpdate>, std::string> check_release(const UpdaterConfig& config) {
  auto running = parse_semver(config.current_version);
  if (!running.ok()) return base::Err(running.error());
  const std::string current = canonical_text(*running);

  std::optional<RemoteRelease> release;
  // Holds the latest transport or manifest failure. An unsuccessful status does not touch it, so
  // if nothing else went wrong the general message at the end is used.
  std::optional<std::string> last_error;
  for (const auto& endpoint : config.endpoints) {
    const std::string url = endpoint_url(endpoint, config, current);
    auto parsed = boost::urls::parse_absolute_uri(url);
    // An endpoint that is no absolute URL, or has another scheme, ends the check even if later
    // endpoints would work.
    if (!parsed) return base::Err(parsed.error().message());
    if (parsed->scheme() != "http" && parsed->scheme() != "https") {
      return base::Err("the update endpoint " + url + " does not use http or https");
    }
    check_log().debug("checking for updates {}", url);
    browser::HttpGetOptions options;
    options.url = url;
    options.headers = {"Accept: application/json"};
    options.user_agent = USER_AGENT;
    options.timeout = config.check_timeout;
    options.max_redirects = kMaxRedirects;
    options.max_body_bytes = kMaxManifestBytes;
    std::string body;
    // The status decides before the body cap: an error page of any length is an
    // unsuccessful status, not an oversized manifest.
    auto got = browser::http_get(
        options, [](const browser::HttpHead& head) { return head.status >= 200 && head.status <= 299; },
        [&body](std::string_view piece) {
          body.append(piece);
          return true;
        });
    if (!got.ok() && got.error().kind == browser::HttpGetError::Kind::Status) {
      check_log().error("update endpoint did not respond with a successful status code");
      continue;
    }
    if (!got.ok()) {
      // An oversized body also ends the check, whereas other transport failures are remembered and
      // the next endpoint is tried.
      if (got.error().kind == browser::HttpGetError::Kind::TooLarge) {
        return base::Err("the update response exceeds " + std::to_string(kMaxManifestBytes) + " bytes");
      }
      check_log().error("failed to check for updates: {}", got.error().text);
      last_error = got.error().text;
      continue;
    }
    const long status = got->status;
    // 204 is the server's way of saying there is no update. It lies within the accepted range but
    // has no body, so it must be caught before parsing; later endpoints are not asked.
    if (status == 204) {
      check_log().debug("update endpoint returned 204 No Content");
      return std::optional<AvailableUpdate>{};
    }
    if (status < 200 || status > 299) {
      check_log().error("update endpoint did not respond with a successful status code");
      continue;
    }
    nlohmann::json value;
    try {
      // Settles that the body is JSON at all, which read_release_manifest expects. Broken JSON
      // ends the check, while valid JSON that breaks the manifest's rules only moves on to the
      // next endpoint.
      value = nlohmann::json::parse(body);
    } catch (const std::exception& e) {
      return base::Err(std::string(e.what()));
    }
    check_log().debug("update response: {}", value.dump());
    auto manifest = read_release_manifest(body);
    if (!manifest.ok()) {
      check_log().error("failed to deserialize update response: {}", manifest.error());
      last_error = manifest.error();
      continue;
    }
    check_log().debug("parsed release response {}", canonical_text(manifest->version));
    release = std::move(manifest).value();
    // Forgets the failures of earlier endpoints; otherwise the test after the loop would report
    // one of them despite this success.
    last_error.reset();
    break;
  }
  if (last_error) return base::Err(*last_error);
  if (!release) return base::Err(std::string("Could not fetch a valid release JSON from the remote"));
  // An equal or older release is not offered. Build metadata counts in this ranking, so 1.4.0+2 is
  // offered to a running 1.4.0+1.
  if (compare_versions(release->version, *running) <= 0) return std::optional<AvailableUpdate>{};

  std::vector<std::string> keys;
  // Most specific key first: target linux, arch x86_64 and bundle type deb give
  // "linux-x86_64-deb", then "linux-x86_64". An unknown bundle type leaves only the second.
  if (config.bundle_type != "unknown") keys.push_back(config.target + "-" + config.arch + "-" + config.bundle_type);
  keys.push_back(config.target + "-" + config.arch);
  for (const auto& key : keys) check_log().debug("Searching for updater target '{}' in release data", key);
  TRY_ASSIGN(auto platform, choose_platform(*release, keys));
  return std::optional<AvailableUpdate>(
      AvailableUpdate{canonical_text(release->version), current, std::move(platform.url), std::move(platform.signature)});
}

}  // namespace commands::updater
