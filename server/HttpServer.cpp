#include "server/HttpServer.h"

#include "server/Request.h"

#include "platform/db/EventStream.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <charconv>
#include <mutex>
#include <ctime>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sahm::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using db::Json;
using db::Path;

namespace {

constexpr auto lingerTime = std::chrono::seconds(3);

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

std::string errorBody(std::string_view message) {
    Json body = Json::object();
    body["error"] = std::string(message);
    return db::dump(body);
}

// The answer's Date header (IMF-fixdate), spelt without the locale; spelt
// once a second per thread, not for every answer.
std::string httpDate() {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local std::time_t spelt = -1;
    thread_local char out[40];
    std::time_t now = std::time(nullptr);
    if (now != spelt) {
        std::tm utc{};
        ::gmtime_r(&now, &utc);
        std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday % 7], utc.tm_mday,
                      months[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
        spelt = now;
    }
    return out;
}

// An ETag as clients send it back: bare, or quoted as HTTP spells entity tags.
std::string unquoted(std::string_view tag) {
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return std::string(tag);
}

// An event as one chunk of a stream's chunked body: its size in hex, the
// event, and the line end. Framed once for all the streams a thread sends it to.
std::shared_ptr<const std::string> chunk(std::string_view event) {
    char size[24];
    auto [end, ec] = std::to_chars(size, size + sizeof size, event.size(), 16);
    std::string out;
    out.reserve(static_cast<size_t>(end - size) + event.size() + 4);
    out.append(size, end).append("\r\n").append(event).append("\r\n");
    return std::make_shared<const std::string>(std::move(out));
}

}  // namespace

namespace {
class StreamSession;
}  // namespace

// Sessions point back here without owning it: the io_contexts, destroyed with
// it, end them first.
//
// One io_context per thread, each connection kept on one of them: every step
// of an answer then runs on the thread that read the request, where one shared
// context handed each step to whichever thread it woke (twenty futex calls a
// request). A context runs on one thread only, so a connection needs no strand.
struct HttpServer::Impl {
    Impl(Store& s, db::Rules r, std::optional<auth::LocalProfileAuthority> a, LocalProfiles* p, HttpConfig c)
        : store(s), rules(std::move(r)), authority(std::move(a)), profiles(p), config(std::move(c)), io(1),
          acceptor(io) {
        for (int i = 1; i < std::max(1, config.threads); ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
            idle.push_back(asio::make_work_guard(*loops.back()));
        }
        for (size_t i = 0; i <= loops.size(); ++i) {
            mailboxes.push_back(std::make_unique<Mailbox>());
            mailboxes.back()->loop = &loop(i);
        }
    }

    Store& store;
    db::Rules rules;
    std::optional<auth::LocalProfileAuthority> authority;
    LocalProfiles* profiles;
    HttpConfig config;
    std::atomic<bool> stopping{false};
    // Bytes all event streams hold for their readers, and how many streams there are.
    std::atomic<size_t> streamBytes{0};
    std::atomic<size_t> streams{0};

    // The notices bound for the streams of one thread. A write seen by a
    // thousand streams hands each thread one task for all of its streams,
    // not a task per stream. Declared before the contexts: a task still
    // queued there when they go points at its mailbox.
    // A stream is named by a number its thread looks up, so that the thread
    // that sends out a change touches nothing of the thousand streams it
    // concerns (a weak pointer each was a count bounced between threads).
    struct Notice {
        uint64_t to;
        size_t event;  // in the batch's events
    };
    // One event goes to many streams in a row: it is held once per batch,
    // not once per stream (a count all threads would fight over).
    struct Batch {
        std::vector<Notice> notices;
        std::vector<std::shared_ptr<const std::string>> events;
        void clear() {
            notices.clear();
            events.clear();
        }
    };
    struct Mailbox {
        asio::io_context* loop = nullptr;
        std::mutex mutex;
        Batch waiting;
        bool posted = false;
        Batch delivering;  // the loop's thread only
        std::unordered_map<uint64_t, StreamSession*> live;  // the loop's thread only
        std::atomic<size_t> streams{0};  // served by the loop
    };
    std::vector<std::unique_ptr<Mailbox>> mailboxes;

    // The other threads' contexts (the first thread runs `io`), kept running
    // while idle. Declared before `io`: the accept still pending there at the
    // end holds a socket of one of them, so they must go after it.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idle;
    asio::io_context io;
    tcp::acceptor acceptor;
    size_t nextLoop = 0;

    asio::io_context& loop(size_t at) { return at == 0 ? io : *loops[at - 1]; }
    // The loop of the next connection, in turn.
    size_t pick() { return nextLoop++ % (loops.size() + 1); }
    // The loop serving the fewest streams; `current` when it is one of them.
    size_t quietestLoop(size_t current) const {
        size_t best = current;
        for (size_t i = 0; i < mailboxes.size(); ++i) {
            if (mailboxes[i]->streams.load(std::memory_order_relaxed) <
                mailboxes[best]->streams.load(std::memory_order_relaxed)) {
                best = i;
            }
        }
        return best;
    }
    void accept();
    // From any thread: `event` for the stream `to`, served by loop `at`.
    void notify(size_t at, uint64_t to, const std::shared_ptr<const std::string>& event);
    std::atomic<uint64_t> nextStream{1};
};

namespace {

class StreamSession : public std::enable_shared_from_this<StreamSession> {
public:
    StreamSession(tcp::socket socket, size_t loop, HttpServer::Impl* server, Path path)
        : socket_(std::move(socket)), loop_(loop), server_(server), path_(std::move(path)),
          keepAlive_(socket_.get_executor()) {
        ++server_->streams;
        ++server_->mailboxes[loop_]->streams;
    }

    // Ends on the loop's thread, as all else of a stream: its handlers, the
    // only owners, run there (or go with the contexts once every thread is done).

    ~StreamSession() {
        if (id_) server_->store.unwatch(id_);
        // A write cut short by the close never reported what it had left.
        server_->streamBytes -= backlog_;
        --server_->streams;
        --server_->mailboxes[loop_]->streams;
        server_->mailboxes[loop_]->live.erase(name_);
    }

    // Runs on the connection's thread: the first event is queued before any
    // event the sink sends there, so the order holds.
    // A stream the rules refuse is answered 401 and its connection closed.
    void start(const Store::ReadGuard& allowed) {
        // Notices are written at once where the socket takes them; only what
        // it cannot take waits for an asynchronous write.
        beast::error_code ignored;
        socket_.non_blocking(true, ignored);
        server_->mailboxes[loop_]->live.emplace(name_, this);
        // The head goes first: the store's first event is delivered after it.
        pushRaw("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nDate: " + httpDate() +
                "\r\nTransfer-Encoding: chunked\r\n\r\n");
        bool watching = server_->store.watch(
            path_,
            [server = server_, loop = loop_, name = name_](const std::shared_ptr<const std::string>& text) {
                server->notify(loop, name, text);
            },
            id_, allowed);
        if (!watching) {
            Log::info("sahm-db: GET " + path_.str() + " denied");
            std::string body = errorBody("Permission denied");
            pending_.clear();
            release(backlog_);
            pushRaw("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json; charset=utf-8\r\nDate: " + httpDate() +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            closeWhenSent_ = true;
            flush();
            return;
        }
        armKeepAlive();
        readUntilClosed();
    }

    // `chunk` is an event framed as one chunk of the stream's body (see chunk()).
    void enqueue(const std::shared_ptr<const std::string>& chunk) {
        if (closed_) return;
        // A reader that keeps up takes the notice in one write, and nothing
        // of it is ever held (nor the chunk's count touched, which every
        // thread sending it would fight over).
        if (!writing_ && pending_.empty()) {
            size_t sent = writeNow(*chunk);
            if (closed_ || sent == chunk->size()) return;
            pending_.push_back(Piece{{}, chunk});
            hold(chunk->size() - sent);
            skip_ = sent;
            flush();
            return;
        }
        Piece piece{{}, chunk};
        hold(piece.size());
        pending_.push_back(std::move(piece));
        if (backlog_ > server_->config.streamBacklogLimit) {
            Log::warning("sahm-db: a stream of " + path_.str() + " fell too far behind; closing it");
            close();
            return;
        }
        // Past the budget of all streams, a reader holding more than its share
        // is among the slowest: it goes, and resyncs when it reconnects.
        size_t total = server_->streamBytes.load(std::memory_order_relaxed);
        size_t share = server_->config.streamMemoryLimit / std::max<size_t>(1, server_->streams.load(std::memory_order_relaxed));
        if (total > server_->config.streamMemoryLimit && backlog_ > share) {
            Log::warning("sahm-db: the streams hold " + std::to_string(total >> 20) + " MB; closing a slow one of " +
                         path_.str() + " (" + std::to_string(backlog_ >> 10) + " KB behind)");
            close();
            return;
        }
        flush();
    }

private:
    // One piece of what is owed to the reader: its own bytes (the HTTP head),
    // or a chunk shared with every stream of the node that the same thread serves.
    struct Piece {
        std::string own;
        std::shared_ptr<const std::string> shared;
        size_t size() const { return own.size() + (shared ? shared->size() : 0); }
    };

    void hold(size_t bytes) {
        backlog_ += bytes;
        server_->streamBytes += bytes;
    }
    void release(size_t bytes) {
        backlog_ -= bytes;
        server_->streamBytes -= bytes;
    }

    void pushRaw(std::string bytes) {
        hold(bytes.size());
        pending_.push_back(Piece{std::move(bytes), nullptr});
    }

    // The buffers of `pieces`, less the first `skip` bytes (already sent).
    void gather(const std::vector<Piece>& pieces, size_t skip) {
        buffers_.clear();
        auto add = [&](const char* data, size_t size) {
            if (skip >= size) {
                skip -= size;
                return;
            }
            buffers_.emplace_back(data + skip, size - skip);
            skip = 0;
        };
        for (const auto& piece : pieces) {
            if (!piece.own.empty()) add(piece.own.data(), piece.own.size());
            if (piece.shared) add(piece.shared->data(), piece.shared->size());
        }
    }

    // One write of a chunk without waiting: the bytes the socket took (none
    // when it is full; a reader gone closes the stream).
    size_t writeNow(const std::string& chunk) {
        beast::error_code ec;
        size_t sent = socket_.write_some(asio::buffer(chunk), ec);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) close();
        return ec ? 0 : sent;
    }

    // Everything owed goes in one gathered write.
    void flush() {
        if (writing_ || pending_.empty() || closed_) return;
        writing_ = true;
        writeStarted_ = std::chrono::steady_clock::now();
        inFlight_.swap(pending_);
        gather(inFlight_, skip_);
        skip_ = 0;
        asio::async_write(socket_, buffers_, [self = shared_from_this()](beast::error_code ec, size_t written) {
            self->writing_ = false;
            self->release(written);
            self->inFlight_.clear();
            if (ec || (self->closeWhenSent_ && self->pending_.empty())) {
                self->close();
                return;
            }
            self->flush();
        });
    }

    void armKeepAlive() {
        keepAlive_.expires_after(server_->config.keepAlive);
        keepAlive_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return;
            // A reader that takes nothing for two keep-alive periods is gone.
            if (self->writing_ && std::chrono::steady_clock::now() - self->writeStarted_ > 2 * self->server_->config.keepAlive) {
                self->close();
                return;
            }
            self->enqueue(chunk(db::eventText("keep-alive", "null")));
            self->armKeepAlive();
        });
    }

    void readUntilClosed() {
        socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                self->close();
                return;
            }
            self->readUntilClosed();
        });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        // What is still owed is dropped with the connection (a write under
        // way gives back only what it sent).
        size_t owed = 0;
        for (const auto& piece : pending_) owed += piece.size();
        if (!pending_.empty()) owed -= skip_;
        pending_.clear();
        release(owed);
        server_->store.unwatch(id_);
        id_ = 0;
        keepAlive_.cancel();
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    tcp::socket socket_;
    size_t loop_;
    HttpServer::Impl* server_;
    uint64_t name_ = server_->nextStream++;
    Path path_;
    uint64_t id_ = 0;
    asio::steady_timer keepAlive_;
    std::vector<Piece> pending_, inFlight_;
    // Bytes of the first pending piece that a write at once already sent.
    size_t skip_ = 0;
    std::vector<asio::const_buffer> buffers_;
    size_t backlog_ = 0;
    bool writing_ = false;
    bool closed_ = false;
    bool closeWhenSent_ = false;
    std::chrono::steady_clock::time_point writeStarted_;
    std::array<char, 512> readBuffer_{};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, size_t loop, HttpServer::Impl* server)
        : socket_(std::move(socket)), loop_(loop), server_(server), timer_(socket_.get_executor()) {
        // A request of the usual size (a room is about 1.5 KB) comes in one read.
        buffer_.reserve(16u << 10);
    }

    void start() {
        asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    using Clock = std::chrono::steady_clock;

    // Each read and write must end within its time. The timer is not set
    // again for every request (that was four timer system calls each): it
    // wakes at the deadline it was set for, and only then looks at the
    // deadline of the step under way, closing the connection if it passed.
    void expireAfter(Clock::duration limit) {
        deadline_ = Clock::now() + limit;
        // A shorter time (the linger after a refusal) sets the timer sooner.
        if (!timing_ || deadline_ < wakesAt_) wakeAt(deadline_);
    }
    void noDeadline() { deadline_ = Clock::time_point::max(); }
    void wakeAt(Clock::time_point at) {
        timing_ = true;
        wakesAt_ = at;
        // Setting the timer again ends the wait before it: that one is ignored.
        uint64_t turn = ++timerTurn_;
        timer_.expires_at(at);
        timer_.async_wait([weak = weak_from_this(), turn](beast::error_code ec) {
            auto self = weak.lock();
            if (!self || turn != self->timerTurn_) return;
            self->timing_ = false;
            if (ec || self->deadline_ == Clock::time_point::max()) return;
            if (Clock::now() < self->deadline_) {
                self->wakeAt(self->deadline_);
                return;
            }
            // The step under way ends with operation_aborted.
            beast::error_code ignored;
            self->socket_.close(ignored);
        });
    }

    void read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->config.headerLimit));
        parser_->body_limit(server_->config.bodyLimit);
        expireAfter(server_->config.idleTimeout);
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->noDeadline();
            self->onRead(ec);
        });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == asio::error::bad_descriptor) {
            closeQuietly();
            return;
        }
        if (ec == http::error::body_limit) {
            refuseAndClose(http::status::payload_too_large, "Request body is larger than the limit");
            return;
        }
        if (ec == http::error::header_limit) {
            refuseAndClose(http::status::request_header_fields_too_large, "Request headers are larger than the limit");
            return;
        }
        if (ec) {
            if (ec != asio::error::connection_reset && ec != asio::error::eof) {
                refuseAndClose(http::status::bad_request, "Malformed request");
            } else {
                closeQuietly();
            }
            return;
        }
        handle(parser_->release());
    }

    void refuseAndClose(http::status status, std::string_view message) {
        auto res = std::make_shared<Response>(status, 11);
        res->set(http::field::content_type, "application/json");
        res->set(http::field::date, httpDate());
        res->keep_alive(false);
        res->body() = errorBody(message);
        res->prepare_payload();
        expireAfter(server_->config.idleTimeout);
        http::async_write(socket_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) {
                self->closeQuietly();
                return;
            }
            beast::error_code ignored;
            self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
            self->expireAfter(lingerTime);
            self->drain();
        });
    }

    // A client that sends its whole body before it reads would only see a
    // reset; what it still sends is read and dropped for a moment, so that the
    // answer reaches it.
    void drain() {
        socket_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                beast::error_code ignored;
                self->socket_.close(ignored);
                return;
            }
            self->drain();
        });
    }

    Response answer(const Request& req, http::status status, std::string body) {
        return answer(req.version(), req.keep_alive(), status, std::move(body));
    }
    static Response answer(unsigned version, bool keepAlive, http::status status, std::string body) {
        Response res{status, version};
        res.set(http::field::content_type, "application/json; charset=utf-8");
        res.set(http::field::cache_control, "no-cache");
        res.set(http::field::date, httpDate());
        res.keep_alive(keepAlive);
        if (status == http::status::no_content) {
            res.body().clear();
        } else {
            res.body() = std::move(body);
        }
        res.prepare_payload();
        return res;
    }

    void reply(const Request& req, http::status status, std::string body) { send(answer(req, status, std::move(body))); }

    void handle(Request req) {
        Target target = parseTarget(req.target());
        if (target.signIn) {
            signIn(req);
            return;
        }
        if (target.notFound) {
            reply(req, http::status::not_found, errorBody("Not found"));
            return;
        }
        if (!target.problem.empty()) {
            reply(req, http::status::bad_request, errorBody(target.problem));
            return;
        }
        std::optional<std::string> uid;
        if (target.auth && !target.auth->empty()) {
            if (server_->authority) uid = server_->authority->verify(*target.auth);
            if (!uid) {
                reply(req, http::status::unauthorized, errorBody("Could not parse auth token."));
                return;
            }
        }
        const Path& path = *target.path;
        auto method = req.method();
        if (method == http::verb::get) {
            const db::Rules& rules = server_->rules;
            Store::ReadGuard allowed = [&rules, &path, &uid](const db::Node* root) { return rules.canRead(path, uid, root); };
            auto accept = req[http::field::accept];
            if (accept.find("text/event-stream") != beast::string_view::npos) {
                openStream(path, uid);
                return;
            }
            bool versioned = beast::iequals(req["X-Firebase-ETag"], "true");
            auto status = target.silent ? http::status::no_content : http::status::ok;
            auto executor = socket_.get_executor();
            bool allowedToRead = server_->store.read(
                path, versioned, allowed,
                [self = shared_from_this(), executor, version = req.version(), keepAlive = req.keep_alive(), status,
                 versioned](Store::Value value) {
                    Response res = answer(version, keepAlive, status, std::move(value.text));
                    if (versioned) res.set(http::field::etag, value.version);
                    asio::dispatch(executor, [self, res = std::move(res)]() mutable { self->send(std::move(res)); });
                });
            if (!allowedToRead) deny(req, "GET", path);
            return;
        }
        if (method != http::verb::put && method != http::verb::patch && method != http::verb::delete_) {
            reply(req, http::status::method_not_allowed, errorBody("Method not allowed"));
            return;
        }
        db::Write write;
        write.path = path;
        write.kind = method == http::verb::put     ? db::Write::Kind::Set
                     : method == http::verb::patch ? db::Write::Kind::Update
                                                   : db::Write::Kind::Remove;
        std::optional<std::string> ifMatch;
        if (auto field = req.find(http::field::if_match); field != req.end()) {
            if (method == http::verb::patch) {
                reply(req, http::status::bad_request, errorBody("if-match is supported on PUT and DELETE only"));
                return;
            }
            ifMatch = unquoted(field->value());
        }
        std::vector<Path> targets{path};
        if (method != http::verb::delete_) {
            std::string why;
            auto value = db::parseJson(req.body(), &why);
            if (!value) {
                reply(req, http::status::bad_request, errorBody("Invalid data; couldn't parse JSON object, array, or value."));
                return;
            }
            why = checkWrite(path, *value, method == http::verb::patch, targets);
            if (!why.empty()) {
                reply(req, http::status::bad_request, errorBody(why));
                return;
            }
            write.data = std::move(*value);
        }
        // Which path the rules refused, told by the guard under the store's lock, logged after it.
        auto refusedAt = std::make_shared<std::optional<Path>>();
        Store::WriteGuard allowed = [rules = &server_->rules, uid, targets, refusedAt](const db::RuleData& data) {
            for (const auto& written : targets) {
                if (!rules->canWrite(written, uid, data)) {
                    *refusedAt = written;
                    return false;
                }
            }
            return true;
        };
        std::string echo = write.kind == db::Write::Kind::Remove ? "null" : db::dump(write.data);
        auto status = target.silent ? http::status::no_content : http::status::ok;
        auto res = std::make_shared<Response>(answer(req, status, std::move(echo)));
        // A committed conditional write names the node's new version, so the
        // writer can write on condition again without reading first.
        if (ifMatch) {
            res->set(http::field::etag, write.kind == db::Write::Kind::Remove
                                            ? std::string(db::absentVersion)
                                            : db::version(db::store(write.data).node.get()));
        }
        auto failed = std::make_shared<Response>(answer(req, http::status::internal_server_error,
                                                        errorBody("The write could not be saved")));
        auto executor = socket_.get_executor();
        auto version = req.version();
        bool keepAlive = req.keep_alive();
        std::string methodName(req.method_string());
        server_->store.write(
            write,
            [self = shared_from_this(), executor, res, failed, version, keepAlive, refusedAt,
             methodName](Store::Outcome outcome) {
                // On the connection's own thread (a lone write flushed there)
                // the answer goes at once; from the journal thread it is handed over.
                asio::dispatch(executor, [self, res, failed, version, keepAlive, refusedAt, methodName,
                                          outcome = std::move(outcome)]() mutable {
                    using Kind = Store::Outcome::Kind;
                    if (outcome.kind == Kind::Denied) {
                        Log::info("sahm-db: " + methodName + " " + (*refusedAt ? (*refusedAt)->str() : "?") + " denied");
                        self->send(answer(version, keepAlive, http::status::unauthorized, errorBody("Permission denied")));
                        return;
                    }
                    if (outcome.kind == Kind::Conflict) {
                        Response refused = answer(version, keepAlive, http::status::precondition_failed,
                                                  std::move(outcome.current.text));
                        refused.set(http::field::etag, outcome.current.version);
                        self->send(std::move(refused));
                        return;
                    }
                    self->send(std::move(outcome.kind == Kind::Saved ? *res : *failed));
                });
            },
            ifMatch, allowed);
    }

    // Streams are what a notice costs: each goes to the thread that serves
    // the fewest, whatever thread read its request (a client's connections
    // come in turn, so its streams could otherwise all land on one).
    void openStream(const Path& path, const std::optional<std::string>& uid) {
        auto start = [server = server_, path, uid](tcp::socket socket, size_t loop) {
            Store::ReadGuard allowed = [rules = &server->rules, &path, &uid](const db::Node* root) {
                return rules->canRead(path, uid, root);
            };
            std::make_shared<StreamSession>(std::move(socket), loop, server, path)->start(allowed);
        };
        size_t to = server_->quietestLoop(loop_);
        beast::error_code ec;
        auto protocol = socket_.local_endpoint(ec).protocol();
        if (to == loop_ || ec) return start(std::move(socket_), loop_);
        // Closed with the task if the server stops before the thread takes it.
        struct Descriptor {
            int fd = -1;
            ~Descriptor() {
                if (fd >= 0) ::close(fd);
            }
        };
        auto held = std::make_shared<Descriptor>();
        held->fd = socket_.release(ec);
        if (ec) return start(std::move(socket_), loop_);
        // Counted there from now, so that streams opened meanwhile spread too.
        ++server_->mailboxes[to]->streams;
        asio::post(server_->loop(to), [server = server_, to, held, protocol, start] {
            --server->mailboxes[to]->streams;
            int fd = std::exchange(held->fd, -1);
            tcp::socket socket(server->loop(to));
            beast::error_code failed;
            socket.assign(protocol, fd, failed);
            if (failed) {
                Log::warning("sahm-db: a stream could not move to another thread: " + failed.message());
                ::close(fd);
                return;
            }
            start(std::move(socket), to);
        });
    }

    void deny(const Request& req, const std::string& method, const Path& path) {
        Log::info("sahm-db: " + method + " " + path.str() + " denied");
        reply(req, http::status::unauthorized, errorBody("Permission denied"));
    }

    // A profile is a name and an e-mail, held by the device that signed that
    // e-mail in first: it alone has the secret that later sign-ins must present.
    void signIn(const Request& req) {
        if (req.method() != http::verb::post) {
            reply(req, http::status::method_not_allowed, errorBody("Method not allowed"));
            return;
        }
        if (!server_->authority || !server_->profiles) {
            reply(req, http::status::service_unavailable, errorBody("Sign-in is not available"));
            return;
        }
        std::string why;
        auto body = db::parseJson(req.body(), &why);
        if (!body || !body->is_object()) {
            reply(req, http::status::bad_request,
                  errorBody(body ? "Invalid data; a sign-in needs a JSON object" : "Invalid data; the sign-in " + why));
            return;
        }
        std::string fields[3];
        const char* names[3] = {"displayName", "email", auth::profileSecretField};
        for (int i = 0; i < 3; ++i) {
            auto found = body->find(names[i]);
            if (found == body->end() || found->is_null()) continue;
            if (!found->is_string()) {
                reply(req, http::status::bad_request, errorBody(std::string("Invalid data; ") + names[i] + " must be text"));
                return;
            }
            fields[i] = found->get<std::string>();
        }
        const auto& [displayName, email, secret] = fields;
        if (std::string_view problem = auth::profileProblem(displayName, email); !problem.empty()) {
            Log::info("sahm-db: a local sign-in was refused: " + std::string(problem));
            reply(req, http::status::bad_request,
                  errorBody(std::string(problem) + ": " + std::string(auth::profileProblemText(problem))));
            return;
        }
        std::string normalized = auth::normalizeEmail(email);
        auto admission = server_->profiles->admit(normalized, secret.empty() ? std::nullopt : std::optional(secret));
        using Outcome = LocalProfiles::Admission::Outcome;
        if (admission.outcome == Outcome::Refused) {
            Log::info("sahm-db: a local sign-in without its profile's secret was refused");
            reply(req, http::status::forbidden,
                  errorBody("This e-mail's profile belongs to another device: sign in there, "
                            "or ask the server's owner to reset it"));
            return;
        }
        if (admission.outcome == Outcome::NotSaved) {
            reply(req, http::status::internal_server_error, errorBody("The profile could not be saved"));
            return;
        }
        auto user = server_->authority->signIn(displayName, normalized, server_->config.tokenLifetime);
        Json out = Json::object();
        out["localId"] = user.id;
        out["displayName"] = user.displayName;
        out["email"] = user.email;
        out["photoUrl"] = user.photoUrl;
        out["idToken"] = user.idToken;
        out["expiresIn"] = std::to_string(server_->config.tokenLifetime.count());
        if (admission.outcome == Outcome::Minted) out[auth::profileSecretField] = admission.secret;
        reply(req, http::status::ok, db::dump(out));
    }

    void send(Response res) {
        auto shared = std::make_shared<Response>(std::move(res));
        expireAfter(server_->config.idleTimeout);
        http::async_write(socket_, *shared, [self = shared_from_this(), shared](beast::error_code ec, size_t) {
            self->noDeadline();
            if (ec || shared->need_eof()) {
                self->closeQuietly();
                return;
            }
            self->read();
        });
    }

    void closeQuietly() {
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        socket_.close(ec);
        timer_.cancel();
    }

    tcp::socket socket_;
    size_t loop_;
    beast::flat_buffer buffer_;
    std::array<char, 16384> discard_{};
    HttpServer::Impl* server_;
    asio::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point wakesAt_;
    uint64_t timerTurn_ = 0;
    bool timing_ = false;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void HttpServer::Impl::notify(size_t at, uint64_t to, const std::shared_ptr<const std::string>& event) {
    Mailbox& box = *mailboxes[at];
    {
        std::lock_guard lock(box.mutex);
        auto& events = box.waiting.events;
        if (events.empty() || events.back() != event) events.push_back(event);
        box.waiting.notices.push_back(Notice{to, events.size() - 1});
        if (box.posted) return;
        box.posted = true;
    }
    asio::post(*box.loop, [&box] {
        {
            std::lock_guard lock(box.mutex);
            std::swap(box.delivering, box.waiting);
            box.posted = false;
        }
        for (auto& event : box.delivering.events) event = chunk(*event);
        for (const auto& notice : box.delivering.notices) {
            auto found = box.live.find(notice.to);
            if (found != box.live.end()) found->second->enqueue(box.delivering.events[notice.event]);
        }
        box.delivering.clear();
    });
}

void HttpServer::Impl::accept() {
    size_t at = pick();
    acceptor.async_accept(loop(at), [this, at](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), at, this)->start();
        } else if (ec == asio::error::no_descriptors) {
            Log::error("sahm-db: out of file descriptors; a connection waits");
        }
        accept();
    });
}

HttpServer::HttpServer(Store& store, db::Rules rules, std::optional<auth::LocalProfileAuthority> authority,
                       LocalProfiles* profiles, HttpConfig config)
    : impl_(std::make_unique<Impl>(store, std::move(rules), std::move(authority), profiles, std::move(config))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(std::string* problem) {
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->config.address, ec);
    if (ec) {
        if (problem) *problem = "\"" + impl_->config.address + "\" is not an IP address";
        return false;
    }
    tcp::endpoint endpoint(address, impl_->config.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        if (problem) *problem = "cannot listen on " + impl_->config.address + ":" + std::to_string(impl_->config.port) + ": " + ec.message();
        return false;
    }
    return true;
}

unsigned short HttpServer::port() const {
    beast::error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void HttpServer::run() {
    impl_->accept();
    std::vector<std::thread> threads;
    for (auto& loop : impl_->loops) threads.emplace_back([context = loop.get()] { context->run(); });
    impl_->io.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    if (impl_->stopping.exchange(true)) return;
    asio::post(impl_->io, [impl = impl_.get()] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->idle.clear();
        for (auto& loop : impl->loops) loop->stop();
        impl->io.stop();
    });
}

}  // namespace sahm::server
