/*
 * Parses semantic version strings into numeric core fields plus pre-release identifiers, and
 * orders them by semver precedence. parse_semver validates build metadata after '+' and then
 * discards it. It then splits off the pre-release after the first '-' and requires exactly three
 * numeric core parts. is_newer treats any unparsable string as not newer.
 */
#include "update/semver.hpp"

#include <algorithm>
#include <charconv>
#include <compare>

namespace velto::update {

namespace {

bool is_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<unsigned long long> numeric(std::string_view s) {
    // Rejects leading zeros such as "01" but allows "0". from_chars fails on values beyond
    // unsigned long long, so an overflowing part also gives nullopt.
    if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool valid_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

} // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    // Build metadata is removed first because it may itself contain '-'; "1.0.0+build-5" must not
    // be read as having a pre-release.
    if (const auto plus = text.find('+'); plus != text.npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!valid_identifier(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemVer v;
    // find takes the first '-', so in "1.0.0-rc-1.2" the pre-release identifiers are "rc-1" and
    // "2".
    if (const auto dash = text.find('-'); dash != text.npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            // A purely numeric identifier must be a valid number, so "01" is rejected while "0a1"
            // passes as alphanumeric.
            if (!valid_identifier(id) || (is_digits(id) && !numeric(id))) return std::nullopt;
            v.pre.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
    if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
    if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
    // When either version has no pre-release: they are equal if both lack one, otherwise the one
    // without it is greater, since true compares above false. So 1.0.0 > 1.0.0-rc.1.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        const bool an = is_digits(a.pre[i]), bn = is_digits(b.pre[i]);
        if (an && bn) {
            // Equal-length digit strings without leading zeros compare as numbers.
            if (auto c = a.pre[i].size() <=> b.pre[i].size(); std::is_neq(c)) return c;
            if (auto c = a.pre[i] <=> b.pre[i]; std::is_neq(c)) return c;
        } else if (an != bn) {
            // A numeric identifier ranks below an alphanumeric one, so 1.0.0-1 < 1.0.0-alpha.
            return an ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a.pre[i] <=> b.pre[i]; std::is_neq(c)) {
            return c;
        }
    }
    // When all shared identifiers are equal, the longer list is greater: 1.0.0-alpha <
    // 1.0.0-alpha.1.
    return a.pre.size() <=> b.pre.size();
}

bool is_newer(std::string_view offered, std::string_view current) {
    const auto a = parse_semver(offered), b = parse_semver(current);
    return a && b && std::is_gt(compare(*a, *b));
}

} // namespace velto::update
