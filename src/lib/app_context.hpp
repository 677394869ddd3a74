#pragma once
// Everything the shell is built with, from compiled-in data only: product
// information, the configured window, the page policy, the updater settings,
// the icons, the embedded web assets and the page permissions.
#include "lib/assets.hpp"
#include "lib/csp.hpp"
#include "lib/permissions.hpp"
#include "lib/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct ProductInfo {
    std::string_view name;       // "Velto Panel"
    std::string_view version;    // the project version (CMakeLists.txt)
    std::string_view identifier; // "com.velto.panel"
    std::string_view package;    // "velto-panel"
    std::string_view description;
    std::vector<std::string_view> authors;
};

enum class TitleBarStyle { visible, overlay };

// The fields the shell reads when it opens the window at start.
struct WindowConfig {
    std::string_view label;
    std::string_view page; // relative to the app origin: "index.html"
    std::string_view title;
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
    bool transparent = false;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    bool create_at_start = true;
    bool resizable = true, decorated = true, always_on_top = false;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints; // with {{target}}, {{arch}}, {{current_version}}
    std::string_view pubkey;            // minisign public key, 152 characters of Base64
};

struct WindowIcon {
    int width = 32, height = 32;
    std::span<const std::uint8_t> rgba; // width * height * 4 bytes, not premultiplied
};

struct AppContext {
    ProductInfo product;
    std::vector<WindowConfig> windows; // only "main"; the strip window is made at run time

    std::string_view app_scheme; // "velto"
    std::string_view app_host;   // "app"
    std::string_view app_origin; // "velto://app"

    std::string_view service_origin;
    std::string_view api_base;    // service origin + "/api"
    std::string_view notify_base; // service origin + "/notify"
    std::string_view speedtest_url;
    std::string_view support_address;

    ContentSecurityPolicy csp; // script-src is extended with the bundle hash when serving
    UpdaterConfig updater;
    WindowIcon window_icon;

    const AssetTable* assets = nullptr;
    const PermissionSet* permissions = nullptr;

    const WindowConfig* window(std::string_view label) const;
};

// Builds the context from the compiled-in data. Cannot fail with a correct build.
AppContext build_app_context();

inline constexpr std::size_t kContextThreadStack = 8'388'608;

// Runs build_app_context on a thread of its own with an 8 MiB stack and joins
// it; fails only when no such thread can be started.
Result<AppContext> build_app_context_on_big_stack();

} // namespace velto
