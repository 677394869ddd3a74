/*
 * Drives the self-update. check_for_update fetches an offer with a size-capped body, and
 * parse_offer keeps it only when its version is newer. download_and_install checks the signature
 * and its signed comment before any package request. It then streams the package into a StagedFile
 * while hashing it with Prehash and counting bytes for DownloadLimits, and commits only after the
 * final digest verifies. DownloadLimits runs a watcher thread that shares counters with the body
 * callback under a mutex and ends the transfer through an atomic cancel flag given to the request.
 */
#include "update/updater.hpp"

#include "http/http_client.hpp"
#include "lib/json.hpp"
#include "lib/text_clip.hpp"
#include "update/install.hpp"
#include "update/semver.hpp"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velto::update {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the placeholder,
    // or is empty, cannot cause repeated or endless substitution.
    for (auto at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_loopback_origin(std::string_view origin) {
    // Only plain-HTTP origins on these three loopback hosts match, and the trailing colon means an
    // explicit port is required.
    for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
        if (origin.starts_with(host)) return true;
    return false;
}

std::optional<std::string> optional_text(const Json& offer, const char* key) {
    auto it = offer.find(key);
    if (it == offer.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// With several Content-Length headers, the last one is used. A value that is not entirely digits
// gives nullopt, which callers treat as an unknown length.
std::optional<std::uint64_t> content_length(const HttpHeaders& headers) {
    const auto values = header_values(headers, "Content-Length");
    if (values.empty()) return std::nullopt;
    std::uint64_t n = 0;
    const std::string& v = values.back();
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    return n;
}

// Splits on single spaces only, so two spaces in a row give an empty word, which check_release
// rejects.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto space = text.find(' ', start);
        out.push_back(text.substr(start, space == text.npos ? text.npos : space - start));
        if (space == text.npos) return out;
        start = space + 1;
    }
}

// A piece of a signed or offered text inside a failure text, cut to a size a
// message can show.
std::string shown(std::string_view text) {
    return clip_utf8(text, 120);
}

std::string quoted(std::string_view text) {
    return "\"" + shown(text) + "\"";
}

// "30 dakika", "20 saniye" (whole seconds, to the nearest); `in` gives the
// locative, "30 dakikada", "20 saniyede".
std::string duration_text(std::chrono::milliseconds span, bool in = false) {
    // Adding 500 before dividing rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives
    // 2. Only whole minutes switch units, so 90 s stays "90 saniye" while 120 s becomes "2
    // dakika".
    const long long seconds = (span.count() + 500) / 1000;
    if (seconds >= 60 && seconds % 60 == 0)
        return std::to_string(seconds / 60) + (in ? " dakikada" : " dakika");
    return std::to_string(seconds) + (in ? " saniyede" : " saniye");
}

// Ends a package download that runs past its deadline, goes quiet for the
// stall limit, or stays below the minimum rate over a window. The client
// only checks the limits between reads, so a drip-fed or silent peer would
// otherwise hold the download open: a watcher thread judges the clock and
// raises the request's cancel flag.
class DownloadLimits {
  public:
    explicit DownloadLimits(const InstallRequest& request) : request_(request) {}
    // Stopping in the destructor joins the watcher, which uses this object's members, before they
    // are destroyed, including on early returns.
    ~DownloadLimits() { static_cast<void>(stop()); }
    DownloadLimits(const DownloadLimits&) = delete;
    DownloadLimits& operator=(const DownloadLimits&) = delete;

    // Only the watcher raises this flag; download_and_install hands it to the HTTP request as its
    // cancel pointer.
    const std::atomic<bool>* cancel_flag() const { return &cancel_; }

    // False when the watcher could not be started.
    bool start() {
        // All three clocks start at the same moment, so the stall and rate limits count from the
        // start even if no byte ever arrives.
        started_at_ = last_byte_at_ = window_start_ = Clock::now();
        try {
            // std::thread throws system_error when no thread can be created; this returns false
            // instead, so the caller fails without downloading.
            watcher_ = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // Called from the body callback. The mutex pairs it with judge, which reads received_ and
    // last_byte_at_ on the watcher thread.
    void received(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        received_ += bytes;
        last_byte_at_ = Clock::now();
    }

    // Stops the watcher; fails with the text of the limit that ended the
    // download, if one did.
    Result<void> stop() {
        {
            // stopping_ is set under the mutex before notifying, so the watcher cannot miss the
            // wakeup between testing its predicate and waiting.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // joinable covers a watcher that never started. A second stop, such as the destructor's
        // after an explicit stop, just returns the recorded failure again.
        if (watcher_.joinable()) watcher_.join();
        std::lock_guard lock(mutex_);
        if (failure_.empty()) return {};
        return Failure{failure_};
    }

  private:
    using Clock = std::chrono::steady_clock;

    void watch() {
        // Coarse enough to cost nothing, fine enough for the tests' short limits.
        constexpr std::chrono::milliseconds kTick{100};
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Waits one tick or until stop. The predicate covers spurious wakeups and a stop that
            // came before the wait began.
            wake_.wait_for(lock, kTick, [this] { return stopping_; });
            if (stopping_) return;
            // On the first limit reached, the text is kept and cancel_ is raised, and then the
            // thread ends, so at most one failure is ever recorded.
            if (auto within = judge(Clock::now()); !within) {
                failure_ = within.error();
                cancel_ = true;
                return;
            }
        }
    }

    // Called with the mutex held: fails with the text of a limit reached.
    Result<void> judge(Clock::time_point now) {
        const auto& r = request_;
        // A limit of zero or less turns that check off.
        if (r.deadline.count() > 0 && now - started_at_ >= r.deadline)
            return Failure{"paket indirilemedi: indirme " + duration_text(r.deadline) +
                           " içinde bitmedi"};
        if (r.stall_timeout.count() > 0 && now - last_byte_at_ >= r.stall_timeout)
            return Failure{"paket indirilemedi: " + duration_text(r.stall_timeout) +
                           " boyunca hiç veri gelmedi"};
        // At the end of each rate window, the bytes received in it are compared with min_rate per
        // second by multiplying instead of dividing. With min_rate 1000 and a 10000 ms window,
        // fewer than 10000 bytes fails. A window that passes starts a new one at now.
        if (r.min_rate > 0 && r.rate_window.count() > 0 && now - window_start_ >= r.rate_window) {
            const std::uint64_t got = received_ - window_base_;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - window_start_);
            if (got * 1000 < r.min_rate * static_cast<std::uint64_t>(ms.count()))
                return Failure{"paket indirilemedi: bağlantı çok yavaş (" +
                               duration_text(ms, true) + " " + std::to_string(got) +
                               " bayt geldi; en az " + std::to_string(r.min_rate) +
                               " bayt/sn gerekir)"};
            window_start_ = now;
            window_base_ = received_;
        }
        return {};
    }

    const InstallRequest& request_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string failure_;
    std::uint64_t received_ = 0, window_base_ = 0;
    Clock::time_point started_at_, last_byte_at_, window_start_;
    std::thread watcher_;
};

} // namespace

std::string endpoint_url(std::string_view endpoint_template, std::string_view target,
                         std::string_view arch, std::string_view current_version) {
    std::string url(endpoint_template);
    replace_all(url, "{{target}}", target);
    replace_all(url, "{{arch}}", arch);
    replace_all(url, "{{current_version}}", current_version);
    return url;
}

CheckOutcome check_for_update(HttpClient& client, const std::string& endpoint,
                              std::string_view current_version, std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = endpoint;
    request.headers = {"Accept: application/json"};
    request.timeout = timeout;
    std::string body;
    bool too_big = false;
    request.on_body = [&](std::string_view chunk) {
        // When the body would exceed kOfferSizeCap, the callback sets too_big and returns false,
        // which stops the transfer.
        if (body.size() + chunk.size() > kOfferSizeCap) return !(too_big = true);
        body.append(chunk);
        return true;
    };
    const HttpResult result = client.perform(request);
    // too_big is tested before result.error, so an oversized reply gets its own message rather
    // than the client's error.
    if (too_big) return Failure{"güncelleme sunucusunun yanıtı çok büyük"};
    if (!result.error.empty()) return Failure{"güncelleme sunucusuna ulaşılamadı: " + result.error};
    const long status = result.response.status;
    // 204 means no update is offered; any status other than 200 or 204 is a failure.
    if (status == 204) return CheckOutcome{std::nullopt};
    if (status != 200)
        return Failure{"güncelleme sunucusu HTTP " + std::to_string(status) + " yanıtı verdi"};

    return parse_offer(body, current_version);
}

CheckOutcome parse_offer(std::string_view body, std::string_view current_version) {
    const Json json = Json::parse(body, nullptr, false);
    Offer offer;
    // Anything but a JSON object leaves every field empty, which the check below turns into a
    // failure.
    if (json.is_object()) {
        // Missing or non-string fields become empty text, so a numeric version fails the same way
        // as a missing one.
        offer.version = optional_text(json, "version").value_or("");
        offer.url = optional_text(json, "url").value_or("");
        offer.signature = optional_text(json, "signature").value_or("");
        offer.notes = optional_text(json, "notes");
        offer.pub_date = optional_text(json, "pub_date");
    }
    if (offer.url.empty() || offer.signature.empty() || !parse_semver(offer.version))
        return Failure{"güncelleme sunucusunun yanıtı bir güncelleme teklifi değil"};
    // A well-formed offer that is not newer, including an equal version, counts as no update, not
    // as a failure.
    if (!is_newer(offer.version, current_version)) return CheckOutcome{std::nullopt};
    return CheckOutcome{std::move(offer)};
}

std::string platform_name(std::string_view target, std::string_view arch) {
    return std::string(target) + "-" + std::string(arch);
}

Result<void> check_release(std::string_view comment, std::string_view offered_version,
                           std::string_view current_version, std::string_view platform) {
    // The signed comment must be exactly three space-separated words: product, version and
    // platform, where the platform matches platform_name(target, arch), such as linux-x86_64.
    const auto parts = words(comment);
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty())
        return Failure{"paketin imzalı açıklaması bir sürüm bildirmiyor: " + quoted(comment)};
    const std::string_view product = parts[0], version = parts[1], signed_for = parts[2];
    if (product != kProductName)
        return Failure{"paket bu program için değil: imzası " + quoted(comment) + " diyor"};
    if (signed_for != platform)
        return Failure{"paket bu sistem için değil: " + shown(signed_for) +
                       " için imzalanmış, bu sistem " + shown(platform)};
    // The signed version must match the offered one as text, so "1.2.0" and "1.2.0+b1" differ here
    // although they have equal precedence.
    if (version != offered_version)
        return Failure{"paket " + shown(version) + " sürümü olarak imzalanmış, ama " +
                       shown(offered_version) + " olarak sunuldu"};
    // Compared again using signed data, because parse_offer's newer-version check rests on the
    // unsigned JSON offer.
    if (!is_newer(version, current_version))
        return Failure{"paketin sürümü (" + shown(version) + ") kurulu sürümden (" +
                       shown(current_version) + ") yeni değil"};
    return {};
}

bool package_url_allowed(const std::string& url, std::string_view service_origin) {
    const auto origin = url_origin(url);
    if (!origin) return false;
    // Any HTTPS origin is allowed. Plain HTTP is allowed only when the update service itself is on
    // a loopback origin and the package comes from exactly that origin.
    if (origin->starts_with("https://")) return true;
    const auto service = url_origin(std::string(service_origin));
    return service && is_loopback_origin(*service) && *origin == *service;
}

Result<void> download_and_install(HttpClient& client, const InstallRequest& request,
                                  const InstallProgress& events) {
    // Everything up to StagedFile::create needs only the offer and the signature text, so a
    // rejected package causes no network request and no file.
    auto signature = parse_signature(request.offer.signature);
    if (!signature) return Failure{signature.error()};
    // What the package is, and that it was signed as such, is known from the
    // signature alone: a package that may not replace this program is never
    // fetched.
    if (auto trusted = verify_trusted_comment(request.key, *signature); !trusted) return trusted;
    if (auto release = check_release(signature->trusted_comment, request.offer.version,
                                     request.current_version, request.platform);
        !release)
        return release;
    // Checked here before the request, and again in on_head against the url the response head
    // reports.
    if (!package_url_allowed(request.offer.url, request.service_origin))
        return Failure{"paketin adresine izin verilmiyor: " + request.offer.url};
    auto staged = StagedFile::create(request.target);
    if (!staged) return Failure{staged.error()};

    // Progress is reported in pieces of at least this size (and the rest at the
    // end), not once per network read.
    constexpr std::uint64_t kReportEvery = 256 << 10;
    // size_cap is enforced both on an announced Content-Length and on the bytes actually received,
    // since the header may be absent.
    const auto too_large = [&] {
        return "paket " + std::to_string(request.size_cap) + " bayttan büyük";
    };
    Prehash hash;
    std::uint64_t received = 0, unreported = 0;
    std::string failure;
    DownloadLimits limits(request);
    HttpRequest http;
    http.url = request.offer.url;
    // 256 << 10 is 262144 bytes, the same as kReportEvery.
    http.receive_buffer = 256 << 10;
    http.cancel = limits.cancel_flag();
    // When on_head or on_body returns false, the transfer stops. Each such path first records
    // failure, which takes priority over the client's error after perform.
    http.on_head = [&](const HttpResponse& head) {
        if (head.status != 200) {
            failure = "paket indirilemedi: HTTP " + std::to_string(head.status);
            return false;
        }
        if (!package_url_allowed(head.url, request.service_origin)) {
            failure = "paketin adresine izin verilmiyor: " + head.url;
            return false;
        }
        const auto length = content_length(head.headers);
        if (length && *length > request.size_cap) {
            failure = too_large();
            return false;
        }
        // started receives the announced length, or nullopt when the header is missing or not a
        // plain number.
        if (events.started) events.started(length);
        return true;
    };
    http.on_body = [&](std::string_view chunk) {
        // Counted for the stall and rate limits before the size check, so even a rejected chunk
        // counts as activity.
        limits.received(chunk.size());
        if (received + chunk.size() > request.size_cap) {
            failure = too_large();
            return false;
        }
        // A chunk is hashed and counted only after it is fully written, so the digest covers
        // exactly the staged bytes.
        if (auto written = staged->write(chunk); !written) {
            failure = written.error();
            return false;
        }
        hash.update(chunk);
        received += chunk.size();
        unreported += chunk.size();
        // With 64 KiB reads, for example, progress fires every fourth chunk with 262144 bytes; any
        // remainder is reported after the transfer.
        if (unreported >= kReportEvery && events.progress) {
            events.progress(unreported);
            unreported = 0;
        }
        return true;
    };
    // Started just before perform, so the deadline and stall clocks measure the transfer itself.
    if (!limits.start()) return Failure{"paket indirilemedi: indirme başlatılamadı"};
    const HttpResult result = client.perform(http);
    // Stopped before any result is read, so the watcher has finished and failure_ is final.
    const Result<void> within_limits = limits.stop();
    if (!failure.empty()) return Failure{std::move(failure)};
    // A limit reached just as the last byte came ended nothing.
    if (!result.error.empty())
        return Failure{within_limits ? "paket indirilemedi: " + result.error
                                     : within_limits.error()};
    // Reached only after a transfer without error, so finished is never reported for a failed
    // download.
    if (unreported > 0 && events.progress) events.progress(unreported);
    if (events.finished) events.finished();

    // The program file is replaced only after the full digest verifies. On any earlier return, the
    // StagedFile destructor removes the temporary.
    if (auto verified = verify(request.key, *signature, hash.finish()); !verified) return verified;
    return staged->commit();
}

} // namespace velto::update
