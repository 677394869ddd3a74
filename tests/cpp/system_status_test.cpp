/*
 * Tests the system-status command and the parsers behind it against canned tool output and
 * hand-written power-supply folders, and tests run_tool on real programs. FakeTools stands in for
 * every external program: its runner records each argv and answers from a table, and an argv not
 * in the table yields nullopt, as a tool that could not start. Each test is table-driven: a case
 * carries a trace for SCOPED_TRACE and the expected status struct, compared with EXPECT_EQ. The
 * command tests wire has_tool, run and power_supply_root into SystemStatusSources, and compare the
 * record's dump() as exact text, so its key order is checked too.
 */
#include "commands/system_status.hpp"
#include "support/temp_dir.hpp"
#include "system/linux_status.hpp"
#include "system/macos_status.hpp"
#include "system/tool_run.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace velto {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Answers tool runs from a table; a run not in it cannot start.
struct FakeTools {
    // Keyed by the whole argv, so an answer matches only when every argument is the same, in the
    // same order.
    std::map<Argv, std::string> answers;
    // Every call in order, answered or not, so a test can check which queries were made.
    std::vector<Argv> runs;

    // The lambda captures this, so the FakeTools must outlive every runner taken from it, and runs
    // land in this object.
    ToolRunner runner() {
        return [this](const Argv& argv) -> std::optional<std::string> {
            runs.push_back(argv);
            auto it = answers.find(argv);
            // nullopt is the runner's way of saying the tool could not start or hung, which the
            // parsers must treat as no data.
            if (it == answers.end()) return std::nullopt;
            return it->second;
        };
    }
};

// These argv must equal what the code under test runs, or the fake finds no answer and every case
// looks like a missing tool.
const Argv kListPorts{"networksetup", "-listallhardwareports"};
Argv airport(const std::string& device) {
    return {"networksetup", "-getairportnetwork", device};
}
const Argv kPmset{"pmset", "-g", "batt"};
const Argv kNmcli{"nmcli", "-t", "-f", "IN-USE,SSID", "device", "wifi", "list", "--rescan", "no"};

// Ethernet first, then two Wi-Fi ports, en0 before en7; the cases expect only en0, the first Wi-Fi
// port, to be asked about its network.
const std::string kPorts = "\nHardware Port: Ethernet\nDevice: en1\nEthernet Address: a:b\n\n"
                           "Hardware Port: Wi-Fi\nDevice: en0\nEthernet Address: c:d\n\n"
                           "Hardware Port: Wi-Fi\nDevice: en7\n";

// Expected rules: the port line must be exactly "Hardware Port: Wi-Fi" after trimming, the very
// next line must start with "Device: ", and only that first match is queried.
TEST(NetworksetupWifi, FirstWifiPortAndItsAssociation) {
    struct Case {
        const char* trace;
        std::string ports;
        std::map<std::string, std::string> associations; // device -> answer
        WifiStatus wifi;
    } cases[] = {
        {"en0 on Office", kPorts, {{"en0", "Current Wi-Fi Network: Office\n"}}, {true, "Office"}},
        {"only the first Wi-Fi port is asked",
         kPorts,
         {{"en7", "Current Wi-Fi Network: Other\n"}},
         {}},
        {"a second adapter's port line does not match",
         "Hardware Port: Wi-Fi 2\nDevice: en2\n",
         {{"en2", "Current Wi-Fi Network: Office"}},
         {}},
        {"the exact port line with spaces around matches",
         "   Hardware Port: Wi-Fi  \r\n  Device: en0 \r\n",
         {{"en0", "Current Wi-Fi Network: Office"}},
         {true, "Office"}},
        {"prefix and spaces only: connected without a name",
         kPorts,
         {{"en0", "  Current Wi-Fi Network:    \n"}},
         {true, ""}},
        {"not associated",
         kPorts,
         {{"en0", "You are not associated with an AirPort network.\n"}},
         {}},
        {"the line after the port lacks the device prefix; later ports are not tried",
         "Hardware Port: Wi-Fi\nDevice:en0\nHardware Port: Wi-Fi\nDevice: en7\n",
         {{"en0", "Current Wi-Fi Network: A"}, {"en7", "Current Wi-Fi Network: B"}},
         {}},
        {"the port is the last line", "Hardware Port: Wi-Fi", {}, {}},
        {"no Wi-Fi port", "Hardware Port: Ethernet\nDevice: en1\n", {}, {}},
        {"the association query cannot start", kPorts, {}, {}},
    };
    // A fresh FakeTools per case, so no answer or run leaks from one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        FakeTools tools;
        tools.answers[kListPorts] = c.ports;
        for (const auto& [device, answer] : c.associations)
            tools.answers[airport(device)] = answer;
        EXPECT_EQ(wifi_from_networksetup(tools.runner()), c.wifi);
    }
    // With no answers at all, the port listing fails and nothing further is asked: runs holds only
    // that one argv.
    FakeTools missing;
    EXPECT_EQ(wifi_from_networksetup(missing.runner()), WifiStatus{});
    EXPECT_EQ(missing.runs, std::vector<Argv>{kListPorts});
}

// Expected rules: the source quoted after "Now drawing from" decides charging, absent when no
// source is named; the percent is the digits before the first '%', 0 to 100, so "256" and "" give
// nullopt while the battery still counts as present.
TEST(PmsetBattery, ReportTexts) {
    const std::string ac = "Now drawing from 'AC Power'\n";
    const std::string batt = "Now drawing from 'Battery Power'\n";
    const std::string line = " -InternalBattery-0 (id=1234)\t";
    struct Case {
        const char* trace;
        std::optional<std::string> report;
        BatteryStatus battery;
    } cases[] = {
        {"on AC at 100%",
         ac + line + "100%; charged; 0:00 remaining present: true\n",
         {true, 100, true}},
        {"on battery at 42%",
         batt + line + "42%; discharging; 3:12 remaining\n",
         {true, 42, false}},
        {"AC without an internal battery", ac, {}},
        {"256 is no percent", ac + line + "256%; charged\n", {true, std::nullopt, true}},
        {"leading zeros", batt + line + "007%; discharging\n", {true, 7, false}},
        {"nothing before the first %", ac + line + "%; 42%\n", {true, std::nullopt, true}},
        {"no source named", line + "55%\n", {true, 55, std::nullopt}},
        {"pmset cannot start", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        FakeTools tools;
        if (c.report) tools.answers[kPmset] = *c.report;
        EXPECT_EQ(battery_from_pmset(tools.runner()), c.battery);
    }
}

// nmcli's terse output escapes ':' and '\' with a backslash; the C++ literal puts Ev\:Ağ\\5G on
// the wire, which must come back as Ev:Ağ\5G. A line starting "*:" marks the network in use, and
// an empty name after it is a hidden network.
TEST(NmcliWifi, NetworkInUse) {
    struct Case {
        const char* trace;
        std::optional<std::string> answer;
        WifiStatus wifi;
    } cases[] = {
        {"in use first", "*:Office\n:Cafe\n", {true, "Office"}},
        {"in use later", ":Cafe\n:Lobby\n*:Home\n", {true, "Home"}},
        {"escaped colon and backslash", "*:Ev\\:Ağ\\\\5G\n", {true, "Ev:Ağ\\5G"}},
        {"hidden network in use", "*:\n", {true, ""}},
        {"none in use", ":Cafe\n:Lobby\n", {}},
        {"NetworkManager not running", "Error: NetworkManager is not running.\n", {}},
        {"nothing at all", "", {}},
        {"nmcli cannot start or hangs", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        FakeTools tools;
        if (c.answer) tools.answers[kNmcli] = *c.answer;
        EXPECT_EQ(wifi_from_nmcli(tools.runner()), c.wifi);
    }
}

// A power supply folder of the kernel's shape: one folder per supply with one
// value per file.
using Supplies = std::map<std::string, std::map<std::string, std::string>>;

// Each value is written with a trailing newline, as sysfs files have, so the parser must trim it;
// a supply with no attributes still gets its folder.
void write_supplies(const fs::path& root, const Supplies& supplies) {
    for (const auto& [name, attributes] : supplies) {
        fs::create_directories(root / name);
        for (const auto& [attribute, value] : attributes)
            std::ofstream(root / name / attribute) << value << '\n';
    }
}

// Expected rules: an online Mains supply means charging whatever the battery reports; without one,
// Charging and Full mean charging, Discharging means not, and Unknown gives nullopt; a Battery
// with scope Device is skipped; the lowest name wins, so BAT0 gives 30.
TEST(SysfsBattery, PowerSupplyFolders) {
    const std::map<std::string, std::string> ac_off{{"type", "Mains"}, {"online", "0"}};
    const std::map<std::string, std::string> ac_on{{"type", "Mains"}, {"online", "1"}};
    const auto battery = [](std::string capacity, std::string status) {
        return std::map<std::string, std::string>{
            {"type", "Battery"}, {"scope", "System"}, {"capacity", capacity}, {"status", status}};
    };
    const std::map<std::string, std::string> mouse{
        {"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}, {"status", "Discharging"}};
    struct Case {
        const char* trace;
        Supplies supplies;
        BatteryStatus expected;
    } cases[] = {
        {"on battery", {{"AC", ac_off}, {"BAT0", battery("57", "Discharging")}}, {true, 57, false}},
        {"mains on decides over the battery's state",
         {{"AC", ac_on}, {"BAT0", battery("100", "Discharging")}},
         {true, 100, true}},
        {"no mains supply: charging", {{"BAT0", battery("12", "Charging")}}, {true, 12, true}},
        {"no mains supply: full", {{"BAT0", battery("100", "Full")}}, {true, 100, true}},
        {"no mains supply, unknown state",
         {{"BAT0", battery("40", "Unknown")}},
         {true, 40, std::nullopt}},
        {"unreadable capacity",
         {{"AC", ac_on}, {"BAT0", battery("", "Charging")}},
         {true, std::nullopt, true}},
        {"the first battery by name",
         {{"BAT1", battery("90", "Discharging")}, {"BAT0", battery("30", "Discharging")}},
         {true, 30, false}},
        {"a mouse's battery is not the machine's", {{"AC", ac_on}, {"hid-mouse", mouse}}, {}},
        {"a desktop: mains only", {{"AC", ac_on}}, {}},
        {"an empty folder", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        test::TempDir dir;
        write_supplies(dir.path(), c.supplies);
        EXPECT_EQ(battery_from_sysfs(dir.path()), c.expected);
    }
    // A folder that does not exist reads as no battery rather than failing.
    EXPECT_EQ(battery_from_sysfs("/nonexistent/power_supply"), BatteryStatus{});
}

// This battery has no scope file and still counts. has_tool chooses the sources: with pmset
// installed its 88 wins over the folder's 64, and with only nmcli the folder is read; the pmset
// text lacks "Now drawing from" and is still expected to read as charging.
TEST(SystemStatusCommand, SourcesByWhatExistsAndTheRecordsKeyOrder) {
    test::TempDir sysfs;
    write_supplies(
        sysfs.path(),
        {{"BAT0", {{"type", "Battery"}, {"capacity", "64"}, {"status", "Discharging"}}}});
    FakeTools tools;
    tools.answers[kListPorts] = kPorts;
    tools.answers[airport("en0")] = "Current Wi-Fi Network: Ofis Ağı";
    tools.answers[kPmset] = "'AC Power'\n -InternalBattery-0 88%\n";
    tools.answers[kNmcli] = "*:Ev\n";
    struct Case {
        const char* trace;
        std::set<std::string> installed;
        const char* record;
    } cases[] = {
        {"macOS tools",
         {"networksetup", "pmset", "nmcli"},
         R"({"wifi_connected":true,"wifi_name":"Ofis Ağı","battery_percent":88,"battery_charging":true,"has_battery":true})"},
        {"NetworkManager and the power supply folder",
         {"nmcli"},
         R"({"wifi_connected":true,"wifi_name":"Ev","battery_percent":64,"battery_charging":false,"has_battery":true})"},
        {"no Wi-Fi tool",
         {},
         R"({"wifi_connected":false,"wifi_name":null,"battery_percent":64,"battery_charging":false,"has_battery":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        SystemStatusSources sources;
        // Capturing c by reference is fine because the sources do not outlive this iteration.
        sources.has_tool = [&c](const std::string& tool) { return c.installed.count(tool) > 0; };
        // One FakeTools serves all cases, so its runs pile up; this test does not check them.
        sources.run = tools.runner();
        sources.power_supply_root = sysfs.path();
        const CommandResult r = system_status_from(sources);
        ASSERT_TRUE(r.ok && r.record);
        EXPECT_EQ(r.record->dump(), c.record);
    }
}

// Every tool is claimed present but every run fails, so both Wi-Fi parsers and pmset come back
// empty; the record keeps all five keys, with null where nothing is known.
TEST(SystemStatusCommand, BothToolsMissing) {
    FakeTools tools;
    SystemStatusSources sources;
    sources.has_tool = [](const std::string&) { return true; };
    sources.run = tools.runner(); // every run fails to start
    sources.power_supply_root = "/nonexistent";
    const CommandResult r = system_status_from(sources);
    ASSERT_TRUE(r.ok && r.record);
    EXPECT_EQ(
        r.record->dump(),
        R"({"wifi_connected":false,"wifi_name":null,"battery_percent":null,"battery_charging":null,"has_battery":false})");
}

// Expected: only standard output is returned, whatever the exit status; the byte \377 is not valid
// UTF-8 and becomes U+FFFD, EF BF BD; a program not found gives nullopt.
TEST(ToolRun, OutputOfARealProgram) {
    struct Case {
        const char* trace;
        Argv argv;
        std::optional<std::string> out;
    } cases[] = {
        {"standard output only", {"sh", "-c", "echo out; echo err >&2"}, "out\n"},
        {"a failure status does not matter", {"sh", "-c", "echo text; exit 3"}, "text\n"},
        {"invalid UTF-8 is replaced", {"printf", "\\377ok"}, "\xEF\xBF\xBDok"},
        {"no input: stdin is empty", {"cat"}, ""},
        {"not installed", {"velto-no-such-tool"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        EXPECT_EQ(run_tool(c.argv, 5s), c.out);
    }
}

// Each case must end at the 300 ms limit: at least 300 ms shows it waited, under 15 s shows it did
// not wait for the 30 s sleep, even when a background child keeps the output open or the output is
// already closed.
TEST(ToolRun, AHangingToolIsBoundedAndEnded) {
    struct Case {
        const char* trace;
        Argv argv;
    } cases[] = {
        {"never prints", {"sleep", "30"}},
        {"prints, then hangs", {"sh", "-c", "echo early; exec sleep 30"}},
        {"exits, but what it started keeps the output open", {"sh", "-c", "sleep 30 & echo x"}},
        {"closes its output and hangs", {"sh", "-c", "exec >&-; sleep 30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run_tool(c.argv, 300ms), std::nullopt);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 15s); // the tool alone would take 30 s; a loaded machine is slow to reap
    }
}

// tool_exists is expected to look the name up on the search path without running it.
TEST(ToolRun, FoundOnThePath) {
    EXPECT_TRUE(tool_exists("sh"));
    EXPECT_FALSE(tool_exists("velto-no-such-tool"));
}

} // namespace
} // namespace velto
