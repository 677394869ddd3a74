#include "commands/avatar_commands.hpp"
#include "commands/command_errors.hpp"
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "state/session_cookies.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <openssl/evp.h>
#include <optional>
#include <string_view>

namespace velto {

namespace {

constexpr std::string_view kPathPrefix = "/account/avatar"; // byte for byte
constexpr std::string_view kFallbackType = "image/jpeg";
constexpr std::string_view kScheme = "data:";
constexpr std::string_view kMarker = ";base64,";

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path before its query, escapes decoded once, as the service reads it.
std::string decoded_path(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] == '%' && at + 2 < path.size() && hex_value(path[at + 1]) >= 0 &&
            hex_value(path[at + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hex_value(path[at + 1]) * 16 + hex_value(path[at + 2])));
            at += 2;
        } else {
            decoded.push_back(path[at]);
        }
    }
    return decoded;
}

// Under the prefix, and no "." or ".." step, also written with escapes
// ("%2e%2e", "%2f"): the client or the service would resolve it to a path
// outside the picture's ("/account/avatar/../../mail/…").
bool avatar_path_allowed(std::string_view path) {
    if (!path.starts_with(kPathPrefix)) return false;
    const std::string decoded = decoded_path(path);
    std::size_t start = 0;
    while (start <= decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string_view step = std::string_view(decoded).substr(start, end - start);
        if (step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

// The body length the head declares; nullopt when it declares none we can read.
std::optional<unsigned long long> declared_length(const HttpHeaders& headers) {
    const auto lengths = header_values(headers, "Content-Length");
    if (lengths.empty()) return std::nullopt;
    const std::string_view text = lengths.front();
    unsigned long long length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return length;
}

// Base64 in pieces of whole 3-byte groups (no padding inside), each short of
// the encoder's int limit.
constexpr std::size_t kEncodePiece = std::size_t{3} << 28;

// "data:" + type + ";base64," + the padded standard Base64 of `bytes`, written
// into one allocation of exactly the final length.
std::string data_url(std::string_view type, std::string_view bytes) {
    const std::size_t encoded = 4 * (bytes.size() / 3 + (bytes.size() % 3 != 0 ? 1 : 0));
    const std::size_t head = kScheme.size() + type.size() + kMarker.size();
    std::string url(head + encoded, '\0');
    char* out = url.data();
    std::memcpy(out, kScheme.data(), kScheme.size());
    std::memcpy(out + kScheme.size(), type.data(), type.size());
    std::memcpy(out + kScheme.size() + type.size(), kMarker.data(), kMarker.size());
    // Each piece ends with a NUL: the next piece writes over it, and the last
    // one lands on the string's own terminator.
    auto* to = reinterpret_cast<unsigned char*>(out + head);
    for (std::size_t at = 0; at < bytes.size(); at += kEncodePiece) {
        const std::size_t n = std::min(kEncodePiece, bytes.size() - at);
        to += EVP_EncodeBlock(to, reinterpret_cast<const unsigned char*>(bytes.data() + at),
                              static_cast<int>(n));
    }
    return url;
}

} // namespace

// The answer's own type only when it names an image in plain visible text:
// the page puts the whole value into a data: URL.
std::string_view avatar_picture_type(const std::vector<std::string>& content_types) {
    if (content_types.empty()) return kFallbackType;
    const std::string_view value = content_types.front();
    const bool plain = std::all_of(value.begin(), value.end(), [](unsigned char c) {
        return c == '\t' || (c >= 32 && c <= 126);
    });
    return plain && value.starts_with("image/") ? value : kFallbackType;
}

CommandResult avatar_fetch(AppState& state, const std::string& path) {
    if (!avatar_path_allowed(path))
        return CommandResult::failure(coded_error("INVALID_PATH", "Geçersiz profil resmi adresi"));

    HttpRequest request;
    request.url = state.service.api_base + path;
    request.timeout = state.service.limits.avatar_fetch;
    send_session_cookies(state, request);
    std::string body;
    bool too_large = false;
    // Any status but success ends the exchange at the head: that body is
    // never read. The answer's Set-Cookie is not looked at.
    request.on_head = [&body, &too_large](const HttpResponse& head) {
        if (!is_success(head.status)) return false;
        const auto length = declared_length(head.headers);
        too_large = length && *length > kAvatarMaxBytes;
        // Room for the declared body up front, so that the body is held once
        // and never copied while it grows.
        if (length && !too_large) body.reserve(static_cast<std::size_t>(*length));
        return !too_large;
    };
    request.on_body = [&body, &too_large](std::string_view chunk) {
        too_large = chunk.size() > kAvatarMaxBytes - body.size();
        if (too_large) return false;
        body.append(chunk);
        return true;
    };

    const HttpResult result = state.client->perform(request);
    if (!result.head_received)
        return CommandResult::failure(coded_error("NETWORK_ERROR", result.error));
    if (!is_success(result.response.status))
        return CommandResult::failure(http_status_error(nullptr, result.response.status));
    if (too_large)
        return CommandResult::failure(coded_error("AVATAR_TOO_LARGE", kAvatarTooLargeText));
    if (!result.error.empty()) return CommandResult::failure(result.error);

    const auto content_types = header_values(result.response.headers, "Content-Type");
    return CommandResult::success(Json(data_url(avatar_picture_type(content_types), body)));
}

} // namespace velto
