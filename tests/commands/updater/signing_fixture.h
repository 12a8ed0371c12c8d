// A minisign key pair made with the minisign tool, and files signed by it, so that the
// updater is checked against signatures it did not make itself.
#pragma once

#include <filesystem>
#include <string>

namespace testing_updater {

struct SigningKey {
  std::filesystem::path dir;
  std::filesystem::path public_key_file;
  std::filesystem::path secret_key_file;
  std::string pubkey_base64;  // the configured form: Base64 of the whole key file
};

// A new key pair in `dir`.
SigningKey make_key(const std::filesystem::path& dir);

// Signs `file` into `file`.minisig; returns the signature file's text.
std::string sign_file(const SigningKey& key, const std::filesystem::path& file, const std::string& trusted_comment,
                      bool legacy = false);

// Exit status of `minisign -V` over the file and signature: 0 when minisign accepts.
int minisign_verdict(const SigningKey& key, const std::filesystem::path& file, const std::filesystem::path& signature);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace testing_updater
