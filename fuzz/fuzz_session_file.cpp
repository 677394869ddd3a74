// The session.json reader: any accepted record is written back in the compact
// form and read again as the same record.
#include "fuzz_check.hpp"
#include "state/session_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    const auto parsed = parse_cookie_state(fuzz::as_text(data, size));
    if (!parsed) return 0;
    const std::string written = encode_cookie_state(*parsed);
    const auto again = parse_cookie_state(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *parsed);
    FUZZ_CHECK(encode_cookie_state(*again) == written);
    return 0;
}
