/*
 * Builds the AppContext from compiled-in values: product name, version and identifier, the main
 * window's size and look, the page policy derived from the service origin, the updater endpoint
 * and key, the generated icon, and the asset and permission tables.
 */
#include "lib/app_context.hpp"

#include "lib/config.hpp"
#include "lib/window_icon.hpp"

namespace velto {

namespace {

WindowSpec main_window() {
    WindowSpec w;
    w.label = "main";
    w.page = "index.html";
    w.title = PRODUCT_NAME;
    w.width = 1280;
    w.height = 820;
    w.min_width = 960;
    w.min_height = 640;
    w.transparent = true;
    w.overlay_title_bar = true;
    return w; // everything else keeps the defaults of WindowSpec
}

} // namespace

AppContext build_app_context() {
    AppContext ctx;
    ctx.product = {PRODUCT_NAME, VERSION, IDENTIFIER};
    ctx.main_window = main_window();
    ctx.service_origin = SERVICE_ORIGIN;
    ctx.csp = build_page_policy(SERVICE_ORIGIN);
    ctx.updater = {{std::string(UPDATE_ENDPOINT)}, UPDATE_PUBKEY};
    // The icon is square, both sides taken from one generated size.
    ctx.window_icon = {generated::kWindowIconSize, generated::kWindowIconSize,
                       generated::kWindowIconRgba};
    ctx.assets = &embedded_assets();
    ctx.permissions = &granted_permissions();
    return ctx;
}

} // namespace velto
