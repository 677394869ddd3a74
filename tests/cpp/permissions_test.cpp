/*
 * Tests the fixed permission set returned by granted_permissions. One test counts its groups and
 * operations. Others check which operations check_permission allows for which window label and
 * origin, which URLs the opener accepts, and how glob_match treats '*'. check_permission's error()
 * is empty when a call is allowed; otherwise it reads "Command <op> not allowed by ACL".
 */
#include "lib/permissions.hpp"

#include <gtest/gtest.h>
#include <map>

namespace velto {
namespace {

// Returns a reference to the set, so every test reads the same instance rather than a copy.
const PermissionSet& granted() {
    return granted_permissions();
}

TEST(Permissions, FourteenGroupsOf124Operations) {
    // The counts sum to 8+4+5+22+8+1+12+4+32+4+17+2+1+4 = 124, so this map and the operation_count
    // check below must agree.
    const std::map<std::string_view, std::size_t> expected{
        {"app", 8},           {"event", 4},  {"image", 5},   {"menu", 22},   {"path", 8},
        {"resources", 1},     {"tray", 12},  {"webview", 4}, {"window", 32}, {"dialog", 4},
        {"notification", 17}, {"opener", 2}, {"process", 1}, {"updater", 4},
    };
    std::map<std::string_view, std::size_t> actual;
    // Keyed by name: if two groups shared a name, the later count would replace the earlier one,
    // and the map would no longer match.
    for (const PermissionGroup& g : granted().groups)
        actual[g.name] = g.operations.size();
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(granted().operation_count(), 124u);
}

TEST(Permissions, OperationsThePagesUseAreGrantedToBothWindows) {
    // Every operation the pages call, for both the "main" and the "ribbon" window, from the app's
    // own origin.
    for (const char* op : {"app:version",
                           "event:listen",
                           "event:unlisten",
                           "window:list",
                           "window:start_dragging",
                           "window:toggle_maximize",
                           "window:set_backdrop",
                           "window:place_controls",
                           "window:page_ready",
                           "notification:is_permission_granted",
                           "notification:request_permission",
                           "notification:notify",
                           "dialog:message",
                           "dialog:confirm",
                           "dialog:open",
                           "dialog:save",
                           "opener:open_url",
                           "process:restart",
                           "updater:check",
                           "updater:download",
                           "updater:install",
                           "updater:download_and_install"}) {
        for (const char* label : {"main", "ribbon"}) {
            EXPECT_EQ(check_permission(granted(), op, label, "velto://app").error(), "")
                << op << " in " << label;
        }
    }
}

TEST(Permissions, ChangingWindowsOrEndingTheProcessIsRefused) {
    // Refused operations include an unknown name and the empty name. The error text quotes the
    // operation as given, so "" yields "Command  not allowed by ACL" with two spaces.
    for (const char* op :
         {"window:show", "window:hide", "window:close", "window:destroy", "window:create",
          "window:set_size", "window:set_position", "window:set_title", "window:set_focus",
          "webview:create", "webview:set_size", "process:exit", "unknown", ""}) {
        EXPECT_EQ(check_permission(granted(), op, "main", "velto://app").error(),
                  "Command " + std::string(op) + " not allowed by ACL");
    }
}

TEST(Permissions, OtherWindowsAndOriginsGetNothing) {
    // Label and origin are compared exactly. Letter case, an extra suffix, another scheme and
    // empty strings are all refused, even for an operation the right window may call.
    const std::pair<const char*, const char*> callers[] = {
        {"settings", "velto://app"},
        {"mainx", "velto://app"},
        {"Main", "velto://app"},
        {"", "velto://app"},
        {"main", "https://velto.example"},
        {"ribbon", "http://127.0.0.1:47600"},
        {"main", "velto://app.evil"},
        {"main", "velto://App"},
        {"main", ""},
    };
    for (const auto& [label, origin] : callers) {
        EXPECT_EQ(check_permission(granted(), "app:version", label, origin).error(),
                  "Command app:version not allowed by ACL")
            << label << " " << origin;
    }
}

TEST(Permissions, OpenerScopeCoversWebMailAndPhoneLinksOnly) {
    for (const char* url : {"https://velto.example/yardim", "http://127.0.0.1:8080/",
                            "mailto:destek@velto.example", "tel:+902121234567", "https://"}) {
        EXPECT_TRUE(url_in_opener_scope(granted(), url)) << url;
    }
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://velto.example", "HTTPS-like://x",
          " https://velto.example", "velto://app/", "mailto", ""}) {
        EXPECT_FALSE(url_in_opener_scope(granted(), url)) << url;
    }
}

TEST(Permissions, GlobMatchesTheWholeText) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // '*' matches any run of characters, the empty one included. The pattern must cover the text
    // from start to end: "a*c" fails on "abbbcd" because of the trailing 'd', and "a*b*c" keeps
    // its literals in order.
    const Case cases[] = {
        {"https://*", "https://a/b?c", true},
        {"https://*", "xhttps://a", false},
        {"a*c", "abbbc", true},
        {"a*c", "abbbcd", false},
        {"*", "", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxcyyb", false},
        {"abc", "abc", true},
        {"abc", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern;
}

} // namespace
} // namespace velto
