#include "platform/signin/LoopbackRedirect.h"

#include "platform/engine/Log.h"

#include <httplib.h>

namespace sahm::signin {

namespace {

std::string page(const std::string& english, const std::string& arabic) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sahm</title></head>"
           "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\"><p>" +
           english + "</p><p dir=\"rtl\" lang=\"ar\">" + arabic + "</p></body></html>";
}

}  // namespace

LoopbackRedirect::LoopbackRedirect(std::string expectedState)
    : expectedState_(std::move(expectedState)), server_(std::make_unique<httplib::Server>()) {}

LoopbackRedirect::~LoopbackRedirect() { stop(); }

bool LoopbackRedirect::start() {
    // One redirect per connection: a browser holding the connection open must not keep the listener alive.
    server_->set_keep_alive_max_count(1);
    server_->Get("/signin", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Connection", "close");
        res.set_header("Cache-Control", "no-store");
        if (req.get_param_value("state") != expectedState_) {
            Log::warning("a sign-in redirect with a wrong state was refused");
            res.status = 400;
            res.set_content(page("This sign-in answer does not belong to Sahm's request.",
                                 "هذا الرد لا يخص طلب تسجيل الدخول في سهم."),
                            "text/html; charset=utf-8");
            return;
        }
        RedirectAnswer answer;
        if (req.has_param("code") && !req.get_param_value("code").empty()) {
            answer.kind = RedirectAnswer::Kind::Code;
            answer.code = req.get_param_value("code");
            res.set_content(page("Signed in. You can close this tab and return to Sahm.",
                                 "تم تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى سهم."),
                            "text/html; charset=utf-8");
        } else {
            answer.kind = RedirectAnswer::Kind::Error;
            answer.error = req.has_param("error") ? req.get_param_value("error") : "no_code";
            answer.description = req.get_param_value("error_description");
            res.set_content(page("Sign-in did not finish. You can close this tab and return to Sahm.",
                                 "لم يكتمل تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى سهم."),
                            "text/html; charset=utf-8");
        }
        std::lock_guard lock(mutex_);
        if (!answer_) answer_ = std::move(answer);
        changed_.notify_all();
    });

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ < 0) {
        Log::error("no loopback port for the sign-in redirect");
        return false;
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        std::lock_guard lock(mutex_);
        listenEnded_ = true;
        changed_.notify_all();
    });
    return true;
}

std::string LoopbackRedirect::redirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/signin";
}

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
    cancelled_ = true;
    changed_.notify_all();
}

void LoopbackRedirect::stop() {
    if (!thread_.joinable()) return;
    // stop() only reaches a server whose accept loop has begun.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (listenEnded_) break;
        }
        if (server_->is_running()) {
            server_->stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace sahm::signin
