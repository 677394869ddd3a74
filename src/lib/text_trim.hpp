#pragma once
// Dropping characters of a set from the ends of a text. Each reader names the
// set its format allows, so the sets are kept apart rather than merged into one.
#include <string_view>

namespace velto {

// Space and horizontal tab: the blanks HTTP and cookie syntax allow around values.
inline constexpr std::string_view kBlanks = " \t";
// The blanks and the line end a header line arrives with.
inline constexpr std::string_view kBlanksAndLineEnd = " \t\r\n";
// All white space of the C locale (what isspace takes).
inline constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

// Without the leading characters that are in `chars`.
inline std::string_view trim_front(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Without the trailing characters that are in `chars`.
inline std::string_view trim_back(std::string_view text, std::string_view chars) {
    const auto last = text.find_last_not_of(chars);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Without the leading and trailing characters that are in `chars`.
inline std::string_view trim(std::string_view text, std::string_view chars) {
    return trim_back(trim_front(text, chars), chars);
}

} // namespace velto
