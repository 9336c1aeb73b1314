// Asynchronous HTTP requests on one worker thread (libcurl multi), with timeouts and size limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sahm::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds connectTimeout{10000};
    // A longer answer fails with a clear error instead of filling memory.
    size_t maxResponseBytes = 16 * 1024 * 1024;
    bool followRedirects = true;
    long maxRedirects = 5;
    // The answer's bytes are dropped as they arrive; only status and headers are kept.
    bool discardBody = false;
};

struct HttpResponse {
    // 0 when no answer arrived; otherwise the status of the last answer after redirects.
    int status = 0;
    Headers headers;
    std::string body;
    // Empty when an answer arrived; otherwise why none did (or why it was cut off).
    std::string error;
    std::string finalUrl;

    bool transportOk() const { return error.empty(); }
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // Case-insensitive; the last value when a header repeats.
    std::optional<std::string> header(std::string_view name) const;
    // "HTTP 404" or the transport error, for log lines and status texts.
    std::string failureText() const;
};

using HttpCallback = std::function<void(HttpResponse)>;

class HttpClient {
public:
    HttpClient();
    // Stops the worker; requests still running are dropped without a callback,
    // since whatever they would report to is being torn down too.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The callback runs on the frame thread, through the completions queue.
    void send(HttpRequest request, HttpCallback done);
    // The callback runs on the worker thread: it must be short and must not block.
    void sendOnWorker(HttpRequest request, HttpCallback done);
    // Waits for the answer; for service threads, never the frame thread. Called
    // from inside a worker callback it fails at once rather than deadlock.
    HttpResponse fetch(HttpRequest request);

    size_t inFlight() const;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// The client the game's services share.
HttpClient& defaultClient();

}  // namespace sahm::net
