/*
 * Runs downloads and the connection check against a local server whose routes give a small
 * picture, an oversized one, a large page and two error statuses. The helpers picture() and
 * connected() start a request, drain the frame queue until the callback has stored its result, and
 * return it, so the tests read as plain calls.
 */
#include "platform/net/ConnectionCheck.h"
#include "platform/net/Download.h"

#include "platform/net/TestServer.h"

#include <gtest/gtest.h>

using namespace sahm::net;
using sahm::testing::closedAddress;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        server.http.Get("/face.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0'), "image/png");
        });
        // One byte over the limit, the smallest body that has to be refused.
        server.http.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(pictureLimitBytes + 1, 'p'), "image/png");
        });
        server.http.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server.http.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.http.Get("/up", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3 * 1024 * 1024, 'h'), "text/html");
        });
        server.start();
    }

    DownloadResult picture(const std::string& path) {
        std::optional<DownloadResult> result;
        downloadPicture(server.url(path), [&](DownloadResult r) { result = std::move(r); }, client);
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        // If no answer came in time the expectation above has already failed, and the default
        // result lets the test go on without reading an empty optional.
        return result.value_or(DownloadResult{});
    }

    std::optional<bool> connected(const std::string& address) {
        std::optional<bool> result;
        // The ConnectionCheck is a temporary that is gone when this statement ends, so the answer
        // must arrive without it. The optional tells "no answer yet" apart from false.
        ConnectionCheck(address, client).check([&](bool up) { result = up; });
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        return result;
    }

    TestServer server;
    // Declared after the server and so destroyed before it, which ends the client while the server
    // still runs.
    HttpClient client;
};

TEST_F(Downloads, a_picture_comes_whole_within_its_limit_and_fails_past_it) {
    DownloadResult face = picture("/face.png");
    EXPECT_TRUE(face.ok);
    // The 8 signature bytes plus 100 zero bytes; the download does not need them to decode as a
    // picture.
    EXPECT_EQ(face.bytes.size(), 108u);

    DownloadResult huge = picture("/huge.png");
    EXPECT_FALSE(huge.ok);
    EXPECT_TRUE(huge.bytes.empty());
    EXPECT_EQ(huge.error, "answer larger than 5242880 bytes");

    DownloadResult missing = picture("/gone");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "HTTP 404");
}

TEST_F(Downloads, a_plain_file_arrives_as_served) {
    std::optional<DownloadResult> result;
    downloadFile(server.url("/up"), [&](DownloadResult r) { result = std::move(r); }, client);
    // An ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->bytes.size(), 3u * 1024 * 1024);
}

TEST_F(Downloads, the_connection_check_is_true_only_for_an_answer_without_error) {
    // A large page still counts: the check never keeps the body.
    EXPECT_EQ(connected(server.url("/up")), true);
    // The server was reached here and for the 404, yet an error status still counts as not
    // connected.
    EXPECT_EQ(connected(server.url("/broken")), false);
    EXPECT_EQ(connected(server.url("/gone")), false);
    EXPECT_EQ(connected(closedAddress()), false);
    EXPECT_EQ(connected(""), false);
}

}  // namespace
