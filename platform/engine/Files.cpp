#include "platform/engine/Files.h"

#include "platform/engine/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace sahm::files {

namespace {

std::mutex folderMutex;
std::string overrideFolder;

std::string defaultFolder() {
    if (const char* env = std::getenv("SAHM_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/sahm";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/sahm";
}

bool writeAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool writeReplacing(const std::string& path, std::string_view content, mode_t mode) {
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);

    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        Log::error("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Log::error("cannot write " + path + ": " + std::strerror(savedErrno));
        return false;
    }
    // The rename is only durable once the folder entry is on disk too.
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

std::string dataFolder() {
    std::lock_guard lock(folderMutex);
    return overrideFolder.empty() ? defaultFolder() : overrideFolder;
}

void setDataFolder(std::string folder) {
    std::lock_guard lock(folderMutex);
    overrideFolder = std::move(folder);
}

bool atomicWrite(const std::string& path, std::string_view content) {
    return writeReplacing(path, content, 0644);
}

bool atomicWritePrivate(const std::string& path, std::string_view content) {
    return writeReplacing(path, content, 0600);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string assetsFolder() {
    if (const char* env = std::getenv("SAHM_ASSETS_DIR"); env && *env) return env;
    return SAHM_ASSETS_DIR;
}

}  // namespace sahm::files
