#pragma once
// What the profile-picture commands share with their tests.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The largest picture avatar_fetch takes: the service takes none larger.
inline constexpr std::size_t kAvatarMaxBytes = std::size_t{2} << 20;
inline constexpr const char* kAvatarTooLargeText = "Profil resmi en fazla 2 MB olabilir.";

// The type put into the fetched picture's data: URL, from the answer's
// Content-Type values: the first when it is a plain-text image type, else
// "image/jpeg".
std::string_view avatar_picture_type(const std::vector<std::string>& content_types);

} // namespace velto
