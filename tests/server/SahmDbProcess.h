// A sahm-db (or another server program) run by a test on a loopback port, stopped with the test.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sahm::testing {

// A fresh folder under the temporary folder, removed with everything in it
// (the servers' logs beside it included) when it goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_((std::filesystem::temp_directory_path() / ("sahm-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(counter()++) + "-" + name))
                    .string()) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::remove(path_ + ".log", ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static int& counter() {
        static int next = 0;
        return next;
    }

    std::string path_;
};

#ifdef SAHM_BINARY_DIR
inline std::string sahmDbBinary() { return std::string(SAHM_BINARY_DIR) + "/server/sahm-db"; }
#endif

#ifdef SAHM_BINARY_DIR
// The exit code and output (standard output and error) of sahm-db run with `args` until it ends.
inline std::pair<int, std::string> runToEnd(const std::string& args) {
    std::string command = sahmDbBinary() + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
#endif

// A port that was free a moment ago, for servers that cannot pick their own.
inline int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Lifts the soft limit on open descriptors to the hard one; the limit that results.
inline rlim_t raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool portAnswers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class ServerProcess {
public:
    // `logFile` receives the program's standard error.
    ServerProcess(std::vector<std::string> command, std::string logFile)
        : command_(std::move(command)), logFile_(std::move(logFile)) {}
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program; `extra` is appended to its command. Returns the
    // first line it printed, or "" when it printed none within `wait`.
    std::string start(const std::vector<std::string>& extra = {},
                      std::chrono::milliseconds wait = std::chrono::seconds(15)) {
        if (!launch(extra)) return {};
        return firstLine(wait);
    }

    // Starts the program for one that says nothing on standard output.
    bool launch(const std::vector<std::string>& extra = {}) {
        // Built before the fork: the child of a threaded process may only
        // make async-signal-safe calls until it execs.
        std::vector<std::string> all = command_;
        all.insert(all.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return {};
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test that crashes takes its servers with it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (fileSizeLimit_ > 0) {
                // A disk that fills up: writes past the limit fail (EFBIG) instead of killing the program.
                rlimit limit{static_cast<rlim_t>(fileSizeLimit_), static_cast<rlim_t>(fileSizeLimit_)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            }
            ::dup2(out[1], STDOUT_FILENO);
            int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) ::dup2(log, STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        return pid_ > 0;
    }

    std::string firstLine(std::chrono::milliseconds wait) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c;
            ssize_t n = ::read(stdout_, &c, 1);
            if (n <= 0) break;
            if (c == '\n') return line;
            line += c;
        }
        return {};
    }

    // SIGTERM, then waits (SIGKILL after five seconds).
    int stop() { return finish(SIGTERM); }
    // No warning, as a power cut or the OOM killer would.
    int kill() { return finish(SIGKILL); }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // For the next start: no file it writes may grow past `bytes` (0: no limit).
    void limitFileSize(long bytes) { fileSizeLimit_ = bytes; }

private:
    int finish(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(10000);
        }
        pid_ = -1;
        if (stdout_ >= 0) ::close(stdout_);
        stdout_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> command_;
    std::string logFile_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    long fileSizeLimit_ = 0;
};

// sahm-db on 127.0.0.1 serving `folder`.
class SahmDb {
public:
#ifdef SAHM_BINARY_DIR
    explicit SahmDb(std::string folder, std::vector<std::string> args = {})
        : SahmDb(sahmDbBinary(), std::move(folder), std::move(args)) {}
#endif
    SahmDb(const std::string& binary, std::string folder, std::vector<std::string> args)
        : folder_(std::move(folder)), args_(std::move(args)), process_({binary, "--data", folder_}, folder_ + ".log") {}

    // --port 0 the first time, the same port again after a stop.
    bool start() {
        std::vector<std::string> extra = args_;
        extra.push_back("--port");
        extra.push_back(std::to_string(port_));
        std::string line = process_.start(extra);
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) return false;
        port_ = std::atoi(line.c_str() + prefix.size());
        return port_ > 0;
    }
    int stop() { return process_.stop(); }
    int kill() { return process_.kill(); }
    bool running() const { return process_.running(); }

    int port() const { return port_; }
    pid_t pid() const { return process_.pid(); }
    void limitFileSize(long bytes) { process_.limitFileSize(bytes); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& folder() const { return folder_; }
    std::string logFile() const { return folder_ + ".log"; }

private:
    std::string folder_;
    std::vector<std::string> args_;
    ServerProcess process_;
    int port_ = 0;
};

}  // namespace sahm::testing
