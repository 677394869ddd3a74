#pragma once
// Compiled-in settings. The service origin and its derivatives, the speed-test
// URL, the support address and the update key come from the CMake cache
// (VELTO_SERVICE_ORIGIN, …) and the version from the project version, through
// generated headers; nothing is read from a file at run time.
#include "velto_build_config.hpp"
#include "velto_version.hpp"

#include <string_view>

namespace velto {

inline constexpr std::string_view PRODUCT_NAME = "Velto Panel";
inline constexpr std::string_view VERSION = generated::VERSION;
inline constexpr std::string_view IDENTIFIER = "com.velto.panel";
inline constexpr std::string_view PACKAGE_NAME = "velto-panel";

inline constexpr std::string_view APP_SCHEME = "velto";
inline constexpr std::string_view APP_ORIGIN = "velto://app";

inline constexpr std::string_view SERVICE_ORIGIN = generated::SERVICE_ORIGIN;
inline constexpr std::string_view API_BASE = generated::API_BASE;       // origin + "/api"
inline constexpr std::string_view NOTIFY_BASE = generated::NOTIFY_BASE; // origin + "/notify"
inline constexpr std::string_view SPEEDTEST_URL = generated::SPEEDTEST_URL;
inline constexpr std::string_view SUPPORT_ADDRESS = generated::SUPPORT_ADDRESS;
inline constexpr std::string_view UPDATE_ENDPOINT = generated::UPDATE_ENDPOINT;
inline constexpr std::string_view UPDATE_PUBKEY = generated::UPDATE_PUBKEY; // 152 chars of Base64

} // namespace velto
