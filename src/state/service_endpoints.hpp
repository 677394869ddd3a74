#pragma once
// Where the remote service is and how long each exchange with it may take. The
// program takes the compiled-in addresses; tests aim a state at a loopback
// server and shorten the limits.
#include <chrono>
#include <functional>
#include <string>

namespace velto {

inline constexpr std::chrono::seconds kApiRequestTimeout{20};
inline constexpr std::chrono::seconds kNotifyRequestTimeout{20};
inline constexpr std::chrono::seconds kMailSendTimeout{60};
inline constexpr std::chrono::seconds kAvatarUploadTimeout{60};
inline constexpr std::chrono::seconds kAvatarFetchTimeout{20};
inline constexpr std::chrono::seconds kDownloadTimeout{120}; // the whole exchange
inline constexpr std::chrono::seconds kHealthTimeout{6};
inline constexpr std::chrono::seconds kSpeedTestTimeout{8}; // connecting to the last body byte

struct ServiceLimits {
    std::chrono::milliseconds api = kApiRequestTimeout;
    std::chrono::milliseconds notify = kNotifyRequestTimeout;
    std::chrono::milliseconds mail = kMailSendTimeout;
    std::chrono::milliseconds avatar_upload = kAvatarUploadTimeout;
    std::chrono::milliseconds avatar_fetch = kAvatarFetchTimeout;
    std::chrono::milliseconds download = kDownloadTimeout;
    std::chrono::milliseconds health = kHealthTimeout;
    std::chrono::milliseconds speedtest = kSpeedTestTimeout;
};

struct ServiceEndpoints {
    std::string api_base;    // service origin + "/api"
    std::string notify_base; // service origin + "/notify"
    std::string speedtest_url;
    std::string support_address;
    ServiceLimits limits;
    // The monotonic clock the network probe measures with.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The addresses the program was built with, with the standard limits.
ServiceEndpoints compiled_service_endpoints();

} // namespace velto
