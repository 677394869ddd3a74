// Every command that talks to the network, against a peer that fails in each
// way a real network or service can: each call ends within its time limit in
// its own failure (or, where the answer's head was good, its own success), and
// nothing it must not touch changes: the stored session, a download's earlier
// file, the installed program. A redirect to another origin never carries the
// session or the bearer token there.
#include "commands/api_request.hpp"
#include "commands/commands.hpp"
#include "commands/send_mail.hpp"
#include "http/http_client.hpp"
#include "state/session_file.hpp"
#include "support/fault_server.hpp"
#include "support/file_text.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sodium.h>

namespace velto {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::FaultServer;
namespace fs = std::filesystem;

// The time limit each request of a call is given. Where the limit is what
// ends the call (the peer never answers), it is short, so the test is quick.
// Where the head must arrive first and the limit then cut the body, it leaves
// a loaded machine ample time for the head. Everywhere else the peer's answer
// must win, so the limit is far beyond the time any answer takes: a short one
// there made a slow machine's run end in the time limit instead.
constexpr auto kLimit = 1000ms;
constexpr auto kHeadLimit = 5s;
constexpr auto kAnswerLimit = 30s;
// Beyond the whole call's limit, for a loaded machine (10 MiB is parsed).
constexpr auto kSlack = 6s;

// The answer as one line: "ok <json>", "NETWORK_ERROR", "HTTP <status> <body>"
// or "text <failure>" for a failure that is no error object.
std::string summary(const CommandResult& r) {
    if (r.ok) {
        const Json& v = r.record ? Json::parse(r.record->dump()) : r.value;
        if (v.is_string() && v.get<std::string>().size() > 64)
            return "ok string(" + std::to_string(v.get<std::string>().size()) + ")";
        return "ok " + v.dump();
    }
    const Json e = Json::parse(r.error, nullptr, false);
    if (e.is_object() && e.contains("error")) return e["error"].get<std::string>();
    if (e.is_object() && e.contains("status")) {
        const Json& body = e["body"];
        const std::string shown =
            body.is_string() && body.get<std::string>().size() > 64
                ? "string(" + std::to_string(body.get<std::string>().size()) + ")"
                : body.dump();
        return "HTTP " + e["status"].dump() + " " + shown;
    }
    return "text " + r.error;
}

// Where a command is pointed and what it may not disturb.
struct Rig {
    AppState& state;
    const fs::path& dir;
    std::string base; // the faulty peer's origin
    std::string key_text, signature_b64;
    std::chrono::milliseconds limit; // for each request of the call
};

struct Command {
    const char* name;
    // Time limit of the whole call as configured below: this many request
    // limits, and this much beyond them.
    int requests;
    std::chrono::milliseconds beyond;
    std::function<std::string(Rig&)> run;
    // Expected summary (a regular expression) per fault, in kAllFaults order.
    std::vector<std::string> expected;
    // Faults that the call meets with its time limit whether or not a head
    // arrived: they get the short limit.
    std::vector<Fault> cut_by_limit = {Fault::SlowHead};

    std::chrono::milliseconds limit_against(Fault fault) const {
        if (std::find(cut_by_limit.begin(), cut_by_limit.end(), fault) != cut_by_limit.end())
            return kLimit;
        return fault == Fault::StallMidBody ? kHeadLimit : kAnswerLimit;
    }
    std::chrono::milliseconds whole(std::chrono::milliseconds limit) const {
        return requests * limit + beyond;
    }
};

// The shared answer path of api_*, notify_request, mail and avatar upload.
const std::vector<std::string> kReplyValueCommand = {
    "NETWORK_ERROR",               // NothingListening
    "NETWORK_ERROR",               // ClosedAtOnce
    "NETWORK_ERROR",               // SlowHead
    "ok null",                     // StallMidBody: body unreadable after 2xx
    "ok null",                     // ResetMidBody
    R"(ok \{"framing":"close"\})", // CloseDelimited
    // HugeErrorBody: the whole text, or null when the time limit cut the body
    // (both as specified; which one depends on the machine's speed).
    R"(HTTP 500 (string\(10485760\)|null))",
    "NETWORK_ERROR",              // RedirectLoop
    R"(ok \{"elsewhere":true\})", // RedirectElsewhere: the final answer
};

// Every service address on the faulty peer, every request within `limit`.
void aim_at_peer(ServiceEndpoints& service, const std::string& origin,
                 std::chrono::milliseconds limit) {
    service.api_base = origin + "/api";
    service.notify_base = origin + "/notify";
    service.speedtest_url = origin + "/__down?bytes=3000000";
    service.limits = {limit, limit, limit, limit, limit, limit, limit, limit};
}

std::string run_download(Rig& rig) {
    const std::string save = (rig.dir / "report.pdf").string();
    { std::ofstream(save) << "earlier file"; }
    const auto started = download_start(rig.state, "/files/report", save, "report.pdf");
    if (!started.ok || !started.record) return "not started: " + started.error;
    const std::string id = (*started.record)["id"].get<std::string>();
    std::shared_future<void> writer;
    rig.state.download_entries.with([&](DownloadEntries& entries) {
        if (auto* e = find_download(entries, id)) writer = e->writer_done;
    });
    if (writer.wait_for(rig.limit + kSlack) != std::future_status::ready) return "hang";
    const DownloadInfo info = rig.state.download_entries.with(
        [&](DownloadEntries& entries) { return find_download(entries, id)->info; });
    const Json record = Json::parse(download_info_json(info).dump());
    const std::string file = test::file_text(save);
    std::string file_state = file == "earlier file" ? "earlier" : "other";
    if (file.size() <= FaultServer::kSent && file == FaultServer::body_bytes(0, file.size()))
        file_state = "prefix";
    if (file == FaultServer::close_delimited_body() || file == R"({"elsewhere":true})")
        file_state = "body";
    return record["status"].get<std::string>() + " total=" + record["total_bytes"].dump() +
           " file=" + file_state + " error=" + record["error"].dump();
}

std::string run_update_download(Rig& rig) {
    const fs::path target = rig.dir / "velto-panel";
    { std::ofstream(target) << "old program"; }
    update::InstallRequest request;
    request.offer = {"4.12.0", rig.base + "/package", rig.signature_b64, {}, {}};
    request.key = update::parse_public_key(rig.key_text).value();
    request.service_origin = rig.base;
    request.target = target;
    request.current_version = "4.11.0";
    request.platform = "linux-x86_64";
    request.stall_timeout = rig.limit;
    std::string error = update::download_and_install(*rig.state.client, request, {}).error();
    if (test::file_text(target) != "old program") error += " [program changed]";
    for (const auto& entry : fs::directory_iterator(rig.dir))
        if (entry.path().filename() != "velto-panel" &&
            entry.path().filename() != "com.velto.panel")
            error += " [left " + entry.path().filename().string() + "]";
    return error;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"api_get", 1, 0ms, [](Rig& r) { return summary(api_get(r.state, "/auth/me")); },
         kReplyValueCommand},
        {"api_post", 1, 0ms,
         [](Rig& r) {
             return summary(api_post(r.state, "/devices", Json{{"name", "x"}}));
         },
         kReplyValueCommand},
        {"notify_request", 1, 0ms,
         [](Rig& r) {
             return summary(
                 notify_request(r.state, "GET", "/v1/inbox", "notify-token", std::nullopt));
         },
         kReplyValueCommand},
        {"mail_send", 1, 0ms,
         [](Rig& r) {
             return summary(send_mail(r.state, {"a@velto.example"}, "konu", "metin", {}));
         },
         kReplyValueCommand},
        {"avatar_upload",
         1,
         0ms,
         [](Rig& r) {
             return summary(avatar_upload(r.state, {0x89, 'P', 'N', 'G'}));
         },
         [] {
             // The client repeats a redirected PUT without its picture, and the
             // other origin waits for a body that never comes: the time limit ends it.
             auto expected = kReplyValueCommand;
             expected.back() = "NETWORK_ERROR";
             return expected;
         }(),
         {Fault::SlowHead, Fault::RedirectElsewhere}},
        {"avatar_fetch",
         1,
         0ms,
         [](Rig& r) { return summary(avatar_fetch(r.state, "/account/avatar")); },
         {
             "NETWORK_ERROR",
             "NETWORK_ERROR",
             "NETWORK_ERROR",
             "text .+", // a body that cannot be read fails with the client's text
             "text .+",
             R"(ok "data:image/jpeg;base64,[A-Za-z0-9+/=]+")",
             "HTTP 500 null", // the body of a failed answer is never read
             "NETWORK_ERROR",
             R"(ok "data:image/jpeg;base64,[A-Za-z0-9+/=]+")",
         }},
        {"network_probe",
         2,
         0ms,
         [](Rig& r) {
             const auto result = network_probe(r.state);
             const Json v = Json::parse(result.record->dump());
             return "online=" + v["api_online"].dump() +
                    " measured=" + (v["download_mbps"].get<double>() > 0 ? "yes" : "no");
         },
         {
             "online=false measured=no",
             "online=false measured=no",
             "online=false measured=no",
             "online=true measured=no", // the head counts; a body that is cut measures 0
             "online=true measured=no",
             "online=true measured=no",   // 19 bytes is 0.0 Mbit/s at one decimal
             "online=false measured=yes", // an error status's body is still measured
             "online=false measured=no",
             "online=true measured=no",
         }},
        {"download_start",
         1,
         0ms,
         run_download,
         {
             R"(FAILED total=null file=earlier error=".+")",
             R"(FAILED total=null file=earlier error=".+")",
             R"(FAILED total=null file=earlier error=".+")",
             R"(FAILED total=1048576 file=prefix error=".+")", // the partial file stays
             R"(FAILED total=1048576 file=prefix error=".+")",
             R"(COMPLETED total=null file=body error=null)",
             R"(FAILED total=null file=earlier error="HTTP 500 Internal Server Error")",
             R"(FAILED total=null file=earlier error=".+")",
             R"(COMPLETED total=18 file=body error=null)", // the other origin's file
         }},
        {"updater check",
         1,
         0ms,
         [](Rig& r) {
             const auto outcome = update::check_for_update(
                 *r.state.client, r.base + "/updates/linux/x86_64/4.11.0", "4.11.0", r.limit);
             return outcome && *outcome ? "offer" : "error: " + outcome.error();
         },
         {
             "error: .+",
             "error: .+",
             "error: .+",
             "error: .+",
             "error: .+",
             "error: güncelleme sunucusunun yanıtı bir güncelleme teklifi değil",
             "error: güncelleme sunucusunun yanıtı çok büyük",
             "error: .+",
             "error: güncelleme sunucusunun yanıtı bir güncelleme teklifi değil",
         }},
        // The stall limit counts from the last byte received (or the start).
        {"updater download",
         1,
         7s,
         run_update_download,
         {
             "paket indirilemedi: .+",
             "paket indirilemedi: .+",
             "paket indirilemedi: 1 saniye boyunca hiç veri gelmedi",
             "paket indirilemedi: 1 saniye boyunca hiç veri gelmedi",
             "paket indirilemedi: .+",
             "paketin imzası doğrulanamadı",
             "paket indirilemedi: HTTP 500",
             "paket indirilemedi: .+",
             "paketin adresine izin verilmiyor: http://127.0.0.1:[0-9]+/package",
         },
         {Fault::SlowHead, Fault::StallMidBody}},
    };
    return table;
}

std::size_t open_descriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

struct Case {
    std::size_t command;
    std::size_t fault;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << commands()[c.command].name << " / " << test::fault_name(test::kAllFaults[c.fault]);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = commands()[info.param.command].name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name + "_" + test::fault_name(test::kAllFaults[info.param.fault]);
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (std::size_t c = 0; c < commands().size(); ++c)
        for (std::size_t f = 0; f < std::size(test::kAllFaults); ++f)
            cases.push_back({c, f});
    return cases;
}

class NetworkFaults : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        // One signing key and a signature over a package the peer never serves:
        // the download must fail before verification would ever succeed.
        keys_ = new test::TempDir;
        const fs::path pub = keys_->path() / "k.pub", sec = keys_->path() / "k.key",
                       pkg = keys_->path() / "pkg";
        { std::ofstream(pkg) << "a package"; }
        const std::string tool = VELTO_MINISIGN;
        ASSERT_EQ(std::system((tool + " -G -W -f -p " + pub.string() + " -s " + sec.string() +
                               " >/dev/null 2>&1 </dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system((tool + " -S -s " + sec.string() + " -m " + pkg.string() + " -x " +
                               pkg.string() +
                               ".minisig -t 'velto-panel 4.12.0 linux-x86_64' >/dev/null 2>&1 "
                               "</dev/null")
                                  .c_str()),
                  0);
        key_b64_ = base64(test::file_text(pub));
        signature_b64_ = base64(test::file_text(pkg.string() + ".minisig"));
    }
    static void TearDownTestSuite() {
        delete keys_;
        keys_ = nullptr;
    }
    static std::string base64(const std::string& bytes) {
        std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
        sodium_bin2base64(out.data(), out.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        out.resize(out.size() - 1);
        return out;
    }

    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        state.data_dir = tmp.path() / "com.velto.panel";
        state.app.emit_text = [](const std::string&, const std::string&) {};
        state.cookies.with([&](CookieState& c) { c = kSession; });
        ASSERT_TRUE(write_session_file(state.data_dir, kSession));
        session_text = test::file_text(state.data_dir / kSessionFileName);

        // The other origin answers everything, and tries to plant a session.
        const auto plant = [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "velto_session=planted; Path=/");
            res.set_content(R"({"elsewhere":true})", "application/json");
        };
        auto& s = elsewhere.server();
        s.Get(".*", plant).Post(".*", plant).Put(".*", plant).Patch(".*", plant);
        s.Delete(".*", plant);
        elsewhere.start();
    }

    inline static test::TempDir* keys_ = nullptr;
    inline static std::string key_b64_, signature_b64_;
    const CookieState kSession{"session-secret", "device-secret"};
    test::TempDir tmp;
    // Before the state: its client's kept-alive connection closes first, so
    // the server stops without waiting for it.
    test::LoopbackServer elsewhere;
    AppState state;
    std::string session_text;
};

TEST_P(NetworkFaults, EndInTheirOwnFailureInTimeAndLoseNothing) {
    const Command& command = commands()[GetParam().command];
    const Fault fault = test::kAllFaults[GetParam().fault];
    // A first request sets up what the client keeps for good (its handle and
    // resolver); descriptors are counted from there.
    HttpRequest warm_up;
    warm_up.url = elsewhere.base() + "/warm-up";
    ASSERT_TRUE(state.client->perform(warm_up).error.empty());
    const std::size_t fds_before = open_descriptors();
    std::optional<FaultServer> peer(std::in_place, fault, elsewhere.base());
    const auto limit = command.limit_against(fault);
    Rig rig{state, tmp.path(), peer->base(), key_b64_, signature_b64_, limit};
    aim_at_peer(state.service, rig.base, limit);

    const auto began = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, [&] { return command.run(rig); });
    const bool bounded = call.wait_for(command.whole(limit) + kSlack) == std::future_status::ready;
    if (!bounded) peer.reset(); // lets go of held connections so the call can end
    const std::string outcome = call.get();
    const auto took = std::chrono::steady_clock::now() - began;

    EXPECT_TRUE(bounded) << "still waiting after "
                         << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                         << " ms; it ended with: " << outcome;
    EXPECT_TRUE(std::regex_match(outcome, std::regex(command.expected[GetParam().fault])))
        << outcome;

    // No descriptor outlives the call but, at most, one kept-alive connection
    // in the client's pool.
    peer.reset();
    EXPECT_LE(open_descriptors(), fds_before + 1);

    // The stored session is neither changed nor lost, in memory or on disk.
    EXPECT_EQ(state.cookies.get(), kSession);
    EXPECT_EQ(test::file_text(state.data_dir / kSessionFileName), session_text);
    // Nothing that identifies the user reaches another origin.
    for (const auto& request : elsewhere.requests()) {
        if (request.path == "/warm-up") continue;
        EXPECT_FALSE(request.has_header("Cookie")) << request.header("Cookie");
        EXPECT_FALSE(request.has_header("Authorization")) << request.header("Authorization");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNetworkCommand, NetworkFaults, ::testing::ValuesIn(all_cases()),
                         case_name);

} // namespace
} // namespace velto
