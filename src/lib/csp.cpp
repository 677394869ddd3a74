/*
 * Renders a content-security policy from its directive list and builds the page policy for a
 * service origin. build_page_policy uses websocket_origin to admit the service's socket in
 * connect-src, and render splices caller-given sources into script-src when a page is served.
 */
#include "lib/csp.hpp"

namespace velto {

// Directives keep their list order. Extras go after script-src's own sources, e.g. "script-src
// 'self' 'sha256-X'", and are dropped when the policy has no script-src.
std::string ContentSecurityPolicy::render(std::span<const std::string> extra_script_sources) const {
    std::string out;
    for (const CspDirective& d : directives) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const std::string& source : d.sources) {
            out += ' ';
            out += source;
        }
        if (d.name == "script-src") {
            for (const std::string& source : extra_script_sources) {
                out += ' ';
                out += source;
            }
        }
    }
    return out;
}

std::string websocket_origin(std::string_view service_origin) {
    constexpr std::string_view https = "https://";
    constexpr std::string_view http = "http://";
    if (service_origin.starts_with(https)) {
        return "wss://" + std::string(service_origin.substr(https.size()));
    }
    if (service_origin.starts_with(http)) {
        return "ws://" + std::string(service_origin.substr(http.size()));
    }
    return std::string(service_origin);
}

ContentSecurityPolicy build_page_policy(std::string_view service_origin) {
    // Fonts are bundled and served from the app origin, so no font service is
    // admitted. The only network peer of a page is the service's WebSocket.
    return ContentSecurityPolicy{{
        {"default-src", {"'self'"}},
        {"script-src", {"'self'"}},
        {"style-src", {"'self'"}},
        {"font-src", {"'self'"}},
        {"img-src", {"'self'", "data:"}},
        {"connect-src", {"'self'", websocket_origin(service_origin)}},
        {"object-src", {"'none'"}},
        {"base-uri", {"'self'"}},
        {"frame-src", {"'none'"}},
    }};
}

} // namespace velto
