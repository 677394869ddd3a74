/*
 * Builds the compiled application context and checks that its parts agree. The main window's page
 * must exist among the embedded assets, and its minimum size must fit within its default size. The
 * identifier must be a valid GIO application id. The API, notify and update endpoints and the page
 * policy's connect-src must all derive from one service origin. The update key must decode as a
 * minisign public key, and the window icon must be compiled in.
 */
#include "lib/app_context.hpp"
#include "lib/config.hpp"
#include "state/service_endpoints.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sodium.h>

namespace velto {
namespace {

TEST(AppContext, MainWindowOpensAnEmbeddedPageAtAFittingSize) {
    const AppContext ctx = build_app_context();
    const WindowSpec* w = &ctx.main_window;
    // The scheme handler would answer a missing page with index.html: look it up.
    EXPECT_TRUE(ctx.assets->contains("/" + std::string(w->page))) << w->page;
    EXPECT_GT(w->min_width, 0);
    EXPECT_GT(w->min_height, 0);
    EXPECT_LE(w->min_width, w->width);
    EXPECT_LE(w->min_height, w->height);
}

TEST(AppContext, IdentifierIsAValidApplicationId) {
    const AppContext ctx = build_app_context();
    EXPECT_TRUE(g_application_id_is_valid(std::string(ctx.product.identifier).c_str()));
}

TEST(AppContext, ServiceSettingsDeriveFromTheOrigin) {
    const AppContext ctx = build_app_context();
    const std::string origin(ctx.service_origin);
    const ServiceEndpoints service = compiled_service_endpoints();
    // Each endpoint is the origin with a fixed path appended; neither the test nor the code lets
    // them diverge.
    EXPECT_EQ(service.api_base, origin + "/api");
    EXPECT_EQ(service.notify_base, origin + "/notify");
    ASSERT_EQ(ctx.updater.endpoints.size(), 1u);
    EXPECT_EQ(ctx.updater.endpoints[0],
              origin + "/api/updates/velto-panel/{{target}}/{{arch}}/{{current_version}}");
    // The page may open WebSockets only to the service origin with its scheme swapped, as
    // WebSocketOriginFollowsTheScheme shows.
    EXPECT_NE(ctx.csp.render().find("connect-src 'self' " + websocket_origin(origin) + ";"),
              std::string::npos);
    EXPECT_EQ(ctx.assets, &embedded_assets());
    EXPECT_EQ(ctx.permissions, &granted_permissions());
}

TEST(AppContext, WebSocketOriginFollowsTheScheme) {
    EXPECT_EQ(websocket_origin("https://velto.example"), "wss://velto.example");
    EXPECT_EQ(websocket_origin("http://127.0.0.1:47600"), "ws://127.0.0.1:47600");
}

// The stored key is base64 of a whole key file. Its second line is base64 again, and the first 56
// characters of that line are decoded into a record whose first two bytes must read "Ed".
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
    // 4096 bytes is 32 × 32 pixels × 4 bytes, the RGBA layout the alpha lambda indexes. Pixel (16,
    // 3) reads byte (3 × 32 + 16) × 4 + 3 = 451.
    ASSERT_EQ(ctx.window_icon.rgba.size(), 4096u);
    EXPECT_EQ(ctx.window_icon.width, 32);
    auto alpha = [&](int x, int y) { return ctx.window_icon.rgba[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);    // rounded tile: transparent corner
    EXPECT_EQ(alpha(16, 3), 255); // opaque tile
}

} // namespace
} // namespace velto
