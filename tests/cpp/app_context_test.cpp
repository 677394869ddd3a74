#include "lib/app_context.hpp"
#include "lib/config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

namespace velto {
namespace {

TEST(AppContext, ProductAndMainWindow) {
    const AppContext ctx = build_app_context();
    EXPECT_EQ(ctx.product.name, "Velto Panel");
    EXPECT_EQ(ctx.product.version, "4.11.0");
    EXPECT_EQ(ctx.product.identifier, "com.velto.panel");
    EXPECT_EQ(ctx.product.package, "velto-panel");
    EXPECT_EQ(ctx.product.description, "Velto Panel — masaüstü kontrol paneli");
    EXPECT_EQ(ctx.product.authors, (std::vector<std::string_view>{"Velto"}));

    ASSERT_EQ(ctx.windows.size(), 1u);
    const WindowConfig* w = ctx.window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->page, "index.html");
    EXPECT_EQ(w->title, "Velto Panel");
    EXPECT_EQ(std::pair(w->width, w->height), std::pair(1280, 820));
    EXPECT_EQ(std::pair(w->min_width, w->min_height), std::pair(960, 640));
    EXPECT_TRUE(w->transparent);
    EXPECT_EQ(w->title_bar_style, TitleBarStyle::overlay);
    EXPECT_TRUE(w->create_at_start && w->resizable && w->decorated);
    EXPECT_FALSE(w->always_on_top);
    EXPECT_EQ(ctx.window("ribbon"), nullptr); // made at run time
}

TEST(AppContext, ServiceSettingsDeriveFromTheOrigin) {
    const AppContext ctx = build_app_context();
    const std::string origin(ctx.service_origin);
    EXPECT_EQ(ctx.api_base, origin + "/api");
    EXPECT_EQ(ctx.notify_base, origin + "/notify");
    EXPECT_EQ(ctx.app_origin, "velto://app");
    ASSERT_EQ(ctx.updater.endpoints.size(), 1u);
    EXPECT_EQ(ctx.updater.endpoints[0],
              origin + "/api/updates/velto-panel/{{target}}/{{arch}}/{{current_version}}");
    EXPECT_NE(ctx.csp.render().find("connect-src 'self' " + websocket_origin(origin) + ";"),
              std::string::npos);
    EXPECT_EQ(ctx.assets, &embedded_assets());
    EXPECT_EQ(ctx.permissions, &granted_permissions());
}

TEST(AppContext, WebSocketOriginFollowsTheScheme) {
    EXPECT_EQ(websocket_origin("https://velto.example"), "wss://velto.example");
    EXPECT_EQ(websocket_origin("http://127.0.0.1:47600"), "ws://127.0.0.1:47600");
}

TEST(AppContext, UpdateKeyIsAMinisignPublicKey) {
    ASSERT_GE(sodium_init(), 0);
    const AppContext ctx = build_app_context();
    ASSERT_EQ(ctx.updater.pubkey.size(), 152u);
    std::string file(152, '\0');
    std::size_t len = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(),
                                ctx.updater.pubkey.data(), ctx.updater.pubkey.size(), nullptr, &len,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    file.resize(len);
    EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key "));
    const std::string line = file.substr(file.find('\n') + 1, 56);
    unsigned char key[42];
    ASSERT_EQ(sodium_base642bin(key, sizeof key, line.data(), line.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    EXPECT_EQ(len, 42u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 2), "Ed");
}

TEST(AppContext, CompiledInWindowIcon) {
    const AppContext ctx = build_app_context();
    ASSERT_EQ(ctx.window_icon.rgba.size(), 4096u);
    EXPECT_EQ(ctx.window_icon.width, 32);
    auto alpha = [&](int x, int y) { return ctx.window_icon.rgba[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);    // rounded tile: transparent corner
    EXPECT_EQ(alpha(16, 3), 255); // opaque tile
}

TEST(AppContext, BuildsOnAnEightMebibyteThread) {
    const auto built = build_app_context_on_big_stack();
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->product.version, "4.11.0");
    EXPECT_EQ(kContextThreadStack, 8'388'608u);
}

} // namespace
} // namespace velto
