#pragma once
// Standard reason phrases of HTTP status codes (the IANA status code registry),
// so the texts we show do not depend on what a server writes after its status.
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The registered phrase of `status`, or nullopt for a code without one.
std::optional<std::string_view> http_reason_phrase(long status);

// "HTTP 404 Not Found"; "HTTP 599 <unknown status code>" for a code without a phrase.
std::string http_status_text(long status);

} // namespace velto
