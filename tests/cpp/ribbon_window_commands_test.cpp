/*
 * Tests that the open_ribbon_window, close_ribbon_window and restart_app commands call the
 * callbacks set in ctx.app and pass their answers on, and what each command does when no callback
 * is set.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

// The commands hand the window work to the shell and pass its answer on.
TEST(RibbonWindowCommands, PassTheShellsAnswerOn) {
    // The state is null because none of these commands touches it.
    DispatchContext ctx{nullptr, task_executor(), {}};
    int closes = 0;
    ctx.app.open_ribbon_window = [] { return CommandResult::failure("NO_MONITOR"); };
    // The close callback's failure is dropped: the command still succeeds with a null value, and
    // the count shows the callback ran exactly once.
    ctx.app.close_ribbon_window = [&closes] {
        ++closes;
        return CommandResult::failure("ignored");
    };
    ctx.app.restart = []() -> Result<void> {
        return Failure{"restart failed: No such file or directory"};
    };

    EXPECT_EQ(call_command(ctx, "open_ribbon_window", Json::object()).error, "NO_MONITOR");
    const CommandResult closed = call_command(ctx, "close_ribbon_window", Json::object());
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.value, nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(call_command(ctx, "restart_app", Json::object()).error,
              "restart failed: No such file or directory");
}

TEST(RibbonWindowCommands, WithoutAShell) {
    // With no callbacks set: open fails with NO_MAIN_WINDOW, close succeeds as a no-op, and
    // restart reports that it is unsupported.
    DispatchContext ctx{nullptr, task_executor(), {}};
    EXPECT_EQ(call_command(ctx, "open_ribbon_window", Json::object()).error, "NO_MAIN_WINDOW");
    EXPECT_TRUE(call_command(ctx, "close_ribbon_window", Json::object()).ok);
    EXPECT_EQ(call_command(ctx, "restart_app", Json::object()).error,
              "restart_app is not supported");
}

} // namespace
} // namespace velto
