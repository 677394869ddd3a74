#include "downloads/download_task.hpp"

#include "downloads/download_file.hpp"
#include "downloads/http_reason_phrase.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"
#include "state/app_state.hpp"

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velto {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from the connection per receive call, as `curl -o` reads: a
// fraction of the system calls of the 16 KiB default on large bodies.
constexpr std::size_t kReceiveBuffer = std::size_t{100} * 1024;

// The body length the head announces; nullopt when it announces none we can read.
std::optional<std::uint64_t> announced_length(const HttpHeaders& headers) {
    const auto values = header_values(headers, "Content-Length");
    if (values.empty()) return std::nullopt;
    const std::string& text = values.front();
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return length;
}

// Opens the save path for writing unless the download was cancelled; nullopt
// when it was. An open that succeeds makes the file the download's own.
std::optional<Result<DownloadFileWriter>> open_unless_cancelled(const std::string& path,
                                                                SaveFileClaim& claim) {
    const std::lock_guard lock(claim.mutex);
    if (claim.cancelled) return std::nullopt;
    auto created = DownloadFileWriter::create(path);
    if (created) {
        claim.written = created->stamp();
        claim.writing = true;
    }
    return created;
}

// Sets the task's writer_done however the attempt ends.
class WriterDoneSignal {
  public:
    explicit WriterDoneSignal(std::promise<void>& done) : done_(done) {}
    ~WriterDoneSignal() { done_.set_value(); }
    WriterDoneSignal(const WriterDoneSignal&) = delete;
    WriterDoneSignal& operator=(const WriterDoneSignal&) = delete;

  private:
    std::promise<void>& done_;
};

class Attempt {
  public:
    Attempt(AppState& state, const DownloadEndpoint& endpoint, DownloadTask& task)
        : state_(state), endpoint_(endpoint), task_(task) {}
    ~Attempt() { close_file(); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    void run() {
        HttpRequest request;
        request.url = endpoint_.base + task_.url;
        request.timeout = endpoint_.timeout;
        request.receive_buffer = kReceiveBuffer;
        if (task_.cookie_header) request.headers.push_back("Cookie: " + *task_.cookie_header);
        // Set-Cookie of the answer is never taken in: nothing here calls the
        // cookie capture, and the client has no cookie engine.
        request.on_head = [this](const HttpResponse& head) {
            return guarded([&] { return on_head(head); });
        };
        request.on_body = [this](std::string_view piece) {
            return guarded([&] { return on_body(piece); });
        };

        const auto client = state_.client; // keeps the client for the whole attempt
        const HttpResult result = client->perform(request);

        if (failure_) return fail(std::move(*failure_));
        if (ended_) return;
        if (refused_status_) return fail(http_status_text(*refused_status_));
        if (!result.head_received || !file_) return fail(result.error);
        if (!result.error.empty()) {
            if (stop_requested()) return stop_quietly();
            close_file();
            return fail(result.error);
        }
        if (!file_->flush()) {
            close_file();
            return fail(kDiskWriteFailedText);
        }
        close_file();
        update_record(
            [&](DownloadInfo& info) {
                info.downloaded_bytes = received_;
                info.status = DownloadStatus::completed;
            },
            true);
    }

  private:
    // Nothing may escape into the HTTP client's C callbacks.
    template <typename F> bool guarded(F&& step) {
        try {
            return step();
        } catch (const std::exception& e) {
            failure_ = e.what();
        } catch (...) {
            failure_ = "download task failed";
        }
        close_file();
        return false;
    }

    bool on_head(const HttpResponse& head) {
        if (head.status < 200 || head.status > 299) {
            refused_status_ = head.status; // the body is not read
            return false;
        }
        // Waiting before the record check: a cancel that comes meanwhile still
        // keeps this task from creating the file.
        for (const auto& writer : task_.previous_writers)
            writer.wait();
        const auto total = announced_length(head.headers);
        if (!update_record([&](DownloadInfo& info) { info.total_bytes = total; }, false)) {
            ended_ = true; // cancelled, dismissed or superseded: no file
            return false;
        }
        auto opened = blocking_executor()
                          .run([path = task_.save_path, claim = task_.save_file] {
                              return open_unless_cancelled(path, *claim);
                          })
                          .get();
        if (!opened) {
            ended_ = true; // cancelled meanwhile: the file is left as it was
            return false;
        }
        auto& created = *opened;
        if (!created) {
            failure_ = created.error();
            return false;
        }
        file_.emplace(std::move(*created));
        received_ = 0;
        progress_clock_ = Clock::now();
        return true;
    }

    bool on_body(std::string_view piece) {
        if (piece.empty()) return true;
        if (!file_) return false;
        if (stop_requested()) {
            stop_quietly();
            ended_ = true;
            return false;
        }
        if (!file_->write(piece)) {
            close_file();
            failure_ = kDiskWriteFailedText;
            return false;
        }
        received_ += piece.size();
        if (Clock::now() - progress_clock_ > kProgressInterval) {
            update_record([&](DownloadInfo& info) { info.downloaded_bytes = received_; }, true);
            progress_clock_ = Clock::now();
        }
        return true;
    }

    bool stop_requested() const { return task_.stop_flag->load(std::memory_order_relaxed); }

    void stop_quietly() {
        file_->flush(); // failures while stopping are not reported
        close_file();
    }

    // Leaves in the claim how this attempt left the file, so that a cancel
    // can tell it from a file another download wrote there since.
    void close_file() {
        if (!file_ || !file_->is_open()) return;
        {
            SaveFileClaim& claim = *task_.save_file;
            const std::lock_guard lock(claim.mutex);
            if (auto stamp = file_->stamp()) claim.written = stamp;
            claim.writing = false;
        }
        file_->close();
    }

    void fail(std::string text) {
        update_record(
            [&](DownloadInfo& info) {
                info.status = DownloadStatus::failed;
                info.error = std::move(text);
            },
            true);
    }

    // Applies `change` to the record when it still belongs to this task's
    // generation, then sends the event outside the lock. False when the record
    // is gone or superseded.
    template <typename F> bool update_record(F&& change, bool send_event) {
        const auto copy = state_.download_entries.with(
            [&](DownloadEntries& entries) -> std::optional<DownloadInfo> {
                DownloadEntry* entry = find_download(entries, task_.id);
                if (!entry || entry->generation != task_.generation) return std::nullopt;
                change(entry->info);
                return entry->info;
            });
        if (!copy) return false;
        if (send_event) emit_download_progress(state_.app, *copy);
        return true;
    }

    AppState& state_;
    const DownloadEndpoint& endpoint_;
    DownloadTask& task_;
    std::optional<DownloadFileWriter> file_;
    std::uint64_t received_ = 0; // bytes taken by the file writer
    Clock::time_point progress_clock_;
    std::optional<long> refused_status_;
    std::optional<std::string> failure_; // the attempt failed inside a callback
    bool ended_ = false;                 // ended inside a callback, record already settled
};

} // namespace

void run_download(AppState& state, const DownloadEndpoint& endpoint, DownloadTask task) {
    const WriterDoneSignal done(task.writer_done);
    Attempt(state, endpoint, task).run();
}

void spawn_download_task(AppState& state, DownloadTask task) {
    DownloadEndpoint endpoint{state.service.api_base, state.service.limits.download};
    auto shared = std::make_shared<DownloadTask>(std::move(task));
    task_executor().submit(
        [&state, endpoint, shared] { run_download(state, endpoint, std::move(*shared)); });
}

void emit_download_progress(const AppHandle& app, const DownloadInfo& info) {
    if (app.emit_text) app.emit_text("download://progress", download_info_text(info));
}

} // namespace velto
