// One invoke call from the page, through the bridge message reader and the
// dispatcher into the program's commands. Input: the command name, a newline,
// then the arguments' JSON text.
//
// The commands run for real against a state whose service is a closed port on
// loopback (the fuzz build's service origin), a temporary data folder, and
// mail and support slots taken, so nothing leaves this machine. Two bodies are
// left out after their arguments are decoded: download_start (it writes
// wherever `savePath` says) and system_status (it runs system tools).
#include "app/dispatcher.hpp"
#include "fuzz_check.hpp"
#include "http/http_client.hpp"
#include "lib/bridge_message.hpp"
#include "lib/command_args.hpp"
#include "lib/config.hpp"
#include "state/app_state.hpp"

#include <atomic>
#include <filesystem>
#include <future>
#include <vector>

namespace {

using namespace velto;

constexpr std::string_view kSecret =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

CommandResult decode_download_start(CommandArgs& a, AppState*, AppHandle&) {
    (void)a.text("urlPath");
    (void)a.text("savePath");
    (void)a.text("filename");
    return CommandResult::success();
}

CommandResult skip_body(CommandArgs&, AppState*, AppHandle&) {
    return CommandResult::success();
}

struct Harness {
    DispatchContext ctx{nullptr, task_executor(), {}};
    std::vector<CommandEntry> table;

    Harness() {
        // Never the real service, whatever this build was configured with.
        for (std::string_view url : {API_BASE, NOTIFY_BASE, SPEEDTEST_URL})
            FUZZ_CHECK(url.starts_with("http://127.0.0.1:"));
        auto state = std::make_shared<AppState>();
        state->data_dir = fuzz::scratch_folder("velto-fuzz-data");
        auto client = HttpClient::create();
        FUZZ_CHECK(client.ok());
        state->client = *client;
        const auto far = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
        state->mail_limit.set(far);
        state->support_limit.set(far);
        ctx.adopt_state(state);

        for (CommandEntry entry : builtin_commands()) {
            if (entry.name == "download_start") entry.run = decode_download_start;
            if (entry.name == "system_status") entry.run = skip_body;
            table.push_back(entry);
        }
    }

    // Sends one call and waits for its one reply; false when the name is not
    // a command.
    bool call(std::string name, Json args, CommandResult& out) {
        auto replies = std::make_shared<std::atomic<int>>(0);
        auto promise = std::make_shared<std::promise<CommandResult>>();
        auto future = promise->get_future();
        InvokeMessage msg{std::move(name), std::move(args), "main",
                          [replies, promise](CommandResult r) {
                              FUZZ_CHECK(replies->fetch_add(1) == 0);
                              promise->set_value(std::move(r));
                          }};
        if (!dispatch_command(std::move(msg), ctx, table)) {
            FUZZ_CHECK(replies->load() == 0);
            return false;
        }
        out = future.get();
        return true;
    }
};

void check_reply(const CommandResult& result) {
    if (!result.ok) {
        FUZZ_CHECK(!result.error.empty());
        return;
    }
    // Whatever a command answers can be sent to the page.
    if (result.record)
        (void)result.record->dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    else
        (void)result.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::string_view input = fuzz::as_text(data, size);
    const auto newline = input.find('\n');
    const std::string name(input.substr(0, newline));
    const std::string_view args =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    std::string message = R"({"secret":")" + std::string(kSecret) + R"(","kind":"invoke","name":)" +
                          Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!args.empty()) message += ",\"args\":" + std::string(args);
    message += "}";

    const auto read = read_bridge_message(message, kSecret);
    CommandResult result;
    if (!read) {
        FUZZ_CHECK(!read.error().empty());
        return 0;
    }
    const BridgeCall& call = *read;
    FUZZ_CHECK(call.kind == BridgeKind::invoke);
    if (!harness.call(call.name, call.args, result)) {
        FUZZ_CHECK(command_not_found_text(call.name).find(call.name) != std::string::npos);
        return 0;
    }
    check_reply(result);
    if (!result.ok && result.error.starts_with("invalid args `"))
        FUZZ_CHECK(result.error.find("` for command `" + call.name + "`") != std::string::npos);
    return 0;
}
