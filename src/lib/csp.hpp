#pragma once
// The pages' content-security policy, kept as directives so serving a page can
// extend script-src with the bundle's hash.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct CspDirective {
    std::string name;                 // "script-src"
    std::vector<std::string> sources; // "'self'", "data:", "wss://host"
};

struct ContentSecurityPolicy {
    std::vector<CspDirective> directives;

    // Standard syntax, directives joined by "; ". `extra_script_sources` are
    // appended to script-src.
    std::string render(std::span<const std::string> extra_script_sources = {}) const;
};

// The policy for a service origin "scheme://host[:port]": connect-src admits the
// service's WebSocket origin (https → wss, http → ws).
ContentSecurityPolicy build_page_policy(std::string_view service_origin);

// "wss://host[:port]" for "https://host[:port]", "ws://…" for "http://…".
std::string websocket_origin(std::string_view service_origin);

} // namespace velto
