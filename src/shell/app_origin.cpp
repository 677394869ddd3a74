/*
 * Builds app page URIs from APP_ORIGIN and judges URIs by their origin, which GLib's parser splits
 * into scheme, host and optional port.
 */
#include "app_origin.hpp"

#include "lib/config.hpp"

#include <glib.h>

namespace velto::shell {

std::string page_uri(std::string_view page) {
    std::string uri(APP_ORIGIN);
    uri += '/';
    uri += page;
    return uri;
}

std::string origin_of(std::string_view uri) {
    std::string text(uri);
    GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    // A URI with no host, such as about:blank, has no origin and yields "".
    if (scheme && host && *host) {
        origin = std::string(scheme) + "://" + host;
        if (int port = g_uri_get_port(parsed); port > 0) origin += ":" + std::to_string(port);
    }
    g_uri_unref(parsed);
    return origin;
}

bool is_app_uri(std::string_view uri) {
    // The match is exact, so a different host or an added port fails.
    return origin_of(uri) == APP_ORIGIN;
}

} // namespace velto::shell
