/*
 * Talks to the loopback listener over raw sockets, so the tests control each byte of a request and
 * see the exact status line. A test starts the listener, takes the port from its redirect address,
 * sends requests as a browser would and then collects the decoded answer with wait(). The requests
 * are answered before wait() is called, so the listener must work in the background and keep its
 * answer until asked.
 */
#include "platform/signin/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using namespace sahm::signin;

namespace {

// The caller owns the returned descriptor and closes it; -1 means that nothing is left open.
int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Sends one request and returns the whole answer (the listener closes after it).
std::string exchange(int port, const std::string& request) {
    const int s = connectTo(port);
    // An empty answer makes the caller's status comparison fail instead of throwing.
    if (s < 0) return {};
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // An answer may come in pieces; recv returns 0 once the listener closes, which ends the loop.
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(s);
    return answer;
}

int portOf(const std::string& uri) { return std::stoi(uri.substr(uri.rfind(':') + 1)); }

}  // namespace

TEST(LoopbackRedirect, answers_each_request_while_a_silent_connection_waits_and_decodes_the_code) {
    // The percent sign must travel as "st%25ate", so the state matches only if it is decoded
    // before it is compared.
    LoopbackRedirect redirect("st%ate");
    ASSERT_TRUE(redirect.start());
    const int port = portOf(redirect.redirectUri());
    // A browser opens connections ahead of need and may send nothing on them.
    const int silent = connectTo(port);
    // Held open to the end, so a listener that finished one connection before taking the next
    // would stall here.
    ASSERT_GE(silent, 0);

    struct Case {
        std::string request;
        std::string status;
    };
    // A wrong path, a wrong method and a wrong state come first; none of them may use up the wait
    // for the real redirect.
    for (const Case& c : {Case{"GET /other?state=st%25ate&code=x HTTP/1.1\r\nHost: a\r\n\r\n", "404"},
                          Case{"POST /signin?state=st%25ate&code=x HTTP/1.1\r\n\r\n", "404"},
                          Case{"GET /signin?state=forged&code=x HTTP/1.1\r\n\r\n", "400"},
                          Case{"GET /signin?code=4%2F0A+b&state=st%25ate HTTP/1.1\r\nHost: a\r\n\r\n", "200"}}) {
        const std::string answer = exchange(port, c.request);
        // Twelve characters cover "HTTP/1.1 " and the three-digit status.
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << c.request;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    }
    const RedirectAnswer answer = redirect.wait(std::chrono::seconds(5));
    EXPECT_EQ(answer.kind, RedirectAnswer::Kind::Code);
    // %2F becomes a slash and the plus sign a space.
    EXPECT_EQ(answer.code, "4/0A b");
    ::close(silent);
}

TEST(LoopbackRedirect, an_error_redirect_carries_its_reason_and_an_oversized_request_is_refused) {
    LoopbackRedirect redirect("s");
    ASSERT_TRUE(redirect.start());
    const int port = portOf(redirect.redirectUri());
    // Just over the limit, so the listener has read all of it when it answers.
    const std::string huge = "GET /signin?state=s&code=" + std::string(16500, 'x');
    // The request is 16525 bytes and has no blank line to end its headers, so only its size can
    // bring an answer. Closing a socket with unread bytes may reset the connection and lose that
    // answer.
    EXPECT_EQ(exchange(port, huge).substr(0, 12), "HTTP/1.1 431");
    // An error redirect with the right state is a valid answer, so the browser gets 200, and the
    // refusal before it has not stopped the listener.
    EXPECT_EQ(exchange(port, "GET /signin?state=s&error=access_denied&error_description=no+thanks HTTP/1.1\r\n\r\n")
                  .substr(0, 12),
              "HTTP/1.1 200");
    const RedirectAnswer answer = redirect.wait(std::chrono::seconds(5));
    EXPECT_EQ(answer.kind, RedirectAnswer::Kind::Error);
    EXPECT_EQ(answer.error, "access_denied");
    EXPECT_EQ(answer.description, "no thanks");
}
