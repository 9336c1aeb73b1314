// Drawing the game's objects into a plain surface with SDL's software renderer, and reading the pixels back.
#pragma once

#include "app/FontFiles.h"
#include "app/Renderer.h"
#include "app/Screenshot.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace sahm::app {

struct Rgba {
    int r, g, b, a;
};

inline bool near(Rgba p, Rgba q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgba p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Draws into a plain surface: no display needed.
class Offscreen {
public:
    Offscreen(int width, int height)
        : settings_(Settings::load(files::assetsFolder() + "/settings.json")), fonts_(settings_) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<Renderer>(sdl_, fonts_);
    }
    ~Offscreen() {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }

    Renderer& renderer() { return *renderer_; }
    SDL_Renderer* sdl() { return sdl_; }

    int draw(Engine& engine) {
        ui::layout(engine);
        const int drawn = renderer_->draw(engine);
        frame_.reset(readFrame(sdl_));
        return drawn;
    }

    Rgba at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(frame_->pixels) + y * frame_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The pixel under a canvas point, in a window laid out like this one.
    Rgba atCanvas(Vec2 point) const {
        const Vec2 w = renderer_->letterbox().toWindow(point);
        return at(static_cast<int>(w.x), static_cast<int>(w.y));
    }

    // The bounding box, in canvas units, of the pixels close to `colour`; empty
    // (width < 0) when there are none.
    Rect boxOf(Rgba colour, int tolerance = 60) const {
        int x0 = frame_->w, y0 = frame_->h, x1 = -1, y1 = -1;
        for (int y = 0; y < frame_->h; ++y)
            for (int x = 0; x < frame_->w; ++x)
                if (near(at(x, y), colour, tolerance)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return {0, 0, -1, -1};
        const Vec2 lowerLeft = renderer_->letterbox().toCanvas({float(x0), float(y1 + 1)});
        const Vec2 upperRight = renderer_->letterbox().toCanvas({float(x1 + 1), float(y0)});
        return {lowerLeft.x, lowerLeft.y, upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y};
    }

private:
    struct FreeSurface {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    Settings settings_;
    FontFiles fonts_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SDL_Surface, FreeSurface> frame_;
};

}  // namespace sahm::app
