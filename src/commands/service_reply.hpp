#pragma once
// The answer of a service request as a command's result: the body by the
// reply-value rule on 2xx, an {"body","status"} failure on any other status,
// and NETWORK_ERROR when no answer head arrived.
#include "http/http_client.hpp"
#include "lib/command_result.hpp"

namespace velto {

CommandResult service_reply(const HttpResult& result);

} // namespace velto
