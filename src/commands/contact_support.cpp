/*
 * Mails the user's message to the configured support address, with the support prefix on the
 * subject and no attachments, at most once per support interval.
 */
#include "commands/commands.hpp"
#include "commands/send_mail.hpp"
#include "state/rate_limit.hpp"

namespace velto {

CommandResult contact_support(AppState& state, const std::string& subject,
                              const std::string& body) {
    // A refused check returns its own error text, and nothing is sent.
    if (auto passed = check_rate_limit(state.support_limit, kSupportSendIntervalSeconds); !passed)
        return CommandResult::failure(passed.error());
    return send_mail(state, {state.service.support_address},
                     std::string(kSupportSubjectPrefix) + subject, body, {});
}

} // namespace velto
