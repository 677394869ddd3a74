#pragma once
// WebKit starts its remote inspector, which runs script in the page, for any
// process whose environment names an inspector server. The shipped program
// drops those variables before WebKit starts, also for the web processes and
// a restart; the test build keeps them. Must run before any thread starts.
namespace velto::shell {

void refuse_remote_inspector(bool automation);

} // namespace velto::shell
