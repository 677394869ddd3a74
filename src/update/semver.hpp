#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) and their precedence.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::update {

struct SemVer {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre; // dot-separated identifiers; empty: a release
};

// nullopt when `text` is not a semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: build metadata is ignored; a pre-release sorts below its release.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

// Whether `offered` is strictly newer than `current`; false when either is malformed.
bool is_newer(std::string_view offered, std::string_view current);

} // namespace velto::update
