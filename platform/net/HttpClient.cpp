/*
 * Runs HTTP requests through one libcurl multi handle driven by a single worker thread. A request
 * becomes a Transfer in a mutex-guarded queue, and a wakeup makes the worker pick it up, check it
 * and hand it to curl. From then on the worker owns it: curl's callbacks collect headers and body,
 * and refused and completed transfers alike leave through finish, which logs failures and delivers
 * the response on the worker or through the completions queue. Stopping sets a flag, wakes the
 * thread and joins it before the multi handle goes away.
 */
#include "platform/net/HttpClient.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace sahm::net {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The end loses every kind of whitespace, the front only spaces and tabs: curl hands over header
// lines with their CR LF still attached, so " 42\r\n" becomes "42".
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A method is an HTTP token; anything else could smuggle a second request line.
bool validMethod(std::string_view method) {
    if (method.empty()) return false;
    for (char c : method)
        if (!std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

bool validUrl(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
    return true;
}

bool validHeader(const std::pair<std::string, std::string>& header) {
    if (header.first.empty()) return false;
    for (char c : header.first)
        if (c <= ' ' || c == ':' || c == 127) return false;
    // A line break would begin another header, and a NUL would cut the line short, because start
    // passes it to curl as a C string.
    for (char c : header.second)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) found = v;
    return found;
}

std::string HttpResponse::failureText() const {
    // An answer that was cut off can carry a status as well as an error, so the error is looked at
    // first.
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

struct HttpClient::Worker {
    // Everything one request needs until its callback is handed off. It must stay at one heap
    // address, since curl keeps raw pointers to the request body, the error buffer and the object
    // itself; moving the unique_ptr from queue to map to finish does not disturb them.
    struct Transfer {
        HttpRequest request;
        HttpCallback done;
        bool deliverOnWorker = false;
        HttpResponse response;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        bool tooLarge = false;

        // The easy handle must have left the multi handle before this runs; complete and the end
        // of run both remove it first.
        ~Transfer() {
            if (headerList) curl_slist_free_all(headerList);
            if (easy) curl_easy_cleanup(easy);
        }
    };

    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::atomic<size_t> inFlight{0};
    std::thread thread;
    std::thread::id threadId;
    // Touched by the worker thread only.
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    Worker() {
        initCurlOnce();
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
        threadId = thread.get_id();
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    void enqueue(HttpRequest request, HttpCallback done, bool onWorker) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(request);
        transfer->done = std::move(done);
        transfer->deliverOnWorker = onWorker;
        // Counted before the worker can see the transfer: a request refused at once could
        // otherwise lower the counter below zero, and a size_t would wrap.
        ++inFlight;
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        if (t->request.discardBody) return bytes;
        // The stored body never grows past the limit: with a limit of 100 and 90 bytes held, a
        // chunk of 20 is refused whole, while one of 10 still fits. Returning fewer bytes than
        // given makes curl abort with a generic write error, so tooLarge records the real cause
        // for complete.
        if (t->response.body.size() + bytes > t->request.maxResponseBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->response.body.append(data, bytes);
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // Each answer of a redirect chain starts over; only the last one's headers count.
            t->response.headers.clear();
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            t->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
        }
        return bytes;
    }

    void start(std::unique_ptr<Transfer> t) {
        const HttpRequest& r = t->request;
        // The checks come before a curl handle exists, and a refusal still goes through finish, so
        // the callback gets its error and inFlight drops.
        if (r.url.empty()) return finish(std::move(t), "no address to request");
        if (!validUrl(r.url)) return finish(std::move(t), "invalid address");
        if (!validMethod(r.method)) return finish(std::move(t), "invalid request method");
        for (const auto& h : r.headers)
            if (!validHeader(h)) return finish(std::move(t), "invalid request header");

        t->easy = curl_easy_init();
        if (!t->easy) return finish(std::move(t), "cannot start a request");
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.maxRedirects);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Sahm/1.0");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        // curl can refuse early when the server announces a length; onBody still counts, for
        // answers of unannounced length. A discarded body has no limit, as none of it is stored.
        if (!r.discardBody)
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));

        if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            // CUSTOMREQUEST changes only the word on the request line; the options below attach
            // the body. A POST sets them even when its body is empty, because curl would otherwise
            // ask its read callback for data.
            if (r.method == "POST") curl_easy_setopt(e, CURLOPT_POST, 1L);
            else curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            if (r.method == "POST" || !r.body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            }
        }

        // Waiting for "100 Continue" only adds a round trip for the small bodies we send.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        for (const auto& [name, value] : r.headers) {
            // curl reads "Name:" as an order to remove that header and "Name;" as a header sent
            // without a value, so an empty value needs the semicolon.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        if (curl_multi_add_handle(multi, e) != CURLM_OK) return finish(std::move(t), "cannot start a request");
        running.emplace(e, std::move(t));
    }

    void complete(CURL* easy, CURLcode result) {
        auto it = running.find(easy);
        if (it == running.end()) return;
        // Ownership leaves the map first, so the Transfer lives until finish is done with it. The
        // handle can still be asked for status and address after its removal from the multi
        // handle.
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        curl_multi_remove_handle(multi, easy);

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        t->response.status = static_cast<int>(status);
        if (char* url = nullptr; curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            t->response.finalUrl = url;

        std::string error;
        // Checked first, because the abort from onBody arrives as a write error. The partial body
        // is dropped here, while the other failures keep what had arrived. An HTTP 404 takes none
        // of these branches: curl reports success and the status tells.
        if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            error = "answer larger than " + std::to_string(t->request.maxResponseBytes) + " bytes";
            t->response.body.clear();
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            error = "timed out after " + std::to_string(t->request.timeout.count()) + " ms";
        } else if (result != CURLE_OK) {
            error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
        }
        finish(std::move(t), error);
    }

    void finish(std::unique_ptr<Transfer> t, const std::string& error) {
        if (!error.empty()) {
            t->response.error = error;
            // A refused method is not echoed: it may hold line breaks that would forge log lines.
            std::string method = validMethod(t->request.method) ? t->request.method : "(invalid method)";
            Log::warning("HTTP " + method + " " + maskSecrets(t->request.url) + " failed: " + error);
        }
        // Lowered before delivery, so a callback no longer counts its own request, nor does one
        // still waiting in the completions queue.
        --inFlight;
        if (t->deliverOnWorker) {
            try {
                t->done(std::move(t->response));
            } catch (const std::exception& ex) {
                Log::error(std::string("an HTTP completion threw: ") + ex.what());
            }
        } else {
            completions().post([done = std::move(t->done), response = std::move(t->response)]() mutable {
                done(std::move(response));
            });
        }
    }

    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapped out so that start runs without the lock: it can call a callback on the
                // spot, and one that sends another request would lock the same mutex again.
                fresh.swap(incoming);
            }
            for (auto& t : fresh) start(std::move(t));

            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            // complete removes the handle from the multi handle, which invalidates msg; it gets
            // handle and result by value, so nothing reads msg afterwards.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) complete(msg->easy_handle, msg->data.result);

            // Sleeps until a socket is ready, a curl timer is due or a wakeup comes, at most a
            // second. A wakeup sent before the wait is remembered, so a request queued meanwhile
            // starts without delay.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Handles must leave the multi handle before clear destroys them. The callbacks are
        // destroyed, not called.
        for (auto& [easy, t] : running) curl_multi_remove_handle(multi, easy);
        size_t dropped = running.size();
        running.clear();
        {
            std::lock_guard lock(mutex);
            dropped += incoming.size();
            incoming.clear();
        }
        if (dropped > 0) Log::info("HTTP client stopped with " + std::to_string(dropped) + " request(s) unanswered");
    }
};

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request, HttpCallback done) {
    worker_->enqueue(std::move(request), std::move(done), false);
}

void HttpClient::sendOnWorker(HttpRequest request, HttpCallback done) {
    worker_->enqueue(std::move(request), std::move(done), true);
}

HttpResponse HttpClient::fetch(HttpRequest request) {
    if (std::this_thread::get_id() == worker_->threadId) {
        HttpResponse refused;
        refused.error = "a blocking request from inside an HTTP completion";
        Log::error("HTTP " + request.method + " " + maskSecrets(request.url) + " refused: " + refused.error);
        return refused;
    }
    // std::function needs a copyable callable and a promise cannot be copied, hence the shared
    // pointer.
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    auto answer = promise->get_future();
    sendOnWorker(std::move(request), [promise](HttpResponse response) { promise->set_value(std::move(response)); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        HttpResponse dropped;
        dropped.error = "the HTTP client stopped before an answer arrived";
        return dropped;
    }
}

size_t HttpClient::inFlight() const { return worker_->inFlight.load(); }

HttpClient& defaultClient() {
    static HttpClient client;
    return client;
}

}  // namespace sahm::net
