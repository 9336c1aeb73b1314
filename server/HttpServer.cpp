#include "server/HttpServer.h"

#include "platform/db/EventStream.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace sahm::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using db::Json;
using db::Path;

namespace {

constexpr auto idleTimeout = std::chrono::seconds(60);
constexpr auto lingerTime = std::chrono::seconds(3);

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

std::string errorBody(std::string_view message) {
    Json body = Json::object();
    body["error"] = std::string(message);
    return db::dump(body);
}

// Percent-escapes only: '+' is a plus sign in a path.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

struct Target {
    bool signIn = false;
    std::optional<Path> path;
    std::string problem;  // a bad path: 400
    bool notFound = false;
    std::optional<std::string> auth;
    bool silent = false;
};

Target parseTarget(std::string_view target) {
    Target out;
    size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    if (question != std::string_view::npos) {
        auto fields = net::formDecode(target.substr(question + 1));
        out.auth = net::formValue(fields, "auth");
        out.silent = net::formValue(fields, "print") == std::optional<std::string>("silent");
    }
    if (rawPath == "/auth/local") {
        out.signIn = true;
        return out;
    }
    constexpr std::string_view suffix = ".json";
    if (rawPath.empty() || rawPath.front() != '/' || rawPath.size() < suffix.size() ||
        rawPath.substr(rawPath.size() - suffix.size()) != suffix) {
        out.notFound = true;
        return out;
    }
    rawPath.remove_suffix(suffix.size());
    Path path;
    // Split before decoding: an escaped '/' stays inside its key and makes it invalid.
    size_t start = 1;
    while (start <= rawPath.size()) {
        size_t end = rawPath.find('/', start);
        if (end == std::string_view::npos) end = rawPath.size();
        std::string_view segment = rawPath.substr(start, end - start);
        bool last = end == rawPath.size();
        if (!(segment.empty() && last)) {
            auto key = percentDecode(segment);
            std::string why = key ? db::keyProblem(*key) : "has a broken escape";
            if (!why.empty()) {
                out.problem = "Invalid path: key " + why;
                return out;
            }
            path = path.child(std::move(*key));
        }
        start = end + 1;
    }
    out.path = std::move(path);
    return out;
}

}  // namespace

// Sessions point back here without owning it: the io_context, destroyed with
// it, ends them first.
struct HttpServer::Impl {
    Impl(Store& s, db::Rules r, std::optional<auth::LocalProfileAuthority> a, LocalProfiles* p, HttpConfig c)
        : store(s), rules(std::move(r)), authority(std::move(a)), profiles(p), config(std::move(c)), acceptor(io) {}

    Store& store;
    db::Rules rules;
    std::optional<auth::LocalProfileAuthority> authority;
    LocalProfiles* profiles;
    HttpConfig config;
    asio::io_context io;
    tcp::acceptor acceptor;
    std::atomic<bool> stopping{false};

    void accept();
};

namespace {

class StreamSession : public std::enable_shared_from_this<StreamSession> {
public:
    StreamSession(beast::tcp_stream stream, HttpServer::Impl* server, Path path)
        : stream_(std::move(stream)), server_(server), path_(std::move(path)),
          keepAlive_(stream_.get_executor()) {}

    ~StreamSession() {
        if (id_) server_->store.unwatch(id_);
    }

    // Runs on the connection's strand: the first event is queued before any
    // event the sink posts to that strand, so the order holds.
    void start() {
        stream_.expires_never();
        std::string first;
        std::weak_ptr<StreamSession> weak = weak_from_this();
        auto executor = stream_.get_executor();
        id_ = server_->store.watch(
            path_,
            [weak, executor](const std::shared_ptr<const std::string>& text) {
                if (auto self = weak.lock()) asio::post(executor, [self, text] { self->enqueue(text); });
            },
            first);
        pushRaw("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                "Transfer-Encoding: chunked\r\n\r\n");
        enqueue(std::make_shared<const std::string>(std::move(first)));
        armKeepAlive();
        readUntilClosed();
    }

private:
    void pushRaw(std::string bytes) {
        backlog_ += bytes.size();
        pending_ += bytes;
    }

    void enqueue(const std::shared_ptr<const std::string>& event) {
        if (closed_) return;
        char size[24];
        int n = std::snprintf(size, sizeof size, "%zx\r\n", event->size());
        std::string framed(size, static_cast<size_t>(n));
        framed += *event;
        framed += "\r\n";
        pushRaw(std::move(framed));
        if (backlog_ > server_->config.streamBacklogLimit) {
            Log::warning("sahm-db: a stream of " + path_.str() + " fell too far behind; closing it");
            close();
            return;
        }
        flush();
    }

    void flush() {
        if (writing_ || pending_.empty() || closed_) return;
        writing_ = true;
        writeStarted_ = std::chrono::steady_clock::now();
        inFlight_ = std::move(pending_);
        pending_.clear();
        asio::async_write(stream_, asio::buffer(inFlight_),
                          [self = shared_from_this()](beast::error_code ec, size_t written) {
                              self->writing_ = false;
                              self->backlog_ -= written;
                              self->inFlight_.clear();
                              if (ec) {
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
            self->enqueue(std::make_shared<const std::string>(db::eventText("keep-alive", "null")));
            self->armKeepAlive();
        });
    }

    void readUntilClosed() {
        stream_.socket().async_read_some(asio::buffer(readBuffer_),
                                         [self = shared_from_this()](beast::error_code ec, size_t) {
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
        server_->store.unwatch(id_);
        id_ = 0;
        keepAlive_.cancel();
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    HttpServer::Impl* server_;
    Path path_;
    uint64_t id_ = 0;
    asio::steady_timer keepAlive_;
    std::string pending_, inFlight_;
    size_t backlog_ = 0;
    bool writing_ = false;
    bool closed_ = false;
    std::chrono::steady_clock::time_point writeStarted_;
    std::array<char, 512> readBuffer_{};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, HttpServer::Impl* server) : stream_(std::move(socket)), server_(server) {}

    void start() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->config.headerLimit));
        parser_->body_limit(server_->config.bodyLimit);
        stream_.expires_after(idleTimeout);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->onRead(ec);
        });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted || ec == beast::error::timeout) {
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
        res->keep_alive(false);
        res->body() = errorBody(message);
        res->prepare_payload();
        stream_.expires_after(idleTimeout);
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) {
                self->closeQuietly();
                return;
            }
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->stream_.expires_after(lingerTime);
            self->drain();
        });
    }

    // A client that sends its whole body before it reads would only see a
    // reset; what it still sends is read and dropped for a moment, so that the
    // answer reaches it.
    void drain() {
        stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                self->stream_.close();
                return;
            }
            self->drain();
        });
    }

    Response answer(const Request& req, http::status status, std::string body) {
        Response res{status, req.version()};
        res.set(http::field::content_type, "application/json; charset=utf-8");
        res.set(http::field::cache_control, "no-cache");
        res.keep_alive(req.keep_alive());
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
            if (!server_->rules.canRead(path, uid)) {
                deny(req, "GET", path);
                return;
            }
            auto accept = req[http::field::accept];
            if (accept.find("text/event-stream") != beast::string_view::npos) {
                std::make_shared<StreamSession>(std::move(stream_), server_, path)->start();
                return;
            }
            reply(req, target.silent ? http::status::no_content : http::status::ok, server_->store.read(path));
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
        std::vector<Path> targets{path};
        if (method != http::verb::delete_) {
            std::string why;
            auto value = db::parseJson(req.body(), &why);
            if (!value) {
                reply(req, http::status::bad_request, errorBody("Invalid data; couldn't parse JSON object, array, or value."));
                return;
            }
            why = checkValue(path, *value, method == http::verb::patch, targets);
            if (!why.empty()) {
                reply(req, http::status::bad_request, errorBody(why));
                return;
            }
            write.data = std::move(*value);
        }
        for (const auto& written : targets) {
            if (!server_->rules.canWrite(written, uid)) {
                deny(req, std::string(req.method_string()), written);
                return;
            }
        }
        std::string echo = write.kind == db::Write::Kind::Remove ? "null" : db::dump(write.data);
        auto status = target.silent ? http::status::no_content : http::status::ok;
        auto res = std::make_shared<Response>(answer(req, status, std::move(echo)));
        auto failed = std::make_shared<Response>(answer(req, http::status::internal_server_error,
                                                        errorBody("The write could not be saved")));
        auto executor = stream_.get_executor();
        server_->store.write(write, [self = shared_from_this(), executor, res, failed](bool durable) {
            asio::post(executor, [self, res, failed, durable] { self->send(std::move(durable ? *res : *failed)); });
        });
    }

    // Checks keys and depth as the hosted database does; fills the paths a merge writes.
    static std::string checkValue(const Path& path, const Json& value, bool merge, std::vector<Path>& targets) {
        if (!merge) {
            auto stored = db::store(value, path.size() < db::maxDepth ? db::maxDepth - path.size() : 0);
            return stored.problem.empty() ? std::string() : "Invalid data; the value " + stored.problem;
        }
        if (!value.is_object()) return "Invalid data; a PATCH needs a JSON object";
        targets.clear();
        std::vector<Path> relatives;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string why;
            auto rel = Path::parse(it.key(), &why);
            if (!rel || rel->isRoot()) return "Invalid data; " + (rel ? std::string("an empty child path") : why);
            for (const auto& other : relatives) {
                if (other.contains(*rel) || rel->contains(other)) return "Invalid data; \"" + it.key() + "\" overlaps another path";
            }
            size_t depth = path.size() + rel->size();
            auto stored = db::store(it.value(), depth < db::maxDepth ? db::maxDepth - depth : 0);
            if (!stored.problem.empty()) return "Invalid data; the value of \"" + it.key() + "\" " + stored.problem;
            relatives.push_back(*rel);
            targets.push_back(path.joined(*rel));
        }
        return {};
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
        stream_.expires_after(idleTimeout);
        http::async_write(stream_, *shared, [self = shared_from_this(), shared](beast::error_code ec, size_t) {
            if (ec || shared->need_eof()) {
                self->closeQuietly();
                return;
            }
            self->read();
        });
    }

    void closeQuietly() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::array<char, 16384> discard_{};
    HttpServer::Impl* server_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void HttpServer::Impl::accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), this)->start();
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
    int count = std::max(1, impl_->config.threads);
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i) threads.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    if (impl_->stopping.exchange(true)) return;
    asio::post(impl_->io, [impl = impl_.get()] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->io.stop();
    });
}

}  // namespace sahm::server
