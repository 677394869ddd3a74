/*
 * Turns one page-script message into a BridgeCall. A SAX pass first bounds the nesting, then the
 * text is parsed, its members checked, the kind mapped and the secret compared before the name and
 * arguments are moved out. new_bridge_secret makes the hex secret that this reader later compares
 * against.
 */
#include "lib/bridge_message.hpp"

#include "lib/json_nesting.hpp"

#include <array>
#include <sodium.h>

namespace velto {

namespace {

constexpr std::size_t kSecretBytes = 32;

// An empty expected secret refuses every call. The length check must come first because
// sodium_memcmp compares a fixed count of bytes, and its time does not depend on where the strings
// differ.
bool same_secret(std::string_view given, std::string_view expected) {
    if (expected.empty() || given.size() != expected.size()) return false;
    return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

} // namespace

Result<BridgeCall> read_bridge_message(std::string_view text, std::string_view secret) {
    // The arguments sit one level inside the message.
    switch (check_json_nesting(text, kMaxJsonNesting + 1)) {
    case JsonNesting::too_deep:
        return Failure{std::string(kTooDeepCallText)};
    case JsonNesting::not_json:
        return Failure{std::string(kMalformedCallText)};
    case JsonNesting::within:
        break;
    }
    // With exceptions off, bad input gives a discarded value rather than throwing. After the
    // nesting pass this only rejects a top level that is not an object, such as [] or "x".
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return Failure{std::string(kMalformedCallText)};

    const auto kind = message.find("kind");
    const auto name = message.find("name");
    // "secret" may be absent here so that a missing secret is answered as refused rather than
    // malformed; present but not a string is malformed.
    const auto given = message.find("secret");
    if (kind == message.end() || !kind->is_string() || name == message.end() ||
        !name->is_string() || (given != message.end() && !given->is_string()))
        return Failure{std::string(kMalformedCallText)};
    BridgeCall call;
    if (kind->get_ref<const std::string&>() == "invoke")
        call.kind = BridgeKind::invoke;
    else if (kind->get_ref<const std::string&>() == "op")
        call.kind = BridgeKind::op;
    else
        return Failure{std::string(kMalformedCallText)};

    // Checked after form and kind, so a well-formed call with a wrong or missing secret gets the
    // refusal text.
    if (given == message.end() || !same_secret(given->get_ref<const std::string&>(), secret))
        return Failure{std::string(kRefusedCallText)};

    call.name = std::move(name->get_ref<std::string&>());
    const auto args = message.find("args");
    // Missing args become an empty object; a present non-object is passed on unchanged.
    call.args = args == message.end() ? Json::object() : std::move(*args);
    return call;
}

std::string new_bridge_secret() {
    // randombytes_buf needs a successful sodium_init; on failure the empty result is one that
    // same_secret never matches.
    if (sodium_init() < 0) return {};
    std::array<unsigned char, kSecretBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // sodium_bin2hex writes 64 hex digits plus a NUL, so the buffer is one longer than the result
    // and pop_back drops the NUL.
    std::string hex(kSecretBytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

} // namespace velto
