// Whole downloads of one address: a player's picture and a plain file.
#pragma once

#include "platform/net/HttpClient.h"

#include <cstddef>
#include <functional>
#include <string>

namespace sahm::net {

struct DownloadResult {
    bool ok = false;
    std::string bytes;
    // Why the download failed ("HTTP 404", a transport error, "answer larger than ...").
    std::string error;
};

using DownloadCallback = std::function<void(DownloadResult)>;

constexpr size_t pictureLimitBytes = 5 * 1024 * 1024;
constexpr size_t fileLimitBytes = 32 * 1024 * 1024;

// A picture's bytes, as served; decoding is the caller's. Delivered on the frame thread.
void downloadPicture(const std::string& url, DownloadCallback done, HttpClient& client = defaultClient(),
                     size_t limitBytes = pictureLimitBytes);

// The body of a fixed address. Delivered on the frame thread.
void downloadFile(const std::string& url, DownloadCallback done, HttpClient& client = defaultClient(),
                  size_t limitBytes = fileLimitBytes);

}  // namespace sahm::net
