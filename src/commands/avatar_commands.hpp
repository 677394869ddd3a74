#pragma once
// The profile-picture commands against another base URL (the tests' loopback
// server, benches); avatar_upload and avatar_fetch use API_BASE.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::chrono::seconds kAvatarUploadTimeout{60};
inline constexpr std::chrono::seconds kAvatarFetchTimeout{20};

// The type put into the fetched picture's data: URL, from the answer's
// Content-Type values: the first when it is a plain-text image type, else
// "image/jpeg".
std::string_view avatar_picture_type(const std::vector<std::string>& content_types);

CommandResult avatar_upload_at(AppState& state, const std::string& base,
                               const std::vector<std::uint8_t>& bytes,
                               std::chrono::milliseconds timeout = kAvatarUploadTimeout);

CommandResult avatar_fetch_at(AppState& state, const std::string& base, const std::string& path,
                              std::chrono::milliseconds timeout = kAvatarFetchTimeout);

} // namespace velto
