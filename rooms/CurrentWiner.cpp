/*
 * Fills a winner card from its fields in Start(), then fetches the picture in a coroutine so the
 * texts show at once. LoadImage() waits for the download, decodes the bytes and replaces the logo
 * only when both steps succeed.
 */
#include "rooms/CurrentWiner.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/net/Download.h"
#include "platform/picture/PictureDecoder.h"
#include "rooms/RoomText.h"

#include <memory>
#include <optional>

namespace sahm {

void CurrentWiner::Start() {
    Persistent* state = Persistent::instance(engine());
    if (Text* t = NumberText.get()) t->text = std::to_string(Number);
    if (Text* t = NameText.get()) t->text = shownText(Name, state ? state->Arabe : std::u32string(), 12);
    if (Text* t = ScoreText.get()) t->text = std::to_string(Score);
    if (Text* t = CountryText.get()) t->text = Country;
    // Falls back to imageUrl when the player has no address of their own; if both are empty, no
    // download starts.
    const std::string url = CheckImageUrl(UserImageUrl);
    if (!url.empty()) StartCoroutine(LoadImage(url));
}

std::string CurrentWiner::CheckImageUrl(const std::string& url) const { return url.empty() ? imageUrl : url; }

// A picture that cannot be had leaves the card's logo as it was.
Task CurrentWiner::LoadImage(std::string url) {
    // Shared with the download callback, which may fire after this coroutine has ended and still
    // needs somewhere to write.
    auto downloaded = std::make_shared<std::optional<net::DownloadResult>>();
    net::downloadPicture(url, [downloaded](net::DownloadResult result) { *downloaded = std::move(result); });
    // The raw pointer stays valid during the wait because downloaded lives in the coroutine's
    // frame.
    const std::optional<net::DownloadResult>* arrived = downloaded.get();
    co_await WaitUntil{[arrived] { return arrived->has_value(); }};
    const net::DownloadResult& result = **downloaded;
    if (!result.ok) {
        Log::info("the winner's picture could not be downloaded: " + result.error);
        co_return;
    }
    std::string problem;
    auto picture = picture::decode(result.bytes, "winner/photo", &problem);
    if (!picture) {
        Log::info("the winner's picture cannot be shown: " + problem);
        co_return;
    }
    // Looked up after the wait, since the image may have gone in the meantime.
    if (Image* logo = Logo.get()) {
        logo->sprite = std::make_shared<const Picture>(std::move(*picture));
        logo->color = Color::white();
        logo->gameObject().transform.pivot = {0, 0};
    }
}

}  // namespace sahm
