// The secrets of the LAN profiles this device made, kept in the data folder for its owner's eyes only.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sahm::auth {

// A LAN server hands a profile's secret over once, at the e-mail's first sign-in
// there; every later sign-in presents it. The file maps each server address to
// the e-mails signed in on it and their secrets. Secrets are never logged.
class ProfileSecrets {
public:
    explicit ProfileSecrets(std::string file);

    struct Found {
        // False when the file is there but cannot be read or is damaged: a sign-in
        // then waits instead of making a secret that could not be kept beside the others.
        bool readable = true;
        std::optional<std::string> secret;
    };
    // `email` as normalizeEmail makes it.
    Found find(const std::string& server, const std::string& email) const;

    // Keeps a new secret (replacing one the server's owner has reset); false, with
    // a log line, when the file is damaged or cannot be written.
    bool keep(const std::string& server, const std::string& email, const std::string& secret);

    const std::string& file() const { return file_; }

private:
    using Servers = std::map<std::string, std::map<std::string, std::string>>;
    bool read(Servers& out) const;

    std::string file_;
    mutable std::mutex mutex_;
};

}  // namespace sahm::auth
