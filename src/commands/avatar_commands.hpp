#pragma once
// What the profile-picture commands share with their tests.
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The type put into the fetched picture's data: URL, from the answer's
// Content-Type values: the first when it is a plain-text image type, else
// "image/jpeg".
std::string_view avatar_picture_type(const std::vector<std::string>& content_types);

} // namespace velto
