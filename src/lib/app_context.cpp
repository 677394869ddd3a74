#include "lib/app_context.hpp"

#include "lib/config.hpp"
#include "lib/thread_with_stack.hpp"
#include "lib/window_icon.hpp"

#include <optional>

namespace velto {

namespace {

WindowConfig main_window() {
    WindowConfig w;
    w.label = "main";
    w.page = "index.html";
    w.title = PRODUCT_NAME;
    w.width = 1280;
    w.height = 820;
    w.min_width = 960;
    w.min_height = 640;
    w.transparent = true;
    w.title_bar_style = TitleBarStyle::overlay;
    w.create_at_start = true;
    return w; // everything else keeps the defaults of WindowConfig
}

} // namespace

const WindowConfig* AppContext::window(std::string_view label) const {
    for (const WindowConfig& w : windows) {
        if (w.label == label) return &w;
    }
    return nullptr;
}

AppContext build_app_context() {
    AppContext ctx;
    ctx.product = {PRODUCT_NAME, VERSION, IDENTIFIER, PACKAGE_NAME, DESCRIPTION, {AUTHORS}};
    ctx.windows = {main_window()};
    ctx.app_scheme = APP_SCHEME;
    ctx.app_host = APP_HOST;
    ctx.app_origin = APP_ORIGIN;
    ctx.service_origin = SERVICE_ORIGIN;
    ctx.api_base = API_BASE;
    ctx.notify_base = NOTIFY_BASE;
    ctx.speedtest_url = SPEEDTEST_URL;
    ctx.support_address = SUPPORT_ADDRESS;
    ctx.csp = build_page_policy(SERVICE_ORIGIN);
    ctx.updater = {{std::string(UPDATE_ENDPOINT)}, UPDATE_PUBKEY};
    ctx.window_icon = {generated::kWindowIconSize, generated::kWindowIconSize,
                       generated::kWindowIconRgba};
    ctx.assets = &embedded_assets();
    ctx.permissions = &granted_permissions();
    return ctx;
}

Result<AppContext> build_app_context_on_big_stack() {
    std::optional<AppContext> context;
    if (!run_with_stack(kContextThreadStack, [&] { context = build_app_context(); }))
        return Failure{"unable to create thread with 8MiB stack"};
    return std::move(*context);
}

} // namespace velto
