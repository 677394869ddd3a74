/*
 * Moves the two service cookies between requests, answers and the stored record. Outgoing requests
 * get a Cookie header built from the record under its lock. Answer heads pass through
 * capture_set_cookies, which accepts them only when the final URL and every redirect share the
 * service's origin, applies each Set-Cookie in turn, and on any change rewrites or deletes
 * session.json while still holding the cookies lock. send_in_session wires both directions into
 * one request.
 */
#include "state/session_cookies.hpp"

#include "lib/text_trim.hpp"
#include "state/session_file.hpp"

#include <vector>

namespace velto {

namespace {

constexpr std::string_view kSessionCookie = "velto_session";
constexpr std::string_view kDeviceCookie = "velto_device";

// Tab is allowed; control bytes and every byte above 126, UTF-8 included, make the value rejected.
bool visible_ascii_or_tab(std::string_view s) {
    for (unsigned char c : s)
        if (c != '\t' && (c < 32 || c > 126)) return false;
    return true;
}

} // namespace

std::optional<std::string> build_cookie_header(const CookieState& cookies) {
    std::vector<std::string> parts;
    // With device "d1" and session "s9" the header is "velto_device=d1; velto_session=s9".
    if (cookies.device) parts.push_back(std::string(kDeviceCookie) + "=" + *cookies.device);
    if (cookies.session) parts.push_back(std::string(kSessionCookie) + "=" + *cookies.session);
    if (parts.empty()) return std::nullopt;
    std::string header = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        header += "; " + parts[i];
    return header;
}

std::optional<std::string> session_cookie_header(AppState& state) {
    return state.cookies.with([](const CookieState& c) { return build_cookie_header(c); });
}

bool apply_set_cookie(CookieState& cookies, std::string_view set_cookie) {
    if (!visible_ascii_or_tab(set_cookie)) return false;
    // Everything from the first ';' on (Path, Expires and other attributes) is ignored; only the
    // name=value pair counts.
    const std::string_view pair = set_cookie.substr(0, set_cookie.find(';'));
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) return false;
    // " velto_session = abc ; Path=/" gives name "velto_session" and value "abc".
    const std::string_view name = trim(pair.substr(0, eq), kBlanks);
    const std::string_view value = trim(pair.substr(eq + 1), kBlanks);
    std::optional<std::string> stored;
    if (!value.empty()) stored = std::string(value); // an empty value clears the cookie
    if (name == kDeviceCookie) {
        cookies.device = std::move(stored);
        return true;
    }
    if (name == kSessionCookie) {
        cookies.session = std::move(stored);
        return true;
    }
    return false;
}

void capture_set_cookies(AppState& state, const std::string& service_url,
                         const HttpResponse& head) {
    const auto service = url_origin(service_url);
    // When the service URL yields no origin, nothing is captured at all.
    if (!service || url_origin(head.url) != service) return;
    // A chain that passed through another origin may come back carrying what
    // that origin chose (another account's approval, say): it sets nothing.
    for (const auto& hop : head.redirected_from)
        if (url_origin(hop) != service) return;
    state.cookies.with([&](CookieState& cookies) {
        bool changed = false;
        for (const auto& value : header_values(head.headers, "set-cookie"))
            changed = apply_set_cookie(cookies, value) || changed;
        if (!changed) return;
        // remember_me is read while the cookies lock is held, the order the header requires.
        const bool remember = state.remember_me.get();
        if (remember)
            write_session_file(state.data_dir, cookies);
        else
            delete_session_file(state.data_dir);
    });
}

void send_session_cookies(AppState& state, HttpRequest& request) {
    if (auto cookie = session_cookie_header(state)) request.headers.push_back("Cookie: " + *cookie);
}

void send_in_session(AppState& state, HttpRequest& request) {
    send_session_cookies(state, request);
    // The lambda keeps a reference to `state`, which is why the state must outlive the request.
    request.on_head = [&state](const HttpResponse& head) {
        capture_set_cookies(state, state.service.api_base, head);
        return true;
    };
}

} // namespace velto
