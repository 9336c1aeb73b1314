/*
 * Signs a user in through the OAuth 2.0 authorization code flow with PKCE, or from a stored
 * refresh token. signIn() starts a thread in which runFlow() opens the browser, waits on a
 * LoopbackRedirect and trades the code for tokens; signInSilently() goes straight to the token
 * request. Both paths end in takeTokenAnswer(), which checks the identity token and stores a new
 * refresh token. The flow thread and the token requests share ownership of State, so it can
 * outlive the GoogleSignIn object. flowMutex guards the waiting redirect and the thread handle.
 */
#include "platform/signin/GoogleSignIn.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"
#include "platform/signin/LoopbackRedirect.h"
#include "platform/signin/Pkce.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <thread>

namespace sahm::signin {

namespace {

// Limits the token requests and the revocation request; the wait for the browser has its own
// limit, config.browserTimeout.
constexpr auto tokenRequestTimeout = std::chrono::seconds(30);

SignInResult failed(SignInStatusCode status, std::string message) {
    SignInResult result;
    result.outcome = SignInResult::Outcome::Failed;
    result.status = status;
    result.message = std::move(message);
    return result;
}

SignInResult unexpectedFailure(std::string message) {
    SignInResult result = failed(SignInStatusCode::InternalError, std::move(message));
    result.unexpected = true;
    return result;
}

SignInResult canceled(std::string message) {
    SignInResult result;
    result.outcome = SignInResult::Outcome::Canceled;
    result.status = SignInStatusCode::Canceled;
    result.message = std::move(message);
    return result;
}

// Goes through completions() instead of calling done here, because runFlow() arrives on its own
// thread. The lambda is mutable so that the captured result can be moved out; in a const one
// std::move would copy it.
void deliver(const SignInCallback& done, SignInResult result) {
    completions().post([done, result = std::move(result)]() mutable { done(std::move(result)); });
}

// A missing name, a value of another type and a document that failed to parse all give an empty
// string, so callers need to test only for emptiness.
std::string text(const nlohmann::json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return {};
    return object[name].get<std::string>();
}

// The token comes straight from the token endpoint over the connection we opened,
// so its signature needs no second check; its audience and lifetime still do.
std::optional<GoogleUser> userFromIdToken(const std::string& idToken, const std::string& clientId,
                                          std::string& problem) {
    // The claims lie between the first two dots. In "aaa.bbb.ccc" first is 3 and second is 7, so
    // the part decoded below starts at 4 and is 7 - 3 - 1 = 3 characters long.
    size_t first = idToken.find('.');
    size_t second = first == std::string::npos ? first : idToken.find('.', first + 1);
    if (second == std::string::npos) {
        problem = "the identity token is malformed";
        return std::nullopt;
    }
    auto payload = net::base64UrlDecode(std::string_view(idToken).substr(first + 1, second - first - 1));
    // With exceptions turned off, bad JSON gives a discarded value, and a failed decoding gives
    // null here. Neither is an object, so the one test below catches both.
    auto claims = payload ? nlohmann::json::parse(*payload, nullptr, false) : nlohmann::json();
    if (!claims.is_object()) {
        problem = "the identity token is malformed";
        return std::nullopt;
    }
    // "aud" may be a single string or an array, where one match is enough. A missing claim or one
    // of another type leaves this false and the token is refused.
    bool forUs = false;
    if (claims.contains("aud") && claims["aud"].is_string()) forUs = claims["aud"] == clientId;
    if (claims.contains("aud") && claims["aud"].is_array())
        for (const auto& audience : claims["aud"]) forUs = forUs || audience == clientId;
    if (!forUs) {
        problem = "the identity token was issued to another application";
        return std::nullopt;
    }
    auto now = std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count();
    // "exp" is in seconds since the epoch and must lie after now: with now at 1000, 1000 is
    // refused and 1001 passes. Reading it as a double also takes a fractional value.
    if (!claims.contains("exp") || !claims["exp"].is_number() || claims["exp"].get<double>() <= static_cast<double>(now)) {
        problem = "the identity token has expired";
        return std::nullopt;
    }
    GoogleUser user;
    user.userId = text(claims, "sub");
    user.displayName = text(claims, "name");
    user.email = text(claims, "email");
    user.photoUrl = text(claims, "picture");
    user.idToken = idToken;
    // "sub" is the one profile claim that must be present; name, email and picture may stay empty.
    if (user.userId.empty()) {
        problem = "the identity token names no account";
        return std::nullopt;
    }
    return user;
}

// Joins the two OAuth error fields, so "invalid_grant" and "Token expired" become "invalid_grant:
// Token expired". A body that is no JSON object, or has no "error", falls back to the response's
// own failure text.
std::string errorText(const nlohmann::json& body, const net::HttpResponse& answer) {
    std::string error = text(body, "error");
    if (error.empty()) return answer.failureText();
    std::string description = text(body, "error_description");
    return description.empty() ? error : error + ": " + description;
}

}  // namespace

// The switch has no default so that a compiler can warn when a new code lacks a name; the return
// after it covers values outside the enum.
const char* signInStatusName(SignInStatusCode code) {
    switch (code) {
        case SignInStatusCode::Success: return "Success";
        case SignInStatusCode::Canceled: return "Canceled";
        case SignInStatusCode::Timeout: return "Timeout";
        case SignInStatusCode::DeveloperError: return "DeveloperError";
        case SignInStatusCode::InternalError: return "InternalError";
        case SignInStatusCode::NetworkError: return "NetworkError";
        case SignInStatusCode::InvalidAccount: return "InvalidAccount";
        case SignInStatusCode::SignInRequired: return "SignInRequired";
        case SignInStatusCode::Error: return "Error";
    }
    return "Error";
}

struct GoogleSignIn::State : std::enable_shared_from_this<State> {
    SignInConfig config;
    BrowserOpener opener;
    // Held by reference, so the client must outlive this State.
    net::HttpClient& client;
    std::string tokenPath;

    std::mutex flowMutex;
    // Lets cancel() reach the redirect a flow is waiting on; runFlow() clears it once that wait is
    // over.
    std::shared_ptr<LoopbackRedirect> waiting;
    // Must be joined before it is assigned again or destroyed, since std::thread terminates the
    // program otherwise; cancelFlow() does that.
    std::thread flow;

    State(SignInConfig c, BrowserOpener o, net::HttpClient& h)
        : config(std::move(c)), opener(std::move(o)), client(h) {
        tokenPath = config.tokenFile.empty() ? files::dataFolder() + "/google_signin.json" : config.tokenFile;
    }

    // The stored refresh token and its file are only touched on the frame thread.
    std::string storedRefreshToken() const {
        // No file is the ordinary signed-out case and is not logged, unlike a file that yields no
        // token. Callers get an empty string for both.
        if (!files::exists(tokenPath)) return {};
        auto content = files::readFile(tokenPath);
        auto json = content ? nlohmann::json::parse(*content, nullptr, false) : nlohmann::json();
        std::string token = text(json, "refresh_token");
        if (token.empty()) Log::warning("the stored sign-in in " + tokenPath + " is unreadable; a new sign-in is needed");
        return token;
    }

    void storeRefreshToken(const std::string& token) {
        // A failed write does not fail the sign-in: the user still gets a result, but this token
        // will not be there for the next silent attempt.
        if (!files::atomicWritePrivate(tokenPath, nlohmann::json{{"refresh_token", token}}.dump()))
            Log::error("the sign-in could not be kept for next time");
    }

    void forget() {
        // The error_code overload reports failure without throwing, and a file that is already
        // gone is no error, so forgetting twice does no harm.
        std::error_code ec;
        std::filesystem::remove(tokenPath, ec);
        if (ec) Log::error("cannot remove the stored sign-in " + tokenPath + ": " + ec.message());
    }

    bool configured() const {
        return !config.authorizationEndpoint.empty() && !config.tokenEndpoint.empty() && !config.clientId.empty();
    }

    // Completes the fields of either grant, code or refresh token, with the client's identity, so
    // both callers pass only what is specific to their grant.
    net::HttpRequest tokenRequest(net::FormFields fields) const {
        fields.emplace_back("client_id", config.clientId);
        if (!config.clientSecret.empty()) fields.emplace_back("client_secret", config.clientSecret);
        net::HttpRequest request;
        request.method = "POST";
        request.url = config.tokenEndpoint;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
        request.body = net::formEncode(fields);
        request.timeout = tokenRequestTimeout;
        return request;
    }

    // Runs on the frame thread with the token endpoint's answer.
    SignInResult takeTokenAnswer(const net::HttpResponse& answer, bool silent) {
        if (!answer.transportOk()) return failed(SignInStatusCode::NetworkError, answer.error);
        auto body = nlohmann::json::parse(answer.body, nullptr, false);
        if (!answer.ok()) {
            std::string message = errorText(body, answer);
            Log::info(std::string(silent ? "silent sign-in" : "sign-in") + " refused by the token endpoint: " + message);
            // Only a silent attempt drops the stored token. In an interactive one the refused
            // grant is the fresh code, which says nothing about the token on disk.
            if (silent && text(body, "error") == "invalid_grant") {
                // The grant was revoked or expired: keeping the token would fail the same way every start.
                forget();
                return failed(SignInStatusCode::SignInRequired, message);
            }
            return failed(SignInStatusCode::Error, message);
        }
        std::string idToken = text(body, "id_token");
        if (idToken.empty()) return failed(SignInStatusCode::InternalError, "the token endpoint sent no identity token");
        std::string problem;
        auto user = userFromIdToken(idToken, config.clientId, problem);
        if (!user) {
            Log::warning("sign-in refused: " + problem);
            return failed(SignInStatusCode::InvalidAccount, problem);
        }
        // Comes after the identity check, so a refused answer leaves the earlier token in place.
        // An answer without a refresh token also keeps the old one, which a provider may expect to
        // be used again.
        if (std::string refresh = text(body, "refresh_token"); !refresh.empty()) storeRefreshToken(refresh);
        SignInResult result;
        result.outcome = SignInResult::Outcome::Success;
        result.status = SignInStatusCode::Success;
        result.user = std::move(*user);
        return result;
    }

    // Body of the flow thread. Each way out either delivers a result or hands done to the token
    // request, so a new exit must do one of these too or the caller waits forever.
    void runFlow(std::shared_ptr<LoopbackRedirect> redirect, std::string state, SignInCallback done) {
        Pkce pkce;
        try {
            pkce = makePkce();
        } catch (const std::exception& ex) {
            return deliver(done, unexpectedFailure(ex.what()));
        }
        // Must come before redirectUri() is used below: the port in that address is known only
        // after the listener has started.
        if (!redirect->start())
            return deliver(done, failed(SignInStatusCode::InternalError, "no loopback port for the redirect"));

        std::string url = config.authorizationEndpoint;
        // An endpoint ending in "/auth" gets "?", while "/auth?hl=ar" already has a query and gets
        // "&".
        url += url.find('?') == std::string::npos ? '?' : '&';
        // The browser sees only the challenge; the verifier stays here until the token request, so
        // a code alone cannot be redeemed. The state returns in the redirect, where the listener
        // compares it.
        url += net::formEncode({{"client_id", config.clientId},
                                {"redirect_uri", redirect->redirectUri()},
                                {"response_type", "code"},
                                {"scope", config.scopes},
                                {"code_challenge", pkce.challenge},
                                {"code_challenge_method", "S256"},
                                {"state", state}});
        if (!opener(url)) return deliver(done, failed(SignInStatusCode::InternalError, "the browser could not be opened"));

        RedirectAnswer answer = redirect->wait(config.browserTimeout);
        // Copied before the listener is released, because the token request has to repeat exactly
        // the redirect address sent with the authorization request.
        std::string redirectUri = redirect->redirectUri();
        {
            // Once this is cleared, cancel() no longer finds the redirect and has no effect on the
            // token request that follows.
            std::lock_guard lock(flowMutex);
            if (waiting == redirect) waiting.reset();
        }
        redirect.reset();

        switch (answer.kind) {
            case RedirectAnswer::Kind::Cancelled:
                Log::info("sign-in cancelled");
                return deliver(done, canceled("the sign-in was cancelled"));
            case RedirectAnswer::Kind::TimedOut:
                Log::info("sign-in timed out waiting for the browser");
                return deliver(done, failed(SignInStatusCode::Timeout, "the browser did not come back in time"));
            case RedirectAnswer::Kind::NotListening:
                return deliver(done, failed(SignInStatusCode::InternalError, "the redirect listener stopped"));
            case RedirectAnswer::Kind::Error: {
                std::string message = answer.description.empty() ? answer.error : answer.error + ": " + answer.description;
                Log::info("sign-in ended at the provider: " + message);
                // A refusal on the consent page is reported as Canceled rather than Failed, like a
                // cancel() from the application.
                if (answer.error == "access_denied") return deliver(done, canceled(message));
                return deliver(done, failed(SignInStatusCode::Error, message));
            }
            case RedirectAnswer::Kind::Code: break;
        }

        auto request = tokenRequest({{"grant_type", "authorization_code"},
                                     {"code", answer.code},
                                     {"redirect_uri", redirectUri},
                                     {"code_verifier", pkce.verifier}});
        // The request outlives this thread, so the callback holds State through self. It calls
        // done directly because takeTokenAnswer() already runs on the frame thread.
        client.send(std::move(request), [self = shared_from_this(), done](net::HttpResponse response) {
            done(self->takeTokenAnswer(response, false));
        });
    }

    void cancelFlow() {
        // The handle is moved out under the lock but joined after it: runFlow() takes flowMutex
        // once its wait ends, so joining with the lock held could deadlock. For the same reason
        // this must not be called from the flow thread, which cannot join itself.
        std::thread finished;
        {
            std::lock_guard lock(flowMutex);
            if (waiting) waiting->cancel();
            finished = std::move(flow);
        }
        if (finished.joinable()) finished.join();
    }
};

GoogleSignIn::GoogleSignIn(SignInConfig config, BrowserOpener opener, net::HttpClient& client)
    : state_(std::make_shared<State>(std::move(config), std::move(opener), client)) {}

GoogleSignIn::~GoogleSignIn() { state_->cancelFlow(); }

void GoogleSignIn::signIn(SignInCallback done) {
    if (!state_->configured()) {
        Log::error("sign-in is not set up: authorization address, token address or client id missing");
        return deliver(done, failed(SignInStatusCode::DeveloperError, "sign-in is not set up"));
    }
    // Also needed when the previous flow has long finished: its thread is still joinable, and
    // assigning over it below would terminate the program.
    state_->cancelFlow();
    std::string requestState;
    try {
        requestState = randomUrlToken();
    } catch (const std::exception& ex) {
        return deliver(done, unexpectedFailure(ex.what()));
    }
    // The listener and the authorization address get the same token, which is what lets the
    // redirect be matched to this request.
    auto redirect = std::make_shared<LoopbackRedirect>(requestState);
    // Held over both assignments so that another thread sees the redirect and its thread handle
    // together. The new flow needs this mutex only after its wait.
    std::lock_guard lock(state_->flowMutex);
    state_->waiting = redirect;
    state_->flow = std::thread([self = state_, redirect, requestState, done = std::move(done)]() mutable {
        self->runFlow(std::move(redirect), std::move(requestState), std::move(done));
    });
}

void GoogleSignIn::signInSilently(SignInCallback done) {
    if (!state_->configured()) return deliver(done, failed(SignInStatusCode::DeveloperError, "sign-in is not set up"));
    std::string refresh = state_->storedRefreshToken();
    // Reported as SignInRequired without any request, so the caller can offer the interactive
    // sign-in.
    if (refresh.empty()) return deliver(done, failed(SignInStatusCode::SignInRequired, "no stored sign-in"));
    auto request = state_->tokenRequest({{"grant_type", "refresh_token"}, {"refresh_token", refresh}});
    state_->client.send(std::move(request), [self = state_, done = std::move(done)](net::HttpResponse response) {
        done(self->takeTokenAnswer(response, true));
    });
}

void GoogleSignIn::cancel() {
    // Only signals and returns without joining; the flow thread wakes from its wait and delivers
    // the Canceled result itself.
    std::lock_guard lock(state_->flowMutex);
    if (state_->waiting) state_->waiting->cancel();
}

void GoogleSignIn::signOut() {
    state_->cancelFlow();
    state_->forget();
}

void GoogleSignIn::disconnect(std::function<void(DisconnectResult)> done) {
    state_->cancelFlow();
    // Read before forget(), which deletes the only stored copy. The file is gone before the
    // request is sent, so the account is forgotten here even if revoking fails.
    std::string refresh = state_->storedRefreshToken();
    state_->forget();
    // Serves the exits that send no request, so that they too answer through completions().
    auto report = [done](DisconnectResult result) {
        completions().post([done, result] { done(result); });
    };
    if (refresh.empty()) return report({false, "no stored grant to revoke"});
    if (state_->config.revocationEndpoint.empty()) {
        Log::warning("no revocation address is set; the grant was only forgotten here");
        return report({false, "no revocation address is set"});
    }
    net::HttpRequest request;
    request.method = "POST";
    request.url = state_->config.revocationEndpoint;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = net::formEncode({{"token", refresh}});
    request.timeout = tokenRequestTimeout;
    // Captures only done, since nothing from State is needed once the answer arrives.
    state_->client.send(std::move(request), [done](net::HttpResponse answer) {
        DisconnectResult result;
        result.revoked = answer.ok();
        if (!result.revoked) {
            result.message = errorText(nlohmann::json::parse(answer.body, nullptr, false), answer);
            Log::info("the grant could not be revoked: " + result.message);
        }
        done(result);
    });
}

// Reads and parses the file on each call. A damaged file counts as no account and logs a warning
// each time, so this is a poor fit for a call in every frame.
bool GoogleSignIn::hasStoredAccount() const { return !state_->storedRefreshToken().empty(); }

}  // namespace sahm::signin
