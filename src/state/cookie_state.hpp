#pragma once
// The two session cookie values the service identifies us by.
#include <optional>
#include <string>

namespace velto {

struct CookieState {
    std::optional<std::string> session; // velto_session
    std::optional<std::string> device;  // velto_device
    bool operator==(const CookieState&) const = default;
};

} // namespace velto
