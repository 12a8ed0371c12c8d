/*
 * Parses minisign public keys and signatures and verifies data that arrives in pieces. A
 * SignatureVerifier is built from a parsed signature, fed through update() in file order and
 * closed with finish(), which checks the data and then the trusted comment. check_signed_version
 * reads that comment, so it belongs after a successful finish(). Malformed files are refused
 * during parsing, which lets the later steps rely on exact field lengths.
 */
#include "commands/updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/text/base64.h"
#include "base/text/utf8.h"
#include "commands/updater/semver.h"

namespace commands::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kVersionField = "version:";
constexpr std::size_t kDigestBytes = crypto_generichash_BYTES_MAX;  // BLAKE2b-512

// Splits into lines at "\n", dropping a "\r" before it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  // Empty text gives no lines, and a final newline adds none: "a\n" gives one line, "a\n\nb" gives
  // three with an empty one in the middle.
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Demands the exact decoded length, which the fixed offsets and copies in the parsers depend on.
base::Result<std::string, std::string> data_line(std::string_view line, std::size_t want) {
  auto decoded = base::decode_base64_strict(line);
  if (!decoded.ok() || decoded->size() != want) return base::Err(std::string(kInvalidEncodingText));
  return std::move(decoded).value();
}

// Copies N bytes without looking at the length of the source, so callers must pass at least N; the
// length test in data_line guarantees that.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

void init_sodium() {
  // The initialisation of a local static runs once, even when several threads arrive together.
  static const int ready = sodium_init();
  (void)ready;
}

// Removes each leading "v", so "v1.2.0" becomes "1.2.0".
std::string_view trim_v(std::string_view s) {
  while (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  return s;
}

}  // namespace

// The first line must be an untrusted comment, the second holds the data: two letters for the
// algorithm, the key id, then the key. Further lines are ignored.
base::Result<MinisignPublicKey, std::string> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return base::Err(std::string(kInvalidEncodingText));
  }
  TRY_ASSIGN(auto raw, data_line(lines[1], 2 + kKeyIdBytes + kPublicKeyBytes));
  if (raw.compare(0, 2, "Ed") != 0) return base::Err(std::string(kInvalidEncodingText));
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(raw).substr(2, kKeyIdBytes));
  copy_into(key.key, std::string_view(raw).substr(2 + kKeyIdBytes));
  return key;
}

// Expects four lines: untrusted comment, signature data, trusted comment, global signature.
// Further lines are ignored.
base::Result<MinisignSignature, std::string> parse_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    return base::Err(std::string(kInvalidEncodingText));
  }
  TRY_ASSIGN(auto raw, data_line(lines[1], 2 + kKeyIdBytes + kSignatureBytes));
  MinisignSignature sig;
  // The case of the second letter tells the kinds apart: "ED" signs the BLAKE2b digest of the
  // file, "Ed" the bytes themselves.
  if (raw.compare(0, 2, "ED") == 0) {
    sig.prehashed = true;
  } else if (raw.compare(0, 2, "Ed") == 0) {
    sig.prehashed = false;
  } else {
    return base::Err(std::string(kInvalidEncodingText));
  }
  copy_into(sig.key_id, std::string_view(raw).substr(2, kKeyIdBytes));
  copy_into(sig.signature, std::string_view(raw).substr(2 + kKeyIdBytes));
  // Kept without its prefix, because the global signature covers just the text after it.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  TRY_ASSIGN(auto global, data_line(lines[3], kSignatureBytes));
  copy_into(sig.global_signature, global);
  return sig;
}

// The parameter what serves only the error text, naming the input as "public key" or "signature".
// The UTF-8 test catches input that is valid Base64 of something other than the text file.
base::Result<std::string, std::string> decode_minisign_base64(std::string_view base64, std::string_view what) {
  TRY_ASSIGN(auto text, base::decode_base64_strict(base64));
  if (!base::text::is_valid_utf8(text)) {
    return base::Err("the decoded " + std::string(what) + " is not UTF-8 text; it must be the Base64 text of the " +
                     std::string(what) + " file, got: " + std::string(base64));
  }
  return text;
}

// One of the two is fed, depending on the kind of signature: the hash for prehashed ones, the
// message for the others.
struct SignatureVerifier::State {
  crypto_generichash_state hash;
  std::string message;  // the older kind signs the bytes themselves
};

SignatureVerifier::SignatureVerifier(MinisignSignature signature)
    : signature_(std::move(signature)), state_(std::make_unique<State>()) {
  init_sodium();
  // No key is used, and the 64-byte length must match the one passed to the final call in
  // finish().
  crypto_generichash_init(&state_->hash, nullptr, 0, kDigestBytes);
}

SignatureVerifier::~SignatureVerifier() = default;

void SignatureVerifier::update(std::string_view bytes) {
  if (signature_.prehashed) {
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  } else {
    // The verify call needs the message in one piece, so for this kind the bytes are collected
    // until finish().
    state_->message.append(bytes);
  }
}

// Call it once, after the last update(): finalising the hash ends its use. It succeeds only if the
// key id matches and both signatures hold.
base::Result<void, std::string> SignatureVerifier::finish(const MinisignPublicKey& key) {
  // Compared first so that a signature made with another key gets its own message instead of a
  // general verification failure.
  if (signature_.key_id != key.key_id) return base::Err(std::string(kWrongKeyText));
  int verified;
  if (signature_.prehashed) {
    unsigned char digest[kDigestBytes];
    crypto_generichash_final(&state_->hash, digest, sizeof digest);
    verified = crypto_sign_verify_detached(signature_.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature_.signature.data(),
                                           reinterpret_cast<const unsigned char*>(state_->message.data()),
                                           state_->message.size(), key.key.data());
  }
  if (verified != 0) return base::Err(std::string(kVerificationFailedText));
  // The global signature covers the file signature's bytes followed by the trusted comment. This
  // ties the comment to this very file: changing "version:1.2.0" in it, or moving it to another
  // signature, makes the check fail.
  std::string global(reinterpret_cast<const char*>(signature_.signature.data()), kSignatureBytes);
  global += signature_.trusted_comment;
  if (crypto_sign_verify_detached(signature_.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0) {
    return base::Err(std::string(kVerificationFailedText));
  }
  return base::Ok();
}

// Looks for the first tab-separated field that starts with "version:". In
// "timestamp:1\tversion:v1.2.0" the second field gives "v1.2.0", which matches an announced
// "1.2.0". A comment without such a field passes.
base::Result<void, std::string> check_signed_version(std::string_view trusted_comment, std::string_view version) {
  std::string_view signed_version;
  bool found = false;
  std::string_view rest = trusted_comment;
  for (;;) {
    auto tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    if (field.substr(0, kVersionField.size()) == kVersionField) {
      signed_version = field.substr(kVersionField.size());
      found = true;
      break;
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (!found) return base::Ok();
  auto s = parse_semver(trim_v(signed_version));
  auto a = parse_semver(trim_v(version));
  // If either side does not parse as a semantic version, the untrimmed texts must be identical:
  // "nightly" matches only "nightly".
  const bool same = (s.ok() && a.ok()) ? *s == *a : signed_version == version;
  if (same) return base::Ok();
  return base::Err("The update was signed for version " + std::string(signed_version) +
                   " but the update endpoint announced version " + std::string(version) +
                   ". The endpoint response may have been tampered with to force installing a different release.");
}

}  // namespace commands::updater
