// What only the HTTP backend does: sharing streams, renewing tokens, hiding them, following redirects.
#include "Backends.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

using namespace sahm;
using namespace sahm::testing;
using Json = nlohmann::json;

namespace {

// Records what subscriptions report. The callbacks keep a pointer to this object, so it must stay
// in place and outlive the subscriptions that use it. Nothing is locked: the callbacks have to run
// on the thread that reads the lists, while it pumps.
struct Counted {
    std::vector<std::string> keys, values, cancelled;
    // Keys and values grow together, so keys[i] belongs to values[i]. Values are JSON text: the
    // string Rome is kept with its quotes.
    db::Notice notice() {
        return [this](const db::Snapshot& s) {
            keys.push_back(s.key);
            values.push_back(s.json);
        };
    }
    db::Cancelled cancel() {
        return [this](const std::string& why) { cancelled.push_back(why); };
    }
};

// One server with two signed-in players. In the stream tests amina watches and omar writes, so
// what amina hears was caused by another client.
class RestClient : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<RestBackend>(serverArgs());
        // A fatal failure here makes gtest skip the test body, which would otherwise use players
        // that were never signed in.
        ASSERT_TRUE(backend->ready());
        amina = backend->signIn("amina");
        omar = backend->signIn("omar");
    }
    // Extra arguments for the server. SetUp asks for them, not a constructor, so an override in a
    // derived fixture takes effect.
    virtual std::vector<std::string> serverArgs() { return {}; }

    // The cast is unchecked: it holds because these players come from a RestBackend. It gives
    // access to openStreams.
    db::RestDatabase& rest(const Player& p) { return static_cast<db::RestDatabase&>(*p.db); }

    // Builds one object and sends it as a single update, so all rooms appear together. For a count
    // of 2 the text is
    // {"R0":{"Game":{"roomInfo":{"Name":"R0"}}},"R1":{"Game":{"roomInfo":{"Name":"R1"}}}}.
    void createRooms(int count) {
        std::string rooms = "{";
        for (int i = 0; i < count; ++i) {
            rooms += (i ? "," : "") + std::string("\"R") + std::to_string(i) + R"(":{"Game":{"roomInfo":{"Name":"R)" +
                     std::to_string(i) + R"("}}})";
        }
        rooms += "}";
        ASSERT_TRUE(writeNow([&](db::WriteDone d) { omar.db->root().child("Lobby5").update(rooms, d); }).ok);
    }

    // Declared before the players, so it is destroyed after them and their clients never outlive
    // the server.
    std::unique_ptr<RestBackend> backend;
    Player amina, omar;
};

}  // namespace

TEST_F(RestClient, a_lobby_and_fifty_room_views_share_one_stream) {
    createRooms(50);
    auto lobby = amina.db->root().child("Lobby5");
    Counted rooms;
    // Both subscriptions report into the same lists. No room is removed while they are active, so
    // the 50 keys are the 50 rooms added.
    auto added = lobby.onChildAdded(rooms.notice());
    auto removed = lobby.onChildRemoved(rooms.notice());
    ASSERT_TRUE(pumpUntil([&] { return rooms.keys.size() == 50; }));

    // Sized once and never grown, because each callback points at its own element and growth would
    // move the elements.
    std::vector<Counted> views(50);
    std::vector<db::Subscription> subs;
    for (int i = 0; i < 50; ++i) subs.push_back(lobby.child("R" + std::to_string(i)).child("Game").onValue(views[i].notice()));
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(views.begin(), views.end(), [](const Counted& v) { return v.values.size() == 1; });
    }));
    EXPECT_EQ(Json::parse(views[7].values[0])["roomInfo"]["Name"], "R7");
    // Two lobby subscriptions and 50 room views make 52 listeners, all fed by the stream opened
    // for the lobby.
    EXPECT_EQ(rest(amina).openStreams(), 1u);

    ASSERT_TRUE(writeNow([&](db::WriteDone d) { omar.db->at("Lobby5/R7/Game/roomInfo/playersCount").setInt(2, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return views[7].values.size() == 2; }));
    // Leaves time for a wrong notice to arrive before checking that the neighbouring room heard
    // nothing.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(views[6].values.size(), 1u);

    subs.clear();
    added.end();
    removed.end();
    // The shared stream may close only when its last listener has ended, and the closing need not
    // be immediate, so it is waited for.
    ASSERT_TRUE(pumpUntil([&] { return rest(amina).openStreams() == 0; }));
}

TEST_F(RestClient, views_opened_before_the_lobby_move_onto_its_stream_without_repeating_notices) {
    createRooms(3);
    auto lobby = amina.db->root().child("Lobby5");
    std::vector<Counted> views(3);
    std::vector<db::Subscription> subs;
    for (int i = 0; i < 3; ++i) subs.push_back(lobby.child("R" + std::to_string(i)).child("Game").onValue(views[i].notice()));
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(views.begin(), views.end(), [](const Counted& v) { return v.values.size() == 1; });
    }));
    // With no subscription on a common parent, each view needs a stream of its own.
    EXPECT_EQ(rest(amina).openStreams(), 3u);

    Counted rooms;
    auto added = lobby.onChildAdded(rooms.notice());
    // The lobby's stream covers the three paths, so the views' own streams have to close: 3
    // becomes 1, not 4.
    ASSERT_TRUE(pumpUntil([&] { return rooms.keys.size() == 3 && rest(amina).openStreams() == 1; }));

    ASSERT_TRUE(writeNow([&](db::WriteDone d) { omar.db->at("Lobby5/R1/Game/roomInfo/playersCount").setInt(2, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return views[1].values.size() == 2; }));
    pumpFor(std::chrono::milliseconds(100));
    // Nothing was written to rooms 0 and 2, so a second value there could only be the first one
    // repeated by the move.
    EXPECT_EQ(views[0].values.size(), 1u);
    EXPECT_EQ(views[2].values.size(), 1u);
    EXPECT_EQ(rooms.keys, (std::vector<std::string>{"R0", "R1", "R2"}));
}

TEST_F(RestClient, errors_and_log_lines_never_show_the_token) {
    LogCapture log;
    // A text that cannot occur by chance. The checks below also look for its middle part, which
    // would reveal a token that was shortened or split.
    const std::string secret = "forged.secret-token.value";
    auto forged = db::RestDatabase::create(RestBackend::options(backend->server().url()));
    // The provider gives the same forged token even when asked for a new one, so renewing cannot
    // help and the server's refusal must reach the caller.
    forged->setTokenProvider([&](bool) { return db::AuthToken{"amina", secret, {}}; });
    auto read = getNow(forged->root().child("Lobby5"));
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find("401"), std::string::npos) << read.error;

    Counted stream;
    auto sub = forged->root().child("Lobby5").onChildAdded(stream.notice(), stream.cancel());
    // A refused stream has to end its subscription with a reason and close, not go on trying with
    // the same token.
    ASSERT_TRUE(pumpUntil([&] { return stream.cancelled.size() == 1; }));
    EXPECT_EQ(forged->openStreams(), 0u);

    // Nothing listens on this port any more.
    int closed = freeLoopbackPort();
    // Here no server answers at all, so the error comes from the connection and not from a reply,
    // a separate way for the address and its token to leak into a message.
    auto nowhere = db::RestDatabase::create(RestBackend::options("http://127.0.0.1:" + std::to_string(closed)));
    nowhere->setTokenProvider([&](bool) { return db::AuthToken{"amina", secret, {}}; });
    auto failed = writeNow([&](db::WriteDone d) { nowhere->root().child("Lobby5").setText("x", d); });
    EXPECT_FALSE(failed.ok);

    for (const auto& text : {read.error, stream.cancelled[0], failed.error}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
    }
    // Without this the loop below would pass on an empty log, having checked nothing.
    ASSERT_FALSE(log.lines().empty());
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secret-token"), std::string::npos) << line.text;
}

TEST_F(RestClient, requests_and_streams_follow_a_redirect) {
    // The hosted database sends clients to another host with 307; this one
    // sends every request on to sahm-db, query and all.
    httplib::Server redirector;
    std::string target = backend->server().url();
    // Rebuilds the query from the parsed parameters, since the token travels in it and the second
    // request would be refused without it. Status 307 keeps the method and the body, so a PUT
    // arrives as a PUT.
    auto bounce = [&](const httplib::Request& req, httplib::Response& res) {
        std::string query;
        for (const auto& [name, value] : req.params) query += (query.empty() ? "?" : "&") + name + "=" + value;
        res.status = 307;
        res.set_header("Location", target + req.path + query);
    };
    // Each connection ends after one request, so an idle client does not hold on to one of the
    // redirector's threads.
    redirector.set_keep_alive_max_count(1);
    redirector.Get(".*", bounce);
    redirector.Put(".*", bounce);
    // Binding comes first because the port has to be known before the client is made; the thread
    // then only serves.
    int port = redirector.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { redirector.listen_after_bind(); });

    auto client = db::RestDatabase::create(RestBackend::options("http://127.0.0.1:" + std::to_string(port)));
    // An hour of validity keeps token renewal out of this test.
    db::AuthToken token{amina.uid, amina.token, std::chrono::system_clock::now() + std::chrono::hours(1)};
    client->setTokenProvider([token](bool) { return token; });
    auto room = client->at("Lobby5/Rome/Game/roomInfo/Name");
    Counted heard;
    auto sub = room.onValue(heard.notice());
    EXPECT_TRUE(writeNow([&](db::WriteDone d) { room.setText("Rome", d); }).ok);
    auto read = getNow(room);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.snapshot.json, "\"Rome\"");
    // The subscription opened before the write, so it may hear an empty room first or "Rome" at
    // once. Only the last value is certain.
    EXPECT_TRUE(pumpUntil([&] { return !heard.values.empty() && heard.values.back() == "\"Rome\""; }));

    // The listener and the client end before the redirector stops, and the thread must be joined
    // before it is destroyed, or the program would terminate.
    sub.end();
    client.reset();
    redirector.stop();
    serving.join();
}

namespace {

// The same fixture, with a server whose tokens last only 4 seconds, so that expiry happens within
// a test.
class ShortTokens : public RestClient {
protected:
    std::vector<std::string> serverArgs() override { return {"--token-lifetime", "4"}; }
};

}  // namespace

TEST_F(ShortTokens, a_token_is_renewed_before_it_runs_out) {
    auto options = RestBackend::options(backend->server().url());
    // With 4-second tokens, a renewal is due about 2 seconds after each one is issued.
    options.refreshBefore = std::chrono::seconds(2);
    auto client = db::RestDatabase::create(options);
    // Atomic because the provider may be called from a thread of the client.
    std::atomic<int> issued{0};
    std::string url = backend->server().url();
    std::string signIn = backend->signInBody("amina");
    // Signs in again on each call, so every token is really new to the server. The address and
    // body are copied into the function, while the counter is shared with the test.
    client->setTokenProvider([&, url, signIn](bool) -> std::optional<db::AuthToken> {
        ++issued;
        auto answer = Json::parse(httpPost(url + "/auth/local", signIn));
        return db::AuthToken{answer["localId"], answer["idToken"], std::chrono::system_clock::now() + std::chrono::seconds(4)};
    });
    auto backup = client->root().child("New_Data_Saved").child(amina.uid).child("levelInfos").child(0);
    Counted heard;
    auto sub = backup.onValue(heard.notice(), heard.cancel());

    // Nine seconds of play outlive two tokens; every write must still pass.
    for (int i = 1; i <= 18; ++i) {
        auto written = writeNow([&](db::WriteDone d) { backup.setInt(i, d); });
        EXPECT_TRUE(written.ok) << "write " << i << ": " << written.error;
        pumpFor(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(pumpUntil([&] { return !heard.values.empty() && heard.values.back() == "18"; }));
    // The stream opened with the first token had to survive the renewals without its listener
    // being cancelled.
    EXPECT_TRUE(heard.cancelled.empty());
    // Two tokens cover at most 8 seconds, and the writes go on for about 9, so there must have
    // been a third.
    EXPECT_GE(issued.load(), 3);
}

TEST(HostedEvents, auth_revoked_renews_the_token_and_cancel_ends_the_subscriptions) {
    // Events sahm-db never sends but the hosted database does: a stand-in
    // streams them, one script per connection.
    httplib::Server hosted;
    // Guards tokensSeen, which the server's threads fill and the test reads at the end.
    std::mutex mutex;
    std::vector<std::string> tokensSeen;
    // The first connection shows A, then revokes the token. The second repeats A and adds B, so
    // only B is news. Its patch adds C and deletes A through null, and cancel then ends
    // everything. Hence A, B, C are added once each and A is removed once.
    const std::vector<std::string> scripts = {
        "event: put\ndata: {\"path\":\"/\",\"data\":{\"A\":{\"Game\":1}}}\n\n"
        "event: auth_revoked\ndata: \"credential is no longer valid\"\n\n",
        "event: put\ndata: {\"path\":\"/\",\"data\":{\"A\":{\"Game\":1},\"B\":{\"Game\":2}}}\n\n"
        "event: keep-alive\ndata: null\n\n"
        "event: patch\ndata: {\"path\":\"/\",\"data\":{\"C\":{\"Game\":3},\"A\":null}}\n\n"
        "event: cancel\ndata: null\n\n",
    };
    hosted.Get("/Lobby5.json", [&](const httplib::Request& req, httplib::Response& res) {
        size_t index;
        {
            std::lock_guard lock(mutex);
            // The number of earlier connections picks the script. A connection beyond the second
            // gets an empty one, but its token is still recorded and would fail the final
            // comparison.
            index = tokensSeen.size();
            tokensSeen.push_back(req.get_param_value("auth"));
        }
        std::string script = index < scripts.size() ? scripts[index] : "";
        // The script is captured by copy because the provider runs after this handler has
        // returned. Calling done ends the response, so the connection closes when the script is
        // over.
        res.set_chunked_content_provider("text/event-stream", [script](size_t, httplib::DataSink& sink) {
            sink.write(script.data(), script.size());
            sink.done();
            return true;
        });
    });
    int port = hosted.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { hosted.listen_after_bind(); });

    auto client = db::RestDatabase::create(RestBackend::options("http://127.0.0.1:" + std::to_string(port)));
    std::atomic<int> renewals{0};
    // The token changes only when a renewal is forced, so the second token on the second
    // connection proves that auth_revoked caused one.
    client->setTokenProvider([&](bool forceRefresh) {
        if (forceRefresh) ++renewals;
        return db::AuthToken{"amina", renewals ? "second-token" : "first-token",
                             std::chrono::system_clock::now() + std::chrono::hours(1)};
    });
    Counted added, removed;
    // Two subscriptions on one path share a stream. With one each, the server would have seen more
    // than two connections.
    auto addSub = client->at("Lobby5").onChildAdded(added.notice(), added.cancel());
    auto removeSub = client->at("Lobby5").onChildRemoved(removed.notice(), removed.cancel());
    ASSERT_TRUE(pumpUntil([&] { return added.cancelled.size() == 1 && removed.cancelled.size() == 1; }));

    EXPECT_EQ(added.keys, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(removed.keys, (std::vector<std::string>{"A"}));
    // The cancel event carries no text of its own, so this reason is supplied by the client.
    EXPECT_EQ(added.cancelled[0], "Permission denied");
    EXPECT_FALSE(addSub.active());
    EXPECT_EQ(client->openStreams(), 0u);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(tokensSeen, (std::vector<std::string>{"first-token", "second-token"}));
    }
    client.reset();
    hosted.stop();
    serving.join();
}

TEST(HostedConditional, etags_if_match_and_the_servers_clock_follow_the_hosted_protocol) {
    // A stand-in for the hosted database: its versions are its own opaque
    // texts, and its clock runs an hour ahead of this machine's.
    httplib::Server hosted;
    std::mutex mutex;
    std::string value = R"({"Name":"Rome"})";
    int revision = 1;
    std::vector<std::string> seen;
    // Not a number or a hash, so the client passes only if it hands the text back exactly as
    // received, the closing equals sign included.
    auto etag = [&] { return "rev-" + std::to_string(revision) + "="; };
    // Gives the answer a Date header one hour ahead, in the GMT form HTTP uses, which has whole
    // seconds only.
    auto stamp = [](httplib::Response& res) {
        time_t ahead = std::time(nullptr) + 3600;
        char date[64];
        std::tm tm{};
        gmtime_r(&ahead, &tm);
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        res.set_header("Date", date);
    };
    hosted.Get("/Lobby5/Rome.json", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        seen.push_back("GET etag=" + req.get_header_value("X-Firebase-ETag"));
        stamp(res);
        // The version is sent only when asked for, so a client that leaves out the request header
        // gets none.
        if (req.get_header_value("X-Firebase-ETag") == "true") res.set_header("ETag", etag());
        res.set_content(value, "application/json");
    });
    // Handles PUT and DELETE alike. A version that does not match gets 412 with the present value
    // and version, and changes nothing. A match stores the body, or null for DELETE, and moves the
    // revision on, so even a deleted value has a new version. The text "fail" stands for a server
    // error.
    auto conditional = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        std::string expected = req.get_header_value("if-match");
        seen.push_back(req.method + " if-match=" + expected);
        stamp(res);
        if (expected == "fail") {
            res.status = 500;
            res.set_content(R"({"error":"internal"})", "application/json");
            return;
        }
        if (expected != etag()) {
            res.status = 412;
            res.set_header("ETag", etag());
            res.set_content(value, "application/json");
            return;
        }
        value = req.method == "DELETE" ? "null" : req.body;
        ++revision;
        res.set_header("ETag", etag());
        res.set_content(value, "application/json");
    };
    hosted.Put("/Lobby5/Rome.json", conditional);
    hosted.Delete("/Lobby5/Rome.json", conditional);
    int port = hosted.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { hosted.listen_after_bind(); });

    auto client = db::RestDatabase::create(RestBackend::options("http://127.0.0.1:" + std::to_string(port)));
    // Before the first answer there is nothing to compare clocks with, so the offset is zero.
    EXPECT_EQ(client->serverClockOffset().count(), 0);
    auto room = client->at("Lobby5/Rome");

    std::optional<db::VersionedRead> read;
    room.getVersioned([&](const db::VersionedRead& r) { read = r; });
    ASSERT_TRUE(pumpUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(read->version, "rev-1=");
    EXPECT_EQ(read->snapshot.json, R"({"Name":"Rome"})");
    // The offset is in milliseconds, an hour being 3600000. Two seconds of slack cover the
    // fraction the Date header drops and the time the request takes.
    EXPECT_LT(std::abs(client->serverClockOffset().count() - 3600000), 2000) << client->serverClockOffset().count();

    struct Case {
        const char* version;
        bool remove;
        db::Commit status;
        const char* current;
        const char* currentVersion;
    };
    // The cases run in order on one value. The stale rev-0= changes nothing; rev-1= stores Oslo as
    // rev-2=; the server error leaves that alone; rev-1= is now stale, so the removal conflicts
    // and reports Oslo; rev-2= removes it and yields rev-3=.
    const Case cases[] = {
        {"rev-0=", false, db::Commit::Conflict, R"({"Name":"Rome"})", "rev-1="},
        {"rev-1=", false, db::Commit::Committed, R"({"Name":"Oslo"})", "rev-2="},
        {"fail", false, db::Commit::Failed, "null", ""},
        {"rev-1=", true, db::Commit::Conflict, R"({"Name":"Oslo"})", "rev-2="},
        {"rev-2=", true, db::Commit::Committed, "null", "rev-3="},
    };
    for (const auto& c : cases) {
        std::optional<db::ConditionalResult> result;
        auto done = [&](const db::ConditionalResult& r) { result = r; };
        if (c.remove) room.removeIf(c.version, done);
        else room.setJsonIf(c.version, R"({"Name":"Oslo"})", done);
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
        SCOPED_TRACE(std::string(c.remove ? "remove if " : "replace if ") + c.version);
        EXPECT_EQ(result->status, c.status) << result->error;
        EXPECT_EQ(result->current.json, c.current);
        // A failure says nothing about the stored version, so only its error text is checked,
        // which has to name the status.
        if (c.status != db::Commit::Failed) EXPECT_EQ(result->version, c.currentVersion);
        else EXPECT_NE(result->error.find("500"), std::string::npos) << result->error;
    }
    {
        std::lock_guard lock(mutex);
        // One request per call: neither the conflicts nor the server error were retried behind the
        // caller's back.
        EXPECT_EQ(seen, (std::vector<std::string>{"GET etag=true", "PUT if-match=rev-0=", "PUT if-match=rev-1=",
                                                  "PUT if-match=fail", "DELETE if-match=rev-1=", "DELETE if-match=rev-2="}));
    }
    room = {};
    client.reset();
    // The handlers use this test's local variables by reference, so the server is stopped and its
    // thread joined before those go away.
    hosted.stop();
    serving.join();
}
