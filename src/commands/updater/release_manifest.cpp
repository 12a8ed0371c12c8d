// Read with the pull reader rather than a value tree: a key given twice is refused as
// the release server's serializer would, which a tree (keeping one of the two) hides.
#include "commands/updater/release_manifest.h"

#include <boost/url/parse.hpp>

#include <cctype>

#include "base/json/pull_reader.h"
#include "base/json/record_reader.h"

namespace commands::updater {
namespace {

using base::json::PullReader;

std::string text_of(const base::json::ReadError& e) { return e.message; }

base::Result<std::string, std::string> read_text(PullReader& reader) {
  auto s = reader.read_string();
  if (!s.ok()) return base::Err(text_of(s.error()));
  return std::string(*s);
}

// False when the range runs past the end, so after a true result the caller may index those
// positions directly.
bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// RFC 3339 date-time: YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM).
bool is_rfc3339(std::string_view s) {
  // The shortest valid text, such as "2024-05-01T12:30:00Z", has 20 characters. The size test
  // stands before the first direct index, and with it every fixed position up to 18 can be read
  // here and in the lines that follow.
  if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2)) return false;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
  if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) return false;
  // Turns two characters into a number, "07" into 7. It does no checking, so it may be used only
  // on positions that digits() has already accepted.
  auto num = [&](std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
  // A second of 60 is let through because RFC 3339 allows leap seconds.
  if (num(5) < 1 || num(5) > 12 || num(8) < 1 || num(8) > 31 || num(11) > 23 || num(14) > 59 || num(17) > 60) return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // A dot needs at least one digit behind it: "12:30:00.Z" fails, "12:30:00.5Z" passes.
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    // An offset such as "+05:30" takes exactly six characters from its sign. Comparing the length
    // first keeps the reads at i + 3 to i + 5 in bounds and refuses trailing text.
    return i + 6 == s.size() && digits(s, i + 1, 2) && s[i + 3] == ':' && digits(s, i + 4, 2) && num(i + 1) <= 23 &&
           num(i + 4) <= 59;
  }
  return false;
}

// Looks at the kind of the value before entering it, so that a wrong type is reported with the
// name of what was expected. Fields may come in any order; the checks for missing ones wait until
// the object has ended.
base::Result<ReleasePlatform, std::string> read_platform(PullReader& reader) {
  auto kind = reader.peek();
  if (!kind.ok()) return base::Err(text_of(kind.error()));
  if (*kind != base::json::ValueKind::kObject) return base::Err(text_of(reader.type_error("struct ReleaseManifestPlatform")));
  if (auto b = reader.begin_object(); !b.ok()) return base::Err(text_of(b.error()));
  std::optional<std::string> url, signature;
  for (;;) {
    auto key = reader.next_key();
    if (!key.ok()) return base::Err(text_of(key.error()));
    if (!*key) break;
    std::string name(**key);
    std::optional<std::string>* slot = name == "url" ? &url : name == "signature" ? &signature : nullptr;
    if (!slot) {
      // The value of an unknown field still has to be consumed, or the next next_key() would not
      // stand at a key. New fields in the manifest therefore do no harm.
      if (auto s = reader.skip_value(); !s.ok()) return base::Err(text_of(s.error()));
      continue;
    }
    // Tested before the value is read, so a second "url" is reported as a duplicate even when its
    // value has the wrong type.
    if (*slot) return base::Err(base::json::duplicate_field_message(name));
    TRY_ASSIGN(auto value, read_text(reader));
    *slot = std::move(value);
  }
  if (!url) return base::Err(base::json::missing_field_message("url"));
  if (!signature) return base::Err(base::json::missing_field_message("signature"));
  // A relative address is refused here, which fails the whole manifest even if the entry belongs
  // to another platform.
  if (!boost::urls::parse_absolute_uri(*url)) return base::Err("invalid value for `url`: " + *url);
  return ReleasePlatform{std::move(*url), std::move(*signature)};
}

base::Result<std::map<std::string, ReleasePlatform>, std::string> read_platforms(PullReader& reader) {
  auto kind = reader.peek();
  if (!kind.ok()) return base::Err(text_of(kind.error()));
  if (*kind != base::json::ValueKind::kObject) return base::Err(text_of(reader.type_error("a map")));
  if (auto b = reader.begin_object(); !b.ok()) return base::Err(text_of(b.error()));
  std::map<std::string, ReleasePlatform> out;
  for (;;) {
    auto key = reader.next_key();
    if (!key.ok()) return base::Err(text_of(key.error()));
    if (!*key) break;
    std::string name(**key);
    TRY_ASSIGN(auto platform, read_platform(reader));
    // Platform names are free keys, not fixed fields, so a repeated name is no error: the later
    // entry replaces the earlier one. Both must still read correctly.
    out.insert_or_assign(std::move(name), std::move(platform));
  }
  return out;
}

}  // namespace

// Collects the fields in optionals first and judges them after the closing brace, because neither
// their order nor the choice between "platforms" and the top-level pair is known earlier. On
// success the result holds either `platforms` or both `url` and `signature`; choose_platform
// depends on that.
base::Result<RemoteRelease, std::string> read_release_manifest(std::string_view json_text) {
  PullReader reader(json_text);
  auto kind = reader.peek();
  if (!kind.ok()) return base::Err(text_of(kind.error()));
  if (*kind != base::json::ValueKind::kObject) return base::Err(text_of(reader.type_error("struct InnerRemoteRelease")));
  if (auto b = reader.begin_object(); !b.ok()) return base::Err(text_of(b.error()));
  std::optional<std::string> version, notes, pub_date, url, signature;
  std::optional<std::map<std::string, ReleasePlatform>> platforms;
  for (;;) {
    auto key = reader.next_key();
    if (!key.ok()) return base::Err(text_of(key.error()));
    if (!*key) break;
    std::string name(**key);
    // Renamed before the duplicate test, so a manifest with both "name" and "version" is refused
    // as giving "version" twice.
    if (name == "name") name = "version";  // the older spelling of the same field
    // Handled apart from the slots below because its value is an object, while theirs are strings.
    if (name == "platforms") {
      if (platforms) return base::Err(base::json::duplicate_field_message(name));
      TRY_ASSIGN(auto read, read_platforms(reader));
      platforms = std::move(read);
      continue;
    }
    std::optional<std::string>* slot = name == "version"     ? &version
                                       : name == "notes"     ? &notes
                                       : name == "pub_date"  ? &pub_date
                                       : name == "url"       ? &url
                                       : name == "signature" ? &signature
                                                             : nullptr;
    if (!slot) {
      if (auto s = reader.skip_value(); !s.ok()) return base::Err(text_of(s.error()));
      continue;
    }
    if (*slot) return base::Err(base::json::duplicate_field_message(name));
    TRY_ASSIGN(auto value, read_text(reader));
    *slot = std::move(value);
  }
  if (!version) return base::Err(base::json::missing_field_message("version"));
  // The date is checked for its form only, and "notes" only for being a string; neither is carried
  // into RemoteRelease.
  if (pub_date && !is_rfc3339(*pub_date)) return base::Err("invalid value for `pub_date`: " + *pub_date);
  // Release tags often start with "v", which parse_semver refuses: "v1.4.0" is read as "1.4.0". A
  // text of nothing but "v" becomes empty and fails there.
  std::string_view v = *version;
  while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  TRY_ASSIGN(auto parsed, parse_semver(v));
  RemoteRelease release;
  release.version = std::move(parsed);
  // With "platforms" present, even as an empty object, the top-level url and signature are neither
  // required nor kept.
  if (platforms) {
    release.platforms = std::move(platforms);
  } else {
    if (!url) return base::Err(std::string("the `url` field was not set on the updater response"));
    if (!signature) return base::Err(std::string("the `signature` field was not set on the updater response"));
    release.url = std::move(url);
    release.signature = std::move(signature);
  }
  return release;
}

// The order of `keys` is the order of preference, so the caller puts the most specific first. A
// manifest without "platforms" serves any key, and its single pair is returned for the first one.
// An empty `keys` always ends in the error.
base::Result<ReleasePlatform, std::string> choose_platform(const RemoteRelease& release,
                                                          const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    if (!release.platforms) return ReleasePlatform{*release.url, *release.signature};
    auto it = release.platforms->find(key);
    if (it != release.platforms->end()) return it->second;
  }
  std::string listed = "[";
  // Builds the list for the message: the keys a-b-c and a-b give ["a-b-c", "a-b"].
  for (std::size_t i = 0; i < keys.size(); ++i) listed += (i ? ", \"" : "\"") + keys[i] + "\"";
  listed += "]";
  return base::Err("None of the fallback platforms `" + listed + "` were found in the response `platforms` object");
}

}  // namespace commands::updater
