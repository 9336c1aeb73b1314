/*
 * Hands a web address to xdg-open. The address is checked first, then the program is spawned
 * directly, with no shell to interpret it, and a detached thread waits for it to end. A true
 * result therefore means only that xdg-open started, not that a page was shown.
 */
#include "platform/signin/BrowserOpener.h"

#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace sahm::signin {

bool openInSystemBrowser(const std::string& url) {
    bool web = url.starts_with("https://") || url.starts_with("http://");
    // Spaces, control characters and DEL refuse the address. The cast keeps UTF-8 bytes above 127
    // from counting as negative, and so as below a space, where char is signed.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127) web = false;
    if (!web) {
        Log::error("refused to open a non-web address in the browser: " + net::maskSecrets(url));
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (failed != 0) {
        Log::error(std::string("cannot start xdg-open: ") + std::strerror(failed));
        return false;
    }
    // xdg-open may outlive the call (some desktops wait for the browser); reap it
    // whenever it ends so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Log::warning("xdg-open ended with status " + std::to_string(WEXITSTATUS(status)));
    }).detach();
    return true;
}

}  // namespace sahm::signin
