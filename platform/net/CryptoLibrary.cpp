// libcrypto, loaded the first time the game hashes, signs or draws random bytes.
//
// The few OpenSSL functions the game calls are defined here and forward to the
// library opened with dlopen. They serve signing in (a LAN profile, a browser
// sign-in), which a game played on its own tree never does, and a linked
// libcrypto is relocated into every start: over a megabyte of memory.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "platform/engine/Log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// The soname of OpenSSL 3.
constexpr const char* kLibrary = "libcrypto.so.3";

struct Crypto {
    bool loaded = false;
    unsigned char* (*hmac)(const EVP_MD*, const void*, int, const unsigned char*, size_t, unsigned char*,
                           unsigned int*);
    const EVP_MD* (*sha256Digest)();
    int (*randBytes)(unsigned char*, int);
    unsigned char* (*sha256)(const unsigned char*, size_t, unsigned char*);
    int (*memcmp)(const void*, const void*, size_t);
};

template <class Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) sahm::Log::error(std::string("crypto: libcrypto has no ") + name);
    return function != nullptr;
}

// Opened once, by whichever thread asks first; every caller passes through the
// once-flag, so the pointers are seen filled in on every thread.
const Crypto& crypto() {
    static Crypto api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            sahm::Log::error(std::string("crypto: cannot load ") + kLibrary + " (" + (why ? why : "?") + ")");
            return;
        }
        api.loaded = bind(library, "HMAC", api.hmac) && bind(library, "EVP_sha256", api.sha256Digest) &&
                     bind(library, "RAND_bytes", api.randBytes) && bind(library, "SHA256", api.sha256) &&
                     bind(library, "CRYPTO_memcmp", api.memcmp);
    });
    return api;
}

// A linked libcrypto that is missing stops the game before it starts; one that
// cannot be loaded stops it here, rather than sign or hash with nothing: an
// empty signature must never pass for a checked one.
[[noreturn]] void unavailable(const char* function) {
    sahm::Log::error(std::string("crypto: ") + function + " is needed but libcrypto cannot be loaded");
    std::abort();
}

}  // namespace

extern "C" {

unsigned char* HMAC(const EVP_MD* digest, const void* key, int keyLength, const unsigned char* data,
                    size_t dataLength, unsigned char* out, unsigned int* outLength) {
    if (!crypto().loaded) unavailable("HMAC");
    return crypto().hmac(digest, key, keyLength, data, dataLength, out, outLength);
}

const EVP_MD* EVP_sha256() {
    if (!crypto().loaded) unavailable("EVP_sha256");
    return crypto().sha256Digest();
}

// Without the library there are no random bytes: the callers treat that as the failure it is.
int RAND_bytes(unsigned char* out, int count) { return crypto().loaded ? crypto().randBytes(out, count) : 0; }

unsigned char* SHA256(const unsigned char* data, size_t length, unsigned char* out) {
    if (!crypto().loaded) unavailable("SHA256");
    return crypto().sha256(data, length, out);
}

// A comparison cannot fail: without the library it is still done in constant time.
int CRYPTO_memcmp(const void* a, const void* b, size_t length) {
    if (crypto().loaded) return crypto().memcmp(a, b, length);
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i) difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference;
}

}  // extern "C"
