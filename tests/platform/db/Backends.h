// The database backends the contract tests run against, and helpers to wait for their completions.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/LocalDatabase.h"
#include "platform/db/RestDatabase.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Files.h"
#include "server/SahmDbProcess.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sahm::testing {

// Drains the completions queue, as frames would, until `done` holds.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        completions().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Keeps pumping for a while, for checks that something does not happen.
inline void pumpFor(std::chrono::milliseconds span) {
    pumpUntil([] { return false; }, span);
}

inline db::ReadResult getNow(const db::Reference& ref) {
    std::optional<db::ReadResult> result;
    ref.get([&](const db::ReadResult& r) { result = r; });
    if (!pumpUntil([&] { return result.has_value(); })) return db::ReadResult{false, {}, "no completion"};
    return *result;
}

// Runs a write (the callback is handed to `start`) and waits for its completion.
inline db::WriteResult writeNow(const std::function<void(db::WriteDone)>& start) {
    std::optional<db::WriteResult> result;
    start([&](const db::WriteResult& r) { result = r; });
    if (!pumpUntil([&] { return result.has_value(); })) return db::WriteResult{false, "no completion"};
    return *result;
}

inline std::string httpPost(const std::string& url, const std::string& body) {
    std::string answer;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, s * n);
        return s * n;
    });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return answer;
}

inline std::string shippedRules() {
    return files::readFile(std::string(SAHM_BINARY_DIR) + "/server/database.rules.json").value_or("");
}

struct Player {
    std::shared_ptr<db::Database> db;
    std::string uid;
    std::string token;
};

// One database as the game would reach it, with the shipped access rules.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool ready() const = 0;
    virtual Player signIn(const std::string& name) = 0;
    virtual std::shared_ptr<db::Database> visitor() = 0;
    // Whether the database can go away and come back while clients stay.
    virtual bool restarts() const = 0;
    virtual bool restart() = 0;
    // Killed without warning right after answering, then back.
    virtual bool crash() = 0;
};

class LocalBackend final : public Backend {
public:
    LocalBackend() : folder_("local") { open(); }

    bool ready() const override { return tree_ != nullptr; }

    Player signIn(const std::string& name) override {
        Player player{tree_->connect(), "uid-" + name, "local-secret-token-" + name};
        db::AuthToken token{player.uid, player.token, std::chrono::system_clock::now() + std::chrono::hours(1)};
        player.db->setTokenProvider([token](bool) { return token; });
        return player;
    }
    std::shared_ptr<db::Database> visitor() override { return tree_->connect(); }
    bool restarts() const override { return false; }
    bool restart() override { return false; }

    // The tree of this process cannot be killed; what must survive is the file,
    // so a second tree opens it while the first is still alive.
    bool crash() override {
        abandoned_.push_back(tree_);
        open();
        return true;
    }

private:
    void open() {
        db::LocalTree::Options options;
        options.file = folder_ / "database.json";
        options.rules = db::Rules::parse(shippedRules());
        tree_ = db::LocalTree::open(options);
    }

    TempFolder folder_;
    std::shared_ptr<db::LocalTree> tree_;
    std::vector<std::shared_ptr<db::LocalTree>> abandoned_;
};

class RestBackend final : public Backend {
public:
    RestBackend(std::vector<std::string> serverArgs = {})
        : folder_("rest"), server_(folder_.path(), std::move(serverArgs)) {
        ready_ = server_.start();
    }
    // A server that does not stop cleanly found a fault in itself (a sanitizer's, too).
    ~RestBackend() override {
        if (server_.running() && server_.stop() != 0) {
            ADD_FAILURE() << "sahm-db did not stop cleanly:\n" << files::readFile(server_.logFile()).value_or("");
        }
    }

    bool ready() const override { return ready_; }

    static db::RestOptions options(const std::string& url) {
        db::RestOptions options;
        options.url = url;
        options.retryFirst = std::chrono::milliseconds(50);
        options.retryLongest = std::chrono::milliseconds(400);
        return options;
    }

    Player signIn(const std::string& name) override {
        auto answer = db::Json::parse(httpPost(server_.url() + "/auth/local", signInBody(name)), nullptr, false);
        Player player{db::RestDatabase::create(options(server_.url())), "", ""};
        if (!answer.is_object() || !answer.contains("idToken")) return player;
        if (answer.contains("profileSecret")) secrets_[name] = answer["profileSecret"];
        player.uid = answer["localId"];
        player.token = answer["idToken"];
        db::AuthToken token{player.uid, player.token,
                            std::chrono::system_clock::now() + std::chrono::seconds(std::stoi(answer["expiresIn"].get<std::string>()))};
        player.db->setTokenProvider([token](bool) { return token; });
        return player;
    }
    std::shared_ptr<db::Database> visitor() override { return db::RestDatabase::create(options(server_.url())); }
    bool restarts() const override { return true; }
    bool restart() override { return server_.stop() == 0 && server_.start(); }
    bool crash() override {
        server_.kill();
        return server_.start();
    }

    SahmDb& server() { return server_; }

    // A sign-in as one device makes it: with the profile's secret once the server has handed it over.
    std::string signInBody(const std::string& name) const {
        db::Json body = {{"displayName", name}, {"email", name + "@example.org"}};
        if (auto kept = secrets_.find(name); kept != secrets_.end()) body["profileSecret"] = kept->second;
        return db::dump(body);
    }

private:
    std::map<std::string, std::string> secrets_;
    TempFolder folder_;
    SahmDb server_;
    bool ready_ = false;
};

}  // namespace sahm::testing
