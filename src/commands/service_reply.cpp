#include "commands/service_reply.hpp"

#include "commands/command_errors.hpp"
#include "commands/reply_value.hpp"

namespace velto {

CommandResult service_reply(const HttpResult& result) {
    if (!result.head_received)
        return CommandResult::failure(coded_error("NETWORK_ERROR", result.error));

    // A body that could not be read in full counts as empty.
    const std::string text =
        result.error.empty() ? decode_utf8_lossy(result.response.body) : std::string();
    Json value = reply_value(text);
    const long status = result.response.status;
    if (status >= 200 && status <= 299) return CommandResult::success(std::move(value));
    return CommandResult::failure(http_status_error(value, status));
}

} // namespace velto
