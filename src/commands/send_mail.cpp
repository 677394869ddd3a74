#include "commands/send_mail.hpp"

#include "commands/attachment_file.hpp"
#include "commands/command_errors.hpp"
#include "commands/mail_attachment.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"
#include "state/session_cookies.hpp"

#include <memory>
#include <vector>

namespace velto {

namespace {

Result<std::unique_ptr<AttachmentFile>> open_off_thread(const std::string& path) {
    try {
        return blocking_executor().run([&path] { return AttachmentFile::open(path); }).get();
    } catch (...) {
        return Failure{"background task failed"};
    }
}

CommandResult file_read_failed(const std::string& why) {
    return CommandResult::failure(coded_error("FILE_READ_FAILED", why));
}

} // namespace

CommandResult send_mail(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths) {
    const std::string& base = state.service.api_base;
    const std::string recipients = compact_json(Json(to_addresses));

    // One file at a time, off the command's thread; the first that cannot be
    // opened ends the send before anything goes out. The files stay open,
    // and are closed on every way out, until the request is done: their bytes
    // are read as the request is sent, never held whole (a file of gigabytes
    // would take that much memory, or the program).
    std::vector<std::unique_ptr<AttachmentFile>> files;
    for (const auto& path : attachment_paths) {
        auto opened = open_off_thread(path);
        if (!opened) return file_read_failed(opened.error());
        files.push_back(std::move(*opened));
    }

    HttpRequest request;
    request.method = "POST";
    request.url = base + "/mail/send";
    request.timeout = state.service.limits.mail;
    request.parts = {{"toEveltoAddresses", recipients}, {"subject", subject}, {"body", body}};
    for (std::size_t i = 0; i < files.size(); ++i)
        request.parts.push_back({"file",
                                 {},
                                 attachment_file_name(attachment_paths[i]),
                                 attachment_content_type(attachment_paths[i]),
                                 files[i].get()});
    send_in_session(state, request);
    const HttpResult sent = state.client->perform(request);
    // A file that failed while it was being sent cut the request short: the
    // service got no whole form, and the fault is the file's, not the network's.
    for (const auto& file : files)
        if (!file->failure().empty()) return file_read_failed(file->failure());
    return service_reply(sent);
}

} // namespace velto
