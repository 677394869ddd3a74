/*
 * Serves the app's embedded assets to WebKit through the custom scheme. Each request is checked
 * against the app origin and looked up with serve_asset. It is then answered with the cached
 * bytes, the content type, an optional content-security policy and nosniff. register_app_scheme
 * attaches the handler to a context and marks the scheme secure and CORS-enabled, so it must run
 * before pages load from that context.
 */
#include "app_scheme.hpp"

#include "app_origin.hpp"
#include "lib/assets.hpp"
#include "lib/config.hpp"
#include "lib/glib_ptr.hpp"
#include "shell.hpp"

#include <string>

namespace velto::shell {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code,
                       const std::string& text) {
    const g_error_ptr error(g_error_new_literal(G_IO_ERROR, code, text.c_str()));
    // WebKit fails the load with this error. The wrapper frees the GError once the call returns.
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_app_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Another host under the same scheme is refused here, before any asset lookup.
    if (!uri || !is_app_uri(uri)) {
        finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED, "not the app's origin");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request with no path is served as the root.
    const auto found = serve_asset(the_shell().app, path ? path : "/");
    if (!found) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, found.error());
        return;
    }
    const ServedAsset& served = *found;

    // The bytes stay owned by the asset cache; the GBytes keeps them alive.
    auto* keep = new AssetBytes(served.body);
    const g_bytes_ptr bytes(g_bytes_new_with_free_func(
        served.body->data(), served.body->size(),
        [](gpointer data) { delete static_cast<AssetBytes*>(data); }, keep));
    g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    g_object_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), served.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (served.csp)
        soup_message_headers_append(headers, "Content-Security-Policy", served.csp->c_str());
    // The headers replace what set_content_type gave; name the type here too.
    soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
    // nosniff keeps WebKit from guessing a type other than the one named above.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void register_app_scheme(WebKitWebContext* context) {
    const std::string scheme(APP_SCHEME);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // These two calls let pages of this scheme count as secure and take part in cross-origin
    // requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace velto::shell
