// minisign signature text (four lines), plain or Base64 of the text. Every
// refusal says why; an accepted signature is checked against a key without
// trouble.
#include "fuzz_check.hpp"
#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::update;
    const auto signature = parse_signature(velto::fuzz::as_text(data, size));
    if (!signature) {
        FUZZ_CHECK(!signature.error().empty());
        return 0;
    }
    // The trusted comment is one line of the file.
    FUZZ_CHECK(signature->trusted_comment.find('\n') == std::string::npos);
    PublicKey key;
    key.id = signature->key_id;
    Digest digest{};
    (void)verify(key, *signature, digest);
    key.id[0] ^= 1;
    FUZZ_CHECK(!verify(key, *signature, digest).ok());
    return 0;
}
