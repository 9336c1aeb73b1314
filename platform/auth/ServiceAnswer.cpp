/*
 * Turns the JSON bodies of HTTP answers into failures, objects and single fields. Parsing runs
 * with exceptions off, so a malformed body becomes a discarded value that fails the object checks.
 * Fields are tested for presence and type before they are read, and a default, an empty text or
 * the HTTP status stands in for what is absent.
 */
#include "platform/auth/ServiceAnswer.h"

#include <charconv>

namespace sahm::auth {

namespace {

constexpr std::chrono::seconds defaultLifetime = std::chrono::hours(1);

}  // namespace

AuthResult failureFromAnswer(const net::HttpResponse& answer) {
    if (!answer.transportOk()) return AuthResult::failure(AuthError::Kind::Network, 0, answer.error);
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const auto& error = body["error"];
        if (error.is_object()) {
            int code = error.contains("code") && error["code"].is_number_integer() ? error["code"].get<int>()
                                                                                   : answer.status;
            // A missing, non-integer or zero code gives way to the HTTP status.
            return AuthResult::failure(AuthError::Kind::Service, code != 0 ? code : answer.status,
                                       textField(error, "message"));
        }
        // In the OAuth form, "invalid_grant" with the description "expired" becomes
        // "invalid_grant: expired".
        if (error.is_string()) {
            std::string message = error.get<std::string>();
            if (std::string detail = textField(body, "error_description"); !detail.empty())
                message += ": " + detail;
            return AuthResult::failure(AuthError::Kind::Service, answer.status, message);
        }
    }
    return AuthResult::failure(AuthError::Kind::Service, answer.status, answer.failureText());
}

std::optional<nlohmann::json> objectFromAnswer(const net::HttpResponse& answer) {
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

std::chrono::seconds lifetimeField(const nlohmann::json& object, const char* name) {
    if (!object.contains(name)) return defaultLifetime;
    const auto& value = object[name];
    long long seconds = 0;
    if (value.is_number_integer()) {
        seconds = value.get<long long>();
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The number must fill the whole text: "3600s" stops before the end, while " 3600" or an
        // overflowing number sets an error code, so these fall back to an hour.
        if (ec != std::errc() || end != text.data() + text.size()) return defaultLifetime;
    } else {
        return defaultLifetime;
    }
    // Zero and negative lifetimes also fall back; the token would otherwise count as expired at
    // once.
    return seconds > 0 ? std::chrono::seconds(seconds) : defaultLifetime;
}

std::string textField(const nlohmann::json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return {};
    return object[name].get<std::string>();
}

}  // namespace sahm::auth
