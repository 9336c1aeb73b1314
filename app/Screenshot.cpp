#include "app/Screenshot.h"

#include "app/Renderer.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

namespace sahm::app {

namespace {

constexpr int kBandRows = 64;

// Reads the rows [top, top + rows) of what is drawn, RGBA, into `pixels`.
bool readBand(SDL_Renderer* renderer, int width, int top, int rows, void* pixels, int pitch) {
    const SDL_Rect band{0, top, width, rows};
    return SDL_RenderReadPixels(renderer, &band, SDL_PIXELFORMAT_RGBA32, pixels, pitch) == 0;
}

// Encoded in memory, so the PNG goes through the whole-file write and a reader
// never finds half a picture. libpng is loaded anyway (the fonts need it), where
// an image library would bring a dozen decoders the game never uses. The frame
// is read and encoded a band of rows at a time: a whole frame held at once was
// 2 MB more at the top of a scripted play's memory.
class PngWriter {
public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngWriter::fail, &PngWriter::warn);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // `nextBand(top, rows, pixels, pitch)` fills the rows asked for; false stops.
    template <class NextBand>
    bool encode(int width, int height, NextBand&& nextBand, std::string& out) {
        if (!png_ || !info_ || width <= 0 || height <= 0) return false;
        std::vector<png_byte> band(size_t(width) * 4 * size_t(std::min(kBandRows, height)));
        // libpng reports a failure by jumping here; nothing below owns memory
        // that the jump would leak but `band` and `out`, freed by their owners.
        if (setjmp(png_jmpbuf(png_))) return false;
        out_ = &out;
        png_set_write_fn(png_, this, &PngWriter::write, &PngWriter::flush);
        png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png_, info_, PNG_sRGB_INTENT_PERCEPTUAL);
        png_write_info(png_, info_);
        for (int top = 0; top < height; top += kBandRows) {
            const int rows = std::min(kBandRows, height - top);
            if (!nextBand(top, rows, band.data(), width * 4)) return false;
            for (int y = 0; y < rows; ++y) png_write_row(png_, band.data() + size_t(y) * size_t(width) * 4);
        }
        png_write_end(png_, info_);
        return true;
    }
    const std::string& message() const { return message_; }

private:
    static PngWriter& self(png_structp png) { return *static_cast<PngWriter*>(png_get_io_ptr(png)); }
    static void write(png_structp png, png_bytep data, png_size_t size) {
        self(png).out_->append(reinterpret_cast<const char*>(data), size);
    }
    static void flush(png_structp) {}
    static void fail(png_structp png, png_const_charp message) {
        static_cast<PngWriter*>(png_get_error_ptr(png))->message_ = message;
        png_longjmp(png, 1);
    }
    static void warn(png_structp, png_const_charp) {}

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::string* out_ = nullptr;
    std::string message_;
};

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
    for (int top = 0; top < height; top += kBandRows) {
        if (!readBand(renderer, width, top, std::min(kBandRows, height - top),
                      static_cast<Uint8*>(frame->pixels) + static_cast<size_t>(top) * frame->pitch, frame->pitch)) {
            SDL_FreeSurface(frame);
            return nullptr;
        }
    }
    return frame;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
    int width = 0, height = 0;
    bool readFailed = !drawingSize(renderer, width, height);
    std::string png;
    PngWriter writer;
    const auto nextBand = [&](int top, int rows, void* pixels, int pitch) {
        readFailed = !readBand(renderer, width, top, rows, pixels, pitch);
        return !readFailed;
    };
    if (readFailed || !writer.encode(width, height, nextBand, png)) {
        if (readFailed) Log::error("screenshot: cannot read the frame: " + std::string(SDL_GetError()));
        else Log::error("screenshot: cannot encode the frame: " + writer.message());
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
    TexturePtr target(SDL_CreateTexture(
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
