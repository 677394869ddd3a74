#pragma once
// The updater's network side: asking the update endpoint for an offer, and
// downloading, verifying and installing the offered package. Both run on the
// calling thread (never the GTK main thread).
#include "lib/result.hpp"
#include "update/minisign.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto {
class HttpClient;
}

namespace velto::update {

// The executable is the package; nothing this big is a real one.
inline constexpr std::uint64_t kPackageSizeCap = 256ull << 20;
// An endpoint answer is a small JSON object.
inline constexpr std::size_t kOfferSizeCap = 64 << 10;
inline constexpr std::chrono::seconds kPackageStallTimeout{30};
// The package is the whole program: about 1.5 MB stripped, 40 MB with debug
// information. Half an hour fetches even the larger at 23 KB/s; a line slower
// still will not finish, and the page checks again half an hour later.
inline constexpr std::chrono::minutes kPackageDeadline{30};
// A peer that keeps the stall limit at bay with a few bytes now and then is
// as stuck as one that sends nothing. Below 1 KiB/s (8 kbit/s) over a whole
// window is a trickle, not a connection: even the stripped program would
// need about the whole deadline.
inline constexpr std::uint64_t kPackageMinRate = 1024; // bytes per second
inline constexpr std::chrono::seconds kPackageRateWindow{30};

// What the signature's trusted comment says a package is, in the one form
// the release process signs: "<product> <version> <target>-<arch>", e.g.
// "velto-panel 4.12.0 linux-x86_64".
inline constexpr std::string_view kProductName = "velto-panel";

struct Offer {
    std::string version;
    std::string url;
    std::string signature; // Base64 of a minisign signature file
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
};

// A check that worked: the offer, or none when there is no newer version.
using CheckOutcome = Result<std::optional<Offer>>;

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in.
std::string endpoint_url(std::string_view endpoint_template, std::string_view target,
                         std::string_view arch, std::string_view current_version);

// 204: no update. 200: a JSON offer, kept only when its version is strictly
// newer than `current_version`. Anything else is an error.
CheckOutcome check_for_update(HttpClient& client, const std::string& endpoint,
                              std::string_view current_version, std::chrono::milliseconds timeout);

// A 200 answer's body: the offer when it is one and strictly newer than
// `current_version`, nothing when it is not newer, else an error.
CheckOutcome parse_offer(std::string_view body, std::string_view current_version);

// "<target>-<arch>" as a trusted comment names it, e.g. "linux-x86_64".
std::string platform_name(std::string_view target, std::string_view arch);

// Whether a package whose verified trusted comment is `comment` may replace
// the running program: the comment names this product and `platform`, its
// version is the offered one and newer than `current_version`. A failure says
// why not.
Result<void> check_release(std::string_view comment, std::string_view offered_version,
                           std::string_view current_version, std::string_view platform);

// Packages come over https only; a build whose service runs on loopback (a
// development build) also takes them from that service's own origin.
bool package_url_allowed(const std::string& url, std::string_view service_origin);

struct InstallProgress {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished; // the download is complete (before verification)
};

struct InstallRequest {
    Offer offer;
    PublicKey key;
    std::string service_origin;
    std::filesystem::path target; // the file to replace
    std::string current_version;  // the running program's; only a newer one installs
    std::string platform;         // platform_name() of this system
    std::uint64_t size_cap = kPackageSizeCap;
    // A package may take long on a slow line, but a peer that sends nothing
    // for this long has stopped: the download fails instead of waiting forever.
    std::chrono::milliseconds stall_timeout = kPackageStallTimeout;
    // The whole download, from asking to the last byte.
    std::chrono::milliseconds deadline = kPackageDeadline;
    // Fewer than min_rate × rate_window bytes within any rate_window (counted
    // from the start, window after window) end the download.
    std::uint64_t min_rate = kPackageMinRate;
    std::chrono::milliseconds rate_window = kPackageRateWindow;
};

// Checks the signature's key and trusted comment (check_release) before
// anything is fetched, downloads the package into a temporary file beside the
// target, verifies its signature and only then renames it over the target. On
// failure the text says what failed, in Turkish, and the target is
// byte-identical and the temporary file gone.
Result<void> download_and_install(HttpClient& client, const InstallRequest& request,
                                  const InstallProgress& events);

} // namespace velto::update
