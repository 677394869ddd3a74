#pragma once
// Which built-in shell operations a page may call. One compiled-in set, granted
// to the pages of the windows "main" and "ribbon" when they are served from the
// app's own origin; everything else is refused.
#include "lib/result.hpp"

#include <span>
#include <string>
#include <string_view>

namespace velto {

struct PermissionGroup {
    std::string_view name;                        // "window"
    std::span<const std::string_view> operations; // "window:start_dragging", …
};

struct PermissionSet {
    std::span<const PermissionGroup> groups;
    std::span<const std::string_view> windows;      // labels granted the set
    std::span<const std::string_view> origins;      // page origins granted the set
    std::span<const std::string_view> opener_scope; // glob patterns over whole URLs

    std::size_t operation_count() const;
    bool grants(std::string_view operation) const;
};

// The compiled-in set (from config/capabilities.json).
const PermissionSet& granted_permissions();

// Passes when the page may run `operation`; otherwise fails with
// "Command <operation> not allowed by ACL".
Result<void> check_permission(const PermissionSet& set, std::string_view operation,
                              std::string_view window_label, std::string_view origin);

// Whether the URL opener may open `url` (glob match of the whole URL against
// the scope patterns, '*' matching any run of characters).
bool url_in_opener_scope(const PermissionSet& set, std::string_view url);

bool glob_match(std::string_view pattern, std::string_view text);

} // namespace velto
