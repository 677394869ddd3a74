#pragma once
// The URL opener: addresses within its scope (mailto:, tel:, http://, https://)
// open with the system's default handler; anything else is refused.
#include "lib/invoke.hpp"

#include <string>

namespace velto::shell {

void open_url(const std::string& url, ReplyFn reply);

} // namespace velto::shell
