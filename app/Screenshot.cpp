#include "app/Screenshot.h"

#include "app/Renderer.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <SDL_image.h>

#include <memory>

namespace sahm::app {

namespace {

// An SDL stream that appends to a string, so the PNG can go through the
// whole-file write and a reader never finds half a picture.
size_t SDLCALL appendToString(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(stream->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
}
Sint64 SDLCALL stringSize(SDL_RWops* stream) {
    return static_cast<Sint64>(static_cast<std::string*>(stream->hidden.unknown.data1)->size());
}
Sint64 SDLCALL noSeek(SDL_RWops* stream, Sint64, int) { return stringSize(stream); }
int SDLCALL closeStream(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

bool drawingSize(SDL_Renderer* renderer, int& width, int& height) {
    width = height = 0;
    const int result = SDL_GetRenderTarget(renderer)
                           ? SDL_QueryTexture(SDL_GetRenderTarget(renderer), nullptr, nullptr, &width, &height)
                           : SDL_GetRendererOutputSize(renderer, &width, &height);
    return result == 0 && width > 0 && height > 0;
}

SDL_Surface* readFrame(SDL_Renderer* renderer) {
    int width = 0, height = 0;
    if (!drawingSize(renderer, width, height)) return nullptr;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!frame) return nullptr;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, frame->pixels, frame->pitch) != 0) {
        SDL_FreeSurface(frame);
        return nullptr;
    }
    return frame;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> frame(readFrame(renderer), SDL_FreeSurface);
    if (!frame) {
        Log::error("screenshot: cannot read the frame: " + std::string(SDL_GetError()));
        return false;
    }
    std::string png;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        Log::error("screenshot: out of memory");
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &png;
    stream->size = stringSize;
    stream->seek = noSeek;
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    stream->write = appendToString;
    stream->close = closeStream;
    if (IMG_SavePNG_RW(frame.get(), stream, 1) != 0) {
        Log::error("screenshot: cannot encode the frame: " + std::string(IMG_GetError()));
        return false;
    }
    if (!files::atomicWrite(path, png)) return false;
    Log::info("screenshot: saved " + path);
    return true;
}

bool captureScreenshot(SDL_Renderer* renderer, Renderer& drawer, Engine& engine, const std::string& path,
                       int superSize) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
        Log::error("screenshot: cannot size the window: " + std::string(SDL_GetError()));
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0) {
        // A large window at twice its size may pass what the renderer can hold.
        while (superSize > 1 && (width * superSize > info.max_texture_width ||
                                 height * superSize > info.max_texture_height))
            --superSize;
    }
    struct TextureFree {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };
    std::unique_ptr<SDL_Texture, TextureFree> target(SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width * superSize, height * superSize));
    if (!target || SDL_SetRenderTarget(renderer, target.get()) != 0) {
        Log::error("screenshot: cannot draw offscreen: " + std::string(SDL_GetError()));
        return false;
    }
    drawer.draw(engine);
    const bool saved = saveScreenshot(renderer, path);
    SDL_SetRenderTarget(renderer, nullptr);
    return saved;
}

}  // namespace sahm::app
