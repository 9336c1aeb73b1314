// sahm-db on loopback: write-to-notice latency and writes per second with 10, 100 and 1000 streaming
// clients, and a write/read mix against firebase-server for a ratio.
#include "server/SahmDbProcess.h"

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/uio.h>
#include <unistd.h>
#include <thread>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace sahm::testing;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A room of ten players, about 1.5 KB as the game writes it; `seq` marks it.
std::string roomJson(int seq) {
    std::string players;
    for (int i = 0; i < 10; ++i) {
        // Each player's score comes from `seq` as well, so two rooms in a row differ in more than
        // the count. With seq 38 the ten scores run 38, 39, 0, 1 and on to 7.
        players += (i ? "," : "") + std::string(R"({"Name":"player)") + std::to_string(i) +
                   R"(","Time":"05/03/2025/14:07","TotalCharacters":40,"TotalCorrectCharacters":)" +
                   std::to_string((seq + i) % 40) + "}";
    }
    // `playersCount` stands last in `roomInfo`, both as written here and in key order (capitals
    // sort before small letters), so its number is followed by a closing brace. The markers rely
    // on that brace: the one for room 1 ends in `1}` and cannot match inside the text of room 12.
    return R"({"roomInfo":{"Name":"Bench","Admin":"player0","MaxPlayers":30,"playersCount":)" + std::to_string(seq) +
           R"(},"chabaka_Proposed":{"Level_Number":2,"Chabaka_Number":17,"Total":40},"players":[)" + players +
           R"(],"player_Winer":{"onbe_player_finished":false,"WinerName":"","WinerScore":0,"Time":""}})";
}

// The marker a notice of room `seq` carries, as the server writes it (keys in key order).
std::string markerOf(int seq) { return "\"playersCount\":" + std::to_string(seq) + "}"; }

// One blocking HTTP/1.1 connection kept alive across requests.
class HttpLink {
public:
    // A failed connect does not show here. It leaves fd_ at -1, and each later request then
    // returns -1.
    explicit HttpLink(int port) : port_(port) { open(); }
    ~HttpLink() {
        if (fd_ >= 0) ::close(fd_);
    }

    // The status, or -1 when the connection failed.
    int request(const std::string& method, const std::string& target, const std::string& body) {
        // Content-Length goes out for a GET too, as 0 for its empty body. Headers and body are
        // joined into one string, so they go to the socket together.
        std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!sendAll(text)) return -1;
        return readResponse();
    }

private:
    void open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // With fd_ back at -1, neither the destructor nor sendAll touches the closed descriptor.
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // TCP_NODELAY turns off Nagle's algorithm. Otherwise the short last segment of a request
        // could wait for an acknowledgement and add that delay to the measured time.
        int one = 1;
        if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool sendAll(const std::string& text) {
        size_t sent = 0;
        while (fd_ >= 0 && sent < text.size()) {
            // send may take only part of the text, so the loop goes on from `sent`. MSG_NOSIGNAL
            // makes a connection closed by the peer an error return here instead of a SIGPIPE that
            // would end the benchmark.
            ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        // Without a socket the loop above never runs, so this test is what reports the failure.
        return fd_ >= 0;
    }
    bool fill() {
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // 0 means the server closed the connection and a negative value means an error; both end
        // the response being read.
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // Gives the next line without its CRLF and removes both from buffer_. Bytes received past the
    // line stay there for the next call to line or take.
    bool line(std::string& out) {
        size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            if (!fill()) return false;
        }
        out = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
    }
    // Drops `bytes` bytes of a body, receiving until that many are there. The content is not kept,
    // because the callers look at the status alone.
    bool take(size_t bytes) {
        while (buffer_.size() < bytes) {
            if (!fill()) return false;
        }
        buffer_.erase(0, bytes);
        return true;
    }
    // Reads the response through to its end, body included. On a connection kept alive, bytes left
    // over would be taken for the status line of the next response.
    int readResponse() {
        std::string status, header;
        if (!line(status)) return -1;
        size_t length = 0;
        bool chunked = false;
        while (line(header) && !header.empty()) {
            std::string lower = header;
            // Header names may come in any case, so the comparison is made on a copy in lower
            // case.
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            // 15 is the length of "content-length:", and stoul skips the space that follows it.
            if (lower.rfind("content-length:", 0) == 0) length = std::stoul(lower.substr(15));
            if (lower.rfind("transfer-encoding:", 0) == 0 && lower.find("chunked") != std::string::npos) chunked = true;
        }
        if (chunked) {
            for (;;) {
                std::string size;
                if (!line(size)) return -1;
                // A chunk starts with its size in hexadecimal: a line "1a" means 26 bytes of data,
                // so 28 are taken with the CRLF after them. The last chunk has size 0, and its
                // CRLF is taken as well before the loop ends.
                size_t n = std::stoul(size, nullptr, 16);
                if (!take(n + 2)) return -1;
                if (n == 0) break;
            }
        } else if (!take(length)) {
            return -1;
        }
        // In "HTTP/1.1 200 OK" the code starts at index 9 and atoi stops at the space after it. A
        // line of 12 characters or fewer gives -1.
        return status.size() > 12 ? std::atoi(status.c_str() + 9) : -1;
    }

    int port_;
    int fd_ = -1;
    // Bytes received and not yet used. It lives as long as the connection, since one recv can
    // bring the end of one part and the start of the next.
    std::string buffer_;
};

// The servers under test, started once for the whole run.
struct Servers {
    std::string folder;
    // Null when sahm-db did not start. Benchmarks that use this server test the pointer and skip
    // themselves.
    std::unique_ptr<SahmDb> sahm;
    // Null when node or firebase-server is missing, or when the server did not answer in time; its
    // benchmarks are then skipped and the others still run.
    std::unique_ptr<ServerProcess> firebase;
    int firebasePort = 0;

    Servers() {
        // Done before a server starts or a stream opens: a fleet of 1000 clients holds one
        // descriptor in this process for each stream.
        raiseDescriptorLimit();
        // The process id in the name keeps two runs at the same time out of each other's data.
        folder = (std::filesystem::temp_directory_path() / ("sahm-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        // firebase-server checks no access rules, so neither does sahm-db here.
        std::ofstream(folder + "/open.rules.json") << R"({"rules": {".read": true, ".write": true}})";
        sahm = std::make_unique<SahmDb>(std::string(SAHM_BINARY_DIR) + "/server/sahm-db", folder + "/data",
                                        std::vector<std::string>{"--rules", folder + "/open.rules.json"});
        if (!sahm->start()) sahm.reset();
        std::string tools = std::string(SAHM_SOURCE_DIR) + "/tools/interop/node_modules/.bin/firebase-server";
        if (std::system("command -v node >/dev/null 2>&1") == 0 && std::filesystem::exists(tools)) {
            firebasePort = freeLoopbackPort();
            firebase = std::make_unique<ServerProcess>(
                std::vector<std::string>{"node", tools, "-e", "-a", "127.0.0.1", "-p", std::to_string(firebasePort)},
                folder + "/firebase-server.log");
            firebase->launch();
            // The port is tried every 50 ms for up to 15 seconds. The loop also ends when the time
            // is up, so the port is asked once more below to tell the two cases apart.
            auto deadline = SteadyClock::now() + std::chrono::seconds(15);
            while (!portAnswers(firebasePort) && SteadyClock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!portAnswers(firebasePort)) firebase.reset();
        }
    }
    ~Servers() {
        // Both servers go before the folder that holds their data and log. Left to the members'
        // own destructors, they would go only after remove_all had run.
        sahm.reset();
        firebase.reset();
        std::filesystem::remove_all(folder);
    }
};

// The servers start at the first call and stop when the process exits. A benchmark calls this
// before its timed loop, so the start is not measured, and a run filtered to benchmarks that never
// call it starts none.
Servers& servers() {
    static Servers running;
    return running;
}

// Streaming clients of one node on two threads of their own, each noting when
// the room of the awaited sequence number reaches it.
class Fleet {
public:
    // Connects every client and sends its request from the calling thread, then starts the reads
    // and the two threads that serve them. It returns once each client has its first put event or
    // 30 seconds have passed; ready() tells which. The work guard keeps run() from returning while
    // no operation is pending.
    Fleet(int port, int count, const std::string& target) : work_(asio::make_work_guard(io_)) {
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>(io_);
            client->socket.connect(endpoint);
            asio::write(client->socket, asio::buffer(request));
            clients_.push_back(std::move(client));
        }
        // The reads begin before the threads do, so no handler runs while clients_ is still being
        // filled. Each handler keeps a reference to its Client, which stays put because the vector
        // holds pointers.
        for (auto& client : clients_) read(*client);
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
        std::unique_lock lock(mutex_);
        ready_ = cv_.wait_for(lock, std::chrono::seconds(30), [&] { return primed_ == count; });
    }
    // Closing a socket ends its pending read with an error, after which `read` starts no other.
    // The close is posted to the client's own strand because a socket must not be used from two
    // threads at once.
    ~Fleet() {
        for (auto& client : clients_) {
            asio::post(client->socket.get_executor(), [c = client.get()] {
                boost::system::error_code ec;
                c->socket.close(ec);
            });
        }
        // Without this the guard would keep run() going and the joins below would never return.
        work_.reset();
        for (auto& t : threads_) t.join();
    }

    bool ready() const { return ready_; }

    // Must be called before the write it belongs to: a notice that arrived while the old marker
    // was still set would not be counted. One sequence number is awaited at a time, so waitAll
    // comes before the next call.
    void expect(int seq) {
        std::lock_guard lock(mutex_);
        seq_ = seq;
        marker_ = markerOf(seq);
        received_ = 0;
        sentAt_ = SteadyClock::now();
    }
    // False when some client has not seen the marker within 30 seconds.
    bool waitAll() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return received_ == static_cast<int>(clients_.size()); });
    }
    // Handed out without the mutex, so it is for use once waitAll has returned and no more notices
    // are counted.
    std::vector<double>& latencies() { return latencies_; }

private:
    struct Client {
        // The strand runs the handlers of one client one after another, though two threads serve
        // the context. So `tail` and `buffer` need no lock.
        explicit Client(asio::io_context& io) : socket(asio::make_strand(io)) {}
        tcp::socket socket;
        std::array<char, 65536> buffer{};
        // The end of what was read so far, cut to 64 bytes after each read. That is ample for a
        // marker of at most 26: 15 for the quoted key and colon, up to ten digits and the brace.
        std::string tail;
        bool primed = false;
        // The last sequence number this client counted.
        int seen = -1;
    };

    // Reads once and, when the bytes are handled, calls itself again, so each client has one read
    // pending at a time. The chain ends at the first error, which is also how the destructor stops
    // it.
    void read(Client& client) {
        client.socket.async_read_some(asio::buffer(client.buffer), [this, &client](boost::system::error_code ec, size_t n) {
            if (ec) return;
            client.tail.append(client.buffer.data(), n);
            // Handlers of different clients run on both threads, and the counters, the marker and
            // the latencies are shared between them and the waiting benchmark thread.
            std::lock_guard lock(mutex_);
            if (!client.primed && client.tail.find("event: put") != std::string::npos) {
                client.primed = true;
                ++primed_;
                cv_.notify_all();
            }
            // `seen` stops a client from counting a notice twice while its marker is still in the
            // tail. The test for an empty marker is needed because find("") matches at 0: a fleet
            // that was never given a number would otherwise count any data at all.
            if (client.seen != seq_ && !marker_.empty() && client.tail.find(marker_) != std::string::npos) {
                client.seen = seq_;
                latencies_.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sentAt_).count());
                ++received_;
                cv_.notify_all();
            }
            // Keep enough for a marker cut between two reads.
            if (client.tail.size() > 64) client.tail.erase(0, client.tail.size() - 64);
            // Called with the mutex still held. That cannot deadlock, since asio never runs a
            // handler from inside the call that starts the operation.
            read(client);
        });
    }

    // Declared first and so destroyed last: the sockets in clients_ belong to this context and
    // must go before it.
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int primed_ = 0;
    bool ready_ = false;
    int seq_ = -1;
    std::string marker_;
    int received_ = 0;
    SteadyClock::time_point sentAt_;
    std::vector<double> latencies_;
};

// Shared by all the benchmarks and their writer threads, so no two writes that draw from it carry
// the same number in one run.
std::atomic<int> nextSeq{1};

// Takes a copy, so sorting leaves the caller's order alone. The index is p times the count,
// rounded down and held to the last element: ten values at 0.99 give 9.9, so index 9, the largest.
// No values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

// One room written, timed until each of `clients` streams of the lobby has it.
void writeToNotice(benchmark::State& state, int port, int clients) {
    // The streams are on the lobby while the writes go to a room below it, so each notice is about
    // a descendant of the watched node.
    Fleet fleet(port, clients, "/Lobby5.json");
    if (!fleet.ready()) {
        state.SkipWithError("the streams did not open");
        return;
    }
    HttpLink writer(port);
    for (auto _ : state) {
        int seq = nextSeq++;
        std::string body = roomJson(seq);
        // The clock starts after the body is built, so building it is not counted.
        auto start = SteadyClock::now();
        fleet.expect(seq);
        // The PUT is answered first and the notices awaited after, so an iteration lasts until
        // both the answer and the last notice are in.
        if (writer.request("PUT", "/Lobby5/Bench/Game.json", body) != 200 || !fleet.waitAll()) {
            state.SkipWithError("a write or its notices did not arrive");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
    }
    // The percentiles are over single notices, not iterations: 200 writes to 10 clients give 2000
    // values.
    state.counters["p50_ms"] = percentile(fleet.latencies(), 0.50);
    state.counters["p99_ms"] = percentile(fleet.latencies(), 0.99);
    state.counters["notices"] = static_cast<double>(fleet.latencies().size());
}

void BM_SahmDbWriteToNotice(benchmark::State& state) {
    auto& s = servers();
    if (!s.sahm) {
        state.SkipWithError("sahm-db did not start");
        return;
    }
    writeToNotice(state, s.sahm->port(), static_cast<int>(state.range(0)));
}
// UseManualTime makes the library take the times given to SetIterationTime in place of its own
// clock around the loop body.
BENCHMARK(BM_SahmDbWriteToNotice)->Arg(10)->Arg(100)->Arg(1000)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Four players write their rooms as fast as they are answered while every
// client streams the lobby, so each write also goes out to all of them.
void BM_SahmDbWritesPerSecond(benchmark::State& state) {
    auto& s = servers();
    if (!s.sahm) {
        state.SkipWithError("sahm-db did not start");
        return;
    }
    int clients = static_cast<int>(state.range(0));
    // `expect` is never called on this fleet, so its marker stays empty and its clients only read
    // what arrives, which keeps the streams flowing.
    Fleet fleet(s.sahm->port(), clients, "/Lobby5.json");
    if (!fleet.ready()) {
        state.SkipWithError("the streams did not open");
        return;
    }
    constexpr int writers = 4;
    // Four writers make 1000 writes in all, or 400 with 1000 clients, where each write goes out to
    // that many streams.
    const int perWriter = clients >= 1000 ? 100 : 250;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            // `w` is captured by value because the loop changes it while the threads run. Each
            // thread opens a connection of its own, so the connects are part of the measured time.
            threads.emplace_back([&, w] {
                HttpLink link(s.sahm->port());
                for (int i = 0; i < perWriter; ++i) {
                    if (link.request("PUT", "/Lobby5/Writer" + std::to_string(w) + "/Game.json", roomJson(nextSeq++)) != 200) ++failures;
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    if (failures) state.SkipWithError("some writes failed");
    // An item is one write, however many notices it caused.
    state.SetItemsProcessed(state.iterations() * writers * perWriter);
}
// The work is done by other threads while this one waits in join, so the rate has to come from
// wall-clock time and not from this thread's CPU time.
BENCHMARK(BM_SahmDbWritesPerSecond)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The game's own rhythm on one connection: write a room, read it back.
void writeReadMix(benchmark::State& state, int port) {
    HttpLink link(port);
    for (auto _ : state) {
        // The read is sent only when the write was answered with 200, and either failure ends the
        // benchmark.
        if (link.request("PUT", "/Lobby5/Mix/Game.json", roomJson(nextSeq++)) != 200 ||
            link.request("GET", "/Lobby5/Mix/Game.json", "") != 200) {
            state.SkipWithError("a request failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_MixSahmDb(benchmark::State& state) {
    if (!servers().sahm) {
        state.SkipWithError("sahm-db did not start");
        return;
    }
    writeReadMix(state, servers().sahm->port());
}
BENCHMARK(BM_MixSahmDb)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MixFirebaseServer(benchmark::State& state) {
    if (!servers().firebase) {
        state.SkipWithError("firebase-server is not installed (npm ci in tools/interop)");
        return;
    }
    writeReadMix(state, servers().firebasePort);
}
BENCHMARK(BM_MixFirebaseServer)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Requests per second over `connections` connections at once, each on a room
// of its own: PUTs alone, or the game's PUT-then-GET rhythm.
void throughput(benchmark::State& state, int port, bool mix) {
    const int connections = static_cast<int>(state.range(0));
    // One connection makes 2000 rounds; sixteen make 500 each, 8000 together. With `mix` a round
    // is two requests, which the item count below doubles for.
    const int perConnection = connections == 1 ? 2000 : 500;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < connections; ++c) {
            threads.emplace_back([&, c] {
                HttpLink link(port);
                std::string target = "/Lobby5/T" + std::to_string(c) + "/Game.json";
                for (int i = 0; i < perConnection; ++i) {
                    if (link.request("PUT", target, roomJson(nextSeq++)) != 200) ++failures;
                    // The GET is sent even when the PUT before it failed, and each failure is
                    // counted by itself.
                    if (mix && link.request("GET", target, "") != 200) ++failures;
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    if (failures) state.SkipWithError("some requests failed");
    state.SetItemsProcessed(state.iterations() * connections * perConnection * (mix ? 2 : 1));
}

void BM_PutSahmDb(benchmark::State& state) {
    if (!servers().sahm) return state.SkipWithError("sahm-db did not start");
    throughput(state, servers().sahm->port(), false);
}
void BM_PutFirebaseServer(benchmark::State& state) {
    if (!servers().firebase) return state.SkipWithError("firebase-server is not installed (npm ci in tools/interop)");
    throughput(state, servers().firebasePort, false);
}
void BM_MixSahmDbConnections(benchmark::State& state) {
    if (!servers().sahm) return state.SkipWithError("sahm-db did not start");
    throughput(state, servers().sahm->port(), true);
}
void BM_MixFirebaseServerConnections(benchmark::State& state) {
    if (!servers().firebase) return state.SkipWithError("firebase-server is not installed (npm ci in tools/interop)");
    throughput(state, servers().firebasePort, true);
}
// Each pair runs back to back, so load on the machine hits both alike.
BENCHMARK(BM_PutSahmDb)->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutFirebaseServer)->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSahmDbConnections)->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFirebaseServerConnections)->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Opening a stream on a node of N children (about 100 bytes each): from the
// request to the end of its first event, the whole node. Linear in N when the
// time per child stays flat from 1,000 to 10,000.
void BM_OpenStreamOnChildren(benchmark::State& state) {
    auto& s = servers();
    if (!s.sahm) return state.SkipWithError("sahm-db did not start");
    const int children = static_cast<int>(state.range(0));
    // The count is part of the name, so the runs with 1,000 and 10,000 children write separate
    // nodes.
    const std::string node = "/Lobby5/Wide" + std::to_string(children);
    {
        std::string body = "{";
        for (int i = 0; i < children; ++i) {
            body += (i ? "," : "") + std::string("\"player") + std::to_string(i) +
                    R"(":{"Name":"player name here","Time":"05/03/2025/14:07","TotalCorrectCharacters":)" +
                    std::to_string(i % 40) + "}";
        }
        body += "}";
        // This connection closes with the block, before the timed loop opens its streams.
        HttpLink link(s.sahm->port());
        if (link.request("PUT", node + ".json", body) != 200) return state.SkipWithError("the node could not be written");
    }
    std::string request = "GET " + node + ".json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    for (auto _ : state) {
        // Each iteration opens a new socket, because a stream never ends its response and so
        // cannot serve a second request. The connect is therefore part of the time.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(s.sahm->port()));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            ::close(fd);
            return state.SkipWithError("the stream did not open");
        }
        std::string got;
        char buffer[65536];
        // The first event ends with the blank line after its data.
        while (got.find("}\n\n") == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        benchmark::DoNotOptimize(got);
    }
    // Counting children as items gives a rate that can be compared between the two sizes.
    state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_OpenStreamOnChildren)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// What it costs that a read never shows a write before it is on disk: GET
// latency on one connection, alone (arg 0) and while four other connections
// write as fast as they are answered (arg 1), when each read waits for the
// flush of the writes it saw.
void BM_SahmDbReadLatency(benchmark::State& state) {
    auto& s = servers();
    if (!s.sahm) return state.SkipWithError("sahm-db did not start");
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // With arg 0 the loop makes no threads and the reader has the server to itself.
    for (int w = 0; w < (state.range(0) ? 4 : 0); ++w) {
        writers.emplace_back([&, w] {
            HttpLink link(s.sahm->port());
            while (!stop) link.request("PUT", "/Lobby5/ReadLoad" + std::to_string(w) + "/Game.json", roomJson(nextSeq++));
        });
    }
    HttpLink reader(s.sahm->port());
    // Puts a room in place before the timed loop, so the GETs have one to return. The background
    // writers use other rooms.
    reader.request("PUT", "/Lobby5/ReadMe/Game.json", roomJson(0));
    std::vector<double> latencies;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        if (reader.request("GET", "/Lobby5/ReadMe/Game.json", "") != 200) {
            state.SkipWithError("a read failed");
            // Leaves the loop but not the function: the writers must still be stopped and joined,
            // as destroying a running std::thread ends the process.
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    // Set before the joins; each writer sees it after the request it is in.
    stop = true;
    for (auto& t : writers) t.join();
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_SahmDbReadLatency)->Arg(0)->Arg(1)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor of a notice: the same bytes sahm-db sends for one room, written to
// as many plain loopback sockets by as many threads as sahm-db serves with,
// and read by the same streaming clients.
class PlainFanOut {
public:
    // Port 0 lets the system choose a free port. The acceptor listens before the constructor
    // returns, so a Fleet can connect at once while the thread takes the connections one by one.
    explicit PlainFanOut(int count) : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        accepting_ = std::thread([this, count] {
            for (int i = 0; i < count; ++i) {
                tcp::socket socket(io_);
                boost::system::error_code ec;
                acceptor_.accept(socket, ec);
                if (ec) return;
                socket.set_option(tcp::no_delay(true), ec);
                asio::streambuf request;
                asio::read_until(socket, request, "\r\n\r\n", ec);
                std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
                // The first event only has to contain "event: put", which is what makes a Fleet
                // client count as primed.
                std::string first = "event: put\ndata: {}\n\n";
                head += framed(first);
                asio::write(socket, asio::buffer(head), ec);
                std::lock_guard lock(mutex_);
                // `release` takes the descriptor out of the asio socket without closing it. From
                // here on sockets_ owns it, and the destructor closes it.
                sockets_.push_back(socket.release());
            }
        });
    }
    ~PlainFanOut() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so that a kept thread cannot test the flag, find it false and go
            // to sleep just after the notification.
            stopping_ = true;
        }
        turn_.notify_all();
        // The kept threads are joined before the descriptors are closed, so none sends on a number
        // that is closed or already used again.
        for (auto& t : kept_) t.join();
        boost::system::error_code ec;
        acceptor_.close(ec);
        if (accepting_.joinable()) accepting_.join();
        for (int fd : sockets_) ::close(fd);
    }
    int port() const { return acceptor_.local_endpoint().port(); }

    // Wraps an event as one HTTP chunk: size in hexadecimal, CRLF, data, CRLF. The opening event
    // above is 21 bytes long, so it gets the size line "15".
    static std::string framed(const std::string& event) {
        char size[24];
        int n = std::snprintf(size, sizeof size, "%zx\r\n", event.size());
        return std::string(size, static_cast<size_t>(n)) + event + "\r\n";
    }

    void send(const std::string& bytes, int threads) {
        std::vector<std::thread> senders;
        // Rounded up so that no socket is left over: 1000 sockets for 3 threads give 334, 334 and
        // 332. The `min` in the loop cuts the last share short.
        size_t share = (sockets_.size() + threads - 1) / threads;
        for (int t = 0; t < threads; ++t) {
            senders.emplace_back([&, t] {
                for (size_t i = t * share; i < std::min(sockets_.size(), (t + 1) * share); ++i) {
                    ::send(sockets_[i], bytes.data(), bytes.size(), MSG_NOSIGNAL);
                }
            });
        }
        // The threads use `bytes` and `share` by reference, so they must end before this returns.
        for (auto& s : senders) s.join();
    }

    // The same from `threads` threads kept running, as a server's are: each
    // waits for the next notice and sends its share of the sockets.
    void sendFromKeptThreads(const std::string& bytes, int threads) {
        std::unique_lock lock(mutex_);
        // The threads are made at the first call, with the thread count and the share of that
        // moment. Later calls reuse them, so the sockets have to be in place before the first one.
        if (kept_.empty()) {
            size_t share = (sockets_.size() + threads - 1) / threads;
            for (int t = 0; t < threads; ++t) {
                kept_.emplace_back([this, t, share] {
                    // Starts at 0 while the first notice raises generation_ to 1, so a thread that
                    // gets going late still finds that notice waiting.
                    uint64_t seen = 0;
                    for (;;) {
                        const std::string* sending;
                        {
                            std::unique_lock wait(mutex_);
                            // Comparing generations rather than trusting the wake-up means a
                            // spurious wake sends nothing, and a notice announced while the thread
                            // was still busy is not missed.
                            turn_.wait(wait, [&] { return stopping_ || generation_ != seen; });
                            if (stopping_) return;
                            seen = generation_;
                            // Only the address is taken under the lock. The sends run outside it,
                            // so the threads work at the same time.
                            sending = &bytes_;
                        }
                        for (size_t i = t * share; i < std::min(sockets_.size(), (t + 1) * share); ++i) {
                            ::send(sockets_[i], sending->data(), sending->size(), MSG_NOSIGNAL);
                        }
                    }
                });
            }
        }
        // The last notice has reached every reader, so no thread still sends it.
        bytes_ = bytes;
        ++generation_;
        // Unlocked before the notification, so the woken threads do not run straight into a held
        // mutex.
        lock.unlock();
        turn_.notify_all();
    }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread accepting_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> kept_;
    std::condition_variable turn_;
    std::string bytes_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

// Arg 1: the senders are threads kept running (the stricter floor); 0: a thread each per notice.
void BM_PlainSocketFloorToNotice(benchmark::State& state) {
    int clients = static_cast<int>(state.range(0));
    bool kept = state.range(1) != 0;
    // Declared before the fleet and so destroyed after it: the clients are gone before the server
    // side closes its sockets.
    PlainFanOut floor(clients);
    Fleet fleet(floor.port(), clients, "/Lobby5.json");
    if (!fleet.ready()) return state.SkipWithError("the sockets did not open");
    // A quarter of the hardware threads, held between 2 and 4: 8 give 2, 12 give 3 and 32 give 4.
    // An unknown count is reported as 0 and gives 2.
    int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 2, 4);
    for (auto _ : state) {
        int seq = nextSeq++;
        // What sahm-db writes to a stream of the lobby for this room.
        std::string event = "event: put\ndata: {\"path\":\"/Bench/Game\",\"data\":" + roomJson(seq) + "}\n\n";
        // Event and chunk are built before the clock starts, so the floor holds only sending and
        // reading.
        std::string bytes = PlainFanOut::framed(event);
        auto start = SteadyClock::now();
        fleet.expect(seq);
        if (kept) floor.sendFromKeptThreads(bytes, threads);
        else floor.send(bytes, threads);
        if (!fleet.waitAll()) return state.SkipWithError("the notices did not arrive");
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
    }
    state.counters["p50_ms"] = percentile(fleet.latencies(), 0.50);
    state.counters["p99_ms"] = percentile(fleet.latencies(), 0.99);
}
BENCHMARK(BM_PlainSocketFloorToNotice)->Args({1000, 0})->Args({1000, 1})->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 1,000 streams from a sahm-db of its own serving on 1, 2 or 4
// threads (--threads), to choose the default by the core count.
void BM_SahmDbWriteToNoticeByThreads(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(0));
    // Lies inside the shared folder and is removed with it at exit. This server is a local and
    // stops when the function returns, well before that.
    const std::string folder = servers().folder + "/threads-" + threads;
    SahmDb db(std::string(SAHM_BINARY_DIR) + "/server/sahm-db", folder,
              std::vector<std::string>{"--rules", servers().folder + "/open.rules.json", "--threads", threads});
    if (!db.start()) return state.SkipWithError("sahm-db did not start");
    writeToNotice(state, db.port(), 1000);
}
BENCHMARK(BM_SahmDbWriteToNoticeByThreads)->Arg(1)->Arg(2)->Arg(4)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// What one durable journal line costs on the disk the benchmark runs on: a
// 1.4 KB line appended then fdatasync (the file grows, so its size and extents
// go to disk too), against the same line written over bytes zeroed and
// flushed beforehand (only the data goes), and that write made durable by
// itself (RWF_DSYNC: one system call), as sahm-db's journal does now.
enum class Flush { Appended, OverZeros, OverZerosDsync };
void journalFlush(benchmark::State& state, Flush how) {
    const bool overZeros = how != Flush::Appended;
    const std::string file = servers().folder + (overZeros ? "/flush-over-zeros" : "/flush-append");
    // O_APPEND is set only for the appending case. On Linux, pwrite to a file opened with it
    // appends whatever the offset, so the lines would miss the zeroed bytes.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | (overZeros ? 0 : O_APPEND), 0600);
    if (fd < 0) return state.SkipWithError("cannot open the file");
    const std::string line = roomJson(1) + "\n";
    if (overZeros) {
        // 8 MiB is 8,388,608 bytes, so 1000 lines stay inside the zeroed part as long as each is
        // under 8,388 bytes. Past its end the file would grow again and the case would measure
        // something else.
        std::string zeros(8u << 20, '\0');
        // The zeros are flushed before the timing starts, so the first timed flush does not have
        // to carry them.
        if (::write(fd, zeros.data(), zeros.size()) != static_cast<ssize_t>(zeros.size()) || ::fdatasync(fd) != 0) {
            ::close(fd);
            return state.SkipWithError("cannot zero the file");
        }
    }
    // Offset of the next line for the two cases over zeros; the appending case does not use it.
    off_t at = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        ssize_t n;
        bool synced = true;
        if (how == Flush::OverZerosDsync) {
            // iovec has no const form; the cast is sound because a write only reads from the
            // buffer.
            iovec piece{const_cast<char*>(line.data()), line.size()};
            n = ::pwritev2(fd, &piece, 1, at, RWF_DSYNC);
        } else {
            n = overZeros ? ::pwrite(fd, line.data(), line.size(), at) : ::write(fd, line.data(), line.size());
            // The flush is tried only after a complete write, so a short one counts as a failure
            // and not as a durable line.
            synced = n == static_cast<ssize_t>(line.size()) && ::fdatasync(fd) == 0;
        }
        if (n != static_cast<ssize_t>(line.size()) || !synced) {
            state.SkipWithError("the write failed");
            // Leaves the loop only, so the file is still closed and removed below.
            break;
        }
        at += n;
        double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    ::close(fd);
    std::filesystem::remove(file);
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
void BM_JournalLineAppended(benchmark::State& state) { journalFlush(state, Flush::Appended); }
void BM_JournalLineOverZeros(benchmark::State& state) { journalFlush(state, Flush::OverZeros); }
void BM_JournalLineOverZerosDsync(benchmark::State& state) { journalFlush(state, Flush::OverZerosDsync); }
// Side by side, twice, so that load on the disk hits them alike.
BENCHMARK(BM_JournalLineAppended)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalLineOverZeros)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalLineOverZerosDsync)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalLineAppended)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalLineOverZeros)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalLineOverZerosDsync)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
