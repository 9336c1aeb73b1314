// The one-shot listener on 127.0.0.1 that receives the browser's redirect after an authorization.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sahm::signin {

struct RedirectAnswer {
    enum class Kind { Code, Error, TimedOut, Cancelled, NotListening };
    Kind kind = Kind::NotListening;
    std::string code;
    // For Kind::Error, the "error" parameter (e.g. "access_denied") and its description.
    std::string error;
    std::string description;
};

class LoopbackRedirect {
public:
    // Only a redirect that carries `expectedState` is taken; any other is answered
    // with an error page and ignored, so a stray or forged request cannot end the sign-in.
    explicit LoopbackRedirect(std::string expectedState);
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    // Listens on an ephemeral port; false when no port could be had.
    bool start();
    // "http://127.0.0.1:<port>/signin"
    std::string redirectUri() const;

    // Blocks until a redirect with the right state arrives, `limit` passes or cancel() is called.
    RedirectAnswer wait(std::chrono::milliseconds limit);
    void cancel();

private:
    void stop();
    void serve();
    // The whole answer to one request: status line, headers and page.
    std::string answerTo(const std::string& request);

    std::string expectedState_;
    // A few lines of sockets: an HTTP server library would be loaded with the
    // game (and its TLS library) for this one page.
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to stop the listening thread
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<RedirectAnswer> answer_;
    bool cancelled_ = false;
    bool listenEnded_ = false;
};

}  // namespace sahm::signin
