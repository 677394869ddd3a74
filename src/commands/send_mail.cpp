#include "commands/send_mail.hpp"

#include "commands/command_errors.hpp"
#include "commands/mail_attachment.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"
#include "state/session_cookies.hpp"

#include <vector>

namespace velto {

namespace {

struct Attachment {
    std::string file_name;
    std::string content_type;
    std::string bytes; // streamed from here: the file is held once
};

Result<std::string> read_off_thread(const std::string& path) {
    try {
        return blocking_executor().run([&path] { return read_whole_file(path); }).get();
    } catch (...) {
        return Failure{"background task failed"};
    }
}

} // namespace

CommandResult send_mail(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths) {
    const std::string& base = state.service.api_base;
    const std::string recipients = compact_json(Json(to_addresses));

    // One file at a time, off the command's thread; the first that cannot be
    // read ends the send before anything goes out.
    std::vector<Attachment> attachments;
    for (const auto& path : attachment_paths) {
        auto read = read_off_thread(path);
        if (!read) return CommandResult::failure(coded_error("FILE_READ_FAILED", read.error()));
        attachments.push_back(
            {attachment_file_name(path), attachment_content_type(path), std::move(*read)});
    }

    HttpRequest request;
    request.method = "POST";
    request.url = base + "/mail/send";
    request.timeout = state.service.limits.mail;
    request.parts = {{"toEveltoAddresses", recipients}, {"subject", subject}, {"body", body}};
    for (const auto& a : attachments)
        request.parts.push_back({"file", a.bytes, a.file_name, a.content_type});
    send_in_session(state, request);
    return service_reply(state.client->perform(request));
}

} // namespace velto
