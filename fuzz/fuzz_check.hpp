#pragma once
// What every fuzz target shares: a property check that stops the run with a
// report whatever the build type (assert is off in release builds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace velto::fuzz {

// A new private folder for files a target writes on every run, under
// $VELTO_FUZZ_SCRATCH (the test script's, removed after the run), else in
// memory where the machine has /dev/shm: a disk's write latency would set the
// pace of the whole run.
inline std::filesystem::path scratch_folder(std::string_view name) {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (const char* given = std::getenv("VELTO_FUZZ_SCRATCH"); given && *given)
        base = given;
    else if (!std::filesystem::is_directory(base, ec))
        base = std::filesystem::temp_directory_path();
    std::string dir = (base / (std::string(name) + "-XXXXXX")).string();
    FUZZ_CHECK(::mkdtemp(dir.data()) != nullptr);
    return dir;
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace velto::fuzz
