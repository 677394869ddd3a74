/*
 * Tests the command dispatcher. call_command and dispatch_command look a name up in a command
 * table, either the built-in one or kTestCommands passed in. They then decode the state and the
 * arguments through CommandArgs, run the command's body and reply with a CommandResult. Harness
 * gives each test a DispatchContext with its own TaskExecutor and no state until adopt_state is
 * called. The built-in commands check the decode error texts, exact name matching and the rule
 * that the state is decoded before the arguments. The small test table checks where sync and task
 * bodies run, that task bodies run at the same time, and that a thrown exception becomes one
 * failure reply.
 */
#include "app/dispatcher.hpp"
#include "lib/command_args.hpp"
#include "state/app_state.hpp"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace velto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A dispatcher with its own task executor, as the shell would set up.
struct Harness {
    // tasks is declared before ctx because ctx is built with a reference to it, and members are
    // initialised in declaration order.
    TaskExecutor tasks;
    DispatchContext ctx{nullptr, tasks, {}};

    CommandResult call(std::string name, Json args = Json::object()) {
        return call_command(ctx, std::move(name), std::move(args));
    }
};

// Builds the dispatcher's full decode error text; invalid("path", "api_get", "d") gives "invalid
// args `path` for command `api_get`: d".
std::string invalid(std::string_view key, std::string_view command, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(detail);
}

TEST(Dispatcher, DecodeFailuresNameKeyCommandAndDetail) {
    Harness h;
    h.ctx.adopt_state(std::make_shared<AppState>());
    struct Case {
        const char* command;
        Json payload;
        std::string expected;
    };
    const Case cases[] = {
        {"api_get", Json::object(),
         invalid("path", "api_get", "command api_get missing required key path")},
        {"api_get", Json{{"path", nullptr}},
         invalid("path", "api_get", "invalid type: null, expected a string")},
        {"api_get", Json{{"path", 5}},
         invalid("path", "api_get", "invalid type: integer, expected a string")},
        {"set_remember_me", Json{{"enabled", "yes"}},
         invalid("enabled", "set_remember_me", "invalid type: string, expected a boolean")},
        {"set_remember_me", Json{{"enabled", 1}},
         invalid("enabled", "set_remember_me", "invalid type: integer, expected a boolean")},
        {"avatar_upload", Json{{"bytes", {0, 255, 256}}},
         invalid("bytes", "avatar_upload",
                 "invalid value: integer 256, expected an integer from 0 to 255")},
        {"avatar_upload", Json{{"bytes", {-1}}},
         invalid("bytes", "avatar_upload",
                 "invalid value: integer -1, expected an integer from 0 to 255")},
        {"avatar_upload", Json{{"bytes", {1.5}}},
         invalid("bytes", "avatar_upload",
                 "invalid type: floating point, expected an integer from 0 to 255")},
        {"avatar_upload", Json{{"bytes", "AAEC"}},
         invalid("bytes", "avatar_upload",
                 "invalid type: string, expected an array of integers from 0 to 255")},
        // Keys are decoded in the command's order: the first failing key is reported.
        {"mail_send", Json::object(),
         invalid("toEveltoAddresses", "mail_send",
                 "command mail_send missing required key toEveltoAddresses")},
        {"mail_send", Json{{"toEveltoAddresses", {"a@velto", 7}}},
         invalid("toEveltoAddresses", "mail_send", "invalid type: integer, expected a string")},
        {"mail_send", Json{{"toEveltoAddresses", {"a"}}, {"subject", "s"}, {"body", "b"}},
         invalid("attachmentPaths", "mail_send",
                 "command mail_send missing required key attachmentPaths")},
        {"notify_request", Json{{"method", "GET"}, {"token", "t"}},
         invalid("path", "notify_request", "command notify_request missing required key path")},
        {"download_start", Json{{"urlPath", "/x"}, {"savePath", "/tmp/x"}},
         invalid("filename", "download_start",
                 "command download_start missing required key filename")},
        {"download_pause", Json::array(),
         invalid("id", "download_pause", "command download_pause missing required key id")},
    };
    for (const Case& c : cases) {
        const CommandResult r = h.call(c.command, c.payload);
        EXPECT_FALSE(r.ok) << c.command;
        EXPECT_EQ(r.error, c.expected) << c.command;
    }
}

TEST(Dispatcher, ArgumentTypesDecodeTheirValues) {
    const Json payload =
        Json{{"text", "ü"},     {"flag", false},      {"list", {"a", ""}}, {"bytes", {0, 7, 255}},
             {"null", nullptr}, {"body", {{"k", 1}}}, {"extra", "ignored"}};
    // The command name given here is the one that decode errors quote. Keys the caller never asks
    // for, such as extra, are simply not read.
    CommandArgs args("api_post", payload);
    EXPECT_EQ(args.text("text"), "ü");
    EXPECT_FALSE(args.boolean("flag"));
    EXPECT_EQ(args.texts("list"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(args.bytes("bytes"), (Bytes{0, 7, 255}));
    EXPECT_EQ(args.optional_json("missing"), std::nullopt);
    // A missing key and an explicit null both decode to nullopt.
    EXPECT_EQ(args.optional_json("null"), std::nullopt);
    EXPECT_EQ(args.optional_json("body"), (Json{{"k", 1}}));

    // The bridge hands over parsed JSON, whose non-negative numbers are unsigned.
    const Json parsed = Json::parse(R"({"bytes":[0,128,255],"neg":[-3]})");
    CommandArgs parsed_args("avatar_upload", parsed);
    EXPECT_EQ(parsed_args.bytes("bytes"), (Bytes{0, 128, 255}));
    // -3 lies outside 0 to 255, so bytes throws ArgumentError instead of wrapping it to a byte.
    EXPECT_THROW(parsed_args.bytes("neg"), ArgumentError);
}

// Names differing only in case, in a space, by one character too few or too many, empty or far too
// long are all unknown.
TEST(Dispatcher, NamesMatchExactlyOrAreNotFound) {
    Harness h;
    h.ctx.adopt_state(std::make_shared<AppState>());
    for (const std::string name :
         {"API_GET", "Api_get", "api_get ", " api_get", "api_ge", "download_lis", "", "x",
          "close_ribbon_window_", "a_name_that_is_much_too_long_for_any_command"}) {
        bool replied = false;
        InvokeMessage msg{name, Json::object(), "main", [&](CommandResult) { replied = true; }};
        // For an unknown name, dispatch_command returns false and never calls the reply, while
        // call_command still returns the not-found text.
        EXPECT_FALSE(dispatch_command(std::move(msg), h.ctx)) << name;
        EXPECT_FALSE(replied) << name;
        EXPECT_EQ(h.call(name).error, "Command " + name + " not found");
    }
    // The name is quoted exactly as given, so its trailing space shows up as two spaces before
    // "not found".
    EXPECT_EQ(command_not_found_text("api_get "), "Command api_get  not found");
}

TEST(Dispatcher, FailedDecodeChangesNoState) {
    Harness h;
    auto state = std::make_shared<AppState>();
    h.ctx.adopt_state(state);
    const CommandResult r = h.call("set_remember_me", Json{{"enabled", "yes"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              invalid("enabled", "set_remember_me", "invalid type: string, expected a boolean"));
    // remember_me still reads true, which shows that the failed decode never reached the command's
    // body.
    EXPECT_TRUE(state->remember_me.get());
}

TEST(Dispatcher, MissingStateFailsOnlyCommandsThatNeedIt) {
    Harness h;
    EXPECT_EQ(h.call("has_session").error,
              "state not registered for field `state` on command `has_session`");
    EXPECT_EQ(h.call("api_get", Json{{"path", "/x"}}).error,
              "state not registered for field `state` on command `api_get`");
    // The state is decoded before the arguments.
    EXPECT_EQ(h.call("api_get").error,
              "state not registered for field `state` on command `api_get`");
    // A command without state runs without one.
    EXPECT_FALSE(h.call("close_ribbon_window").error.starts_with("state not registered"));
}

TEST(DispatchState, FirstAdoptionWins) {
    Harness h;
    EXPECT_EQ(h.ctx.state, nullptr);
    auto first = std::make_shared<AppState>();
    auto second = std::make_shared<AppState>();
    EXPECT_TRUE(h.ctx.adopt_state(first));
    EXPECT_FALSE(h.ctx.adopt_state(second));
    EXPECT_EQ(h.ctx.state, first);
    // A use count of 1 means only this local still holds the refused state.
    EXPECT_EQ(second.use_count(), 1); // the refused state was not kept
}

// A small command table over the real dispatcher, to watch modes and threads.
std::atomic<int> g_started{0};
std::mutex g_mutex;
std::condition_variable g_cv;

// Each call counts itself and then waits for a second call to start. It succeeds only when two
// calls overlap; a call running alone waits the full 30 seconds and fails.
CommandResult wait_for_partner(CommandArgs&, AppState*, AppHandle&) {
    std::unique_lock lock(g_mutex);
    ++g_started;
    g_cv.notify_all();
    // Returns as soon as the partner starts: the limit is only for a loaded machine.
    const bool both = g_cv.wait_for(lock, std::chrono::seconds(30), [] { return g_started >= 2; });
    return both ? CommandResult::success(true) : CommandResult::failure("ran alone");
}
// Replies with the running thread's id as text, formatted the same way as the test's own id so the
// two can be compared.
CommandResult report_thread(CommandArgs&, AppState*, AppHandle&) {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return CommandResult::success(id.str());
}
CommandResult throws_inside(CommandArgs&, AppState*, AppHandle&) {
    throw std::runtime_error("boom");
}

// Each entry gives a name, a mode, a flag that is false in all four, and the body. The table is
// passed straight to dispatch_command in place of the built-in one.
constexpr CommandEntry kTestCommands[] = {
    {"slow_task", CommandMode::task, false, wait_for_partner},
    {"thread_task", CommandMode::task, false, report_thread},
    {"thread_sync", CommandMode::sync, false, report_thread},
    {"throws_sync", CommandMode::sync, false, throws_inside},
};

// Gathers replies that may arrive from any thread, appending each one under the mutex and waking
// any waiter.
struct Collected {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<CommandResult> replies;

    ReplyFn reply() {
        return [this](CommandResult r) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(r));
            cv.notify_all();
        };
    }
    // Returns true once at least n replies are in, or false after 40 seconds.
    bool wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(40), [&] { return replies.size() >= n; });
    }
};

TEST(Dispatcher, TaskCommandsRunConcurrently) {
    Harness h;
    Collected out;
    // The counter is global, so it is reset before both calls are dispatched.
    g_started = 0;
    for (int i = 0; i < 2; ++i) {
        // Both dispatches return before their bodies finish. If the task bodies ran one after the
        // other, the first would wait alone and fail with "ran alone".
        ASSERT_TRUE(dispatch_command({"slow_task", Json::object(), "main", out.reply()}, h.ctx,
                                     kTestCommands));
    }
    ASSERT_TRUE(out.wait_for(2));
    for (const CommandResult& r : out.replies)
        EXPECT_TRUE(r.ok) << r.error;
}

TEST(Dispatcher, SyncRepliesInsideTheCallTasksOnAWorker) {
    Harness h;
    // The test thread's id, written the way report_thread writes it, so the two texts can be
    // compared.
    std::ostringstream here;
    here << std::this_thread::get_id();

    Collected sync_out;
    ASSERT_TRUE(dispatch_command({"thread_sync", Json::object(), "main", sync_out.reply()}, h.ctx,
                                 kTestCommands));
    ASSERT_EQ(sync_out.replies.size(), 1u); // already there when dispatch returns
    EXPECT_EQ(sync_out.replies[0].value, here.str());

    Collected task_out;
    ASSERT_TRUE(dispatch_command({"thread_task", Json::object(), "main", task_out.reply()}, h.ctx,
                                 kTestCommands));
    ASSERT_TRUE(task_out.wait_for(1));
    // The task body reports a different thread than the caller's, so it did not run inside
    // dispatch_command.
    EXPECT_NE(task_out.replies[0].value, here.str());
}

TEST(Dispatcher, ExceptionInABodyBecomesOneFailureReply) {
    Harness h;
    Collected out;
    ASSERT_TRUE(dispatch_command({"throws_sync", Json::object(), "main", out.reply()}, h.ctx,
                                 kTestCommands));
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_FALSE(out.replies[0].ok);
    // The failure text is the command name, then " failed: ", then the exception's message.
    EXPECT_EQ(out.replies[0].error, "throws_sync failed: boom");
}

} // namespace
} // namespace velto
