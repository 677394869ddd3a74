#pragma once
// session.json: the stored cookie record. Written as one compact object
// {"session":…,"device":…}; read strictly, so that a damaged or ambiguous file
// means "no session" rather than a guessed one.
#include "state/cookie_state.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

inline constexpr const char* kSessionFileName = "session.json";

// The strict read form; nullopt when the document is not an acceptable record.
std::optional<CookieState> parse_cookie_state(std::string_view text);

// The compact written form.
std::string encode_cookie_state(const CookieState& cookies);

// Reads session.json from `data_dir`; any failure gives both values absent.
CookieState read_session_file(const std::filesystem::path& data_dir);

// Creates `data_dir` (0700) if needed and replaces session.json (0600) through
// a temporary file and a rename, so a reader never sees a half-written record.
// Returns false on any failure (callers ignore it).
bool write_session_file(const std::filesystem::path& data_dir, const CookieState& cookies);

// Removes session.json; every error, a missing file included, is ignored.
void delete_session_file(const std::filesystem::path& data_dir);

} // namespace velto
