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
#include <fstream>
#include <mutex>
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
        players += (i ? "," : "") + std::string(R"({"Name":"player)") + std::to_string(i) +
                   R"(","Time":"05/03/2025/14:07","TotalCharacters":40,"TotalCorrectCharacters":)" +
                   std::to_string((seq + i) % 40) + "}";
    }
    return R"({"roomInfo":{"Name":"Bench","Admin":"player0","MaxPlayers":30,"playersCount":)" + std::to_string(seq) +
           R"(},"chabaka_Proposed":{"Level_Number":2,"Chabaka_Number":17,"Total":40},"players":[)" + players +
           R"(],"player_Winer":{"onbe_player_finished":false,"WinerName":"","WinerScore":0,"Time":""}})";
}

// The marker a notice of room `seq` carries, as the server writes it (keys in key order).
std::string markerOf(int seq) { return "\"playersCount\":" + std::to_string(seq) + "}"; }

// One blocking HTTP/1.1 connection kept alive across requests.
class HttpLink {
public:
    explicit HttpLink(int port) : port_(port) { open(); }
    ~HttpLink() {
        if (fd_ >= 0) ::close(fd_);
    }

    // The status, or -1 when the connection failed.
    int request(const std::string& method, const std::string& target, const std::string& body) {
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
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        int one = 1;
        if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool sendAll(const std::string& text) {
        size_t sent = 0;
        while (fd_ >= 0 && sent < text.size()) {
            ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return fd_ >= 0;
    }
    bool fill() {
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    bool line(std::string& out) {
        size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            if (!fill()) return false;
        }
        out = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
    }
    bool take(size_t bytes) {
        while (buffer_.size() < bytes) {
            if (!fill()) return false;
        }
        buffer_.erase(0, bytes);
        return true;
    }
    int readResponse() {
        std::string status, header;
        if (!line(status)) return -1;
        size_t length = 0;
        bool chunked = false;
        while (line(header) && !header.empty()) {
            std::string lower = header;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower.rfind("content-length:", 0) == 0) length = std::stoul(lower.substr(15));
            if (lower.rfind("transfer-encoding:", 0) == 0 && lower.find("chunked") != std::string::npos) chunked = true;
        }
        if (chunked) {
            for (;;) {
                std::string size;
                if (!line(size)) return -1;
                size_t n = std::stoul(size, nullptr, 16);
                if (!take(n + 2)) return -1;
                if (n == 0) break;
            }
        } else if (!take(length)) {
            return -1;
        }
        return status.size() > 12 ? std::atoi(status.c_str() + 9) : -1;
    }

    int port_;
    int fd_ = -1;
    std::string buffer_;
};

// The servers under test, started once for the whole run.
struct Servers {
    std::string folder;
    std::unique_ptr<SahmDb> sahm;
    std::unique_ptr<ServerProcess> firebase;
    int firebasePort = 0;

    Servers() {
        raiseDescriptorLimit();
        folder = (std::filesystem::temp_directory_path() / ("sahm-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        // firebase-server checks no access rules, so neither does sahm-db here.
        std::ofstream(folder + "/open.rules.json") << R"({"rules": {".read": true, ".write": true}})";
        sahm = std::make_unique<SahmDb>(std::string(SAHM_BINARY_DIR) + "/server/sahm-db", folder + "/data",
                                        std::vector<std::string>{"--rules", folder + "/open.rules.json", "--threads", "2"});
        if (!sahm->start()) sahm.reset();
        std::string tools = std::string(SAHM_SOURCE_DIR) + "/tools/interop/node_modules/.bin/firebase-server";
        if (std::system("command -v node >/dev/null 2>&1") == 0 && std::filesystem::exists(tools)) {
            firebasePort = freeLoopbackPort();
            firebase = std::make_unique<ServerProcess>(
                std::vector<std::string>{"node", tools, "-e", "-a", "127.0.0.1", "-p", std::to_string(firebasePort)},
                folder + "/firebase-server.log");
            firebase->launch();
            auto deadline = SteadyClock::now() + std::chrono::seconds(15);
            while (!portAnswers(firebasePort) && SteadyClock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!portAnswers(firebasePort)) firebase.reset();
        }
    }
    ~Servers() {
        sahm.reset();
        firebase.reset();
        std::filesystem::remove_all(folder);
    }
};

Servers& servers() {
    static Servers running;
    return running;
}

// Streaming clients of one node on two threads of their own, each noting when
// the room of the awaited sequence number reaches it.
class Fleet {
public:
    Fleet(int port, int count, const std::string& target) : work_(asio::make_work_guard(io_)) {
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>(io_);
            client->socket.connect(endpoint);
            asio::write(client->socket, asio::buffer(request));
            clients_.push_back(std::move(client));
        }
        for (auto& client : clients_) read(*client);
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
        std::unique_lock lock(mutex_);
        ready_ = cv_.wait_for(lock, std::chrono::seconds(30), [&] { return primed_ == count; });
    }
    ~Fleet() {
        for (auto& client : clients_) {
            asio::post(client->socket.get_executor(), [c = client.get()] {
                boost::system::error_code ec;
                c->socket.close(ec);
            });
        }
        work_.reset();
        for (auto& t : threads_) t.join();
    }

    bool ready() const { return ready_; }

    void expect(int seq) {
        std::lock_guard lock(mutex_);
        seq_ = seq;
        marker_ = markerOf(seq);
        received_ = 0;
        sentAt_ = SteadyClock::now();
    }
    bool waitAll() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return received_ == static_cast<int>(clients_.size()); });
    }
    std::vector<double>& latencies() { return latencies_; }

private:
    struct Client {
        explicit Client(asio::io_context& io) : socket(asio::make_strand(io)) {}
        tcp::socket socket;
        std::array<char, 65536> buffer{};
        std::string tail;
        bool primed = false;
        int seen = -1;
    };

    void read(Client& client) {
        client.socket.async_read_some(asio::buffer(client.buffer), [this, &client](boost::system::error_code ec, size_t n) {
            if (ec) return;
            client.tail.append(client.buffer.data(), n);
            std::lock_guard lock(mutex_);
            if (!client.primed && client.tail.find("event: put") != std::string::npos) {
                client.primed = true;
                ++primed_;
                cv_.notify_all();
            }
            if (client.seen != seq_ && !marker_.empty() && client.tail.find(marker_) != std::string::npos) {
                client.seen = seq_;
                latencies_.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sentAt_).count());
                ++received_;
                cv_.notify_all();
            }
            // Keep enough for a marker cut between two reads.
            if (client.tail.size() > 64) client.tail.erase(0, client.tail.size() - 64);
            read(client);
        });
    }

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

std::atomic<int> nextSeq{1};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void BM_SahmDbWriteToNotice(benchmark::State& state) {
    auto& s = servers();
    if (!s.sahm) {
        state.SkipWithError("sahm-db did not start");
        return;
    }
    int clients = static_cast<int>(state.range(0));
    Fleet fleet(s.sahm->port(), clients, "/Lobby5.json");
    if (!fleet.ready()) {
        state.SkipWithError("the streams did not open");
        return;
    }
    HttpLink writer(s.sahm->port());
    for (auto _ : state) {
        int seq = nextSeq++;
        std::string body = roomJson(seq);
        auto start = SteadyClock::now();
        fleet.expect(seq);
        if (writer.request("PUT", "/Lobby5/Bench/Game.json", body) != 200 || !fleet.waitAll()) {
            state.SkipWithError("a write or its notices did not arrive");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
    }
    state.counters["p50_ms"] = percentile(fleet.latencies(), 0.50);
    state.counters["p99_ms"] = percentile(fleet.latencies(), 0.99);
    state.counters["notices"] = static_cast<double>(fleet.latencies().size());
}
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
    Fleet fleet(s.sahm->port(), clients, "/Lobby5.json");
    if (!fleet.ready()) {
        state.SkipWithError("the streams did not open");
        return;
    }
    constexpr int writers = 4;
    const int perWriter = clients >= 1000 ? 100 : 250;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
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
    state.SetItemsProcessed(state.iterations() * writers * perWriter);
}
BENCHMARK(BM_SahmDbWritesPerSecond)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The game's own rhythm on one connection: write a room, read it back.
void writeReadMix(benchmark::State& state, int port) {
    HttpLink link(port);
    for (auto _ : state) {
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

}  // namespace
