#pragma once
// The one sender behind mail_send and contact_support: the multipart mail form
// (recipients as compact JSON, subject, body, then one "file" part per
// attachment read whole from disk) posted once to API_BASE + "/mail/send".
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::chrono::seconds kMailSendTimeout{60};
inline constexpr std::string_view kSupportSubjectPrefix = "[Velto Panel] ";

CommandResult send_mail(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths);

// The same against another base URL (the tests' loopback server, benches).
CommandResult send_mail_at(AppState& state, const std::string& base,
                           const std::vector<std::string>& to_addresses, const std::string& subject,
                           const std::string& body,
                           const std::vector<std::string>& attachment_paths,
                           std::chrono::milliseconds timeout = kMailSendTimeout);

// The two commands against another base URL, limiter included.
CommandResult mail_send_at(AppState& state, const std::string& base,
                           const std::vector<std::string>& to_addresses, const std::string& subject,
                           const std::string& body,
                           const std::vector<std::string>& attachment_paths);
CommandResult contact_support_at(AppState& state, const std::string& base,
                                 const std::string& subject, const std::string& body);

} // namespace velto
