/*
 * Drives the download commands (start, pause, resume, cancel, dismiss and list) against a loopback
 * HTTP server with scripted routes. The tests check the records, the stream of progress events and
 * the bytes that end up on disk. The fixture's emit hook records every event under a mutex and can
 * run a test hook on the task's own thread, so a test can act at a precise step of a running
 * download. A shared gate holds some server handlers until the test opens it. Every started task
 * must be registered through start, resume or track, so that settle and TearDown can wait for it
 * to end.
 */
#include "commands/commands.hpp"
#include "commands/download_commands.hpp"
#include "downloads/download_task.hpp"
#include "http/http_client.hpp"
#include "support/file_text.hpp"
#include "support/gate.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velto {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Body bytes that differ from position to position, so a misplaced write shows.
char body_byte(std::size_t i) {
    // The value mixes i * 7 with i / 23, so the pattern does not repeat every 26 bytes and a piece
    // written at the wrong offset shows. For example, offset 0 gives 'a', 1 gives 'h', and 23
    // gives (161 + 1) % 26 = 6, which is 'g'.
    return static_cast<char>('a' + (i * 7 + i / 23) % 26);
}
// These are the bytes the paced, unsized and reset routes send from offset from on, so a file can
// be checked against body_bytes(0, size).
std::string body_bytes(std::size_t from, std::size_t count) {
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        s[i] = body_byte(from + i);
    return s;
}

using test::Gate;

// One emitted event: the steady-clock time it arrived, used for the spacing checks, its raw
// payload text, and the parsed record.
struct Event {
    Clock::time_point at;
    std::string text;
    Json record;
};

class Downloads : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::LoopbackServer server;
    AppState state;
    Gate gate;
    // This counter is shared by the /flaky and /versioned routes, so each test uses only one of
    // the two.
    std::atomic<int> flaky_requests{0};
    std::atomic<int> later_requests{0};
    // This flag is set the moment the /gated handler is entered, so a test can tell that its
    // request is waiting at the gate.
    std::atomic<bool> gated_arrived{false};
    // This flag is raised only after the first 3000 bytes of /versioned have been handed to the
    // sink.
    std::atomic<bool> versioned_first_sent{false};

    std::mutex events_mutex;
    std::condition_variable events_changed;
    std::vector<Event> events;
    // Runs on the sending thread after each event is recorded, before the task
    // goes on: what it does lands between two steps of the task, however slow
    // or fast the machine.
    std::function<void(const Json& record)> on_event;
    // These are the ids that track has registered. The emit hook waits on this set so that a test
    // hook never acts on a task the test cannot wait for.
    std::set<std::string> tracked_ids;             // under events_mutex
    // These are the futures of the tasks' writer_done states. settle and TearDown wait on each of
    // them with a 30 s limit.
    std::vector<std::shared_future<void>> writers; // every task this test started

    // The routes must be added before the server starts, and api_base can only be set after start,
    // because the server's base address is taken from it.
    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        state.data_dir = tmp.path() / "com.velto.panel";
        // This runs on whichever thread publishes the event, usually the download task's thread
        // and sometimes the thread of a command that ends the record.
        state.app.emit_text = [this](const std::string& name, const std::string& payload) {
            EXPECT_EQ(name, "download://progress");
            const Json record = Json::parse(payload);
            {
                std::unique_lock lock(events_mutex);
                events.push_back({Clock::now(), payload, record});
                events_changed.notify_all();
                // A hook may end the record: its task must be tracked first,
                // so that the test waits for it.
                if (on_event)
                    events_changed.wait_for(lock, 30s, [&] {
                        return tracked_ids.count(record["id"].get<std::string>()) > 0;
                    });
            }
            // The hook runs after the lock is released because it may call commands that emit
            // events themselves. Those events come back into this function and lock events_mutex
            // again.
            if (on_event) on_event(record);
        };
        add_routes(server.server());
        server.start();
        state.service.api_base = server.base() + "/api";
    }

    void TearDown() override {
        // The gate is opened first so that handlers blocked on it return. Otherwise a task waiting
        // on such a body would not end and the wait below would time out.
        gate.open();
        for (auto& w : writers)
            EXPECT_EQ(w.wait_for(30s), std::future_status::ready) << "a download task never ended";
    }

    void add_routes(httplib::Server& s) {
        s.Get("/api/files/small", [](const httplib::Request&, httplib::Response& res) {
            // The route sends a session cookie so that a test can check the client does not take
            // cookies from a download reply.
            res.set_header("Set-Cookie", "velto_session=stolen; Path=/");
            res.set_content("hello world", "application/pdf");
        });
        s.Get("/api/files/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/pdf");
        });
        s.Get(R"(/api/files/status/(\d+))",
              [](const httplib::Request& req, httplib::Response& res) {
                  // The reply status is the number captured from the path, and the body is text
                  // the client must not use as the error.
                  res.status = std::stoi(req.matches[1]);
                  res.set_content("the server's own words", "text/plain");
              });
        // ?bytes=N&piece=P&gap=MS: N bytes with Content-Length, P at a time, MS
        // apart; &from=K: the body_bytes from K on, so two bodies differ.
        s.Get("/api/files/paced", [](const httplib::Request& req, httplib::Response& res) {
            const auto bytes = std::stoul(req.get_param_value("bytes"));
            const auto piece = std::stoul(req.get_param_value("piece"));
            const auto gap = std::chrono::milliseconds(std::stoi(req.get_param_value("gap")));
            const auto from = req.has_param("from") ? std::stoul(req.get_param_value("from")) : 0;
            res.set_content_provider(bytes, "application/octet-stream",
                                     [piece, gap, from](std::size_t offset, std::size_t length,
                                                        httplib::DataSink& sink) {
                                         // Only the pieces after the first are delayed, so the
                                         // head and the first piece arrive together and the pacing
                                         // falls on the body.
                                         if (offset > 0) std::this_thread::sleep_for(gap);
                                         // The piece size is capped by what is left. For example,
                                         // bytes=100000 with piece=20000 gives five pieces.
                                         const auto n = std::min(piece, length);
                                         return sink.write(body_bytes(from + offset, n).data(), n);
                                     });
        });
        // No Content-Length: the body ends when the server closes the connection.
        s.Get("/api/files/unsized", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider("application/octet-stream",
                                     [](std::size_t offset, httplib::DataSink& sink) {
                                         // Returning false ends the provider, and with no
                                         // Content-Length the closed connection is the only end of
                                         // the body.
                                         if (offset >= 10000)
                                             return false; // close now, not after keep-alive
                                         if (offset > 0) std::this_thread::sleep_for(40ms);
                                         return sink.write(body_bytes(offset, 1000).data(), 1000);
                                     });
        });
        // Announces 100000 bytes, sends 20000 and drops the connection.
        s.Get("/api/files/reset", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // After 20000 of the announced 100000 bytes the provider
                                         // stops, so the client sees 80000 bytes missing.
                                         if (offset >= 20000) return false;
                                         return sink.write(body_bytes(0, 20000).data(), 20000);
                                     });
        });
        // Sends 1000 of 5000 bytes, then nothing until the gate opens (longer
        // than any time limit a test sets).
        s.Get("/api/files/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                5000, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        // The handler blocks for at most 60 s after the first 1000 bytes, then
                        // closes the connection; TearDown opens the gate sooner.
                        gate.wait(60s);
                        return false;
                    }
                    return sink.write(body_bytes(0, 1000).data(), 1000);
                });
        });
        // Answers only once the gate opens.
        s.Get("/api/files/gated", [this](const httplib::Request&, httplib::Response& res) {
            gated_arrived = true;
            gate.wait();
            res.set_content("late body", "application/pdf");
        });
        // First request: 404. Later ones: "fresh".
        s.Get("/api/files/later", [this](const httplib::Request&, httplib::Response& res) {
            // The counter is read before it is incremented, so only the very first request sees 0
            // and gets the 404.
            if (later_requests++ == 0) {
                res.status = 404;
                return;
            }
            res.set_content("fresh", "application/pdf");
        });
        // First request: 20000 of 100000 bytes, then a reset. Later ones: 3000 'B's.
        s.Get("/api/files/flaky", [this](const httplib::Request&, httplib::Response& res) {
            // Every request after the first gets a short body of 3000 bytes, unlike the 100000 the
            // first announced, so a test can tell which attempt wrote the file.
            if (flaky_requests++ > 0) return res.set_content(std::string(3000, 'B'), "text/plain");
            res.set_content_provider(100000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= 20000) return false;
                                         return sink.write(std::string(20000, 'A').data(), 20000);
                                     });
        });
        // First request: 3000 of 20000 'A's, then a wait for the gate before the
        // rest. Later ones: 20000 'B's at once.
        s.Get("/api/files/versioned", [this](const httplib::Request&, httplib::Response& res) {
            if (flaky_requests++ > 0) return res.set_content(std::string(20000, 'B'), "text/plain");
            res.set_content_provider(
                20000, "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // The first call sends 3000 bytes and raises the flag; the next call waits on
                    // the gate and then sends the remaining length in one piece.
                    if (offset > 0) gate.wait();
                    const std::size_t n = offset == 0 ? 3000 : length;
                    const bool written = sink.write(std::string(n, 'A').data(), n);
                    if (offset == 0) versioned_first_sent = true;
                    return written;
                });
        });
    }

    std::string path_of(const std::string& name) { return (tmp.path() / name).string(); }

    // The first attempt at /files/versioned has taken its 3000 bytes and waits
    // for more: a stop asked for now takes effect only at its next piece.
    void wait_until_first_attempt_holds_its_piece() {
        // After the flag rises, the extra 100 ms lets the client take in the 3000 bytes before the
        // test acts.
        while (!versioned_first_sent)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(100ms);
    }

    // The id comes from the returned record. Tracking happens right away so that settle waits for
    // this task and the emit hook may release its events.
    std::string start(const std::string& url, const std::string& save_path,
                      const std::string& filename = "a.pdf") {
        const auto result = download_start(state, url, save_path, filename);
        EXPECT_TRUE(result.ok && result.record);
        const std::string id = result.record ? (*result.record)["id"].get<std::string>() : "";
        track(id);
        return id;
    }
    // One start against another service; later calls go to the test server again.
    std::string start_at(const DownloadEndpoint& at, const std::string& url,
                         const std::string& save_path, const std::string& filename = "a.pdf") {
        // The whole endpoint set is saved and put back, so both the base address and the download
        // time limit apply to this one start only.
        const ServiceEndpoints kept = state.service;
        state.service.api_base = at.base;
        state.service.limits.download = at.timeout;
        const std::string id = start(url, save_path, filename);
        state.service = kept;
        return id;
    }
    // Only a successful resume starts a new task, so only then is the id tracked again.
    CommandResult resume(const std::string& id) {
        auto result = download_resume(state, id);
        if (result.ok) track(id);
        return result;
    }
    // The writer_done of the entry's current attempt is collected under the entries lock. Calling
    // track again after a resume picks up the new attempt's future.
    void track(const std::string& id) {
        state.download_entries.with([&](DownloadEntries& entries) {
            if (auto* e = find_download(entries, id)) writers.push_back(e->writer_done);
        });
        std::lock_guard lock(events_mutex);
        tracked_ids.insert(id);
        events_changed.notify_all();
    }
    // Waits for every task started so far to end.
    void settle() {
        for (auto& w : writers)
            ASSERT_EQ(w.wait_for(30s), std::future_status::ready) << "a download task never ended";
    }

    // The events are returned as a copy, so callers can read them while tasks keep emitting.
    std::vector<Event> events_now() {
        std::lock_guard lock(events_mutex);
        return events;
    }
    // Waits until an event with `status` arrives; returns all events so far.
    std::vector<Event> wait_for_status(const std::string& status,
                                       std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(events_mutex);
        events_changed.wait_for(lock, limit, [&] {
            return std::any_of(events.begin(), events.end(),
                               [&](const Event& e) { return e.record["status"] == status; });
        });
        return events;
    }
    // Waits until an event gives the record `id` the status `status`; returns all events so far.
    std::vector<Event> wait_for_record(const std::string& id, const std::string& status,
                                       std::chrono::milliseconds limit) {
        std::unique_lock lock(events_mutex);
        events_changed.wait_for(lock, limit, [&] {
            return std::any_of(events.begin(), events.end(), [&](const Event& e) {
                return e.record["id"] == id && e.record["status"] == status;
            });
        });
        return events;
    }
    // Waits until an event gives the record named `filename` the status
    // `status`; answers that record (null when none came in time).
    Json wait_for_named(const std::string& filename, const std::string& status,
                        std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(events_mutex);
        Json found;
        events_changed.wait_for(lock, limit, [&] {
            for (const auto& e : events)
                if (e.record["filename"] == filename && e.record["status"] == status) {
                    found = e.record;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The last event about the record `id`, or null.
    Json last_event_of(const std::string& id) {
        Json last;
        for (const auto& e : events_now())
            if (e.record["id"] == id) last = e.record;
        return last;
    }
    std::vector<Event> wait_for_events(std::size_t count, std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(events_mutex);
        events_changed.wait_for(lock, limit, [&] { return events.size() >= count; });
        return events;
    }

    // This reads the stored record through the same serializer the events use. It returns a null
    // OrderedJson once the entry is gone, for example after a dismiss.
    OrderedJson record_of(const std::string& id) {
        return state.download_entries.with([&](DownloadEntries& entries) {
            auto* e = find_download(entries, id);
            return e ? download_info_json(e->info) : OrderedJson();
        });
    }
};

std::string file_bytes(const std::string& path) {
    return test::file_text(path);
}

// Compares file content without printing megabytes on a mismatch.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return ::testing::AssertionFailure() << got.size() << " bytes instead of " << expected.size()
                                         << ", first difference at " << i;
}

// --- task endings ---

TEST_F(Downloads, SmallFileSendsOnlyTheCompletedEventWithCookieAndNoCookieTaken) {
    // Both cookies are stored before the start, so the request must carry them and the reply's
    // Set-Cookie must not replace them.
    state.cookies.set(CookieState{"sess1", "dev1"});
    const auto save = path_of("a.pdf");
    // download_start is called directly so that its answer can be checked in full before the task
    // publishes anything.
    const auto result = download_start(state, "/files/small", save, "a.pdf");
    ASSERT_TRUE(result.ok && result.record);
    const std::string id = (*result.record)["id"];
    track(id);
    EXPECT_TRUE(id.starts_with("dl_"));
    // The record returned at start has no total yet, zero bytes, and status DOWNLOADING.
    EXPECT_EQ(result.record->dump(), R"({"id":")" + id + R"(","filename":"a.pdf","save_path":")" +
                                         save +
                                         R"(","total_bytes":null,"downloaded_bytes":0,)"
                                         R"("status":"DOWNLOADING","error":null})");
    settle();
    const auto seen = events_now();
    // The body is small enough to finish before any progress interval passes, so only the final
    // event is sent.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, R"({"id":")" + id + R"(","filename":"a.pdf","save_path":")" + save +
                                R"(","total_bytes":11,"downloaded_bytes":11,)"
                                R"("status":"COMPLETED","error":null})");
    EXPECT_EQ(file_bytes(save), "hello world");
    // The stored record and the event are the same text, which shows that the table and the event
    // use one serializer.
    EXPECT_EQ(record_of(id).dump(), seen[0].text);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/files/small");
    // The Cookie header lists the device cookie before the session cookie.
    EXPECT_EQ(requests[0].header("Cookie"), "velto_device=dev1; velto_session=sess1");
    EXPECT_EQ(state.cookies.get(), (CookieState{"sess1", "dev1"})); // Set-Cookie ignored
}

TEST_F(Downloads, RefusedStatusFailsWithTheStandardPhraseAndLeavesTheFileAlone) {
    struct Case {
        const char* url;
        const char* existing; // content of a file already at the save path, or null
        const char* error;
    };
    const std::vector<Case> cases = {
        {"/files/status/404", nullptr, "HTTP 404 Not Found"},
        {"/files/status/404", "keep me", "HTTP 404 Not Found"},
        {"/files/status/500", "keep me", "HTTP 500 Internal Server Error"},
        {"/files/status/599", nullptr, "HTTP 599 <unknown status code>"},
        {"/files/missing-route", nullptr, "HTTP 404 Not Found"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.existing ? " over a file" : ""));
        const auto save = path_of("refused" + std::to_string(n++) + ".pdf");
        // In some cases a file already sits at the save path, to show that a refused reply neither
        // truncates nor deletes it.
        if (c.existing) std::ofstream(save) << c.existing;
        const auto before = events_now().size();
        const auto id = start(c.url, save);
        settle();
        const auto seen = events_now();
        // Each case adds exactly one event, the failure.
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().record["status"], "FAILED");
        EXPECT_EQ(seen.back().record["error"], c.error);
        // A refused status leaves the total unset, even though the reply had a body.
        EXPECT_EQ(seen.back().record["total_bytes"], nullptr);
        if (c.existing) {
            EXPECT_EQ(file_bytes(save), c.existing);
        } else {
            // With no earlier file, a refused reply creates none.
            EXPECT_FALSE(std::filesystem::exists(save));
        }
    }
}

TEST_F(Downloads, BodyEndingsAndTheirRecords) {
    struct Case {
        const char* name;
        const char* url;
        std::string save; // relative names are made inside the temp folder
        const char* status;
        Json total_bytes;
        Json downloaded_bytes;
        std::string error_prefix; // "" for none
        std::string file;         // expected content; "<prefix>" for a non-empty body prefix
        bool file_exists;
    };
    const std::vector<Case> cases = {
        {"empty body", "/files/empty", "empty.bin", "COMPLETED", 0, 0, "", "", true},
        {"missing folder", "/files/small", "no/such/folder/a.pdf", "FAILED", 11, nullptr,
         "No such file or directory (os error 2)", "", false},
        {"folder as file", "/files/small", ".", "FAILED", 11, nullptr,
         "Is a directory (os error 21)", "", true},
        {"reset mid-body", "/files/reset", "reset.bin", "FAILED", 100000, nullptr,
         "transfer closed with 80000 bytes remaining to read", "<prefix>", true},
        {"disk full at the final write-out", "/files/small", "/dev/full", "FAILED", 11, nullptr,
         "Diske yazılamadı.", "", true},
        {"disk full mid-body", "/files/paced?bytes=100000&piece=20000&gap=0", "/dev/full", "FAILED",
         100000, nullptr, "Diske yazılamadı.", "", true},
        {"connection refused", "", "refused.bin", "FAILED", nullptr, nullptr,
         "Failed to connect to 127.0.0.1 port", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Absolute paths such as /dev/full are used as given; every other path is made inside the
        // temp folder.
        const std::string save = c.save.starts_with("/") ? c.save : path_of(c.save);
        const auto before = events_now().size();
        std::string id;
        // This case goes to port 1 on the loopback address, where a connection is expected to be
        // refused. Its error is checked only by prefix, since the client's text goes on past the
        // port.
        if (std::string(c.name) == "connection refused") {
            const DownloadEndpoint nowhere{"http://127.0.0.1:1", 5s};
            id = start_at(nowhere, "/x", save);
        } else {
            id = start(c.url, save);
        }
        settle();
        const auto seen = events_now();
        // Every case here ends before any progress event is due, so the final event is the only
        // one.
        ASSERT_EQ(seen.size(), before + 1) << "one final event, no progress before it";
        const Json& r = seen.back().record;
        EXPECT_EQ(r["id"], id);
        EXPECT_EQ(r["status"], c.status);
        EXPECT_EQ(r["total_bytes"], c.total_bytes);
        // A null in the table means the case does not check downloaded_bytes.
        if (!c.downloaded_bytes.is_null()) {
            EXPECT_EQ(r["downloaded_bytes"], c.downloaded_bytes);
        }
        if (c.error_prefix.empty()) {
            EXPECT_EQ(r["error"], nullptr);
        } else {
            ASSERT_TRUE(r["error"].is_string());
            EXPECT_TRUE(r["error"].get<std::string>().starts_with(c.error_prefix)) << r["error"];
        }
        // The missing-folder case still reports a total of 11, so the head was read before the
        // file was opened. The "." case exists because the temp folder itself does.
        EXPECT_EQ(std::filesystem::exists(save), c.file_exists);
        if (c.file == "<prefix>") {
            const auto got = file_bytes(save);
            EXPECT_FALSE(got.empty()) << "the partial file stays";
            // The reset route sends at most 20000 bytes, so the partial file must be a prefix of
            // that length or shorter.
            EXPECT_LE(got.size(), 20000u);
            EXPECT_TRUE(same_bytes(got, body_bytes(0, got.size())));
        } else if (c.file_exists && !c.save.starts_with("/") && c.save != ".") {
            EXPECT_EQ(file_bytes(save), c.file);
        }
    }
}

TEST_F(Downloads, UnannouncedLengthStaysNullInEveryEvent) {
    const auto save = path_of("unsized.bin");
    start("/files/unsized", save);
    settle();
    const auto seen = events_now();
    // Ten pieces 40 ms apart take about 400 ms, which is long enough for at least one progress
    // event before the end.
    ASSERT_GE(seen.size(), 2u) << "progress while the 400 ms body arrives";
    for (const auto& e : seen)
        EXPECT_EQ(e.record["total_bytes"], nullptr) << e.text;
    EXPECT_EQ(seen.back().record["status"], "COMPLETED");
    EXPECT_EQ(seen.back().record["downloaded_bytes"], 10000);
    EXPECT_TRUE(same_bytes(file_bytes(save), body_bytes(0, 10000)));
}

TEST_F(Downloads, ProgressIsPublishedMoreThan150MsApartAndCountsTakenBytes) {
    const auto save = path_of("paced.bin");
    // Sixty pieces 10 ms apart take about 600 ms, so progress events spaced more than 150 ms apart
    // must come at least twice before the final one.
    start("/files/paced?bytes=60000&piece=1000&gap=10", save);
    settle();
    const auto seen = events_now();
    ASSERT_GE(seen.size(), 3u);
    std::uint64_t last = 0;
    // The final event is left out of the spacing and increase checks, since it follows the body's
    // end and not the progress timer.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].text);
        EXPECT_EQ(seen[i].record["status"], "DOWNLOADING");
        EXPECT_EQ(seen[i].record["total_bytes"], 60000);
        const auto bytes = seen[i].record["downloaded_bytes"].get<std::uint64_t>();
        // Each progress event must report strictly more bytes than the one before it.
        EXPECT_GT(bytes, last);
        last = bytes;
        if (i > 0) {
            const auto gap =
                std::chrono::duration_cast<std::chrono::microseconds>(seen[i].at - seen[i - 1].at);
            EXPECT_GT(gap.count(), 150000);
        }
    }
    EXPECT_EQ(seen.back().record["status"], "COMPLETED");
    EXPECT_EQ(seen.back().record["downloaded_bytes"], 60000);
    EXPECT_TRUE(same_bytes(file_bytes(save), body_bytes(0, 60000)));
}

TEST_F(Downloads, WholeExchangeTimeOutFailsWithTheClientTextAndKeepsThePartialFile) {
    // The limit counts from the request on, so the head must arrive within it
    // for the limit to cut the body; a loaded machine can take long for that.
    // A round whose head came too late tries again with a longer limit.
    for (const auto limit : {300ms, 2000ms, 8000ms, 30000ms}) {
        SCOPED_TRACE(limit.count());
        // The time limit covers the whole exchange. /files/stall sends 1000 bytes and then
        // nothing, so the limit has to end it.
        state.service.limits.download = limit;
        const auto save = path_of("stall-" + std::to_string(limit.count()) + ".bin");
        const auto id = start("/files/stall", save);
        // The wait allows the limit plus 30 s for the failure event, to absorb a slow machine.
        const auto seen = wait_for_record(id, "FAILED", limit + 30s);
        ASSERT_FALSE(seen.empty());
        const Json& failed = seen.back().record;
        ASSERT_EQ(failed["id"], id);
        ASSERT_EQ(failed["status"], "FAILED");
        // A null total means the head had not arrived when the limit struck, so this round cannot
        // show the body being cut.
        if (failed["total_bytes"].is_null()) continue; // the head came after the limit
        const std::string error = failed["error"];
        EXPECT_TRUE(error.starts_with("Operation timed out after")) << error;
        EXPECT_EQ(failed["total_bytes"], 5000);
        // The partial file is kept after a timeout.
        EXPECT_TRUE(std::filesystem::exists(save));
        return;
    }
    FAIL() << "no round had its head within the limit";
}

// --- the commands and their state table ---

TEST_F(Downloads, UnknownIdsAndEmptyList) {
    const auto list = download_list(state);
    ASSERT_TRUE(list.ok && list.record);
    EXPECT_EQ(list.record->dump(), "[]");
    // Pause and resume of an unknown id fail with NOT_FOUND.
    for (const auto& r : {download_pause(state, "dl_1"), resume("dl_1")}) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "NOT_FOUND");
    }
    // Cancel and dismiss of an unknown id succeed with no record and a null value.
    for (const auto& r : {download_cancel(state, "dl_1"), download_dismiss(state, "dl_1")}) {
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.record);
        EXPECT_EQ(r.value, nullptr);
    }
    // None of these calls emits an event.
    EXPECT_TRUE(events_now().empty());
}

TEST_F(Downloads, ListKeepsCompletedAndFailedRecordsInDeclaredKeyOrder) {
    const auto done = start("/files/small", path_of("a.pdf"));
    const auto failed = start("/files/status/404", path_of("b.pdf"), "b.pdf");
    settle();
    const auto list = download_list(state);
    ASSERT_TRUE(list.ok && list.record);
    ASSERT_EQ(list.record->size(), 2u);
    for (const auto& item : *list.record) {
        std::vector<std::string> keys;
        // The key order of each listed item must match the declared field order.
        for (const auto& [key, value] : item.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "filename", "save_path", "total_bytes",
                                                  "downloaded_bytes", "status", "error"}));
        EXPECT_EQ(item["status"], item["id"] == done ? "COMPLETED" : "FAILED");
    }
    // Dismissing both ids removes them from the list, whatever their status.
    download_dismiss(state, done);
    download_dismiss(state, failed);
    EXPECT_EQ(download_list(state).record->dump(), "[]");
}

TEST_F(Downloads, PausingACompletedRecordAnswersPausedAndKeepsTheFile) {
    const auto save = path_of("a.pdf");
    const auto id = start("/files/small", save);
    settle();
    const auto before = events_now().size();
    // Pausing a record that has already completed turns it PAUSED, keeps its counts, emits nothing
    // and leaves the file untouched.
    const auto paused = download_pause(state, id);
    ASSERT_TRUE(paused.ok && paused.record);
    EXPECT_EQ((*paused.record)["status"], "PAUSED");
    EXPECT_EQ((*paused.record)["downloaded_bytes"], 11);
    EXPECT_EQ((*paused.record)["total_bytes"], 11);
    EXPECT_EQ(record_of(id)["status"], "PAUSED");
    EXPECT_EQ(file_bytes(save), "hello world");
    EXPECT_EQ(events_now().size(), before);
}

TEST_F(Downloads, ResumingAFailedRecordTruncatesAndStartsFromByteZero) {
    const auto save = path_of("flaky.bin");
    const auto id = start("/files/flaky", save);
    settle();
    ASSERT_EQ(record_of(id)["status"], "FAILED");
    // The first attempt took part of its 20000 'A's before the reset, so the file is longer than
    // the 3000 bytes the next attempt sends.
    ASSERT_GT(file_bytes(save).size(), 3000u) << "the first attempt left a longer partial file";
    const auto before = events_now().size();

    const auto resumed = resume(id);
    ASSERT_TRUE(resumed.ok && resumed.record);
    // The resume answer resets downloaded_bytes to 0 but still shows the earlier attempt's total
    // until the new head arrives.
    EXPECT_EQ(resumed.record->dump(), R"({"id":")" + id + R"(","filename":"a.pdf","save_path":")" +
                                          save +
                                          R"(","total_bytes":100000,"downloaded_bytes":0,)"
                                          R"("status":"DOWNLOADING","error":null})");
    settle();
    const auto seen = events_now();
    // The new attempt adds only its final event, and the file now holds only its 3000 'B's, so the
    // longer partial file was truncated.
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().record["status"], "COMPLETED");
    EXPECT_EQ(seen.back().record["total_bytes"], 3000);
    EXPECT_EQ(seen.back().record["downloaded_bytes"], 3000);
    EXPECT_TRUE(same_bytes(file_bytes(save), std::string(3000, 'B')));
}

TEST_F(Downloads, CancelBeforeTheReplyLeavesNoFileAndSendsOneCancelledEvent) {
    const auto save = path_of("gated.pdf");
    const auto id = start("/files/gated", save);
    // The test polls until the request is parked at the gate, so the cancel falls before any
    // reply.
    while (!gated_arrived)
        std::this_thread::sleep_for(5ms); // the request is waiting at the gate
    // The cancel answers with a null value while the request is still waiting for its reply.
    const auto cancelled = download_cancel(state, id);
    EXPECT_TRUE(cancelled.ok);
    EXPECT_EQ(cancelled.value, nullptr);
    // Opening the gate lets the handler answer. The cancelled task must then drop the reply
    // without creating the file.
    gate.open();
    settle();
    const auto seen = events_now();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, R"({"id":")" + id + R"(","filename":"a.pdf","save_path":")" + save +
                                R"(","total_bytes":null,"downloaded_bytes":0,)"
                                R"("status":"CANCELLED","error":null})");
    EXPECT_FALSE(std::filesystem::exists(save));
    // A cancelled record leaves the list.
    EXPECT_EQ(download_list(state).record->dump(), "[]");
}

// The save path may name a file the user already had: it is the download's to
// delete only once an attempt has opened (and so truncated) it.
TEST_F(Downloads, CancelDeletesOnlyAFileThisDownloadOpened) {
    struct Case {
        const char* name;
        const char* url;   // "" for a service that cannot be reached
        const char* ended; // the first attempt's status
        bool resume;       // cancelled after a second attempt
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"refused status", "/files/status/404", "FAILED", false, false},
        {"refused status, then again on resume", "/files/status/404", "FAILED", true, false},
        {"no connection", "", "FAILED", false, false},
        {"refused status, then written on resume", "/files/later", "FAILED", true, true},
        {"completed over it", "/files/small", "COMPLETED", false, true},
        {"failed after opening it", "/files/reset", "FAILED", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto save = path_of("existing" + std::to_string(n++) + ".pdf");
        { std::ofstream(save) << "the user's own"; }
        const DownloadEndpoint nowhere{"http://127.0.0.1:1", 5s};
        // An empty url means the start goes to the unreachable endpoint.
        const auto id = *c.url ? start(c.url, save) : start_at(nowhere, "/x", save);
        settle();
        ASSERT_EQ(record_of(id)["status"], c.ended);
        if (c.resume) {
            ASSERT_TRUE(resume(id).ok);
            settle();
        }
        const auto before = events_now().size();
        // The cancel event is emitted before download_cancel returns, so the events can be checked
        // right away with no wait.
        EXPECT_EQ(download_cancel(state, id).value, nullptr);
        const auto seen = events_now();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().record["status"], "CANCELLED");
        // The file is deleted only in the cases where an attempt got a body and so opened the
        // file.
        if (c.deleted) {
            EXPECT_FALSE(std::filesystem::exists(save));
        } else {
            EXPECT_EQ(file_bytes(save), "the user's own");
        }
    }
}

// Another download to the same path truncates the same inode and makes the
// file its own: removing the older, paused download must leave it alone.
TEST_F(Downloads, CancelKeepsAFileThatAnotherDownloadWroteAtTheSamePath) {
    enum class Then {
        nothing,
        completed_over_it,
        completed_and_dismissed,
        replaced,
        listed_before
    };
    struct Case {
        const char* name;
        Then then;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"nothing else wrote there", Then::nothing, true},
        {"a later download completed over it", Then::completed_over_it, false},
        {"a later download completed over it and was dismissed", Then::completed_and_dismissed,
         false},
        {"another file put in its place", Then::replaced, false},
        {"an earlier download's file it wrote over", Then::listed_before, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto save = path_of("same" + std::to_string(n++) + ".bin");
        // In this case an earlier download first completes at the same path. That record's
        // existence must not stop the paused one from deleting the file it wrote over.
        if (c.then == Then::listed_before) {
            start("/files/small", save);
            settle();
        }
        // Paused at its first progress event: the task stops at the next piece
        // and closes the partial file.
        std::string paused;
        // The hook runs on the task's thread at its first progress event. Its pause takes effect
        // at the next piece, and only the first such event acts.
        on_event = [&](const Json& record) {
            if (record["status"] != "DOWNLOADING" || !paused.empty()) return;
            paused = record["id"].get<std::string>();
            ASSERT_TRUE(download_pause(state, paused).ok);
        };
        start("/files/paced?bytes=100000&piece=1000&gap=10", save);
        settle();
        on_event = nullptr;
        ASSERT_FALSE(paused.empty());
        ASSERT_EQ(record_of(paused)["status"], "PAUSED");
        // The partial file must be non-empty and shorter than the full body, so the pause really
        // came mid-body.
        const auto partial = file_bytes(save);
        ASSERT_GT(partial.size(), 0u);
        ASSERT_LT(partial.size(), 100000u);

        std::string kept = partial;
        if (c.then == Then::completed_over_it || c.then == Then::completed_and_dismissed) {
            const auto later = start("/files/small", save);
            settle();
            ASSERT_EQ(record_of(later)["status"], "COMPLETED");
            if (c.then == Then::completed_and_dismissed) download_dismiss(state, later);
            kept = "hello world";
        } else if (c.then == Then::replaced) {
            const auto other = path_of("other.bin");
            { std::ofstream(other) << "another file"; }
            // The rename puts a different file, with a different inode, at the path, which the
            // cancel must leave alone.
            std::filesystem::rename(other, save);
            kept = "another file";
        }

        // Cancelling the paused download must delete the file only when no other download or file
        // has since taken the path.
        EXPECT_EQ(download_cancel(state, paused).value, nullptr);
        EXPECT_EQ(events_now().back().record["status"], "CANCELLED");
        if (c.deleted) {
            EXPECT_FALSE(std::filesystem::exists(save));
        } else {
            EXPECT_TRUE(same_bytes(file_bytes(save), kept));
        }
    }
}

TEST_F(Downloads, CancelDuringTheTransferDeletesTheFile) {
    const auto save = path_of("paced.bin");
    std::atomic<bool> cancelled{false};
    on_event = [&](const Json& record) { // at the first progress event
        if (record["status"] != "DOWNLOADING" || cancelled.exchange(true)) return;
        // At the first progress event the file already exists, so the cancel has a file to delete.
        EXPECT_TRUE(std::filesystem::exists(save));
        // Calling cancel on the task's own thread means the task checks the cancel before it takes
        // its next piece.
        download_cancel(state, record["id"]);
    };
    start("/files/paced?bytes=100000&piece=1000&gap=10", save);
    settle();
    ASSERT_TRUE(cancelled);
    const auto seen = events_now();
    EXPECT_EQ(seen.back().record["status"], "CANCELLED");
    // There are exactly two events: the first progress event and the cancellation.
    EXPECT_EQ(seen.size(), 2u) << "nothing after the cancellation";
    EXPECT_FALSE(std::filesystem::exists(save));
}

TEST_F(Downloads, DismissWhileRunningKeepsWritingWithNoFurtherEvent) {
    const auto save = path_of("paced.bin");
    std::atomic<bool> dismissed{false};
    on_event = [&](const Json& record) { // at the first progress event
        if (record["status"] != "DOWNLOADING" || dismissed.exchange(true)) return;
        // Dismissing removes the record from the list at once, while the task goes on writing.
        EXPECT_EQ(download_dismiss(state, record["id"]).value, nullptr);
        EXPECT_EQ(download_list(state).record->dump(), "[]");
    };
    start("/files/paced?bytes=40000&piece=1000&gap=10", save);
    settle();
    ASSERT_TRUE(dismissed);
    // Only the progress event emitted before the dismiss is seen; the completion is not published.
    EXPECT_EQ(events_now().size(), 1u);
    EXPECT_TRUE(same_bytes(file_bytes(save), body_bytes(0, 40000))) << "written to the end";
}

TEST_F(Downloads, PauseDuringTheTransferStopsAtTheNextPieceWithNoFurtherEvent) {
    const auto save = path_of("paced.bin");
    std::atomic<bool> paused_once{false};
    on_event = [&](const Json& record) { // at the first progress event
        if (record["status"] != "DOWNLOADING" || paused_once.exchange(true)) return;
        const auto paused = download_pause(state, record["id"]);
        ASSERT_TRUE(paused.ok && paused.record);
        EXPECT_EQ((*paused.record)["status"], "PAUSED");
    };
    const auto id = start("/files/paced?bytes=100000&piece=1000&gap=10", save);
    settle();
    ASSERT_TRUE(paused_once);
    const auto progress = events_now();
    EXPECT_EQ(progress.size(), 1u);
    const auto record = record_of(id);
    EXPECT_EQ(record["status"], "PAUSED");
    // The stored count matches the one progress event, so no bytes were counted after the pause.
    EXPECT_EQ(record["downloaded_bytes"], progress[0].record["downloaded_bytes"]);
    // Stopped at the next piece, not at the end: the file holds exactly what
    // had been taken when the pause came, the piece after it dropped.
    const auto got = file_bytes(save);
    // The file size equals that count, so the buffered bytes were written out and the piece that
    // came after the pause was not.
    EXPECT_EQ(got.size(), progress[0].record["downloaded_bytes"].get<std::size_t>());
    EXPECT_LT(got.size(), 100000u);
    EXPECT_TRUE(same_bytes(got, body_bytes(0, got.size()))) << "what was taken is on disk";
}

TEST_F(Downloads, ResumeDuringARunningTransferNeverInterleavesTwoWriters) {
    const auto save = path_of("versioned.bin");
    const auto id = start("/files/versioned", save);
    // The first attempt holds 3000 'A's in its buffer and waits for more.
    wait_until_first_attempt_holds_its_piece();
    // The resume starts a second attempt while the first still holds its 3000 'A's and waits at
    // the gate.
    const auto resumed = resume(id);
    ASSERT_TRUE(resumed.ok);
    // Let the new attempt get its answer before the old one receives its next piece.
    std::this_thread::sleep_for(300ms);
    // Only now does the first attempt get its next piece, see that it has been superseded, and
    // stop.
    gate.open();
    settle();
    // Whatever the first attempt wrote, the file ends as the second attempt's 20000 'B's alone.
    EXPECT_TRUE(same_bytes(file_bytes(save), std::string(20000, 'B')));
    const auto seen = events_now();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().record["status"], "COMPLETED");
    EXPECT_EQ(seen.back().record["downloaded_bytes"], 20000);
    EXPECT_EQ(record_of(id)["status"], "COMPLETED");
}

TEST_F(Downloads, CancelWhileAResumedAttemptWaitsForTheEarlierOneLeavesNoFile) {
    const auto save = path_of("versioned.bin");
    const auto id = start("/files/versioned", save);
    wait_until_first_attempt_holds_its_piece();
    ASSERT_TRUE(resume(id).ok);
    // The 200 ms lets the resumed attempt get its reply and wait for the first attempt to let go
    // of the file.
    std::this_thread::sleep_for(200ms); // the new attempt has its answer and waits
    // The cancel lands while both attempts are alive. Once the gate opens, no file may remain.
    download_cancel(state, id);
    gate.open();
    settle();
    EXPECT_FALSE(std::filesystem::exists(save));
    // A slow machine may let the first attempt publish its 3000 bytes first,
    // or take its first piece only after the resume raised its flag: it then
    // stops at once, and the resumed attempt may write its whole file before
    // the cancel, which deletes that file too.
    const auto seen = events_now();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().record["status"], "CANCELLED");
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        const Json& r = seen[i].record;
        if (r["status"] == "COMPLETED") {
            EXPECT_EQ(r["downloaded_bytes"], 20000) << seen[i].text;
        } else {
            EXPECT_EQ(r["status"], "DOWNLOADING") << seen[i].text;
        }
    }
}

// --- one writer per file ---

// Two downloads to one file would each write at their own offset after the
// other's truncation: the file would hold neither body, and both would
// complete. Starting the second stops the first, however the path is spelled.
TEST_F(Downloads, StartingADownloadToAFileAnotherIsWritingStopsThatOneFirst) {
    const auto folder = tmp.path() / "Belgeler";
    std::filesystem::create_directories(folder / "alt");
    // The linked folder gives a second spelling of the same folder, through a symlink.
    std::filesystem::create_directory_symlink(folder, tmp.path() / "bağ");
    struct Case {
        const char* name;
        std::function<std::string(const std::string& name)> second_path;
    };
    const std::vector<Case> cases = {
        {"the same text", [&](const std::string& n) { return (folder / n).string(); }},
        {"with . and ..",
         [&](const std::string& n) { return (folder / "alt/.././" / n).string(); }},
        {"through a linked folder",
         [&](const std::string& n) { return (tmp.path() / "bağ" / n).string(); }},
        {"relative to the working folder",
         [&](const std::string& n) {
             // This path is written relative to the process's working folder, not to the temp
             // folder.
             return std::filesystem::relative(folder / n, std::filesystem::current_path()).string();
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "rapor" + std::to_string(n++) + ".pptx";
        const auto save = (folder / name).string();
        const std::string first_name = "ilk-" + name;
        const std::string second_name = "ikinci-" + name;
        std::atomic<bool> second_started{false};
        // The hook starts the second download from the first one's thread, at its first progress
        // event, so the first is known to be mid-body.
        on_event = [&](const Json& record) { // at the first one's first progress event
            if (record["status"] != "DOWNLOADING" || record["filename"] != first_name ||
                second_started.exchange(true))
                return;
            // download_start is called directly because its id can be learned only from its
            // events; the test tracks it right after.
            EXPECT_TRUE(download_start(state, "/files/small", c.second_path(name), second_name).ok);
        };
        const auto first = start("/files/paced?bytes=100000&piece=1000&gap=10", save, first_name);
        // The test waits by filename for the second download's completion, since the id is not yet
        // known here.
        const Json done = wait_for_named(second_name, "COMPLETED");
        ASSERT_FALSE(done.is_null()) << "the second download did not complete";
        const std::string second = done["id"];
        track(second);
        settle();
        on_event = nullptr;

        EXPECT_TRUE(same_bytes(file_bytes(save), "hello world")) << "the second body, alone";
        EXPECT_EQ(record_of(second)["status"], "COMPLETED");
        const auto stopped = record_of(first);
        // The first download is stopped as PAUSED with no error, short of its full body.
        EXPECT_EQ(stopped["status"], "PAUSED");
        EXPECT_EQ(stopped["error"], nullptr);
        EXPECT_LT(stopped["downloaded_bytes"].get<std::uint64_t>(), 100000u);
        // Its row learns of it, and nothing of it follows.
        EXPECT_EQ(last_event_of(first), Json::parse(stopped.dump()));

        // Stopped, not lost: resumed, it writes its own body whole.
        ASSERT_TRUE(resume(first).ok);
        settle();
        EXPECT_EQ(record_of(first)["status"], "COMPLETED");
        // Resumed, the first download rewrites the file from byte zero with its own full body.
        EXPECT_TRUE(same_bytes(file_bytes(save), body_bytes(0, 100000)));
        download_dismiss(state, first);
        download_dismiss(state, second);
    }
}

// The earlier download holds a piece in its buffer and writes it out when it
// stops, which it does only when its next piece comes: here after the later
// download already has its answer. The later one opens the file only then.
TEST_F(Downloads, ALaterDownloadOpensTheFileOnlyOnceTheEarlierOneHasStoppedTouchingIt) {
    const auto save = path_of("fatura.pdf");
    const auto first = start("/files/versioned", save, "ilk");
    wait_until_first_attempt_holds_its_piece();
    // The second start comes while the first attempt holds its 3000 'A's and waits at the gate.
    const auto second = start("/files/versioned", save, "ikinci");
    // The test waits until the shared counter shows the second request has reached the route, then
    // opens the gate.
    while (flaky_requests < 2) // the later request has reached the service
        std::this_thread::sleep_for(5ms);
    gate.open();
    settle();
    // The file ends as the second download's 'B's, so the first one's buffered 'A's did not land
    // after the second opened the file.
    EXPECT_TRUE(same_bytes(file_bytes(save), std::string(20000, 'B')));
    EXPECT_EQ(record_of(second)["status"], "COMPLETED");
    EXPECT_EQ(record_of(first)["status"], "PAUSED");
    // The first download ends PAUSED, both in the table and in its last event.
    EXPECT_EQ(last_event_of(first)["status"], "PAUSED");
}

// Resuming the stopped download takes the file back the same way.
TEST_F(Downloads, ResumingADownloadStopsTheOneThatTookItsFile) {
    const auto save = path_of("fatura.pdf");
    std::atomic<bool> second_started{false};
    on_event = [&](const Json& record) { // the second download takes the file...
        if (record["status"] != "DOWNLOADING" || record["filename"] != "ilk" ||
            second_started.exchange(true))
            return;
        // from=7 shifts the second body, so a file holding any of its bytes would not match
        // body_bytes(0, 100000).
        EXPECT_TRUE(download_start(state, "/files/paced?bytes=100000&piece=1000&gap=10&from=7",
                                   save, "ikinci")
                        .ok);
    };
    const auto first = start("/files/paced?bytes=100000&piece=1000&gap=10", save, "ilk");
    // This waits for the second download's first progress event, by which time it has taken the
    // file from the first.
    const Json taken = wait_for_named("ikinci", "DOWNLOADING");
    ASSERT_FALSE(taken.is_null());
    const std::string second = taken["id"];
    track(second);
    ASSERT_EQ(record_of(first)["status"], "PAUSED");

    // Resuming the first stops the second in turn, and the first then writes its own body from the
    // start.
    const auto resumed = resume(first); // ...and the first takes it back
    ASSERT_TRUE(resumed.ok);
    settle();
    EXPECT_TRUE(same_bytes(file_bytes(save), body_bytes(0, 100000)));
    EXPECT_EQ(record_of(first)["status"], "COMPLETED");
    // The second download ends PAUSED, both in the table and in its last event.
    EXPECT_EQ(record_of(second)["status"], "PAUSED");
    EXPECT_EQ(last_event_of(second)["status"], "PAUSED");
}

// A download dismissed while it runs still writes its file: a later download
// to that file stops it as well, though no row shows it any more.
TEST_F(Downloads, ADismissedDownloadStillWritingIsStoppedToo) {
    const auto save = path_of("fatura.pdf");
    std::atomic<bool> second_started{false};
    on_event = [&](const Json& record) {
        if (record["status"] != "DOWNLOADING" || second_started.exchange(true)) return;
        // Inside the hook the first download is dismissed and a second one is started at the same
        // path, while the first is still writing.
        download_dismiss(state, record["id"]);
        EXPECT_TRUE(download_start(state, "/files/small", save, "ikinci").ok);
    };
    start("/files/paced?bytes=100000&piece=1000&gap=10", save, "ilk");
    const Json done = wait_for_named("ikinci", "COMPLETED");
    ASSERT_FALSE(done.is_null());
    track(done["id"]);
    settle();
    on_event = nullptr;
    // The file holds only the second body, so the dismissed download stopped writing even though
    // no row showed it any more.
    EXPECT_TRUE(same_bytes(file_bytes(save), "hello world"));
}

} // namespace
} // namespace velto
