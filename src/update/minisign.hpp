#pragma once
// minisign public keys and signatures, verified with libsodium. Only prehashed
// signatures ("ED": Ed25519 over the BLAKE2b-512 of the file) are accepted, so
// a package is hashed while it streams in and never held in memory whole.
#include "lib/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::update {

using KeyId = std::array<std::uint8_t, 8>;
using Digest = std::array<std::uint8_t, 64>; // BLAKE2b-512

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};        // over the file's digest
    std::string trusted_comment;                     // without "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{}; // over signature || trusted comment
};

// A public-key file's text ("untrusted comment: …" line, key line), or the
// Base64 of that whole text (the form the program is built with).
std::optional<PublicKey> parse_public_key(std::string_view text);

// A signature file's text (four lines), or the Base64 of that whole text (the
// form the update endpoint sends).
Result<Signature> parse_signature(std::string_view text);

// Incremental BLAKE2b-512 of a file's bytes.
class Prehash {
  public:
    Prehash();
    void update(std::string_view bytes);
    Digest finish();

  private:
    alignas(64) std::array<unsigned char, 384> state_{};
};

// Checks the key id and the global signature over the signature and its
// trusted comment, which needs no package bytes: what the comment says can be
// trusted before anything is downloaded. A failure says what failed (in
// Turkish, as the page shows it).
Result<void> verify_trusted_comment(const PublicKey& key, const Signature& signature);

// Checks the key id, the signature over `digest` and the global signature over
// the trusted comment.
Result<void> verify(const PublicKey& key, const Signature& signature, const Digest& digest);

} // namespace velto::update
