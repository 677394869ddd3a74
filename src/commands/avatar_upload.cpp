#include "commands/commands.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "state/session_cookies.hpp"

#include <string_view>

namespace velto {

CommandResult avatar_upload(AppState& state, const std::vector<std::uint8_t>& bytes) {
    const std::string& base = state.service.api_base;
    HttpRequest request;
    request.method = "PUT";
    request.url = base + "/account/avatar";
    request.timeout = state.service.limits.avatar_upload;
    // Name, file name and type are fixed whatever the bytes hold; the picture
    // is streamed from the argument, held once.
    const std::string_view picture(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    request.parts = {{"avatar", picture, "avatar.jpg", "image/jpeg"}};
    send_in_session(state, request);
    return service_reply(state.client->perform(request));
}

} // namespace velto
