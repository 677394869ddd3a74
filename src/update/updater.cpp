#include "update/updater.hpp"

#include "http/http_client.hpp"
#include "lib/json.hpp"
#include "update/install.hpp"
#include "update/semver.hpp"

#include <charconv>

namespace velto::update {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_loopback_origin(std::string_view origin) {
    for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
        if (origin.starts_with(host)) return true;
    return false;
}

std::optional<std::string> optional_text(const Json& offer, const char* key) {
    auto it = offer.find(key);
    if (it == offer.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::uint64_t> content_length(const HttpHeaders& headers) {
    const auto values = header_values(headers, "Content-Length");
    if (values.empty()) return std::nullopt;
    std::uint64_t n = 0;
    const std::string& v = values.back();
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    return n;
}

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
        if (body.size() + chunk.size() > kOfferSizeCap) return !(too_big = true);
        body.append(chunk);
        return true;
    };
    const HttpResult result = client.perform(request);
    if (too_big) return {std::nullopt, "the update endpoint's answer is too large"};
    if (!result.error.empty()) return {std::nullopt, result.error};
    const long status = result.response.status;
    if (status == 204) return {};
    if (status != 200)
        return {std::nullopt, "the update endpoint answered HTTP " + std::to_string(status)};

    return parse_offer(body, current_version);
}

CheckOutcome parse_offer(std::string_view body, std::string_view current_version) {
    const Json json = Json::parse(body, nullptr, false);
    Offer offer;
    if (json.is_object()) {
        offer.version = optional_text(json, "version").value_or("");
        offer.url = optional_text(json, "url").value_or("");
        offer.signature = optional_text(json, "signature").value_or("");
        offer.notes = optional_text(json, "notes");
        offer.pub_date = optional_text(json, "pub_date");
    }
    if (offer.url.empty() || offer.signature.empty() || !parse_semver(offer.version))
        return {std::nullopt, "the update endpoint's answer is not an update offer"};
    if (!is_newer(offer.version, current_version)) return {};
    return {std::move(offer), {}};
}

bool package_url_allowed(const std::string& url, std::string_view service_origin) {
    const auto origin = url_origin(url);
    if (!origin) return false;
    if (origin->starts_with("https://")) return true;
    const auto service = url_origin(std::string(service_origin));
    return service && is_loopback_origin(*service) && *origin == *service;
}

std::string download_and_install(HttpClient& client, const InstallRequest& request,
                                 const InstallProgress& events) {
    std::string error;
    auto signature = parse_signature(request.offer.signature, error);
    if (!signature) return error;
    if (!package_url_allowed(request.offer.url, request.service_origin))
        return "the update package's address is not allowed: " + request.offer.url;
    auto staged = StagedFile::create(request.target, error);
    if (!staged) return error;

    // Progress is reported in pieces of at least this size (and the rest at the
    // end), not once per network read.
    constexpr std::uint64_t kReportEvery = 256 << 10;
    Prehash hash;
    std::uint64_t received = 0, unreported = 0;
    std::string failure;
    HttpRequest http;
    http.url = request.offer.url;
    http.receive_buffer = 256 << 10;
    http.stall_timeout = request.stall_timeout;
    http.on_head = [&](const HttpResponse& head) {
        if (head.status != 200) {
            failure =
                "the update package could not be downloaded: HTTP " + std::to_string(head.status);
            return false;
        }
        if (!package_url_allowed(head.url, request.service_origin)) {
            failure = "the update package's address is not allowed: " + head.url;
            return false;
        }
        const auto length = content_length(head.headers);
        if (length && *length > request.size_cap) {
            failure =
                "the update package is larger than " + std::to_string(request.size_cap) + " bytes";
            return false;
        }
        if (events.started) events.started(length);
        return true;
    };
    http.on_body = [&](std::string_view chunk) {
        if (received + chunk.size() > request.size_cap) {
            failure =
                "the update package is larger than " + std::to_string(request.size_cap) + " bytes";
            return false;
        }
        if (auto e = staged->write(chunk); !e.empty()) {
            failure = std::move(e);
            return false;
        }
        hash.update(chunk);
        received += chunk.size();
        unreported += chunk.size();
        if (unreported >= kReportEvery && events.progress) {
            events.progress(unreported);
            unreported = 0;
        }
        return true;
    };
    const HttpResult result = client.perform(http);
    if (!failure.empty()) return failure;
    if (!result.error.empty()) return "the update package could not be downloaded: " + result.error;
    if (unreported > 0 && events.progress) events.progress(unreported);
    if (events.finished) events.finished();

    if (auto e = verify(request.key, *signature, hash.finish()); !e.empty()) return e;
    return staged->commit();
}

} // namespace velto::update
