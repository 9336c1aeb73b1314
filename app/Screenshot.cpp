#include "app/Screenshot.h"

#include "app/Renderer.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <png.h>

#include <algorithm>
#include <memory>

namespace sahm::app {

namespace {

// Encoded in memory, so the PNG goes through the whole-file write and a reader
// never finds half a picture. libpng is loaded anyway (the fonts need it), where
// an image library would bring a dozen decoders the game never uses.
bool encodePng(const SDL_Surface& frame, std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.w);
    image.height = static_cast<png_uint_32>(frame.h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, frame.pixels, frame.pitch, nullptr)) {
        Log::error(std::string("screenshot: cannot encode the frame: ") + image.message);
        return false;
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, frame.pixels, frame.pitch, nullptr)) {
        Log::error(std::string("screenshot: cannot encode the frame: ") + image.message);
        return false;
    }
    png.resize(size);
    return true;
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
    // In bands: the renderer reads through a buffer of its own as large as what
    // it is asked for, which for a whole frame would double the picture's memory.
    constexpr int kBandRows = 64;
    for (int top = 0; top < height; top += kBandRows) {
        const SDL_Rect band{0, top, width, std::min(kBandRows, height - top)};
        if (SDL_RenderReadPixels(renderer, &band, SDL_PIXELFORMAT_RGBA32,
                                 static_cast<Uint8*>(frame->pixels) + static_cast<size_t>(top) * frame->pitch,
                                 frame->pitch) != 0) {
            SDL_FreeSurface(frame);
            return nullptr;
        }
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
    if (!encodePng(*frame, png)) return false;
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
