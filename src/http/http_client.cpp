/*
 * Runs HTTP exchanges over libcurl. perform borrows a pooled easy handle, sets its options from
 * the HttpRequest, and has the callbacks write into an Exchange and PartReaders on its own stack.
 * The header callback rebuilds each answer's head from scratch, skips 1xx answers and followed
 * redirects while noting their URLs, and publishes only the final head. A share handle lets
 * concurrent handles reuse DNS results and TLS sessions, and the idle pool keeps connections open
 * between requests.
 */
#include "http/http_client.hpp"

#include "lib/text_trim.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <curl/curl.h>

namespace velto {

namespace {

constexpr std::size_t kMaxIdleHandles = 8;
// Passed as CURLOPT_MAXREDIRS; a longer chain ends the exchange with a libcurl error.
constexpr long kMaxRedirects = 10;

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Part of a header line without the blanks around it and the line's own end;
// a stray CR or LF at its start is kept, as part of the text.
std::string_view trim_header(std::string_view s) {
    return trim_back(trim_front(s, kBlanks), kBlanksAndLineEnd);
}

// curl_global_init must run before any handle is made; call_once makes every create share one
// call, whichever thread comes first.
void global_init_once() {
    static std::once_flag flag;
    std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-exchange bookkeeping the callbacks write into.
struct Exchange {
    CURL* handle = nullptr;
    const HttpRequest* request = nullptr;
    HttpResult* result = nullptr;
    HttpHeaders pending; // headers of the answer being received
    bool saw_location = false;
    std::vector<std::string> redirected_from; // the redirects' own URLs so far
};

// During a redirect hop this is that hop's URL, and after the transfer the final one; empty when
// libcurl gives nothing.
std::string effective_url(CURL* handle) {
    const char* url = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
    return url ? url : "";
}

// Redirects are always followed, so a 3xx head with a target is not final.
bool is_followed_redirect(long status, bool saw_location) {
    // Example: a 302 with Location is followed and skipped, while a 304, or a 302 without
    // Location, is taken as the final answer.
    return status >= 300 && status <= 399 && saw_location;
}

// Gets every header line of every answer libcurl sees, interim and redirect answers included.
// Lines gather in pending until a blank line ends a head; only then is the status read and the
// head dropped or made final. Any return other than length makes libcurl stop the transfer with an
// error.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    std::string_view line(data, length);

    if (line.starts_with("HTTP/")) { // a new answer (after 1xx or a redirect)
        // Clearing here keeps a redirect's or a 1xx answer's headers out of the final head.
        ex.pending.clear();
        ex.saw_location = false;
        ex.result->head_received = false;
        return length;
    }
    if (ex.result->head_received) return length; // trailers: not part of the head

    if (trim_header(line).empty()) {
        long status = 0;
        curl_easy_getinfo(ex.handle, CURLINFO_RESPONSE_CODE, &status);
        // For example 100 Continue: its headers are dropped when the next status line arrives.
        if (status < 200) return length; // not the final answer
        if (is_followed_redirect(status, ex.saw_location)) {
            // Still this hop's URL: the client moves on once the head is read.
            ex.redirected_from.push_back(effective_url(ex.handle));
            return length;
        }
        // Once this is set, later header lines such as trailers are ignored by the check above.
        ex.result->head_received = true;
        ex.result->response.status = status;
        ex.result->response.headers = std::move(ex.pending);
        ex.pending.clear();
        ex.result->response.url = effective_url(ex.handle);
        ex.result->response.redirected_from = ex.redirected_from;
        // on_head sees the status, headers, URL and redirects but no body; returning 0 makes
        // libcurl abort, and aborted tells the caller the stop was asked for.
        if (ex.request->on_head && !ex.request->on_head(ex.result->response)) {
            ex.result->aborted = true;
            return 0;
        }
        return length;
    }
    // A line starting with a space or tab continues the previous header's value, joined with one
    // space; with nothing pending it is parsed as a line of its own.
    if ((line.front() == ' ' || line.front() == '\t') && !ex.pending.empty()) {
        auto& value = ex.pending.back().second; // folded continuation line
        value += ' ';
        value += trim_header(line);
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string name(trim_header(line.substr(0, colon)));
    std::string value(trim_header(line.substr(colon + 1)));
    if (iequals(name, "location")) ex.saw_location = true;
    ex.pending.emplace_back(std::move(name), std::move(value));
    return length;
}

// Body bytes go either to on_body or into response.body, never both; returning 0 makes libcurl
// stop with a write error.
size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    if (ex.request->on_body) {
        if (!ex.request->on_body(std::string_view(data, length))) {
            ex.result->aborted = true;
            return 0;
        }
        return length;
    }
    ex.result->response.body.append(data, length);
    return length;
}

// libcurl calls this periodically while the transfer runs, even when no bytes move, so a raised
// cancel flag is noticed without waiting for data; a non-zero return aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& ex = *static_cast<Exchange*>(user);
    if (ex.request->cancel && ex.request->cancel->load()) {
        ex.result->aborted = true;
        return 1;
    }
    return 0;
}

// Where curl is reading in one part of a multipart body: the caller's bytes,
// or its source.
struct PartReader {
    std::string_view data;
    std::uint64_t position = 0;
    HttpPartSource* source = nullptr;
    HttpResult* result = nullptr;
};

// Fills libcurl's upload buffer for one part. From a source, nullopt ends the whole exchange; from
// memory it copies what is left after position. Example: 100 bytes, position 90, a 64-byte buffer:
// 10 are copied, and the next call returns 0, the end of the part.
size_t read_part(char* buffer, size_t size, size_t count, void* arg) {
    auto& p = *static_cast<PartReader*>(arg);
    if (p.source) {
        const auto n = p.source->read(buffer, size * count);
        if (!n) {
            p.result->aborted = true;
            return CURL_READFUNC_ABORT;
        }
        p.position += *n;
        return *n;
    }
    const std::size_t n =
        std::min<std::size_t>(size * count, p.data.size() - static_cast<std::size_t>(p.position));
    if (n > 0) std::memcpy(buffer, p.data.data() + static_cast<std::size_t>(p.position), n);
    p.position += n;
    return n;
}

// Lets libcurl rewind a part when the body must be sent again. Example: size 100, SEEK_CUR from
// position 40 with offset -10 gives 30. A target below 0 or past the size fails, as does a source
// that cannot seek; either way position stays unchanged.
int seek_part(void* arg, curl_off_t offset, int origin) {
    auto& p = *static_cast<PartReader*>(arg);
    const auto size = static_cast<curl_off_t>(p.source ? p.source->size() : p.data.size());
    curl_off_t base = 0;
    if (origin == SEEK_CUR) base = static_cast<curl_off_t>(p.position);
    if (origin == SEEK_END) base = size;
    const curl_off_t target = base + offset;
    if (target < 0 || target > size) return CURL_SEEKFUNC_FAIL;
    if (p.source && !p.source->seek(static_cast<std::uint64_t>(target))) return CURL_SEEKFUNC_FAIL;
    p.position = static_cast<std::uint64_t>(target);
    return CURL_SEEKFUNC_OK;
}

// The form of `parts` on handle `h`, each part read through its reader
// (`readers` is sized once here: curl keeps their addresses).
curl_mime* build_form(CURL* h, const std::vector<HttpPart>& parts, std::vector<PartReader>& readers,
                      HttpResult& result) {
    // With no parts there is no form, and apply_method sends the plain body or the method's
    // default.
    if (parts.empty()) return nullptr;
    readers.assign(parts.size(), PartReader{});
    curl_mime* form = curl_mime_init(h);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const HttpPart& p = parts[i];
        readers[i] = {p.data, 0, p.source, &result};
        const auto size = static_cast<curl_off_t>(p.source ? p.source->size() : p.data.size());
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, p.name.c_str());
        curl_mime_data_cb(part, size, &read_part, &seek_part, nullptr, &readers[i]);
        if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
        if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
    }
    return form;
}

bool method_defines_content(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH";
}

// Picks how libcurl sends the body, then names the method only when libcurl's own choice would
// differ. POSTFIELDS and MIMEPOST make libcurl send POST, NOBODY HEAD and HTTPGET GET. Example:
// PUT with a body gets POSTFIELDS plus CUSTOMREQUEST PUT, GET with a body gets CUSTOMREQUEST GET,
// and DELETE without one gets HTTPGET plus CUSTOMREQUEST DELETE.
void apply_method(CURL* h, const HttpRequest& req, curl_mime* mime) {
    const bool has_body = req.body.has_value() || mime != nullptr;
    if (mime) {
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    } else if (req.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
    } else if (method_defines_content(req.method)) {
        // An explicit empty body (Content-Length: 0): servers may not guess it.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    } else if (req.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    const bool implied = req.method == "POST" || (req.method == "GET" && !has_body) ||
                         (req.method == "HEAD" && !has_body);
    if (!implied) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
}

} // namespace

// Values are copied in header order; an absent header gives an empty vector.
std::vector<std::string> header_values(const HttpHeaders& headers, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) values.push_back(value);
    return values;
}

std::optional<std::string> url_origin(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<std::string> origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string text = std::string(scheme) + "://" + host + ":" + port;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text.starts_with("http://") || text.starts_with("https://")) origin = std::move(text);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return origin;
}

// The share handle with one mutex per kind of shared data.
struct HttpClient::Shared {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    ~Shared() {
        if (share) curl_share_cleanup(share);
    }
    // libcurl calls these around each use of shared data; the access kind is ignored, so readers
    // and writers take the same exclusive lock.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
    }
};

// Each option is set only while the previous ones succeeded; on the first failure the Shared is
// destroyed, which cleans up the share handle.
Result<std::shared_ptr<HttpClient>> HttpClient::create() {
    global_init_once();
    auto shared = std::make_unique<Shared>();
    shared->share = curl_share_init();
    if (!shared->share) return Failure{"cannot create the share handle"};
    // Connections are not put in the share: sharing the connection cache
    // between threads is not safe in libcurl; the handle pool keeps them.
    CURLSHcode code = CURLSHE_OK;
    // USERDATA points at the Shared itself; moving the unique_ptr into the client does not move
    // that object, so the pointer stays valid.
    code = curl_share_setopt(shared->share, CURLSHOPT_USERDATA, shared.get());
    if (code == CURLSHE_OK)
        code = curl_share_setopt(shared->share, CURLSHOPT_LOCKFUNC, &Shared::lock);
    if (code == CURLSHE_OK)
        code = curl_share_setopt(shared->share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    if (code == CURLSHE_OK)
        code = curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    if (code == CURLSHE_OK)
        code = curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (code != CURLSHE_OK) return Failure{curl_share_strerror(code)};
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(shared)));
}

HttpClient::HttpClient(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}

HttpClient::~HttpClient() {
    // Easy handles first: the share refuses to go while handles use it.
    for (CURL* h : idle_)
        curl_easy_cleanup(h);
    // Members then go in reverse order of declaration, so shared_, declared first, is destroyed
    // after the pooled handles.
    idle_.clear();
}

// Takes the most recently released handle, whose connection is the likeliest to still be open; the
// lock is dropped before curl_easy_init, so making a handle does not block other threads. Null
// when libcurl cannot make one.
CURL* HttpClient::acquire_handle() {
    {
        std::lock_guard lock(pool_mutex_);
        if (!idle_.empty()) {
            CURL* h = idle_.back();
            idle_.pop_back();
            return h;
        }
    }
    return curl_easy_init();
}

// Resetting before pooling also drops the options that point into the finished perform's stack,
// such as the error buffer and callback data.
void HttpClient::release_handle(CURL* handle) {
    // Reset clears the options but keeps the handle's open connections.
    curl_easy_reset(handle);
    {
        std::lock_guard lock(pool_mutex_);
        if (idle_.size() < kMaxIdleHandles) {
            idle_.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle);
}

// Everything the callbacks touch (Exchange, error buffer, readers, header list and form) lives in
// this frame and is freed only after curl_easy_perform returns; the handle goes back to the pool
// last.
HttpResult HttpClient::perform(const HttpRequest& request) {
    HttpResult result;
    CURL* h = acquire_handle();
    if (!h) {
        result.error = "cannot create a request handle";
        return result;
    }

    Exchange ex;
    ex.handle = h;
    ex.request = &request;
    ex.result = &result;

    char error_buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_SHARE, shared_->share);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L); // a proxy's head is not the answer
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body_bytes);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    if (request.receive_buffer > 0)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(request.receive_buffer));
    if (request.timeout.count() > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // libcurl's low-speed check counts whole seconds, so milliseconds round up: 1500 ms gives 2 s
    // and 1 ms gives 1 s. Less than 1 byte per second for that long ends the exchange.
    if (request.stall_timeout.count() > 0) {
        const auto seconds =
            std::max<long>(1, static_cast<long>((request.stall_timeout.count() + 999) / 1000));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    // libcurl calls the progress function only when NOPROGRESS is 0, so requests without a cancel
    // flag skip it.
    if (request.cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    curl_slist* header_list = nullptr;
    // libcurl would otherwise add a form content type to bodies and an Expect
    // round trip to large ones; callers say what they send.
    std::vector<std::string> headers = request.headers;
    if (request.body || method_defines_content(request.method)) {
        const bool has_type = std::any_of(headers.begin(), headers.end(), [](const auto& hd) {
            return hd.size() >= 13 && iequals(std::string_view(hd).substr(0, 13), "content-type:");
        });
        // Multipart bodies are left alone, since libcurl writes the boundary into their
        // Content-Type.
        if (!has_type && request.parts.empty()) headers.emplace_back("Content-Type:");
    }
    if (request.body || !request.parts.empty()) headers.emplace_back("Expect:");
    for (const auto& line : headers) {
        curl_slist* next = curl_slist_append(header_list, line.c_str());
        if (!next) break;
        header_list = next;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list);

    std::vector<PartReader> readers;
    curl_mime* mime = build_form(h, request.parts, readers, result);
    apply_method(h, request, mime);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // libcurl's detailed message is preferred over the generic text for the code; trailing
        // newlines are trimmed.
        result.error = error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(code);
        while (!result.error.empty() && result.error.back() == '\n')
            result.error.pop_back();
    }
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &result.new_connections);
    connections_opened_ += result.new_connections;
    // Without a final head the caller sees an empty response, so nothing partial reaches it.
    if (!result.head_received) result.response = HttpResponse{};

    curl_mime_free(mime);
    curl_slist_free_all(header_list);
    release_handle(h);
    return result;
}

} // namespace velto
