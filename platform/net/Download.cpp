/*
 * Fetches one address into memory and turns the client's response into either bytes or an error
 * text. Both public functions share one path and differ only in how long they wait: 30 seconds for
 * a picture, 120 for a file.
 */
#include "platform/net/Download.h"

#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

namespace sahm::net {

namespace {

void download(const std::string& url, DownloadCallback done, HttpClient& client, size_t limitBytes,
              std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = limitBytes;
    request.timeout = timeout;
    // The callback and address are held by value, since the caller's reference may be gone when
    // the response arrives.
    client.send(std::move(request), [done = std::move(done), url](HttpResponse response) {
        DownloadResult result;
        if (response.ok()) {
            result.ok = true;
            result.bytes = std::move(response.body);
        } else {
            // The bytes stay empty on failure, so an error page's body never reaches the caller as
            // content.
            result.error = response.failureText();
            // Transport failures were logged by the client; an error status is logged here.
            if (response.transportOk()) Log::info("download of " + maskSecrets(url) + " answered " + result.error);
        }
        done(std::move(result));
    });
}

}  // namespace

void downloadPicture(const std::string& url, DownloadCallback done, HttpClient& client, size_t limitBytes) {
    download(url, std::move(done), client, limitBytes, std::chrono::seconds(30));
}

void downloadFile(const std::string& url, DownloadCallback done, HttpClient& client, size_t limitBytes) {
    download(url, std::move(done), client, limitBytes, std::chrono::seconds(120));
}

}  // namespace sahm::net
