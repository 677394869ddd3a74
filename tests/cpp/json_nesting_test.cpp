/*
 * Checks that check_json_nesting tells three outcomes apart: within its depth limit (128 by
 * default, or the one given), too deep, and not JSON at all.
 */
#include "lib/json_nesting.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

// Depth 2 gives "[[]]", two levels of nesting.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonNesting, TellsTooDeepFromNotJson) {
    EXPECT_EQ(check_json_nesting(nested_arrays(128)), JsonNesting::within);
    EXPECT_EQ(check_json_nesting(nested_arrays(129)), JsonNesting::too_deep);
    // Object, array, object, array makes four levels, so a limit of 4 holds and 3 does not.
    EXPECT_EQ(check_json_nesting(R"({"a":[{"b":[]}]})", 4), JsonNesting::within);
    EXPECT_EQ(check_json_nesting(R"({"a":[{"b":[]}]})", 3), JsonNesting::too_deep);
    EXPECT_EQ(check_json_nesting("7"), JsonNesting::within);
    // Too deep wins over a text that would fail later on.
    EXPECT_EQ(check_json_nesting(std::string(300000, '[')), JsonNesting::too_deep);
    for (const char* bad : {"", "[", "[]]", "{\"a\"}", "[] []", "nul"})
        EXPECT_EQ(check_json_nesting(bad), JsonNesting::not_json) << bad;
}

} // namespace
} // namespace velto
