#pragma once
// Everything the shell is built with, from compiled-in data only: product
// information, the main window, the page policy, the updater settings,
// the icons, the embedded web assets and the page permissions.
#include "lib/assets.hpp"
#include "lib/csp.hpp"
#include "lib/permissions.hpp"
#include "lib/window_spec.hpp"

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
    WindowSpec main_window; // opened at start; the strip window is made at run time

    std::string_view service_origin; // the service's addresses: state/service_endpoints.hpp

    ContentSecurityPolicy csp; // script-src is extended with the bundle hash when serving
    UpdaterConfig updater;
    WindowIcon window_icon;

    const AssetTable* assets = nullptr;
    const PermissionSet* permissions = nullptr;
};

// Builds the context from the compiled-in data. Cannot fail with a correct build.
AppContext build_app_context();

} // namespace velto
