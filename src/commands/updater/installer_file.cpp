/*
 * Holds the file and key helpers that downloading an update and starting it have in common. The
 * configured key is unwrapped into its parsed form, an open file is passed piece by piece to a
 * signature verifier, and release folders are deleted without following links. feed_file does not
 * judge the signature; its caller must still call finish() on the verifier.
 */
#include "commands/updater/installer_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/text/os_error.h"
#include "commands/updater/check_for_update.h"

namespace commands::updater {
namespace {
constexpr std::size_t kReadPiece = 1 << 20;
}

// There are two layers of Base64: the outer one yields the key file's text, and that file's second
// line is Base64 again.
base::Result<MinisignPublicKey, std::string> configured_public_key(const std::string& pubkey_base64) {
  TRY_ASSIGN(auto text, decode_minisign_base64(pubkey_base64, "public key"));
  return parse_public_key(text);
}

base::Result<void, std::string> feed_file(int fd, SignatureVerifier& verifier) {
  std::vector<char> buffer(kReadPiece);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return base::Err(base::os_error_text(errno));
    }
    if (got == 0) return base::Ok();
    total += static_cast<std::uint64_t>(got);
    // Counts bytes actually read, so a file that grows meanwhile is still bounded. Exactly the
    // limit passes; one byte more fails before reaching the verifier.
    if (total > kMaxInstallerBytes) return base::Err(std::string("the installer exceeds the size limit"));
    verifier.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

void remove_real_directory(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() != std::filesystem::file_type::directory) return;
  // remove_all does not follow links inside the tree.
  std::filesystem::remove_all(path, ec);
}

}  // namespace commands::updater
