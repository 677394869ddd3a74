#include "commands/commands.hpp"
#include "commands/send_mail.hpp"
#include "state/rate_limit.hpp"

namespace velto {

CommandResult mail_send(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths) {
    // The slot is taken before anything is read: a send that then fails still
    // counts as this interval's one.
    if (auto passed = check_rate_limit(state.mail_limit, kMailSendIntervalSeconds); !passed)
        return CommandResult::failure(passed.error());
    return send_mail(state, to_addresses, subject, body, attachment_paths);
}

} // namespace velto
