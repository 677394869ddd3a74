#include "commands/command_errors.hpp"
#include "commands/reply_value.hpp"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ReplyValue, NestingDepthDecidesBetweenDocumentAndText) {
    EXPECT_TRUE(reply_value(nested_arrays(128)).is_array());
    EXPECT_TRUE(reply_value(nested_arrays(129)).is_string());
    EXPECT_TRUE(reply_value(R"({"a":[{"b":[1,2]}]})").is_object());
}

TEST(ReplyValue, HostileDeepAnswerStaysTextAndCanBeWrittenOut) {
    // Deep enough to overflow the stack when a parsed value is written back out.
    const std::string body = nested_arrays(300000);
    const Json value = reply_value(body);
    ASSERT_TRUE(value.is_string());
    const std::string failure = http_status_error(value, 502);
    EXPECT_EQ(failure, R"({"body":")" + body + R"(","status":502})");
}

} // namespace
} // namespace velto
