/*
 * Tests read_bridge_message, which checks a page message's secret, kind, name and arguments and
 * returns either the call or a refusal text, and new_bridge_secret. message() builds a message as
 * JSON text around a given args text and secret. refusal_of folds each outcome into one string, so
 * a single table can compare accepted and refused cases alike. The table covers three refusal
 * texts: a malformed shape, a wrong secret, and arguments nested too deep. The depth cases include
 * a message without a secret and one cut short, and both still get the depth refusal.
 */
#include "lib/bridge_message.hpp"
#include "lib/json_nesting.hpp"

#include <gtest/gtest.h>
#include <set>

namespace velto {
namespace {

// The 64 characters match the length of a secret from new_bridge_secret, so the cut-short and
// too-long cases differ from it by exactly one character.
const std::string kSecret(64, 'a');

// Puts all the opening brackets before all the closing ones; depth 3 gives "[[[]]]", an array
// nested three levels.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A message as the page script writes it, with `args` as JSON text.
std::string message(const std::string& args, const std::string& secret = kSecret) {
    // The secret is spliced in raw between quotes, so passing "" yields a message whose secret
    // field is an empty string.
    return R"({"secret":")" + secret + R"(","kind":"invoke","name":"api_post","args":)" + args +
           "}";
}

// Gives "(accepted)" when a call is returned and the refusal text otherwise, so every case
// compares with one EXPECT_EQ.
std::string refusal_of(const std::string& text) {
    const auto read = read_bridge_message(text, kSecret);
    return read ? "(accepted)" : read.error();
}

TEST(BridgeMessage, ReadsKindNameAndArgs) {
    auto read = read_bridge_message(message(R"({"path":"/x","body":{"z":1,"a":2}})"), kSecret);
    ASSERT_TRUE(read);
    const auto& call = *read;
    EXPECT_EQ(call.kind, BridgeKind::invoke);
    EXPECT_EQ(call.name, "api_post");
    // The expected object lists body's keys in the other order and still compares equal, so the
    // check is on the parsed values, not on the text.
    EXPECT_EQ(call.args, Json::parse(R"({"path":"/x","body":{"a":2,"z":1}})"));

    // Fields may come in any order, and an unknown field such as extra is passed over rather than
    // refused.
    read = read_bridge_message(
        R"({"name":"app:version","kind":"op","secret":")" + kSecret + R"(","extra":[1]})", kSecret);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, BridgeKind::op);
    EXPECT_EQ(read->args, Json::object()); // absent: no arguments

    // Arguments that are not an object are handed on for the commands to read.
    read = read_bridge_message(message("[1,2]"), kSecret);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->args, Json::array({1, 2}));
}

TEST(BridgeMessage, RefusesWithTheBridgeTexts) {
    const std::string s = R"("secret":")" + kSecret + R"(")";
    struct Case {
        const char* name;
        std::string text;
        std::string_view refusal;
    };
    const std::vector<Case> cases = {
        {"kind is a number", "{" + s + R"(,"kind":1,"name":"app:version"})", kMalformedCallText},
        {"kind is null", "{" + s + R"(,"kind":null,"name":"app:version"})", kMalformedCallText},
        {"kind is an array", "{" + s + R"(,"kind":["op"],"name":"app:version"})",
         kMalformedCallText},
        {"kind is an object", "{" + s + R"(,"kind":{"op":1},"name":"x"})", kMalformedCallText},
        {"unknown kind", "{" + s + R"(,"kind":"Invoke","name":"x"})", kMalformedCallText},
        {"no kind", "{" + s + R"(,"name":"x"})", kMalformedCallText},
        {"name is a number", "{" + s + R"(,"kind":"op","name":5})", kMalformedCallText},
        {"no name", "{" + s + R"(,"kind":"op"})", kMalformedCallText},
        {"secret is a number", R"({"secret":7,"kind":"op","name":"x"})", kMalformedCallText},
        {"not an object", "[" + s.substr(9) + "]", kMalformedCallText},
        {"null", "null", kMalformedCallText},
        {"not JSON", "{" + s, kMalformedCallText},
        {"empty", "", kMalformedCallText},
        {"trailing text", message("{}") + " x", kMalformedCallText},
        {"no secret", R"({"kind":"op","name":"app:version"})", kRefusedCallText},
        {"wrong secret", message("{}", std::string(64, 'b')), kRefusedCallText},
        {"secret cut short", message("{}", kSecret.substr(1)), kRefusedCallText},
        {"secret too long", message("{}", kSecret + "a"), kRefusedCallText},
        {"empty secret", message("{}", ""), kRefusedCallText},
        {"arguments 129 levels deep", message(nested_arrays(129)), kTooDeepCallText},
        {"arguments 100000 levels deep", message(nested_arrays(100000)), kTooDeepCallText},
        {"deep and cut short", message(std::string(100000, '[')), kTooDeepCallText},
        {"deep without a secret",
         R"({"kind":"op","name":"x","args":)" + nested_arrays(100000) + "}", kTooDeepCallText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal_of(c.text), c.refusal) << c.name;
    // 128 levels is accepted while 129 is refused above, so the limit itself is allowed.
    EXPECT_EQ(refusal_of(message(nested_arrays(128))), "(accepted)");
    EXPECT_EQ(kTooDeepCallText, "call arguments are nested deeper than " +
                                    std::to_string(kMaxJsonNesting) + " levels");
}

TEST(BridgeMessage, AWindowWithoutASecretAnswersNothing) {
    // With an empty expected secret, even a message carrying an empty secret is refused, so a
    // window holding no secret accepts no call.
    EXPECT_EQ(read_bridge_message(message("{}", ""), "").error(), kRefusedCallText);
}

TEST(BridgeMessage, SecretsAreFreshHexOf32Bytes) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string secret = new_bridge_secret();
        ASSERT_EQ(secret.size(), 64u);
        // Only lowercase hex digits may appear.
        EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
        seen.insert(secret);
    }
    // All 100 draws must differ; a single repeat would shrink the set below 100.
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace velto
