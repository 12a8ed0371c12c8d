// Minisign public keys and signatures, checked with libsodium.
//
// A signature covers either the BLAKE2b-512 digest of the file ("ED", prehashed) or
// the file itself ("Ed", the older kind); both are accepted. The global signature
// binds the signed ("trusted") comment to it, and that comment may name the version
// the file was signed for. Verification is incremental so that a large installer is
// hashed as it streams past; only the older kind has to keep the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace commands::updater {

inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;

struct MinisignPublicKey {
  std::array<std::uint8_t, kKeyIdBytes> key_id{};
  std::array<std::uint8_t, kPublicKeyBytes> key{};
};

struct MinisignSignature {
  bool prehashed = true;
  std::array<std::uint8_t, kKeyIdBytes> key_id{};
  std::array<std::uint8_t, kSignatureBytes> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, kSignatureBytes> global_signature{};
};

// Texts of the key or signature files (comment line, then the data lines).
base::Result<MinisignPublicKey, std::string> parse_public_key(std::string_view file_text);
base::Result<MinisignSignature, std::string> parse_signature(std::string_view file_text);

// The Base64 text of a whole key or signature file, as configuration and manifests
// carry them. `what` names the text in the message for one that is not UTF-8.
base::Result<std::string, std::string> decode_minisign_base64(std::string_view base64, std::string_view what);

// Feeds the signed bytes; finish() checks key id, signature and global signature.
class SignatureVerifier {
 public:
  explicit SignatureVerifier(MinisignSignature signature);
  ~SignatureVerifier();
  SignatureVerifier(const SignatureVerifier&) = delete;
  SignatureVerifier& operator=(const SignatureVerifier&) = delete;

  void update(std::string_view bytes);
  base::Result<void, std::string> finish(const MinisignPublicKey& key);
  const MinisignSignature& signature() const { return signature_; }

 private:
  struct State;
  MinisignSignature signature_;
  std::unique_ptr<State> state_;
};

// The signed comment's "version:" field, if any, against the announced version.
base::Result<void, std::string> check_signed_version(std::string_view trusted_comment, std::string_view version);

inline constexpr std::string_view kWrongKeyText = "The signature was created with a different key than the one provided";
inline constexpr std::string_view kVerificationFailedText = "The signature verification failed";
inline constexpr std::string_view kInvalidEncodingText = "Invalid encoding in minisign data";

}  // namespace commands::updater
