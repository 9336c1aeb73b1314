// Reading the answers of authentication endpoints: their error form and their expiry fields.
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace sahm::auth {

// The failure an answer stands for: no answer, an error object
// {"error": {"code": 400, "message": "..."}} (or an OAuth "error" text), or any other error status.
AuthResult failureFromAnswer(const net::HttpResponse& answer);

// The JSON object of a successful answer, or nothing when the body is not one.
std::optional<nlohmann::json> objectFromAnswer(const net::HttpResponse& answer);

// Lifetimes come as a number or as a decimal text ("3600"); a missing or broken one is an hour.
std::chrono::seconds lifetimeField(const nlohmann::json& object, const char* name);

std::string textField(const nlohmann::json& object, const char* name);

}  // namespace sahm::auth
