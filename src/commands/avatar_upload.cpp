#include "commands/commands.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "state/session_cookies.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>

namespace velto {

namespace {

struct Picture {
    const std::vector<std::uint8_t>& bytes;
    std::size_t position = 0; // where curl is reading
};

// curl reads the part straight from the argument: the picture is held once.
size_t read_picture(char* buffer, size_t size, size_t count, void* arg) {
    auto& p = *static_cast<Picture*>(arg);
    const std::size_t n = std::min(size * count, p.bytes.size() - p.position);
    if (n > 0) std::memcpy(buffer, p.bytes.data() + p.position, n);
    p.position += n;
    return n;
}

int seek_picture(void* arg, curl_off_t offset, int origin) {
    auto& p = *static_cast<Picture*>(arg);
    curl_off_t base = 0;
    if (origin == SEEK_CUR) base = static_cast<curl_off_t>(p.position);
    if (origin == SEEK_END) base = static_cast<curl_off_t>(p.bytes.size());
    const curl_off_t target = base + offset;
    if (target < 0 || target > static_cast<curl_off_t>(p.bytes.size())) return CURL_SEEKFUNC_FAIL;
    p.position = static_cast<std::size_t>(target);
    return CURL_SEEKFUNC_OK;
}

} // namespace

CommandResult avatar_upload(AppState& state, const std::vector<std::uint8_t>& bytes) {
    const std::string& base = state.service.api_base;
    Picture picture{bytes};
    HttpRequest request;
    request.method = "PUT";
    request.url = base + "/account/avatar";
    request.timeout = state.service.limits.avatar_upload;
    // Name, file name and type are fixed whatever the bytes hold.
    request.mime = [&picture](CURL* handle) {
        picture.position = 0;
        curl_mime* form = curl_mime_init(handle);
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "avatar");
        curl_mime_data_cb(part, static_cast<curl_off_t>(picture.bytes.size()), &read_picture,
                          &seek_picture, nullptr, &picture);
        curl_mime_filename(part, "avatar.jpg");
        curl_mime_type(part, "image/jpeg");
        return form;
    };
    if (auto cookie = session_cookie_header(state)) request.headers.push_back("Cookie: " + *cookie);
    // Cookies are taken in from the head, whatever the status.
    request.on_head = [&state, &base](const HttpResponse& head) {
        capture_set_cookies(state, base, head);
        return true;
    };
    return service_reply(state.client->perform(request));
}

} // namespace velto
