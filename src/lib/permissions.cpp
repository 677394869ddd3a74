/*
 * Answers permission questions over a PermissionSet. It decides whether any group grants an
 * operation, and whether a window label, page origin and operation together pass. It also decides
 * whether a URL matches the opener's glob scope. Every lookup is a linear scan over the set's
 * spans.
 */
#include "lib/permissions.hpp"

#include <algorithm>

namespace velto {

std::size_t PermissionSet::operation_count() const {
    std::size_t n = 0;
    for (const PermissionGroup& g : groups)
        n += g.operations.size();
    return n;
}

bool PermissionSet::grants(std::string_view operation) const {
    return std::ranges::any_of(groups, [&](const PermissionGroup& g) {
        return std::ranges::find(g.operations, operation) != g.operations.end();
    });
}

// All three conditions must hold; the failure text names only the operation, whichever one failed.
Result<void> check_permission(const PermissionSet& set, std::string_view operation,
                              std::string_view window_label, std::string_view origin) {
    const bool allowed = std::ranges::find(set.windows, window_label) != set.windows.end() &&
                         std::ranges::find(set.origins, origin) != set.origins.end() &&
                         set.grants(operation);
    if (allowed) return {};
    return Failure{"Command " + std::string(operation) + " not allowed by ACL"};
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative wildcard match with backtracking to the last '*'.
    std::size_t p = 0, t = 0;
    // star is the last '*' seen and mark the text position it was tried at. On a mismatch the star
    // absorbs one more character: "a*c" against "abbc" fails on 'b', retries from positions 2 and
    // 3, then matches 'c'.
    std::size_t star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// An empty scope matches no URL.
bool url_in_opener_scope(const PermissionSet& set, std::string_view url) {
    return std::ranges::any_of(set.opener_scope,
                               [&](std::string_view pattern) { return glob_match(pattern, url); });
}

} // namespace velto
