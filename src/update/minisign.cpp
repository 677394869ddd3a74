/*
 * Parses minisign key and signature files and checks them with libsodium's Ed25519 and BLAKE2b.
 * Both parsers accept the file text or its Base64, split it into lines, decode the Base64 payload
 * lines and copy fixed-size fields out by offset. Prehash keeps a BLAKE2b state in its own aligned
 * buffer, so a package can be hashed chunk by chunk. The digest from finish goes to verify, which
 * checks the signature over it, while verify_trusted_comment checks only the global signature.
 * Every public entry point first calls sodium_ready, which runs sodium_init once per process.
 */
#include "update/minisign.hpp"

#include <algorithm>
#include <cstring>
#include <sodium.h>
#include <vector>

namespace velto::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // The function-local static runs sodium_init once, with thread-safe initialisation, and
    // remembers whether it succeeded; a negative result means the library is unusable.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
    // n Base64 characters decode to at most n/4*3 bytes, plus room for a final partial group. For
    // example, 10 characters give 2*3 + 3 = 9 bytes.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    // No characters are ignored, and end must reach the end of the text, so any stray character,
    // whitespace included, rejects the whole input instead of leaving a decoded prefix.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

// The lines of a text, each without its line ending; a final empty line dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // For "a\r\nb\n" this yields "a" and "b"; an empty text yields no lines. Blank lines in the
    // middle are kept as empty entries, which makes the callers' line counts fail.
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == text.npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// The file text itself, or the text its Base64 decodes to.
std::optional<std::string> file_text(std::string_view text) {
    // Text that already starts with the untrusted comment is used as is. Anything else must decode
    // from Base64 into such a text, or the result is nullopt.
    if (text.starts_with(kUntrusted)) return std::string(text);
    auto decoded = from_base64(text);
    if (!decoded) return std::nullopt;
    std::string out(decoded->begin(), decoded->end());
    if (!out.starts_with(kUntrusted)) return std::nullopt;
    return out;
}

} // namespace

std::optional<PublicKey> parse_public_key(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    const auto file = file_text(text);
    if (!file) return std::nullopt;
    const auto lines = lines_of(*file);
    // A key file is exactly the comment line and the key line. The key decodes to 42 bytes:
    // 'E','d', then an 8-byte key id at offset 2, then the 32-byte Ed25519 key at offset 10.
    if (lines.size() != 2) return std::nullopt;
    const auto raw = from_base64(lines[1]);
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
    PublicKey key;
    std::copy_n(raw->begin() + 2, 8, key.id.begin());
    std::copy_n(raw->begin() + 10, 32, key.key.begin());
    return key;
}

Result<Signature> parse_signature(std::string_view text) {
    if (!sodium_ready()) return Failure{"şifreleme kitaplığı başlatılamadı"};
    const auto file = file_text(text);
    // Input in neither form becomes an empty list of lines, so it gets the same failure as a wrong
    // line count.
    const auto lines = file ? lines_of(*file) : std::vector<std::string_view>{};
    // The lines are: untrusted comment, signature, trusted comment and global signature. The
    // signature decodes to 74 bytes (2 algorithm bytes, an 8-byte key id at offset 2 and a 64-byte
    // signature at offset 10); the global signature decodes to 64 bytes.
    if (lines.size() != 4 || !lines[2].starts_with(kTrusted))
        return Failure{"imza bir minisign imzası değil"};
    const auto raw = from_base64(lines[1]);
    const auto global = from_base64(lines[3]);
    if (!raw || raw->size() != 74 || !global || global->size() != 64)
        return Failure{"imza bir minisign imzası değil"};
    // Checked after the size checks, so only a well-formed signature with another algorithm tag
    // gets this more specific message.
    if ((*raw)[0] != 'E' || (*raw)[1] != 'D')
        return Failure{"imza ön özetli (ED) bir minisign imzası değil"};
    Signature sig;
    std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
    std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
    // The comment is kept byte for byte after the prefix, because the global signature covers
    // exactly these bytes.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::copy_n(global->begin(), 64, sig.global_signature.begin());
    return sig;
}

Prehash::Prehash() {
    // The state lives in a raw buffer declared in the header, which does not include sodium.h; the
    // static_assert stops the build if crypto_generichash_state does not fit in it.
    static_assert(sizeof(crypto_generichash_state) <= sizeof(state_));
    sodium_ready();
    // A null key of length 0 gives unkeyed BLAKE2b, and crypto_generichash_BYTES_MAX is 64, the
    // size of Digest.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                            crypto_generichash_BYTES_MAX);
}

void Prehash::update(std::string_view bytes) {
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                              reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Digest Prehash::finish() {
    Digest digest{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                             digest.data(), digest.size());
    return digest;
}

namespace {

bool global_signature_holds(const PublicKey& key, const Signature& signature) {
    // The global signature covers the 64 signature bytes followed directly by the trusted comment
    // text, with no separator; that message is rebuilt here.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    return crypto_sign_verify_detached(signature.global_signature.data(), global.data(),
                                       global.size(), key.key.data()) == 0;
}

} // namespace

Result<void> verify_trusted_comment(const PublicKey& key, const Signature& signature) {
    if (!sodium_ready()) return Failure{"şifreleme kitaplığı başlatılamadı"};
    // The key id is compared first, so a signature made with another key gets a precise message
    // instead of a plain verification failure.
    if (signature.key_id != key.id) return Failure{"paket başka bir anahtarla imzalanmış"};
    if (!global_signature_holds(key, signature))
        return Failure{"imzanın güvenilir açıklaması doğrulanamadı"};
    return {};
}

Result<void> verify(const PublicKey& key, const Signature& signature, const Digest& digest) {
    if (!sodium_ready()) return Failure{"şifreleme kitaplığı başlatılamadı"};
    if (signature.key_id != key.id) return Failure{"paket başka bir anahtarla imzalanmış"};
    // Checked over the 64-byte digest, not the package bytes, so every package byte must have gone
    // through Prehash before this call.
    if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                    key.key.data()) != 0)
        return Failure{"paketin imzası doğrulanamadı"};
    // Checked here as well, so verify on its own confirms all three conditions even without an
    // earlier verify_trusted_comment.
    if (!global_signature_holds(key, signature))
        return Failure{"imzanın güvenilir açıklaması doğrulanamadı"};
    return {};
}

} // namespace velto::update
