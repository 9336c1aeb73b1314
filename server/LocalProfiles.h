// The secrets of local sign-in profiles: which device may sign in with which e-mail, kept as salted hashes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sahm::server {

class LocalProfiles {
public:
    // Reads FOLDER/profiles.json and holds FOLDER/profiles.lock for as long as it
    // lives, so that a reset never races a serving sahm-db (which would write its
    // own copy back over it). Nothing, with the reason, when another process holds
    // the lock, or when the file is damaged: starting without it would leave every
    // profile open to whoever signs in first.
    static std::unique_ptr<LocalProfiles> open(const std::string& folder, std::string* problem);
    ~LocalProfiles();
    LocalProfiles(const LocalProfiles&) = delete;
    LocalProfiles& operator=(const LocalProfiles&) = delete;

    struct Admission {
        enum class Outcome {
            Admitted,  // the secret presented is the profile's
            Minted,    // the profile had no secret; `secret` is its new one, now on disk
            Refused,   // the profile has a secret and it was not presented
            NotSaved,  // a new secret could not be made or stored; nothing changed
        };
        Outcome outcome = Outcome::Refused;
        std::string secret;  // handed to the device once, never kept in the clear here
    };
    // `email` as normalizeEmail makes it.
    Admission admit(const std::string& email, const std::optional<std::string>& presented);

    enum class Reset { Done, NoSecret, NotSaved };
    // Forgets the secret of `email`, so its next sign-in makes a new one. The
    // profile's id stays: it comes from the e-mail, and the backups keyed by it stay its own.
    Reset reset(const std::string& email);

private:
    struct Hashed {
        std::string salt, hash;  // raw bytes
    };

    LocalProfiles(std::string file, int lockFd) : file_(std::move(file)), lockFd_(lockFd) {}
    bool load(std::string* problem);
    bool save() const;

    std::string file_;
    int lockFd_ = -1;
    std::mutex mutex_;
    std::map<std::string, Hashed, std::less<>> profiles_;
};

}  // namespace sahm::server
