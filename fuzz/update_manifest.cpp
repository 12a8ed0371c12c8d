// The updater's outside input: the release manifest ("latest.json") and the
// minisign key and signature texts it and the configuration carry.
//
// Properties: a version the reader accepts reads back equal from its canonical
// text; a signature made here over the input with a comment taken from it parses
// and verifies, and fails on one changed byte; a signature read from the input
// never verifies against this target's own key.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/base64.h"
#include "commands/updater/minisign.h"
#include "commands/updater/release_manifest.h"
#include "commands/updater/semver.h"

namespace {

namespace up = commands::updater;

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::array<unsigned char, up::kKeyIdBytes> key_id{0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a, 0x79, 0x88};
};

const KeyPair& key_pair() {
  static const KeyPair pair = [] {
    if (sodium_init() < 0) std::abort();
    KeyPair p;
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(0x42);
    crypto_sign_seed_keypair(p.public_key.data(), p.secret_key.data(), seed.data());
    return p;
  }();
  return pair;
}

std::string bytes_text(const unsigned char* data, std::size_t size) { return {reinterpret_cast<const char*>(data), size}; }

std::string public_key_text() {
  const auto& k = key_pair();
  std::string raw = "Ed" + bytes_text(k.key_id.data(), k.key_id.size()) + bytes_text(k.public_key.data(), k.public_key.size());
  return "untrusted comment: minisign public key\n" + base::encode_base64(raw) + "\n";
}

// A minisign signature file over `message`, prehashed or of the bytes themselves.
std::string signature_text(std::string_view message, std::string_view comment, bool prehashed) {
  const auto& k = key_pair();
  std::array<unsigned char, up::kSignatureBytes> signature{};
  if (prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), k.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), k.secret_key.data());
  }
  std::string global_message = bytes_text(signature.data(), signature.size()) + std::string(comment);
  std::array<unsigned char, up::kSignatureBytes> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), k.secret_key.data());
  std::string raw = (prehashed ? "ED" : "Ed") + bytes_text(k.key_id.data(), k.key_id.size()) +
                    bytes_text(signature.data(), signature.size());
  return "untrusted comment: signature from minisign secret key\n" + base::encode_base64(raw) +
         "\ntrusted comment: " + std::string(comment) + "\n" + base::encode_base64(bytes_text(global.data(), global.size())) +
         "\n";
}

base::Result<void, std::string> verify(const up::MinisignSignature& signature, std::string_view message) {
  auto key = up::parse_public_key(public_key_text());
  if (!key.ok()) std::abort();
  up::SignatureVerifier verifier(signature);
  // In two pieces, as a download streams past.
  verifier.update(message.substr(0, message.size() / 2));
  verifier.update(message.substr(message.size() / 2));
  return verifier.finish(*key);
}

void check_own_signature(std::string_view input, bool prehashed) {
  const std::string_view comment = input.substr(0, input.find_first_of("\r\n"));
  auto parsed = up::parse_signature(signature_text(input, comment, prehashed));
  if (!parsed.ok() || parsed->trusted_comment != comment || parsed->prehashed != prehashed) std::abort();
  if (!verify(*parsed, input).ok()) std::abort();
  std::string changed(input);
  changed.push_back('\0');
  if (verify(*parsed, changed).ok()) std::abort();
}

void check_version(std::string_view text) {
  auto version = up::parse_semver(text);
  if (!version.ok()) return;
  auto again = up::parse_semver(up::canonical_text(*version));
  if (!again.ok() || !(*again == *version) || up::compare_versions(*again, *version) != 0) std::abort();
}

void check_foreign_signature(std::string_view text, std::string_view message) {
  auto signature = up::parse_signature(text);
  if (!signature.ok()) return;
  (void)up::check_signed_version(signature->trusted_comment, "1.4.0");
  // Only the secret key signs for the target's key; an input cannot.
  if (verify(*signature, message).ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto release = up::read_release_manifest(text); release.ok()) {
    (void)up::canonical_text(release->version);
    auto platform = up::choose_platform(*release, {"linux-x86_64-deb", "linux-x86_64"});
    if (platform.ok()) {
      if (auto decoded = up::decode_minisign_base64(platform->signature, "signature"); decoded.ok()) {
        check_foreign_signature(*decoded, platform->url);
      }
    }
  }
  (void)up::parse_public_key(text);
  check_foreign_signature(text, "installer bytes");
  check_version(text);
  (void)up::check_signed_version(text, "2.0.0-rc.1+build.5");
  check_own_signature(text, true);
  check_own_signature(text, false);
  return 0;
}
