/*
 * Talks to the hosted database over HTTP through one worker thread that drives all curl handles.
 * Public methods queue commands; the worker runs them, moves the transfers along and posts results
 * to the completion queue. Subscriptions share event streams: a stream mirrors its node, applies
 * put and patch events to the mirror and dispatches the change to its watches. A broader
 * subscription opens its own stream, which takes over the narrower ones once its first data
 * arrives. The mutex guards the command queue, the stop flag and the token provider; transfers,
 * streams and the current token belong to the worker.
 */
#include "platform/db/RestDatabase.h"

#include "platform/db/EventStream.h"
#include "platform/db/Watchers.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sahm::db {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Larger answers are refused rather than held in memory: the whole catalogue is far below.
constexpr size_t answerLimit = 256u << 20;
// Checked before each append, and each append is capped at the same size, so a stored error body
// stays below twice this limit.
constexpr size_t errorBodyLimit = 64u << 10;
// How often a provider whose tokens carry no expiry is asked whether the token changed.
constexpr auto tokenRecheck = std::chrono::seconds(60);

// curl's global setup has to come before its other calls and must not run in two threads at once,
// hence the once flag shared by all clients.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The "error" of a JSON answer such as {"error": "Permission denied"}, else the
// start of the body.
std::string serverMessage(const std::string& body) {
    // Parsing with exceptions turned off yields a discarded value for a body that is not JSON,
    // which fails the object test and falls through to the plain text.
    auto json = Json::parse(body, nullptr, false);
    if (json.is_object() && json.contains("error") && json["error"].is_string()) return json["error"].get<std::string>();
    return body.substr(0, 200);
}

std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    // An empty text is found at every position, so without this return a missing token would keep
    // the loop inserting stars without end.
    if (what.empty()) return;
    // The search resumes after the inserted text, so a replacement that itself held the searched
    // text would not be replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// The token never reaches a log line or an error text, even inside a URL that
// curl quotes back.
std::string masked(std::string text, const std::string& token) {
    replaceAll(text, token, "***");
    replaceAll(text, net::urlEncode(token), "***");
    // Catches a token in a spelling the two replacements above did not match. "?auth=abc&x=1"
    // becomes "?auth=***&x=1"; moving on by one character keeps the same "auth=" from being found
    // again.
    for (size_t at = text.find("auth="); at != std::string::npos; at = text.find("auth=", at + 1)) {
        size_t end = text.find_first_of("& \t\r\n\"'", at + 5);
        if (end == std::string::npos) end = text.size();
        text.replace(at + 5, end - at - 5, "***");
    }
    return text;
}

// The database answers null for a node that does not exist, so the snapshot's existence flag comes
// from comparing the text with "null". An empty body counts as null too.
Snapshot snapshotOf(const Path& path, const std::string& body) {
    std::string json = trimmed(body);
    if (json.empty()) json = "null";
    return Snapshot{path.key(), json != "null", json};
}

// Changes ASCII letters alone, whatever the locale. Header names are compared in this form because
// HTTP does not distinguish their case.
std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Returning fewer bytes than curl delivered makes it abort the transfer with a write error, so an
// answer past the limit ends as an ordinary failed request.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (out->size() + bytes > answerLimit) return 0;
    out->append(data, bytes);
    return bytes;
}

}  // namespace

// State shared by the client object and its worker thread. The worker holds its own reference, so
// this outlives the client when the client is destroyed on the worker.
struct RestDatabase::Impl {
    // How a one-time request ended.
    struct Answer {
        bool ok = false;
        long status = 0;
        std::string body;
        std::string error;
        std::string etag;
    };
    using Finish = std::function<void(const Answer&)>;

    // One request in flight. It lives on the heap because curl keeps raw pointers to the request
    // body, the response string, the error buffer and this object until the handle is cleaned up;
    // moving the owning pointer into the map leaves those addresses alone.
    struct Transfer {
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string request, response;
        char error[CURL_ERROR_SIZE] = {};
        std::string shown;  // method and address without the token, for log lines
        // Kept as it was when the request began, so that error texts can be masked even after the
        // worker has moved on to a newer token.
        std::string token;
        // A 412 is an answer, not a failure: the condition did not hold.
        bool conditional = false;
        std::string etag;
        Impl* owner = nullptr;
        Finish finish;
    };

    // One event stream and the watches it serves. It outlasts its connections: a dropped one
    // clears `easy`, while the mirror and the watches stay for the next attempt.
    struct Stream {
        uint64_t id = 0;
        Path path;
        // Addressed by full paths from the database root, not relative to `path`, which lets a
        // broader stream copy a narrower one's node to the same place.
        Tree mirror;
        Watchers watchers;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        char error[CURL_ERROR_SIZE] = {};
        std::unique_ptr<EventStreamReader> reader;
        // Events are applied after curl returns: handles may not be removed
        // from inside its callbacks.
        std::vector<std::pair<std::string, std::string>> events;
        std::string errorBody;
        bool live = false;      // the first put of this connection has come
        bool everLive = false;  // the mirror holds the node as last seen
        // Set when a refusal has already led to a forced token renewal, and cleared when data
        // arrives. A second refusal in between cancels the subscriptions.
        bool deniedOnce = false;
        SteadyClock::time_point retryAt{};
        std::chrono::milliseconds backoff{0};
        std::vector<uint64_t> absorbing;  // narrower streams it takes over at its first put
        std::string tokenUsed;
        Impl* owner = nullptr;
    };

    explicit Impl(RestOptions o) : options(std::move(o)) {
        base = options.url;
        while (!base.empty() && base.back() == '/') base.pop_back();
    }

    RestOptions options;
    // The address without trailing slashes, since each key and the root's "/.json" bring their
    // own.
    std::string base;
    CURLM* multi = nullptr;
    std::thread worker;

    // Guards `commands`, `stopping`, `provider` and `providerGeneration`, which callers and the
    // worker both touch.
    std::mutex mutex;
    std::vector<std::function<void()>> commands;
    bool stopping = false;
    TokenProvider provider;
    // Grows with each new provider, so the worker can tell that the token it holds came from an
    // earlier one.
    uint64_t providerGeneration = 0;

    // Worker thread only.
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Held by pointer because curl and the event reader keep the address of a stream, which must
    // survive growth of the vector.
    std::vector<std::unique_ptr<Stream>> streams;
    uint64_t nextStream = 1;
    std::optional<AuthToken> token;
    std::chrono::system_clock::time_point tokenObtained{};
    // Starts at a value that the generation counter, which begins at 0, does not match, so no
    // provider counts as already asked.
    uint64_t tokenGeneration = ~uint64_t(0);
    SteadyClock::time_point nextTokenCheck{};

    std::atomic<size_t> openStreams{0};
    std::atomic<uint64_t> nextWatch{1};
    // The server's clock minus ours, in milliseconds, smoothed over answers.
    std::atomic<long long> clockOffset{0};
    bool clockKnown = false;  // worker thread only

    // A Date header names the second the answer was made; its middle,
    // against the moment it arrived, is one sample of the offset. Samples
    // are averaged, except a jump (a clock set anew) which is taken at once.
    void learnClock(const std::string& date) {
        time_t when = curl_getdate(date.c_str(), nullptr);
        if (when < 0) return;
        auto arrived = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        // Half a second is added because the header drops the fraction. A date of second 1000
        // arriving at 998500 ms on our clock gives 1000000 + 500 - 998500 = 2000 ms.
        long long sample = static_cast<long long>(when) * 1000 + 500 - arrived;
        long long known = clockOffset.load();
        if (!clockKnown || std::llabs(sample - known) > 5000) {
            clockOffset = sample;
            clockKnown = true;
        } else {
            // A quarter of the difference is taken per sample: with 1000 known and a sample of
            // 2000 the offset becomes 1250. This evens out network delay and the rounding to
            // seconds.
            clockOffset = known + (sample - known) / 4;
        }
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        std::string line(data, bytes);
        // Every answer of a redirect chain starts with a status line: only the last one counts.
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->etag.clear();
            return bytes;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) return bytes;
        std::string name = lowered(trimmed(line.substr(0, colon)));
        std::string value = trimmed(line.substr(colon + 1));
        if (name == "etag") transfer->etag = value;
        else if (name == "date") transfer->owner->learnClock(value);
        return bytes;
    }

    // Commands run on the worker in the order they were posted. The wakeup ends a poll in
    // progress, so a command need not wait for the poll timeout.
    void post(std::function<void()> command) {
        std::lock_guard lock(mutex);
        commands.push_back(std::move(command));
        if (multi) curl_multi_wakeup(multi);
    }

    // --- tokens -----------------------------------------------------------

    std::string currentToken(bool force) {
        TokenProvider current;
        uint64_t generation;
        {
            // The provider is copied out and called after the lock is released, so it may take its
            // time or call setTokenProvider itself without blocking on this mutex.
            std::lock_guard lock(mutex);
            current = provider;
            generation = providerGeneration;
        }
        if (!current) {
            token.reset();
            tokenGeneration = generation;
            return {};
        }
        auto now = std::chrono::system_clock::now();
        bool unknownExpiry = token && token->expiresAt == std::chrono::system_clock::time_point{};
        bool due = !token || generation != tokenGeneration || unknownExpiry;
        if (!due) {
            // Short-lived tokens are renewed half-way, not on every request.
            auto margin = std::min<std::chrono::system_clock::duration>(options.refreshBefore,
                                                                        (token->expiresAt - tokenObtained) / 2);
            due = token->expiresAt - now < margin;
        }
        if (force || due) {
            // The argument is true for a forced call and for a token of known expiry that has come
            // due under the same provider. A first call, a new provider or an unknown expiry
            // passes false, unless forced.
            token = current(force || (token && !unknownExpiry && generation == tokenGeneration));
            tokenGeneration = generation;
            tokenObtained = now;
        }
        return token ? token->idToken : std::string();
    }

    // --- addresses --------------------------------------------------------

    std::string address(const Path& path, const std::string& auth) const {
        std::string out = base;
        for (const auto& key : path.keys()) out += "/" + net::urlEncode(key);
        out += path.isRoot() ? "/.json" : ".json";
        if (!auth.empty()) out += "?auth=" + net::urlEncode(auth);
        return out;
    }

    std::string shown(const Path& path) const { return base + (path.isRoot() ? "/" : path.str()) + ".json"; }

    // Settings shared by requests and streams. curl writes to `error` for as long as the handle
    // exists, so the buffer must live as long; both callers pass one inside their own Transfer or
    // Stream.
    void commonOptions(CURL* easy, char* error) const {
        // Keeps curl from using signals for timeouts, which do not work reliably in a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    }

    // --- one-time requests --------------------------------------------------

    // `headers`: extra request headers such as "if-match: ..."; `conditional`
    // makes a 412 an answer rather than a failure.
    void request(const char* method, const Path& path, std::string body, Finish finish,
                 const std::vector<std::string>& headers = {}, bool conditional = false) {
        auto transfer = std::make_unique<Transfer>();
        transfer->token = currentToken(false);
        transfer->shown = std::string(method) + " " + shown(path);
        transfer->finish = std::move(finish);
        transfer->request = std::move(body);
        transfer->conditional = conditional;
        transfer->owner = this;
        CURL* easy = curl_easy_init();
        if (!easy) {
            transfer->finish(Answer{false, 0, {}, "cannot start a request", {}});
            return;
        }
        transfer->easy = easy;
        commonOptions(easy, transfer->error);
        std::string url = address(path, transfer->token);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.requestTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->response);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // curl does not copy the header list, so it stays in the transfer and is freed after the
        // handle has been removed.
        transfer->headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
        for (const auto& header : headers) transfer->headers = curl_slist_append(transfer->headers, header.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        std::string verb = method;
        if (verb != "GET") {
            // POSTFIELDS below would turn the request into a POST; the custom verb keeps it a PUT
            // or PATCH.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
            if (verb != "DELETE") {
                // The explicit size lets curl send the body without looking for a terminating
                // zero. curl reads the transfer's own string here and makes no copy.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->request.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->request.data());
            }
        }
        curl_multi_add_handle(multi, easy);
        transfers[easy] = std::move(transfer);
    }

    void finishRequest(CURL* easy, CURLcode code) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        // Taken out of the map first, so that the request is no longer listed while its callback
        // runs and shutdown cannot finish it a second time.
        auto transfer = std::move(it->second);
        transfers.erase(it);
        curl_multi_remove_handle(multi, easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error;
        // Leaves the error empty for a 412 the caller asked to see, so the answer arrives with ok
        // set and status 412. Without `conditional` the same status becomes an error text.
        bool conflict = code == CURLE_OK && status == 412 && transfer->conditional;
        if (code != CURLE_OK) {
            error = masked(transfer->error[0] ? transfer->error : curl_easy_strerror(code), transfer->token);
        } else if (status != 200 && status != 204 && !conflict) {
            error = "HTTP " + std::to_string(status) + ": " + masked(serverMessage(transfer->response), transfer->token);
        }
        if (!error.empty()) Log::info("database: " + transfer->shown + " failed: " + error);
        transfer->finish(Answer{error.empty(), status, transfer->response, error, transfer->etag});
        curl_slist_free_all(transfer->headers);
        curl_easy_cleanup(easy);
    }

    // --- streams -----------------------------------------------------------

    Stream* streamById(uint64_t id) {
        for (auto& s : streams) {
            if (s->id == id) return s.get();
        }
        return nullptr;
    }

    // Runs inside curl, so it just collects: the body of a refusal goes to errorBody for
    // finishStream to quote, and a 200 feeds the reader, whose callback queues events for
    // processEvents.
    static size_t onStreamData(char* data, size_t size, size_t count, void* user) {
        auto* stream = static_cast<Stream*>(user);
        size_t bytes = size * count;
        long status = 0;
        curl_easy_getinfo(stream->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            if (stream->errorBody.size() < errorBodyLimit) stream->errorBody.append(data, std::min(bytes, errorBodyLimit));
            return bytes;
        }
        stream->reader->feed(std::string_view(data, bytes));
        // A line that never ends is no event stream.
        return stream->reader->buffered() > answerLimit ? 0 : bytes;
    }

    // Opens a fresh connection for a stream that has none. Leftover events and half-read lines
    // belong to the old connection, so the queue is cleared and the reader replaced; the mirror is
    // kept to diff the next put against.
    void connect(Stream& stream) {
        stream.live = false;
        stream.errorBody.clear();
        stream.events.clear();
        stream.reader = std::make_unique<EventStreamReader>(
            [s = &stream](const std::string& type, const std::string& data) { s->events.emplace_back(type, data); });
        CURL* easy = curl_easy_init();
        if (!easy) {
            scheduleRetry(stream, "cannot start a stream");
            return;
        }
        stream.easy = easy;
        stream.tokenUsed = currentToken(false);
        commonOptions(easy, stream.error);
        std::string url = address(stream.path, stream.tokenUsed);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onStreamData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &stream);
        // A stream has no overall timeout, as it is meant to stay open. Less than one byte a
        // second for the length of streamSilence ends it instead, and finishStream then plans a
        // reconnect.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.streamSilence.count()));
        stream.headers = curl_slist_append(nullptr, "Accept: text/event-stream");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, stream.headers);
        curl_multi_add_handle(multi, easy);
        ++openStreams;
    }

    void disconnect(Stream& stream) {
        // Makes a second call harmless and keeps openStreams in step with the handles that exist.
        if (!stream.easy) return;
        curl_multi_remove_handle(multi, stream.easy);
        curl_easy_cleanup(stream.easy);
        curl_slist_free_all(stream.headers);
        stream.easy = nullptr;
        stream.headers = nullptr;
        stream.live = false;
        --openStreams;
    }

    // Drops the connection and sets the time of the next attempt; maintainStreams makes it. The
    // wait doubles up to retryLongest: a retryFirst of 500 ms gives 500, 1000, 2000 and so on
    // until becomeLive resets it.
    void scheduleRetry(Stream& stream, const std::string& why) {
        disconnect(stream);
        stream.backoff = stream.backoff.count() == 0 ? options.retryFirst
                                                     : std::min(stream.backoff * 2, options.retryLongest);
        stream.retryAt = SteadyClock::now() + stream.backoff;
        Log::info("database: stream of " + shown(stream.path) + " dropped (" + masked(why, stream.tokenUsed) +
                  "); reconnecting in " + std::to_string(stream.backoff.count()) + " ms");
    }

    // Destroys the stream, so references to it are dead afterwards. Its id is also struck from the
    // other streams' absorbing lists.
    void removeStream(uint64_t id) {
        auto it = std::find_if(streams.begin(), streams.end(), [id](const auto& s) { return s->id == id; });
        if (it == streams.end()) return;
        disconnect(**it);
        streams.erase(it);
        for (auto& other : streams) std::erase(other->absorbing, id);
    }

    // The stream and its mirror are gone when this returns; callers must stop using the reference.
    void cancelStream(Stream& stream, const std::string& why) {
        Log::info("database: subscriptions to " + shown(stream.path) + " cancelled: " + why);
        stream.watchers.cancelAll(why);
        removeStream(stream.id);
    }

    void subscribeWatch(Watch watch) {
        // The subscription may have ended between the call to subscribe and this command; opening
        // a stream for it would be wasted.
        if (!watch.state->active) return;
        // The shallowest live stream that covers the node serves it; else any
        // covering one that is still connecting.
        Stream* chosen = nullptr;
        for (auto& s : streams) {
            if (!s->path.contains(watch.path)) continue;
            // A live stream wins over one still connecting, and between equals the shorter path
            // wins. With /a connecting and /a/b live, a watch on /a/b/c joins /a/b and moves to /a
            // when that goes live.
            if (!chosen || (s->live && !chosen->live) ||
                (s->live == chosen->live && s->path.size() < chosen->path.size())) {
                chosen = s.get();
            }
        }
        if (chosen) {
            chosen->watchers.add(std::move(watch));
            // The mirror already holds the node, so the new watch gets its first value without
            // another connection. On a stream still connecting this waits for the first put.
            if (chosen->live) chosen->watchers.primeAll(chosen->mirror);
            return;
        }
        auto stream = std::make_unique<Stream>();
        stream->id = nextStream++;
        stream->path = watch.path;
        stream->owner = this;
        // Narrower streams keep serving their watches until the new one has data; becomeLive then
        // merges them. Closing them here would leave a gap in the notices.
        for (auto& s : streams) {
            if (stream->path.contains(s->path)) stream->absorbing.push_back(s->id);
        }
        stream->watchers.add(std::move(watch));
        Stream& added = *stream;
        streams.push_back(std::move(stream));
        connect(added);
    }

    void unsubscribeWatch(uint64_t id) {
        for (auto& s : streams) {
            size_t before = s->watchers.size();
            s->watchers.remove(id);
            if (s->watchers.size() != before) {
                // The last watch takes the stream with it. The return that follows is needed,
                // because erasing from the vector invalidates this loop.
                if (s->watchers.empty()) removeStream(s->id);
                return;
            }
        }
    }

    // The first put of a new connection: narrower streams hand over their
    // last-known nodes and watches, then the put is diffed against what was
    // known, so a reconnect repeats no child notice and misses none.
    void becomeLive(Stream& stream) {
        for (uint64_t id : stream.absorbing) {
            Stream* narrow = streamById(id);
            if (!narrow) continue;
            // The narrow node is copied only into a mirror that has not held data yet, so it
            // becomes the state the first put is compared with. A mirror from an earlier
            // connection is left as it is.
            if (narrow->everLive && !stream.everLive) {
                stream.mirror.set(narrow->path, copy(narrow->mirror.find(narrow->path)));
            }
            for (auto& watch : narrow->watchers.takeAll()) {
                // A watch whose old stream never delivered data has had no first value, so it is
                // marked to be primed by the new one.
                if (!narrow->everLive) watch.primed = false;
                stream.watchers.add(std::move(watch));
            }
        }
        // removeStream erases ids from every stream's absorbing list, this one's included, so the
        // loop runs over a list that has been moved out.
        auto absorbed = std::move(stream.absorbing);
        stream.absorbing.clear();
        for (uint64_t id : absorbed) removeStream(id);
        stream.live = true;
        stream.everLive = true;
        stream.backoff = std::chrono::milliseconds(0);
        stream.deniedOnce = false;
    }

    // Applies the event to the mirror; false when the connection must be dropped.
    bool applyEvent(Stream& stream, const std::string& type, const std::string& data) {
        if (type == "keep-alive") return true;
        if (type == "cancel") {
            cancelStream(stream, data.empty() || data == "null" ? "Permission denied" : trimmed(data));
            return false;
        }
        if (type == "auth_revoked") {
            currentToken(true);
            scheduleRetry(stream, "the token was revoked");
            // Overrides the wait just set, since a new token has been requested and there is no
            // reason to delay. The backoff itself still grows until data arrives.
            stream.retryAt = SteadyClock::now();
            return false;
        }
        if (type != "put" && type != "patch") return true;
        auto body = parseJson(data);
        if (!body || !body->is_object() || !body->contains("path") || !(*body)["path"].is_string()) {
            scheduleRetry(stream, "a malformed " + type + " event");
            return false;
        }
        auto rel = Path::parse((*body)["path"].get<std::string>());
        if (!rel) {
            scheduleRetry(stream, "an event for a bad path");
            return false;
        }
        // Event paths are relative to the stream: on /rooms, a put for "/r1/name" changes
        // /rooms/r1/name, and "/" replaces the whole node.
        Path target = stream.path.joined(*rel);
        const Json& value = (*body)["data"];
        // Remembered before becomeLive sets the flag, because priming has to wait until the event
        // has been applied to the mirror.
        bool first = !stream.live;
        if (first) becomeLive(stream);
        Change change;
        if (type == "put") {
            Stored stored = store(value);
            if (!stored.problem.empty()) {
                scheduleRetry(stream, "an event whose value " + stored.problem);
                return false;
            }
            change = stream.mirror.set(target, std::move(stored.node));
        } else {
            if (!value.is_object()) {
                scheduleRetry(stream, "a patch event without an object");
                return false;
            }
            std::vector<std::pair<Path, std::unique_ptr<Node>>> writes;
            for (auto it = value.begin(); it != value.end(); ++it) {
                // Patch keys may be paths themselves: {"a/b": 1} writes b under a and leaves a's
                // other children alone. Keys that do not parse, or that name the target itself,
                // are passed over.
                auto child = Path::parse(it.key());
                if (!child || child->isRoot()) continue;
                writes.emplace_back(std::move(*child), store(it.value()).node);
            }
            change = stream.mirror.update(target, std::move(writes));
        }
        // Dispatch comes first, so watches carried over from earlier connections see the
        // difference; priming then serves those still waiting for a first value.
        stream.watchers.dispatch(change, stream.mirror);
        if (first) stream.watchers.primeAll(stream.mirror);
        return true;
    }

    void processEvents() {
        // Collected first: events may add or remove streams.
        std::vector<uint64_t> ids;
        for (auto& s : streams) {
            if (!s->events.empty()) ids.push_back(s->id);
        }
        for (uint64_t id : ids) {
            // Looked up again by id, because an event of an earlier stream may have removed this
            // one.
            Stream* stream = streamById(id);
            if (!stream) continue;
            // Moved to a local so that the loop does not read from a stream that an event has just
            // destroyed.
            auto events = std::move(stream->events);
            stream->events.clear();
            for (const auto& [type, data] : events) {
                if (!applyEvent(*stream, type, data)) break;
            }
        }
    }

    // Decides what the end of a connection means. A 401 or 403 gets one immediate retry with a
    // forced token, any other 4xx cancels the subscriptions, and the rest, such as a 503, a
    // network error or a plain close, is retried with backoff.
    void finishStream(Stream& stream, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(stream.easy, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK && (status == 401 || status == 403)) {
            std::string why = serverMessage(stream.errorBody);
            // A token that ran out on the way is renewed once before giving up.
            if (!stream.deniedOnce) {
                stream.deniedOnce = true;
                currentToken(true);
                scheduleRetry(stream, "HTTP " + std::to_string(status) + ": " + why);
                stream.retryAt = SteadyClock::now();
                return;
            }
            cancelStream(stream, why.empty() ? "Permission denied" : why);
            return;
        }
        if (code == CURLE_OK && status >= 400 && status < 500) {
            cancelStream(stream, "HTTP " + std::to_string(status) + ": " + masked(serverMessage(stream.errorBody), stream.tokenUsed));
            return;
        }
        std::string why = code != CURLE_OK ? std::string(stream.error[0] ? stream.error : curl_easy_strerror(code))
                          : status != 200  ? "HTTP " + std::to_string(status)
                                           : "the server closed it";
        scheduleRetry(stream, why);
    }

    void handleDone() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            // Copied now, because the message is no longer valid once its handle has been removed.
            CURLcode code = message->data.result;
            if (transfers.count(easy)) {
                finishRequest(easy, code);
                continue;
            }
            for (auto& s : streams) {
                if (s->easy == easy) {
                    finishStream(*s, code);
                    // finishStream may erase the stream, which invalidates the iteration, so the
                    // loop has to end here.
                    break;
                }
            }
        }
    }

    // Moves streams to a renewed token, and reconnects those whose wait is over.
    void maintainStreams() {
        auto now = SteadyClock::now();
        if (!streams.empty() && now >= nextTokenCheck) {
            bool expiryKnown = token && token->expiresAt != std::chrono::system_clock::time_point{};
            // A known expiry can be compared cheaply every second. Without one, currentToken asks
            // the provider each time, so the check is spaced out.
            nextTokenCheck = now + (expiryKnown ? std::chrono::seconds(1) : tokenRecheck);
            std::string fresh = currentToken(false);
            for (auto& s : streams) {
                if (s->easy && s->tokenUsed != fresh) {
                    disconnect(*s);
                    // Due at once, so the loop below reconnects it in the same pass with the new
                    // token. The mirror stays, and the next put is compared with it.
                    s->retryAt = now;
                }
            }
        }
        for (auto& s : streams) {
            if (!s->easy && s->retryAt <= now) connect(*s);
        }
    }

    // Until the next reconnect is due, at most a second.
    int pollTimeout() const {
        auto now = SteadyClock::now();
        SteadyClock::duration wait = std::chrono::seconds(1);
        for (const auto& s : streams) {
            if (!s->easy) wait = std::min<SteadyClock::duration>(wait, s->retryAt - now);
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        // An overdue stream gives a negative wait, which is raised to 0 so that the poll returns
        // immediately. A stream due in 300 ms gives 300.
        return static_cast<int>(std::max<long long>(ms, 0));
    }

    void run() {
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex);
                batch.swap(commands);
                if (stopping) break;
            }
            for (auto& command : batch) command();
            batch.clear();
            // Runs before the transfers are driven, so streams reconnected here start their
            // connection in the same round.
            maintainStreams();
            int running = 0;
            curl_multi_perform(multi, &running);
            // Events that came in together with the end of a connection are applied before
            // handleDone sees that end; otherwise the reconnect would clear them unread.
            processEvents();
            handleDone();
            processEvents();
            curl_multi_poll(multi, nullptr, 0, pollTimeout(), nullptr);
        }
        shutdown();
    }

    void shutdown() {
        std::vector<std::function<void()>> leftover;
        {
            std::lock_guard lock(mutex);
            leftover.swap(commands);
        }
        // Requests queued but never sent still complete, as failures.
        for (auto& command : leftover) command();
        // Requests in flight still get an answer, a failure, before their handles are freed. The
        // multi handle goes last, after the transfers and streams that are attached to it.
        for (auto& [easy, transfer] : transfers) {
            curl_multi_remove_handle(multi, easy);
            transfer->finish(Answer{false, 0, {}, "the database client was closed", {}});
            curl_slist_free_all(transfer->headers);
            curl_easy_cleanup(easy);
        }
        transfers.clear();
        while (!streams.empty()) removeStream(streams.front()->id);
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
};

// The order matters: curl's global setup, then the multi handle, then the thread, which uses that
// handle from its first round.
RestDatabase::RestDatabase(RestOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {
    initCurlOnce();
    impl_->multi = curl_multi_init();
    // The worker shares the state: a notice it drops may hold the last owner
    // of this client, and then the destructor runs on the worker itself.
    impl_->worker = std::thread([impl = impl_] { impl->run(); });
}

std::shared_ptr<RestDatabase> RestDatabase::create(RestOptions options) {
    return std::shared_ptr<RestDatabase>(new RestDatabase(std::move(options)));
}

RestDatabase::~RestDatabase() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        if (impl_->multi) curl_multi_wakeup(impl_->multi);
    }
    // A thread cannot join itself, so on the worker it is detached and ends on its own after the
    // loop sees `stopping`. On any other thread the join waits until shutdown has finished.
    if (impl_->worker.get_id() == std::this_thread::get_id()) {
        impl_->worker.detach();
    } else {
        impl_->worker.join();
    }
}

// Returns without calling the provider; the worker does that when it next needs a token. The new
// generation makes the token it holds count as outdated, even if it has not expired.
void RestDatabase::setTokenProvider(TokenProvider provider) {
    std::lock_guard lock(impl_->mutex);
    impl_->provider = std::move(provider);
    ++impl_->providerGeneration;
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

// Counts streams that have a curl handle, including those still connecting. Streams waiting for a
// retry are not counted.
size_t RestDatabase::openStreams() const { return impl_->openStreams; }

void RestDatabase::read(const Path& path, ReadDone done) {
    auto* impl = impl_.get();
    // The raw pointer is enough: the command sits in the queue of that same object and runs on the
    // worker, which holds a reference to it.
    impl->post([impl, path, done = std::move(done)]() mutable {
        bool closing;
        {
            std::lock_guard lock(impl->mutex);
            // Checked when the command runs, since the client may have been closed after the
            // worker picked up its batch.
            closing = impl->stopping;
        }
        if (closing) {
            postReadFailure(std::move(done), "the database client was closed");
            return;
        }
        impl->request("GET", path, {}, [path, done = std::move(done)](const Impl::Answer& answer) {
            if (!done) return;
            ReadResult result;
            result.ok = answer.ok;
            result.error = answer.error;
            if (answer.ok) result.snapshot = snapshotOf(path, answer.body);
            // Hands the callback to the completion queue, so the caller's code does not run on the
            // worker and cannot stall the other transfers.
            completions().post([done, result] { done(result); });
        });
    });
}

void RestDatabase::write(Write write, WriteDone done) {
    auto* impl = impl_.get();
    impl->post([impl, write = std::move(write), done = std::move(done)]() mutable {
        bool closing;
        {
            std::lock_guard lock(impl->mutex);
            closing = impl->stopping;
        }
        if (closing) {
            postWriteResult(std::move(done), false, "the database client was closed");
            return;
        }
        const char* method = write.kind == Write::Kind::Set      ? "PUT"
                             : write.kind == Write::Kind::Update ? "PATCH"
                                                                 : "DELETE";
        std::string body = write.kind == Write::Kind::Remove ? std::string() : dump(write.data);
        impl->request(method, write.path, std::move(body),
                      [done = std::move(done)](const Impl::Answer& answer) { postWriteResult(done, answer.ok, answer.error); });
    });
}

// Works like read, but asks the server for the node's ETag, which writeIf later sends back as the
// condition.
void RestDatabase::readVersioned(const Path& path, VersionedReadDone done) {
    auto* impl = impl_.get();
    impl->post([impl, path, done = std::move(done)]() mutable {
        auto fail = [&done](std::string error) {
            if (done) completions().post([done, error] { done(VersionedRead{false, {}, {}, error}); });
        };
        {
            std::lock_guard lock(impl->mutex);
            if (impl->stopping) return fail("the database client was closed");
        }
        impl->request("GET", path, {}, [path, done](const Impl::Answer& answer) {
            if (!done) return;
            VersionedRead result;
            result.error = answer.error;
            // A value without its version could not be used for a conditional write, so it is
            // reported as a failure even though the read succeeded.
            if (answer.ok && answer.etag.empty()) {
                result.error = "the database named no version";
                Log::info("database: GET " + path.str() + " failed: " + result.error);
            } else if (answer.ok) {
                result.ok = true;
                result.snapshot = snapshotOf(path, answer.body);
                result.version = answer.etag;
            }
            completions().post([done, result] { done(result); });
        }, {"X-Firebase-ETag: true"});
    });
}

// Writes only if the node still has `version`; the server makes the comparison through the
// if-match header. Merges and unusable versions are refused before anything is sent.
void RestDatabase::writeIf(Write write, std::string version, ConditionalDone done) {
    auto* impl = impl_.get();
    impl->post([impl, write = std::move(write), version = std::move(version), done = std::move(done)]() mutable {
        {
            std::lock_guard lock(impl->mutex);
            if (impl->stopping) return postConditionalFailure(std::move(done), "the database client was closed");
        }
        if (write.kind == Write::Kind::Update) return postConditionalFailure(std::move(done), "a merge cannot be conditional");
        // A version is echoed back as it came; one that could break the header is never sent.
        if (version.empty() || version.find_first_of("\r\n") != std::string::npos) {
            return postConditionalFailure(std::move(done), "not a version this database named");
        }
        bool set = write.kind == Write::Kind::Set;
        // What a committed write leaves, as it reads back.
        std::string written = set ? text(store(write.data).node.get()) : "null";
        std::string body = set ? dump(write.data) : std::string();
        Path path = write.path;
        impl->request(set ? "PUT" : "DELETE", path, std::move(body),
                      [path, written, done = std::move(done)](const Impl::Answer& answer) {
                          if (!done) return;
                          ConditionalResult result;
                          result.error = answer.error;
                          result.version = answer.etag;
                          // A 412 carries the node's present value and ETag, so the caller can
                          // work out its change again and retry without another read. Without an
                          // ETag there is nothing to retry with, and the conflict becomes a
                          // failure.
                          if (answer.ok && answer.status == 412) {
                              result.status = Commit::Conflict;
                              result.current = snapshotOf(path, answer.body);
                              if (result.version.empty()) {
                                  result.status = Commit::Failed;
                                  result.error = "the database named no version for the conflict";
                              }
                          } else if (answer.ok) {
                              result.status = Commit::Committed;
                              result.current = snapshotOf(path, written);
                          }
                          completions().post([done, result] { done(result); });
                      },
                      {"if-match: " + version}, true);
    });
}

// Add this to the local clock to estimate the server's. It stays 0 until a one-time request has
// brought a Date header; streams do not contribute.
std::chrono::milliseconds RestDatabase::serverClockOffset() const {
    return std::chrono::milliseconds(impl_->clockOffset.load());
}

Subscription RestDatabase::subscribe(const Path& path, Event event, Notice notice, Cancelled cancelled) {
    auto state = std::make_shared<SubscriptionState>();
    uint64_t id = impl_->nextWatch++;
    // Weak, so a subscription that outlives the client does not keep its state alive, and
    // detaching it then does nothing.
    std::weak_ptr<Impl> weak = impl_;
    state->detach = [weak, id] {
        if (auto impl = weak.lock()) {
            impl->post([raw = impl.get(), id] { raw->unsubscribeWatch(id); });
        }
    };
    Watch watch{id, path, event, std::move(notice), std::move(cancelled), state, false};
    auto* impl = impl_.get();
    // Detaching posts to the same queue after this command, so an unsubscribe cannot overtake the
    // subscription it ends.
    impl->post([impl, watch = std::move(watch)]() mutable {
        bool closing;
        {
            std::lock_guard lock(impl->mutex);
            closing = impl->stopping;
        }
        if (!closing) impl->subscribeWatch(std::move(watch));
    });
    return Subscription(state);
}

}  // namespace sahm::db
