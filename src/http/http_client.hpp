#pragma once
// The one HTTP client every service request goes through. One configuration
// (user agent, redirects, TLS verification against the system store, no cookie
// engine) and a share handle for DNS and TLS sessions. Connections are kept in
// a pool of easy handles: a finished request returns its handle with its open
// connections, and the next request takes the most recently used handle, so
// sequential requests ride one kept-alive connection.
#include "lib/result.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using CURL = void; // the library's easy handle, kept inside the client

namespace velto {

// Response headers in the order received; names keep their case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Every value of the header `name` (ASCII case-insensitive), in order.
std::vector<std::string> header_values(const HttpHeaders& headers, std::string_view name);

// The origin of an absolute http or https URL as "scheme://host:port", scheme
// and host in lower case and the port always written out, so that equal
// origins give equal texts; nullopt when the URL has none.
std::optional<std::string> url_origin(const std::string& url);

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;
    std::string url;  // where the final answer came from, after redirects
    std::string body; // collected body (empty when on_body took it)
    // Where each redirect that led to `url` came from, in order; empty when
    // the first answer was the final one.
    std::vector<std::string> redirected_from = {};
};

// Where a part's bytes come from when they are too many to hold in memory:
// pulled piece by piece as the request goes out, and again from the start
// when the request has to be sent once more (a redirect, a retried connection).
class HttpPartSource {
  public:
    virtual ~HttpPartSource() = default;
    // Exactly how many bytes the part carries; the request announces it.
    virtual std::uint64_t size() const = 0;
    // Up to `capacity` of the next bytes into `buffer` and how many they are;
    // nullopt ends the exchange (the source keeps why).
    virtual std::optional<std::size_t> read(char* buffer, std::size_t capacity) = 0;
    // Goes on from `offset` bytes after the part's start; false when it cannot.
    virtual bool seek(std::uint64_t offset) = 0;

  protected:
    HttpPartSource() = default;
    HttpPartSource(const HttpPartSource&) = default;
    HttpPartSource& operator=(const HttpPartSource&) = default;
};

// One part of a multipart/form-data body. Its bytes are streamed from the
// caller's memory, never copied, or pulled from `source` when that is set;
// either must outlive perform. The file name and the type are sent only when set.
struct HttpPart {
    std::string name;
    std::string_view data;
    std::string filename = {};
    std::string content_type = {};
    HttpPartSource* source = nullptr;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers; // "Name: value"; "Name:" removes a default header
    std::optional<std::string> body;  // sent as is; no Content-Type is added for it
    // When not empty, the body is the multipart form of these parts.
    std::vector<HttpPart> parts;
    // Limit for the whole exchange, from connecting to the last body byte.
    std::chrono::milliseconds timeout{0};
    // Ends the exchange once no byte has arrived for this long (whole seconds,
    // at least one; 0: no such limit), for transfers too long for a whole limit.
    std::chrono::milliseconds stall_timeout{0};
    // Called once the final answer's head is complete, before any body byte,
    // with the response so far (no body yet). Returning false ends the exchange.
    std::function<bool(const HttpResponse& head)> on_head;
    // When set, body bytes are handed here instead of being collected.
    // Returning false ends the exchange.
    std::function<bool(std::string_view chunk)> on_body;
    // Raised from another thread to end the exchange early.
    const std::atomic<bool>* cancel = nullptr;
    // Most bytes read from the connection per receive call (0: the library's
    // default, 16 KiB). Larger reads mean fewer system calls on big bodies;
    // on_body still gets pieces of at most 16 KiB.
    std::size_t receive_buffer = 0;
};

struct HttpResult {
    // False: the exchange failed before the answer's head was complete.
    bool head_received = false;
    HttpResponse response;
    // The client's failure text; empty when the whole exchange succeeded.
    // With head_received it means that reading the body failed or was ended.
    std::string error;
    bool aborted = false;     // on_head, on_body, cancel or a part's source ended it
    long new_connections = 0; // connections opened for this request
};

class HttpClient {
  public:
    // A fixed text: it does not follow VERSION, so a new release leaves it as
    // it is.
    static constexpr const char* kUserAgent = "VeltoPanel/4.11.0 (Macintosh; Mac OS X 10_15_7)";

    // Builds the client; fails only when libcurl cannot make its share handle.
    static Result<std::shared_ptr<HttpClient>> create();

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Runs one exchange on the calling thread. Safe to call from many threads.
    HttpResult perform(const HttpRequest& request);

    // Connections opened over the client's life (for diagnostics and benches).
    long connections_opened() const { return connections_opened_.load(); }

  private:
    struct Shared;
    explicit HttpClient(std::unique_ptr<Shared> shared);

    CURL* acquire_handle();
    void release_handle(CURL* handle);

    std::unique_ptr<Shared> shared_;
    std::mutex pool_mutex_;
    std::vector<CURL*> idle_; // most recently used last
    std::atomic<long> connections_opened_{0};
};

} // namespace velto
