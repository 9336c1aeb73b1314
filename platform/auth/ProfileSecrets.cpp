/*
 * Keeps a map of servers, e-mails and secrets in one JSON file, with nothing cached in memory:
 * find and keep both read the file anew under the mutex. keep then writes the complete map back,
 * so a file damaged in one place stops both of them. A file that does not exist counts as an empty
 * map.
 */
#include "platform/auth/ProfileSecrets.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/json/JsonReader.h"

#include <nlohmann/json.hpp>

namespace sahm::auth {

ProfileSecrets::ProfileSecrets(std::string file) : file_(std::move(file)) {}

// Takes no lock itself, so callers hold mutex_. On false, out may be partly filled and must not be
// used.
bool ProfileSecrets::read(Servers& out) const {
    out.clear();
    if (!files::exists(file_)) return true;
    auto text = files::readFile(file_);
    if (!text) {
        Log::error("cannot read the profile secrets " + file_);
        return false;
    }
    JsonValue root;
    if (!parseJsonObject(*text, "profile secrets", root)) return false;
    auto damaged = [&] {
        Log::error("the profile secrets " + file_ + " are damaged; move the file away to sign in again");
        return false;
    };
    JsonValue servers;
    if (root.at_key("servers").get(servers) != simdjson::SUCCESS || !servers.is_object()) return damaged();
    bool whole = true;
    forEachMember(servers, [&](std::string_view server, JsonValue emails) {
        if (!emails.is_object()) whole = false;
        forEachMember(emails, [&](std::string_view email, JsonValue secret) {
            std::string_view text;
            if (secret.get_string().get(text) != simdjson::SUCCESS || text.empty()) {
                // The walk goes on after a bad entry, but a single one makes the result false;
                // keep would otherwise write the file back without it.
                whole = false;
                return;
            }
            out[std::string(server)][std::string(email)] = std::string(text);
        });
    });
    return whole || damaged();
}

ProfileSecrets::Found ProfileSecrets::find(const std::string& server, const std::string& email) const {
    std::lock_guard lock(mutex_);
    Servers all;
    if (!read(all)) return {false, std::nullopt};
    auto kept = all.find(server);
    // The default Found has readable true and no secret: the file was read, and this server is new
    // to it.
    if (kept == all.end()) return {};
    auto secret = kept->second.find(email);
    if (secret == kept->second.end()) return {};
    return {true, secret->second};
}

bool ProfileSecrets::keep(const std::string& server, const std::string& email, const std::string& secret) {
    std::lock_guard lock(mutex_);
    Servers all;
    // A damaged file may still hold secrets its owner can recover: it is never written over.
    if (!read(all)) return false;
    all[server][email] = secret;
    nlohmann::json servers = nlohmann::json::object();
    for (const auto& [address, emails] : all) servers[address] = emails;
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw.
    std::string text = nlohmann::json{{"servers", servers}}.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    if (!files::atomicWritePrivate(file_, text + "\n")) {
        Log::error("cannot store a new profile secret in " + file_);
        return false;
    }
    return true;
}

}  // namespace sahm::auth
