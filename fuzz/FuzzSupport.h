// Shared by the fuzzers: a quiet log, a scratch folder per process, and the
// round-trip check every record reader must pass.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/engine/Log.h"

namespace sahm::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Readers log every refusal; thousands of runs a second would drown the output.
inline void quietLog() {
    static const bool done = [] {
        Log::setSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)done;
}

// A folder of this process's own, so parallel jobs never share files.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path().string() + "/sahm-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline void writeScratch(const std::string& path, std::string_view content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) std::abort();
    std::fclose(f);
}

// What the game writes it must read back as the same record: read, write, read
// again, write again, and the two texts agree.
template <class Record>
void checkRoundTrip(std::string_view input) {
    Record first;
    if (!fromJson(input, first)) return;
    const std::string written = toJson(first);
    Record second;
    if (!fromJson(written, second)) {
        std::fprintf(stderr, "a record the game wrote could not be read back:\n%s\n", written.c_str());
        std::abort();
    }
    if (toJson(second) != written) {
        std::fprintf(stderr, "a record changed over a round trip:\n%s\n", written.c_str());
        std::abort();
    }
}

}  // namespace sahm::fuzz
