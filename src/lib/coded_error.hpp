#pragma once
// A failure text with a code: the compact JSON of {"error","message"}.
#include <string>

namespace velto {

std::string coded_error(const std::string& code, const std::string& message);

} // namespace velto
