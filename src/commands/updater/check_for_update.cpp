// The download streams into one part file in the updates folder, through the
// signature check, and only a verified file is moved into its release folder: a
// failed check leaves no release folder behind and the installer never sits whole in
// memory.
#include "commands/updater/check_for_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/text/os_error.h"
#include "platform/processes/unique_fd.h"
#include "commands/browser/http_get.h"
#include "commands/updater/updater_log.h"
#include "commands/updater/installer_file.h"
#include "commands/updater/update_check.h"

namespace commands::updater {
namespace {

namespace fs = std::filesystem;

// Read, write and execute for the owner alone. The part file is created without the execute bit
// and gets this mode after its signature has passed.
constexpr mode_t kInstallerMode = 0700;

// Writes all of the bytes or returns false with errno still set by the failed write, which the
// callers turn into their error text.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than offered, so the loop goes on with the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Downloads into `part` and verifies; the part file is gone again on any failure.
base::Result<std::string, CommandError> download_verified(const UpdaterConfig& config, const AvailableUpdate& update,
                                                          const fs::path& part) {
  auto fail = [](std::string text) { return base::Err(CommandError::updater(std::move(text))); };
  if (update.download_url.rfind("https:", 0) != 0) {
    check_log().warn("the update download URL {} does not use the `https` protocol", update.download_url);
  }
  // Key and signature are parsed before the file is opened or the request sent, so a malformed one
  // fails without any download.
  auto key = configured_public_key(config.pubkey);
  if (!key.ok()) return fail(key.error());
  auto signature_text = decode_minisign_base64(update.signature, "signature");
  if (!signature_text.ok()) return fail(signature_text.error());
  auto signature = parse_signature(*signature_text);
  if (!signature.ok()) return fail(signature.error());
  SignatureVerifier verifier(*signature);

  // O_TRUNC clears what an interrupted download left under this name, and O_NOFOLLOW makes the
  // open fail if the name is a symbolic link.
  platform::UniqueFd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.valid()) return base::Err(CommandError::io(base::os_error_text(errno)));
  // Holds the errno of a failed write, since later calls inside the transfer could overwrite it
  // before the Sink case below reads it.
  int write_errno = 0;
  browser::HttpGetOptions options;
  options.url = update.download_url;
  options.headers = {"Accept: application/octet-stream"};
  options.user_agent = USER_AGENT;
  options.timeout = config.download_timeout;
  options.max_redirects = kMaxRedirects;
  options.max_body_bytes = kMaxInstallerBytes;
  // A status outside 200 to 299 is refused. Each body piece goes to the verifier and then to the
  // file, so both see the same bytes in the same order; returning false reports a failed write.
  auto got = browser::http_get(
      options, [](const browser::HttpHead& head) { return head.status >= 200 && head.status <= 299; },
      [&](std::string_view piece) {
        verifier.update(piece);
        if (write_all(out.get(), piece)) return true;
        write_errno = errno;
        return false;
      });
  auto drop_part = [&part] { ::unlink(part.c_str()); };
  if (!got.ok()) {
    drop_part();
    const auto& e = got.error();
    switch (e.kind) {
      case browser::HttpGetError::Kind::Status:
        return fail("`Download request failed with status: " + browser::status_line(e.head.status) + "`");
      case browser::HttpGetError::Kind::TooLarge:
        return fail("the update download exceeds " + std::to_string(kMaxInstallerBytes) + " bytes");
      case browser::HttpGetError::Kind::Sink: return base::Err(CommandError::io(base::os_error_text(write_errno)));
      default: return fail(e.text);
    }
  }
  // The signature covers the whole body, so it can be judged only once the transfer is complete.
  if (auto verified = verifier.finish(*key); !verified.ok()) {
    drop_part();
    return fail(verified.error());
  }
  // This must follow finish(), which is what proves the trusted comment genuine; before that its
  // version field means nothing.
  if (auto versioned = check_signed_version(signature->trusted_comment, update.version); !versioned.ok()) {
    drop_part();
    return fail(versioned.error());
  }
  // release() hands the descriptor over so that the UniqueFd does not close it a second time. The
  // result of close is checked because a delayed write error can show up there.
  if (::fchmod(out.get(), kInstallerMode) != 0 || ::close(out.release()) != 0) {
    drop_part();
    return base::Err(CommandError::io(base::os_error_text(errno)));
  }
  // The decoded text goes back to the caller, which stores it beside the installer for the second
  // check at launch.
  return std::move(signature_text).value();
}

base::Result<void, CommandError> write_text_file(const fs::path& path, std::string_view text) {
  platform::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.valid() || !write_all(out.get(), text)) return base::Err(CommandError::io(base::os_error_text(errno)));
  return base::Ok();
}

// Does nothing when no update is staged. The folder is the one check_for_update names after the
// version.
void withdraw(StagedUpdateState& state) {
  if (auto ready = state.take()) {
    log().info("staged update {} withdrawn", ready->version);
    remove_real_directory(state.updates_dir() / ready->version);
  }
}

}  // namespace

// A check ends in one of four ways: it fails, finds nothing newer, finds the version already
// staged, or downloads and stages a new one. The state is set at the very end, so a ready update
// has both its files in place.
base::Result<std::optional<std::string>, CommandError> check_for_update(const UpdaterConfig& config,
                                                                       StagedUpdateState& state) {
  if (config.endpoints.empty()) return base::Err(CommandError::updater("Updater does not have any endpoints set."));
  // Held through the download as well, because all checks write to the same part file name.
  std::lock_guard serial(state.check_mutex());
  const auto previous = state.get();
  auto checked = check_release(config);
  if (!checked.ok()) {
    log().warn("update check failed: {}", checked.error());
    // A failed check does not discard an update staged earlier: its version is returned as a
    // success, and the error is only logged.
    if (previous) return std::optional<std::string>(previous->version);
    return base::Err(CommandError::updater(checked.error()));
  }
  // The server answered and offers nothing newer, so an update staged earlier is dropped along
  // with its folder.
  if (!*checked) {
    withdraw(state);
    return std::optional<std::string>{};
  }
  const AvailableUpdate& update = **checked;
  if (auto ready = state.get(); ready && ready->version == update.version) {
    std::error_code ec;
    // The staged version is reused only while its installer is still a regular file;
    // symlink_status does not follow a link. If it is gone, the same version is downloaded again.
    if (fs::is_regular_file(fs::symlink_status(ready->installer, ec))) return std::optional<std::string>(ready->version);
  }

  const fs::path& updates = state.updates_dir();
  std::error_code ec;
  // Remembered so that a failed download removes the updates folder only if this check created it.
  const bool had_updates_dir = fs::exists(updates, ec);
  fs::create_directories(updates, ec);
  if (ec) return base::Err(CommandError::io(base::os_error_text(ec)));
  const fs::path part = updates / kDownloadPartName;
  auto signature_text = download_verified(config, update, part);
  if (!signature_text.ok()) {
    if (!had_updates_dir) fs::remove(updates, ec);  // only when still empty
    return base::Err(std::move(signature_text).error());
  }

  const fs::path release = updates / update.version;
  // Clears an earlier folder of the same version, so the signature and installer in it both come
  // from this download.
  remove_real_directory(release);
  fs::create_directories(release, ec);
  if (ec) {
    ::unlink(part.c_str());
    return base::Err(CommandError::io(base::os_error_text(ec)));
  }
  // Written before the installer is moved in, so an installer under its final name already has its
  // signature beside it.
  TRY_VOID(write_text_file(release / kSignatureName, *signature_text));
  // The part file lies in the updates folder itself, so this is normally a rename within one file
  // system and copies no data.
  fs::rename(part, release / kInstallerName, ec);
  if (ec) {
    ::unlink(part.c_str());
    return base::Err(CommandError::io(base::os_error_text(ec)));
  }
  // Older releases go only after the new one is in place, so a failed download leaves them alone.
  // Plain files and links are passed over by remove_real_directory.
  for (fs::directory_iterator it(updates, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path() != release) remove_real_directory(it->path());
  }
  state.set(ReadyUpdate{update.version, release / kInstallerName});
  log().info("update {} ready", update.version);
  return std::optional<std::string>(update.version);
}

}  // namespace commands::updater
