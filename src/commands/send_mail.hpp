#pragma once
// The one sender behind mail_send and contact_support: the multipart mail form
// (recipients as compact JSON, subject, body, then one "file" part per
// attachment, streamed from its file) posted once to the state's API base + "/mail/send".
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::string_view kSupportSubjectPrefix = "[Velto Panel] ";

CommandResult send_mail(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths);

} // namespace velto
