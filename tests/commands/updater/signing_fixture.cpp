/*
 * Drives the minisign command line tool through the shell to make keys, sign files and give
 * verdicts, and supplies the small file helpers that the updater tests share. A key pair must be
 * made before anything is signed or judged with it. Failing to make a key or a signature throws,
 * while a refused verification is returned as an exit status.
 */
#include "commands/updater/signing_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/text/base64.h"

namespace testing_updater {
namespace {

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

int run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  // Gives -1 when the command did not exit normally. A missing minisign shows up as the shell's
  // 127, so it is also non-zero.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened reads as an empty string, with no error raised.
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

SigningKey make_key(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  SigningKey key{dir, dir / "release.pub", dir / "release.key", {}};
  // -W makes a key without a password, so neither this run nor later signing waits for input; -f
  // overwrites an existing pair.
  if (run("minisign -G -W -f -p " + quote(key.public_key_file) + " -s " + quote(key.secret_key_file)) != 0) {
    throw std::runtime_error("minisign -G failed");
  }
  key.pubkey_base64 = base::encode_base64(read_file(key.public_key_file));
  return key;
}

std::string sign_file(const SigningKey& key, const std::filesystem::path& file, const std::string& trusted_comment,
                      bool legacy) {
  const std::string sig = file.string() + ".minisig";
  std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quote(key.secret_key_file) +
                        " -m " + quote(file) + " -x " + quote(sig) + " -t " + quote(trusted_comment);
  if (run(command) != 0) throw std::runtime_error("minisign -S failed");
  return read_file(sig);
}

int minisign_verdict(const SigningKey& key, const std::filesystem::path& file, const std::filesystem::path& signature) {
  return run("minisign -V -q -p " + quote(key.public_key_file) + " -m " + quote(file) + " -x " + quote(signature));
}

}  // namespace testing_updater
