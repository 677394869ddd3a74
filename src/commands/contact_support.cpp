#include "commands/commands.hpp"
#include "commands/send_mail.hpp"
#include "lib/config.hpp"
#include "state/rate_limit.hpp"

namespace velto {

CommandResult contact_support_at(AppState& state, const std::string& base,
                                 const std::string& subject, const std::string& body) {
    if (auto refused = check_rate_limit(state.support_limit, kSupportSendIntervalSeconds))
        return CommandResult::failure(std::move(*refused));
    return send_mail_at(state, base, {std::string(SUPPORT_ADDRESS)},
                        std::string(kSupportSubjectPrefix) + subject, body, {});
}

CommandResult contact_support(AppState& state, const std::string& subject,
                              const std::string& body) {
    return contact_support_at(state, std::string(API_BASE), subject, body);
}

} // namespace velto
