/*
 * Decides whether a device may sign in with an e-mail: the first sign-in makes a random secret,
 * and later ones must present it. open() takes the folder's lock, fills an in-memory map from
 * profiles.json and hands out the object. admit() and reset() then change that map under one mutex
 * and rewrite the file through save(). When the write fails they put the map back, so it still
 * agrees with what was last stored.
 */
#include "server/LocalProfiles.h"

#include "platform/auth/LocalProfile.h"
#include "platform/db/Tree.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sahm::server {

namespace {

// 256 bits: past guessing, even for a LAN that tries all day.
constexpr size_t secretBytes = 32;
constexpr size_t saltBytes = 16;
constexpr size_t hashBytes = 32;

// Digests the salt followed by the secret. An OpenSSL failure gives an empty string, which callers
// must not take for a hash: matches() then sees unequal sizes, and admit() checks the length
// before storing.
std::string sha256(std::string_view salt, std::string_view secret) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The chain stops at the first step that fails, and EVP_MD_CTX_free accepts null, so the one
    // free below covers every outcome.
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
              EVP_DigestUpdate(context, salt.data(), salt.size()) == 1 &&
              EVP_DigestUpdate(context, secret.data(), secret.size()) == 1 &&
              EVP_DigestFinal_ex(context, out, &length) == 1;
    EVP_MD_CTX_free(context);
    return ok ? std::string(reinterpret_cast<const char*>(out), length) : std::string();
}

// CRYPTO_memcmp takes as long for an early difference as for a late one, so timing does not tell
// how much of a hash was right. It reads the same count from both sides, hence the size check
// first.
bool matches(const std::string& expected, const std::string& given) {
    return !expected.empty() && expected.size() == given.size() &&
           CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace

std::unique_ptr<LocalProfiles> LocalProfiles::open(const std::string& folder, std::string* problem) {
    std::string lock = folder + "/profiles.lock";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (problem) *problem = "cannot open " + lock + ": " + std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB fails at once instead of waiting for the other process. The kernel drops the lock
    // when the descriptor closes, even after a crash, so a leftover lock file blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (problem) *problem = "another sahm-db is using " + folder + "; stop it first";
        return nullptr;
    }
    // The object owns the descriptor from here on: if load() fails, its destructor closes it and
    // so releases the lock.
    std::unique_ptr<LocalProfiles> profiles(new LocalProfiles(folder + "/profiles.json", fd));
    if (!profiles->load(problem)) return nullptr;
    return profiles;
}

LocalProfiles::~LocalProfiles() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

// A missing file means no profile has a secret yet and leaves the map empty. One bad entry fails
// the whole load rather than being skipped, since a skipped e-mail would count as having no
// secret.
bool LocalProfiles::load(std::string* problem) {
    if (!files::exists(file_)) return true;
    auto fail = [&](const std::string& why) {
        if (problem) {
            *problem = "the profile secrets " + file_ + " " + why +
                       "; restore it, or move it away to let every profile make a new secret at its next sign-in";
        }
        return false;
    };
    auto text = files::readFile(file_);
    if (!text) return fail("cannot be read");
    std::string why;
    auto root = db::parseJson(*text, &why);
    if (!root) return fail(why);
    if (!root->is_object() || !root->contains("profiles") || !(*root)["profiles"].is_object())
        return fail("holds no \"profiles\" object");
    for (auto it = (*root)["profiles"].begin(); it != (*root)["profiles"].end(); ++it) {
        const auto& entry = it.value();
        // Gives a field's raw bytes, or nothing when it is absent, not a string, not hex or of the
        // wrong length; a 16-byte salt must be 32 hex digits.
        auto field = [&](const char* name, size_t bytes) -> std::optional<std::string> {
            if (!entry.is_object() || !entry.contains(name) || !entry[name].is_string()) return std::nullopt;
            auto raw = net::hexDecode(entry[name].get<std::string>());
            if (!raw || raw->size() != bytes) return std::nullopt;
            return raw;
        };
        auto salt = field("salt", saltBytes);
        auto hash = field("hash", hashBytes);
        if (!salt || !hash || it.key().empty()) return fail("has a broken entry");
        profiles_[it.key()] = Hashed{std::move(*salt), std::move(*hash)};
    }
    return true;
}

// Writes the whole map each time. It takes no lock itself, so callers hold mutex_.
bool LocalProfiles::save() const {
    db::Json all = db::Json::object();
    for (const auto& [email, hashed] : profiles_)
        all[email] = {{"salt", net::hexEncode(hashed.salt)}, {"hash", net::hexEncode(hashed.hash)}};
    db::Json root = {{"profiles", std::move(all)}};
    return files::atomicWritePrivate(file_, db::dump(root) + "\n");
}

// The mutex stays held through the disk write, so of two simultaneous first sign-ins with one
// e-mail, the second finds the entry of the first and is refused unless it presents that secret.
LocalProfiles::Admission LocalProfiles::admit(const std::string& email, const std::optional<std::string>& presented) {
    std::lock_guard lock(mutex_);
    if (auto it = profiles_.find(email); it != profiles_.end()) {
        bool right = presented && matches(it->second.hash, sha256(it->second.salt, *presented));
        return {right ? Admission::Outcome::Admitted : Admission::Outcome::Refused, {}};
    }
    auto secret = auth::randomBytes(secretBytes);
    auto salt = auth::randomBytes(saltBytes);
    if (!secret || !salt) {
        Log::error("sahm-db: no random source for a new profile secret");
        return {Admission::Outcome::NotSaved, {}};
    }
    // The device gets these 64 hex digits, and the hash covers that text rather than the 32 raw
    // bytes, so admit() can hash what is presented without decoding it.
    std::string text = net::hexEncode(*secret);
    std::string hash = sha256(*salt, text);
    if (hash.size() != hashBytes) {
        Log::error("sahm-db: cannot hash a new profile secret");
        return {Admission::Outcome::NotSaved, {}};
    }
    // The entry goes in before save() because save() writes out the map; the erase below undoes
    // it, and the next attempt starts afresh.
    profiles_[email] = Hashed{std::move(*salt), std::move(hash)};
    // A secret the server would forget after a restart locks its player out: it
    // is handed over only once it is on disk.
    if (!save()) {
        profiles_.erase(email);
        Log::error("sahm-db: a new profile secret could not be stored in " + file_);
        return {Admission::Outcome::NotSaved, {}};
    }
    return {Admission::Outcome::Minted, std::move(text)};
}

LocalProfiles::Reset LocalProfiles::reset(const std::string& email) {
    std::lock_guard lock(mutex_);
    auto it = profiles_.find(email);
    if (it == profiles_.end()) return Reset::NoSecret;
    // Kept aside so that a failed save can restore the old secret instead of leaving the profile
    // open until a restart.
    Hashed kept = std::move(it->second);
    profiles_.erase(it);
    if (!save()) {
        profiles_[email] = std::move(kept);
        return Reset::NotSaved;
    }
    return Reset::Done;
}

}  // namespace sahm::server
