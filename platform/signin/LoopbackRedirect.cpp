/*
 * Runs a small HTTP listener on the loopback interface until an authorization redirect arrives.
 * start() binds a port and launches a thread in which serve() polls the sockets and passes each
 * complete request to answerTo(). That method records the first matching answer under mutex_ and
 * signals changed_, which wakes the caller blocked in wait(). Cancelling only sets a flag for
 * wait(); the thread itself ends when the destructor calls stop(), which writes to the wake pipe
 * and joins it. start() has to succeed before redirectUri() or wait() is useful.
 */
#include "platform/signin/LoopbackRedirect.h"

#include "platform/engine/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

namespace sahm::signin {

namespace {

// A request line and headers larger than this are no browser's redirect.
constexpr size_t kLargestRequest = 16 * 1024;
// A connection that sends nothing (a browser's speculative one) is dropped after this.
constexpr auto kIdleLimit = std::chrono::seconds(10);

// Both texts are inserted without HTML escaping, so pass fixed strings, as answerTo() does, and no
// request data.
std::string page(const std::string& english, const std::string& arabic) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sahm</title></head>"
           "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\"><p>" +
           english + "</p><p dir=\"rtl\" lang=\"ar\">" + arabic + "</p></body></html>";
}

// Returns -1 for a character that is no hex digit, which decoded() uses to spot a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding of a query part: "+" is a space, "%XX" a byte; a broken escape stays as it is.
std::string decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the slash. Skipping 2 here and 1 in the loop
            // header passes the whole escape; a "%2" at the very end fails the length test and is
            // copied as it is.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first value of each name in a query ("a=1&b=2").
std::map<std::string, std::string> queryParameters(std::string_view query) {
    std::map<std::string, std::string> parameters;
    while (!query.empty()) {
        // find() gives npos for the last pair, and min() turns that into the remaining length.
        // "a=1&b=2" gives end 3 and removes 4 characters; for "b=2" end is 3 again and min(4, 3)
        // empties the query.
        const size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        const size_t equals = pair.find('=');
        // Decoded only after splitting, so an encoded "&" or "=" inside a value does not cut it
        // apart.
        std::string name = decoded(pair.substr(0, equals));
        std::string value = equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
        // emplace() leaves an existing name alone, which is how the first value wins over a
        // repeated one.
        if (!name.empty()) parameters.emplace(std::move(name), std::move(value));
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return parameters;
}

// The length is counted in bytes, as HTTP requires; the Arabic text takes more than one byte per
// letter in UTF-8.
std::string response(int status, const std::string& reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nConnection: close\r\nCache-Control: no-store\r\nContent-Type: text/html; charset=utf-8"
           "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
// into an error instead of a SIGPIPE that would end the process. Failure is ignored, as the answer
// is already recorded by then.
void sendAll(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

LoopbackRedirect::LoopbackRedirect(std::string expectedState) : expectedState_(std::move(expectedState)) {}

// The thread has to end before the descriptors are closed, or it would go on polling closed or
// reused ones.
LoopbackRedirect::~LoopbackRedirect() {
    stop();
    if (listener_ >= 0) ::close(listener_);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

std::string LoopbackRedirect::answerTo(const std::string& request) {
    // "GET /signin?state=...&code=... HTTP/1.1"
    const size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    // In "GET /signin?state=s&code=c HTTP/1.1" the spaces are at 3 and 26, so the target starts at
    // 4 and has 26 - 3 - 1 = 22 characters.
    const size_t space = line.find(' '), secondSpace = line.find(' ', space + 1);
    if (space == std::string::npos || secondSpace == std::string::npos || line.substr(0, space) != "GET")
        return response(404, "Not Found", "");
    const std::string target = line.substr(space + 1, secondSpace - space - 1);
    const size_t question = target.find('?');
    // Other requests a browser makes on its own, such as for an icon, end here and leave the wait
    // untouched.
    if (target.substr(0, question) != "/signin") return response(404, "Not Found", "");
    const auto parameters =
        queryParameters(question == std::string::npos ? std::string_view() : std::string_view(target).substr(question + 1));
    auto value = [&parameters](const char* name) {
        auto it = parameters.find(name);
        return it == parameters.end() ? std::string() : it->second;
    };

    // Tested before code and error are looked at, so a reported refusal needs the right state as
    // much as a success does.
    if (value("state") != expectedState_) {
        Log::warning("a sign-in redirect with a wrong state was refused");
        return response(400, "Bad Request",
                        page("This sign-in answer does not belong to Sahm's request.",
                             "هذا الرد لا يخص طلب تسجيل الدخول في سهم."));
    }
    RedirectAnswer answer;
    std::string body;
    if (!value("code").empty()) {
        answer.kind = RedirectAnswer::Kind::Code;
        answer.code = value("code");
        body = page("Signed in. You can close this tab and return to Sahm.",
                    "تم تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى سهم.");
    } else {
        answer.kind = RedirectAnswer::Kind::Error;
        // A redirect with neither a code nor an error still ends the wait, under the made-up error
        // "no_code".
        answer.error = parameters.count("error") ? value("error") : "no_code";
        answer.description = value("error_description");
        body = page("Sign-in did not finish. You can close this tab and return to Sahm.",
                    "لم يكتمل تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى سهم.");
    }
    {
        std::lock_guard lock(mutex_);
        // The first answer stays, so reloading the page cannot replace it. The waiter may start
        // destroying this object now, but stop() joins the thread, which sends the page before it
        // looks at the wake pipe again.
        if (!answer_) answer_ = std::move(answer);
        changed_.notify_all();
    }
    return response(200, "OK", body);
}

bool LoopbackRedirect::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname() below writes the choice back into
    // address. On failure, descriptors already open are left to the destructor.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        Log::error("no loopback port for the sign-in redirect");
        return false;
    }
    port_ = ntohs(address.sin_port);
    // If serve() ends early, listenEnded_ wakes wait() at once instead of leaving it to run into
    // its limit.
    thread_ = std::thread([this] {
        serve();
        std::lock_guard lock(mutex_);
        listenEnded_ = true;
        changed_.notify_all();
    });
    return true;
}

// One thread answers every connection; each is read until its headers end,
// answered and closed (one redirect per connection, so a browser holding one
// open keeps nothing alive).
void LoopbackRedirect::serve() {
    struct Client {
        int socket;
        std::string received;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Client> clients;
    for (;;) {
        // Rebuilt each round with the wake pipe at 0, the listener at 1 and client i at i + 2; the
        // loop below relies on that offset.
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Client& client : clients) watched.push_back({client.socket, POLLIN, 0});
        // The one-second timeout lets the idle limit be checked without traffic. After EINTR the
        // revents are still zero, so the round does nothing but that check.
        if (::poll(watched.data(), watched.size(), 1000) < 0 && errno != EINTR) break;
        if (watched[0].revents) break;
        const auto now = std::chrono::steady_clock::now();
        // Runs backwards so that an erase shifts only entries already visited, and i + 2 still
        // fits the others.
        for (size_t i = clients.size(); i-- > 0;) {
            Client& client = clients[i];
            // Counted from the accept and not renewed by data, so a client sending slowly is
            // dropped as well.
            bool done = now - client.since > kIdleLimit;
            if (watched[i + 2].revents) {
                char buffer[4096];
                const ssize_t n = ::recv(client.socket, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    done = n == 0 || errno != EINTR;
                } else {
                    client.received.append(buffer, static_cast<size_t>(n));
                    // Searches everything received so far, because the blank line may be split
                    // over two reads.
                    if (client.received.find("\r\n\r\n") != std::string::npos) {
                        sendAll(client.socket, answerTo(client.received));
                        done = true;
                    } else if (client.received.size() > kLargestRequest) {
                        sendAll(client.socket, response(431, "Request Header Fields Too Large", ""));
                        done = true;
                    }
                }
            }
            if (done) {
                ::close(client.socket);
                clients.erase(clients.begin() + static_cast<long>(i));
            }
        }
        // Accepted after the client loop, because a new client has no entry in watched until the
        // next round.
        if (watched[1].revents & POLLIN) {
            const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) clients.push_back({accepted, {}, now});
        }
    }
    for (const Client& client : clients) ::close(client.socket);
}

std::string LoopbackRedirect::redirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/signin";
}

// Returns at once if an answer or a cancel came before the call, since the condition is tested
// before sleeping. An answer wins over a cancel or a timeout. Without a started thread the result
// is NotListening.
RedirectAnswer LoopbackRedirect::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) return {};
    bool woken = changed_.wait_for(lock, limit, [this] { return answer_ || cancelled_ || listenEnded_; });
    if (answer_) return *answer_;
    RedirectAnswer ended;
    ended.kind = !woken ? RedirectAnswer::Kind::TimedOut
                        : cancelled_ ? RedirectAnswer::Kind::Cancelled : RedirectAnswer::Kind::NotListening;
    return ended;
}

void LoopbackRedirect::cancel() {
    std::lock_guard lock(mutex_);
    // The flag is never cleared, so after a cancel this object cannot be used for another wait.
    cancelled_ = true;
    changed_.notify_all();
}

// Returns early if start() never launched the thread, when the pipe may not exist. The byte's
// value does not matter; its arrival makes poll() return, and serve() leaves its loop.
void LoopbackRedirect::stop() {
    if (!thread_.joinable()) return;
    const char wake = 1;
    while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

}  // namespace sahm::signin
