// The reply-value rule over an answer body: the reply is always a value the
// bridge can send, and sending then reading it gives the same value.
#include "commands/reply_value.hpp"
#include "fuzz_check.hpp"
#include "lib/json_nesting.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool valid_utf8(std::string_view s) {
    try {
        (void)velto::Json(std::string(s)).dump();
        return true;
    } catch (const velto::Json::type_error&) {
        return false;
    }
}

// Levels of arrays and objects; a top-level one is level 1.
std::size_t nesting(const velto::Json& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const velto::Json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& item : *value)
            pending.emplace_back(&item, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    const std::string body(fuzz::as_text(data, size));

    const std::string decoded = decode_utf8_lossy(body);
    FUZZ_CHECK(valid_utf8(decoded));
    if (valid_utf8(body)) FUZZ_CHECK(decoded == body);

    const Json value = reply_value(body);
    if (body.empty()) FUZZ_CHECK(value.is_null());
    // Text that is not one JSON document is replied as itself.
    const Json document = Json::parse(body, nullptr, false);
    if (document.is_discarded() && !body.empty())
        FUZZ_CHECK(value.is_string() && value.get<std::string>() == body);
    // A document is the reply itself unless it nests too deeply (or opens
    // with a byte-order mark): then it is text too.
    if (!document.is_discarded() && !body.starts_with("\xEF\xBB\xBF")) {
        if (nesting(document) > kMaxJsonNesting)
            FUZZ_CHECK(value.is_string() && value.get<std::string>() == body);
        else
            FUZZ_CHECK(value == document);
    }
    // The bridge sends replies with invalid UTF-8 replaced; what it sends is
    // JSON, and reads back as the value itself when nothing was replaced.
    const std::string sent = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    const Json read = Json::parse(sent, nullptr, false);
    FUZZ_CHECK(!read.is_discarded());
    if (sent == value.dump(-1, ' ', false, Json::error_handler_t::ignore))
        FUZZ_CHECK(read == value);
    return 0;
}
