#pragma once
// Inputs that stand for several texts hold them separated by NUL bytes.
#include <string_view>
#include <vector>

namespace velto::fuzz {

inline std::vector<std::string_view> split_nul(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto end = text.find('\0');
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

} // namespace velto::fuzz
