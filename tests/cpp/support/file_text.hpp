#pragma once
// The whole content of a file ("" when it cannot be read).
#include <cstdio>
#include <filesystem>
#include <string>

namespace velto::test {

inline std::string file_text(const std::filesystem::path& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

} // namespace velto::test
