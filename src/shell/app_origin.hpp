#pragma once
// The app's own origin (velto://app) and the test for whether a URI belongs to it.
#include <string>
#include <string_view>

namespace velto::shell {

// "velto://app/<page>", e.g. page_uri("index.html#ribbon").
std::string page_uri(std::string_view page);

// The origin "scheme://host[:port]" of `uri`, or "" when it has none.
std::string origin_of(std::string_view uri);

// Whether `uri` is a page or resource of the app's own origin.
bool is_app_uri(std::string_view uri);

} // namespace velto::shell
