/*
 * Exercises HttpClient against a local server, from ordinary answers to timeouts, size limits,
 * redirects, refused requests and shutdown. Completions given to send() wait in the frame queue,
 * so sendAndWait() drains that queue until the answer is there. The blocking fetch() and the
 * sendOnWorker() callback are tested without any draining. Requests meant to fail before or during
 * connection must come back with status 0 and no transport success.
 */
#include "platform/net/HttpClient.h"

#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace sahm;
using namespace sahm::net;
using sahm::testing::closedAddress;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        server.http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_header("X-Seen-Header", req.get_header_value("X-Sahm"));
            res.set_content(req.method + ":" + req.body, "text/plain");
        });
        server.http.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + ":" + req.body, "text/plain");
        });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such grid", "text/plain");
        });
        server.http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Longer than both the 200 ms timeout and the 1100 ms bound in the timeout test, so an
            // answer from this route can't be mistaken for a timeout.
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            res.set_content("late", "text/plain");
        });
        server.http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4000, 'x'), "text/plain");
        });
        // No length announced up front, so only the running count can stop it.
        server.http.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string piece(1000, 'y');
                // Four pieces of 1000 bytes make the same 4000 as /big, so one test can run both
                // routes with the same limits.
                for (int i = 0; i < 4; ++i) sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
        server.http.Get("/old", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/new");
        });
        server.http.Get("/new", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("moved here", "text/plain");
        });
        // Runs ahead of routing, so requests to unknown paths are counted as well. Returning
        // Unhandled lets the normal route answer.
        server.http.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++requestsSeen;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.start();
    }

    // The callback writes to a local, which works because draining happens here, before the
    // return. After a timeout the failed expectation is recorded and a default response is
    // returned.
    HttpResponse sendAndWait(HttpRequest request) {
        std::optional<HttpResponse> answer;
        client.send(std::move(request), [&](HttpResponse r) { answer = std::move(r); });
        EXPECT_TRUE(drainUntil([&] { return answer.has_value(); }));
        return answer.value_or(HttpResponse{});
    }

    // Atomic because the server's threads raise it while the test reads it. It is declared before
    // the server, so it outlives the threads that the server's destructor joins.
    std::atomic<int> requestsSeen{0};
    TestServer server;
    HttpClient client;
};

TEST_F(Http, an_answer_carries_status_headers_and_body_to_the_frame_thread) {
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/echo");
    request.headers = {{"X-Sahm", "grid 7"}, {"Content-Type", "text/plain"}};
    request.body = "سهم";

    std::optional<HttpResponse> answer;
    std::thread::id deliveredOn;
    // Passes a copy, since the same request is sent again as a PUT below.
    client.send(request, [&](HttpResponse r) {
        deliveredOn = std::this_thread::get_id();
        answer = std::move(r);
    });
    // Nothing drains during this pause, so a completion run straight from a worker would show up
    // as an answer that came too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answer) << "a completion must wait for the frame queue";
    ASSERT_TRUE(drainUntil([&] { return answer.has_value(); }));

    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_TRUE(answer->ok());
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, "POST:سهم");
    // The server set X-Seen-Header; asking in lower case shows that the lookup ignores case.
    EXPECT_EQ(answer->header("x-seen-header"), "grid 7");
    EXPECT_EQ(answer->header("content-type"), "text/plain");

    request.method = "PUT";
    EXPECT_EQ(sendAndWait(request).body, "PUT:سهم");
}

TEST_F(Http, an_error_status_is_an_answer_not_a_transport_failure) {
    HttpRequest request;
    request.url = server.url("/missing");
    HttpResponse answer = sendAndWait(request);
    // transportOk() says that an answer arrived, ok() that its status was good; a 404 separates
    // the two.
    EXPECT_TRUE(answer.transportOk());
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, "no such grid");
    EXPECT_EQ(answer.failureText(), "HTTP 404");
}

TEST_F(Http, a_slow_server_fails_the_request_at_its_timeout) {
    HttpRequest request;
    request.url = server.url("/slow");
    request.timeout = std::chrono::milliseconds(200);
    auto started = std::chrono::steady_clock::now();
    HttpResponse answer = sendAndWait(request);
    // The server needs 1200 ms to answer, so finishing below 1100 ms shows that the timeout ended
    // the request.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1100));
    EXPECT_EQ(answer.error, "timed out after 200 ms");
    EXPECT_FALSE(answer.ok());
}

TEST_F(Http, an_answer_over_the_size_limit_fails_with_or_without_a_length) {
    for (const char* path : {"/big", "/big-chunked"}) {
        HttpRequest request;
        request.url = server.url(path);
        request.maxResponseBytes = 1000;
        HttpResponse answer = sendAndWait(request);
        EXPECT_EQ(answer.error, "answer larger than 1000 bytes") << path;
        EXPECT_TRUE(answer.body.empty()) << path;

        // The limit is inclusive: 4000 bytes pass a limit of 4000, while above a limit of 1000
        // left no partial body.
        request.maxResponseBytes = 4000;
        EXPECT_EQ(sendAndWait(request).body.size(), 4000u) << path;
    }
}

TEST_F(Http, redirects_are_followed_unless_turned_off) {
    HttpRequest request;
    request.url = server.url("/old");
    HttpResponse followed = sendAndWait(request);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "moved here");
    // The redirect names just the path /new, and the client reports the full address it ended at.
    EXPECT_EQ(followed.finalUrl, server.url("/new"));

    request.followRedirects = false;
    HttpResponse stopped = sendAndWait(request);
    EXPECT_EQ(stopped.status, 302);
    EXPECT_EQ(stopped.header("Location"), "/new");
}

TEST_F(Http, a_refused_connection_is_a_failure_with_no_status) {
    HttpRequest request;
    request.url = closedAddress();
    HttpResponse answer = sendAndWait(request);
    EXPECT_FALSE(answer.transportOk());
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}

TEST_F(Http, requests_that_could_change_their_own_meaning_never_leave) {
    auto make = [](std::string url, Headers headers = {}, std::string method = "GET") {
        HttpRequest request;
        request.url = std::move(url);
        request.headers = std::move(headers);
        request.method = std::move(method);
        return request;
    };
    struct Case {
        const char* what;
        HttpRequest request;
    };
    std::vector<Case> cases = {
        {"line break in a header", make(server.url("/echo"), {{"X-Sahm", "a\r\nX-Admin: 1"}})},
        {"colon in a header name", make(server.url("/echo"), {{"X-A:b", "c"}})},
        {"request line in a method", make(server.url("/echo"), {}, "GET / HTTP/1.1\r\n")},
        {"local file scheme", make("file:///etc/passwd")},
        {"no address", make("")},
        {"line break in the address", make(server.url("/echo\r\nX-Admin: 1"))},
    };
    for (auto& c : cases) {
        HttpResponse answer = sendAndWait(c.request);
        EXPECT_FALSE(answer.transportOk()) << c.what;
        EXPECT_EQ(answer.status, 0) << c.what;
    }
    // The status checks alone would not show whether something was sent; the server's own count
    // proves that none of these requests reached it.
    EXPECT_EQ(requestsSeen.load(), 0);
}

TEST_F(Http, fetch_waits_on_a_service_thread_and_refuses_inside_a_completion) {
    HttpRequest request;
    request.url = server.url("/new");
    HttpResponse answer;
    // The main thread sits in join() and drains nothing, so fetch() has to finish without the
    // frame queue or this would hang.
    std::thread service([&] { answer = client.fetch(request); });
    service.join();
    EXPECT_EQ(answer.body, "moved here");

    std::promise<HttpResponse> inner;
    // This completion runs without a drain as well. The fetch inside it must return a failure at
    // once instead of waiting.
    client.sendOnWorker(request, [&](HttpResponse) { inner.set_value(client.fetch(request)); });
    auto future = inner.get_future();
    // Guards the get() below, which would block without limit if the promise were never set.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(future.get().transportOk());
}

TEST_F(Http, secrets_in_a_failed_address_stay_out_of_the_log) {
    LogCapture log;
    HttpRequest request;
    // closedAddress() ends in a slash, so the path is added without one. The dots in the second
    // value check that masking runs up to the next &.
    request.url = closedAddress() + "v1/accounts?key=AIzaSECRET&auth=tok.en.SECRET&page=2";
    sendAndWait(request);
    // Without this, an empty log would pass the check that no secret appears.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_FALSE(log.contains("SECRET"));
    EXPECT_TRUE(log.contains("key=***&auth=***&page=2"));
}

TEST_F(Http, stopping_with_requests_in_flight_drops_them_quietly) {
    bool called = false;
    {
        HttpClient shortLived;
        HttpRequest request;
        request.url = server.url("/slow");
        shortLived.send(request, [&](HttpResponse) { called = true; });
        // Gives the request time to get under way; /slow answers after 1200 ms, so the client is
        // destroyed with it still open.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Runs whatever the destroyed client may have left in the queue, so a late callback would be
    // caught here.
    completions().drain();
    EXPECT_FALSE(called);
}

}  // namespace
