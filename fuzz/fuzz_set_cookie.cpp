// One Set-Cookie value applied to a session record, as capture_set_cookies
// does for each header of the service's answer.
#include "fuzz_check.hpp"
#include "state/session_cookies.hpp"

namespace {

bool stored_form(const std::optional<std::string>& value) {
    if (!value) return true;
    if (value->empty() || value->front() == ' ' || value->front() == '\t' || value->back() == ' ' ||
        value->back() == '\t')
        return false;
    for (unsigned char c : *value)
        if (c == ';' || (c != '\t' && (c < 32 || c > 126))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    const std::string_view line = fuzz::as_text(data, size);
    const CookieState before{"s0", "d0"};
    CookieState cookies = before;
    const bool assigned = apply_set_cookie(cookies, line);

    // Only one of our two cookies changes, and only when the call says so.
    if (!assigned) FUZZ_CHECK(cookies == before);
    FUZZ_CHECK(cookies.session == before.session || cookies.device == before.device);
    // A kept value is the cookie's value alone: it cannot end the Cookie
    // header's pair or smuggle another line into the request.
    FUZZ_CHECK(stored_form(cookies.session));
    FUZZ_CHECK(stored_form(cookies.device));

    // The header we send back names each cookie once, in its own pair.
    const auto header = build_cookie_header(cookies);
    if (header) {
        std::size_t pairs = 1;
        for (std::size_t at = header->find("; "); at != std::string::npos;
             at = header->find("; ", at + 2))
            ++pairs;
        FUZZ_CHECK(pairs == static_cast<std::size_t>(cookies.session.has_value()) +
                                static_cast<std::size_t>(cookies.device.has_value()));
    }
    return 0;
}
