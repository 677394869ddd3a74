// minisign public-key text, plain or Base64 of the text. A key read from the
// plain form reads the same from its Base64, and can check a signature.
#include "fuzz_check.hpp"
#include "update/minisign.hpp"

#include <sodium.h>
#include <vector>

namespace {

std::string base64(std::string_view text) {
    std::vector<char> out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    return out.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::update;
    const std::string_view text = velto::fuzz::as_text(data, size);
    const auto key = parse_public_key(text);
    if (!key) return 0;
    if (text.starts_with("untrusted comment: ")) {
        const auto again = parse_public_key(base64(text));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->id == key->id && again->key == key->key);
    }
    Signature signature;
    signature.key_id = key->id;
    FUZZ_CHECK(!verify(*key, signature, Digest{}).ok());
    return 0;
}
