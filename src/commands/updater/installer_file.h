// Installer files on disk: the streamed download into the part file, and the check of
// a stored installer against its signature right before it is started.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "commands/updater/minisign.h"

namespace commands::updater {

// Decodes the configured key (Base64 of a key file).
base::Result<MinisignPublicKey, std::string> configured_public_key(const std::string& pubkey_base64);

// Reads the open file to its end through the verifier, at most kMaxInstallerBytes.
base::Result<void, std::string> feed_file(int fd, SignatureVerifier& verifier);

// Removes a real directory tree; a link or a file is left alone. Errors are ignored.
void remove_real_directory(const std::filesystem::path& path);

}  // namespace commands::updater
