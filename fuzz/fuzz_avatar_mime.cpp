// The type put into the profile picture's data: URL, from the answer's
// Content-Type values (the input holds them one per line).
#include "commands/avatar_commands.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    std::string_view text = fuzz::as_text(data, size);
    std::vector<std::string> values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        values.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    const std::string_view type = avatar_picture_type(values);
    FUZZ_CHECK(type.starts_with("image/"));
    // Goes into the page whole: nothing that could end or bend the URL's text.
    for (unsigned char c : type)
        FUZZ_CHECK(c == '\t' || (c >= 32 && c <= 126));
    FUZZ_CHECK(values.empty() || type == values.front() || type == "image/jpeg");
    return 0;
}
