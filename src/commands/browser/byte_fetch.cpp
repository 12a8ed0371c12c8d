// The download is opened without following links and its size is taken from that very
// descriptor, then at most SIZE_CAP + 1 bytes are read: a file that grows, or a name
// swapped for a link, after the size test cannot make the read unbounded.
#include "commands/browser/byte_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <optional>

#include "base/text/os_error.h"
#include "platform/processes/unique_fd.h"
#include "commands/browser/byte_list_json.h"
#include "commands/browser/http_get.h"
#include "store/common/store_error.h"
#include "store/common/path_segment.h"

namespace commands::browser {
namespace {

constexpr std::string_view kTooLargeDownload = "download exceeds size cap";
constexpr std::string_view kTooLargeResponse = "response exceeds size cap";
constexpr std::size_t kReadPiece = 1 << 20;

std::string could_not_read(std::string_view guid, std::string_view why) {
  return "could not read download " + std::string(guid) + ": " + std::string(why);
}

// Leading Unicode white space; the characters a URL could begin with in practice.
std::string_view trim_leading_space(std::string_view s) {
  for (;;) {
    if (!s.empty() && (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r'))) {
      s.remove_prefix(1);
    } else if (s.substr(0, 2) == "\xC2\x85" || s.substr(0, 2) == "\xC2\xA0") {
      s.remove_prefix(2);
    } else if (s.size() >= 3 && (s.substr(0, 3) == "\xE1\x9A\x80" || s.substr(0, 3) == "\xE3\x80\x80" ||
                                 (s.substr(0, 2) == "\xE2\x80" && ((static_cast<unsigned char>(s[2]) >= 0x80 &&
                                                                    static_cast<unsigned char>(s[2]) <= 0x8A) ||
                                                                   s[2] == '\xA8' || s[2] == '\xA9' || s[2] == '\xAF')) ||
                                 s.substr(0, 3) == "\xE2\x81\x9F")) {
      s.remove_prefix(3);
    } else {
      return s;
    }
  }
}

bool has_http_scheme(std::string_view url) {
  std::string lowered(trim_leading_space(url).substr(0, 8));
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered.rfind("http://", 0) == 0 || lowered.rfind("https://", 0) == 0;
}

}  // namespace

base::Result<std::vector<std::uint8_t>, std::string> read_download(const std::filesystem::path& profile_root,
                                                                  std::string_view session_id, std::string_view guid) {
  for (auto segment : {session_id, guid}) {
    if (auto checked = store::check_path_segment(segment); !checked.ok()) {
      return base::Err(store::display_store_error(checked.error()));
    }
  }
  const auto path = profile_root / std::string(session_id) / "downloads" / std::string(guid);
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return base::Err(could_not_read(guid, base::os_error_text(errno)));
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return base::Err(could_not_read(guid, base::os_error_text(errno)));
  if (!S_ISREG(st.st_mode)) return base::Err(could_not_read(guid, base::os_error_text(EINVAL)));
  if (static_cast<std::uint64_t>(st.st_size) > SIZE_CAP) {
    ::unlink(path.c_str());
    return base::Err(std::string(kTooLargeDownload));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // One byte past the cap is enough to know that the file grew beyond it.
  while (bytes.size() <= SIZE_CAP) {
    const std::size_t want = std::min<std::size_t>(kReadPiece, SIZE_CAP + 1 - bytes.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const ssize_t got = ::read(file.get(), bytes.data() + at, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(at);
        continue;
      }
      return base::Err(could_not_read(guid, base::os_error_text(errno)));
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  ::unlink(path.c_str());
  if (bytes.size() > SIZE_CAP) return base::Err(std::string(kTooLargeDownload));
  return bytes;
}

namespace {

// The body of a GET, piece by piece; on_head sees the head of a response taken.
base::Result<void, std::string> fetch_pieces(std::string_view url, const std::function<void(const HttpHead&)>& on_head,
                                             const std::function<void(std::string_view)>& on_piece) {
  if (!has_http_scheme(url)) return base::Err(std::string("only http and https urls are allowed"));
  HttpGetOptions options;
  // The client takes no leading white space; the address is otherwise requested as given.
  options.url = std::string(trim_leading_space(url));
  options.timeout = kFetchTimeout;
  options.max_redirects = kFetchMaxRedirects;
  options.max_body_bytes = SIZE_CAP;
  auto done = http_get(
      options,
      [&on_head](const HttpHead& head) {
        if (head.status < 200 || head.status > 299) return false;
        on_head(head);
        return true;
      },
      [&on_piece](std::string_view piece) {
        on_piece(piece);
        return true;
      });
  if (!done.ok()) {
    const auto& e = done.error();
    switch (e.kind) {
      case HttpGetError::Kind::Status: return base::Err("fetch failed: " + status_line(e.head.status));
      case HttpGetError::Kind::TooLarge: return base::Err(std::string(kTooLargeResponse));
      default: return base::Err(e.text);
    }
  }
  return base::Ok();
}

}  // namespace

base::Result<std::vector<std::uint8_t>, std::string> fetch_bytes(std::string_view url) {
  std::vector<std::uint8_t> body;
  TRY_VOID(fetch_pieces(
      url,
      [&body](const HttpHead& head) {
        // Room for a stated length up front: a body grown by doubling would pass
        // through a copy half again its size.
        body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(head.content_length.value_or(0), SIZE_CAP)));
      },
      [&body](std::string_view piece) { body.insert(body.end(), piece.begin(), piece.end()); }));
  return body;
}

base::Result<std::string, std::string> fetch_bytes_json(std::string_view url) {
  std::optional<ByteListJson> list;
  TRY_VOID(fetch_pieces(
      url,
      [&list](const HttpHead& head) {
        // A stated length over the cap is refused right after this; an unstated one
        // may reach the cap.
        list.emplace(std::min<std::uint64_t>(head.content_length.value_or(SIZE_CAP), SIZE_CAP));
      },
      [&list](std::string_view piece) { list->append(piece); }));
  if (!list) list.emplace(0);
  return list->finish();
}

}  // namespace commands::browser
