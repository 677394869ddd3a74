#include "commands/send_mail.hpp"

#include "commands/command_errors.hpp"
#include "commands/mail_attachment.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"
#include "state/session_cookies.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <deque>

namespace velto {

namespace {

struct Attachment {
    std::string file_name;
    std::string content_type;
    std::string bytes;
    std::size_t position = 0; // where curl is reading
};

// curl streams the part out of the read buffer: the file is held once.
size_t read_attachment(char* buffer, size_t size, size_t count, void* arg) {
    auto& a = *static_cast<Attachment*>(arg);
    const std::size_t n = std::min(size * count, a.bytes.size() - a.position);
    std::memcpy(buffer, a.bytes.data() + a.position, n);
    a.position += n;
    return n;
}

int seek_attachment(void* arg, curl_off_t offset, int origin) {
    auto& a = *static_cast<Attachment*>(arg);
    curl_off_t base = 0;
    if (origin == SEEK_CUR) base = static_cast<curl_off_t>(a.position);
    if (origin == SEEK_END) base = static_cast<curl_off_t>(a.bytes.size());
    const curl_off_t target = base + offset;
    if (target < 0 || target > static_cast<curl_off_t>(a.bytes.size())) return CURL_SEEKFUNC_FAIL;
    a.position = static_cast<std::size_t>(target);
    return CURL_SEEKFUNC_OK;
}

void add_text_part(curl_mime* form, const char* name, const std::string& text) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    curl_mime_data(part, text.data(), text.size());
}

curl_mime* build_form(CURL* handle, const std::string& recipients, const std::string& subject,
                      const std::string& body, std::deque<Attachment>& attachments) {
    curl_mime* form = curl_mime_init(handle);
    add_text_part(form, "toEveltoAddresses", recipients);
    add_text_part(form, "subject", subject);
    add_text_part(form, "body", body);
    for (auto& a : attachments) {
        a.position = 0;
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "file");
        curl_mime_data_cb(part, static_cast<curl_off_t>(a.bytes.size()), &read_attachment,
                          &seek_attachment, nullptr, &a);
        curl_mime_filename(part, a.file_name.c_str());
        curl_mime_type(part, a.content_type.c_str());
    }
    return form;
}

} // namespace

CommandResult send_mail(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths) {
    const std::string& base = state.service.api_base;
    const std::string recipients = compact_json(Json(to_addresses));

    // One file at a time, off the command's thread; the first that cannot be
    // read ends the send before anything goes out.
    std::deque<Attachment> attachments; // stable addresses for curl's callbacks
    for (const auto& path : attachment_paths) {
        std::variant<std::string, FileReadError> read;
        try {
            read = blocking_executor().run([&path] { return read_whole_file(path); }).get();
        } catch (...) {
            return CommandResult::failure(
                coded_error("FILE_READ_FAILED", "background task failed"));
        }
        if (auto* failed = std::get_if<FileReadError>(&read))
            return CommandResult::failure(coded_error("FILE_READ_FAILED", failed->message));
        attachments.push_back({attachment_file_name(path), attachment_content_type(path),
                               std::move(std::get<std::string>(read))});
    }

    HttpRequest request;
    request.method = "POST";
    request.url = base + "/mail/send";
    request.timeout = state.service.limits.mail;
    request.mime = [&](CURL* handle) {
        return build_form(handle, recipients, subject, body, attachments);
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
