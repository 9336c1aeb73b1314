/*
 * Paints the menu pictures from signed-distance formulas: a shape function gives a pixel's
 * distance to the nearest edge, and draw turns that distance into the alpha of a white picture.
 * Each public picture function keeps a static slot and fills it through once on its first call, so
 * later calls share the same picture. The stage badges are also registered with the engine as
 * resource templates whose callbacks fetch those shared pictures.
 */
#include "scenes/FlowPictures.h"

#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sahm::flowpictures {

namespace {

// Coverage of a shape given by its signed distance (negative inside), one
// sample per pixel with a one-pixel soft edge.
std::shared_ptr<const Picture> draw(const std::string& name, const std::function<float(float, float)>& distance) {
    auto out = std::make_shared<Picture>();
    out->name = name;
    out->width = out->height = kBadgePixels;
    out->pixels.resize(size_t(kBadgePixels) * kBadgePixels * 4);
    for (int y = 0; y < kBadgePixels; ++y)
        for (int x = 0; x < kBadgePixels; ++x) {
            // Sampled at the pixel's centre: an edge running through it (distance 0) gives cover
            // 0.5 and alpha 128, half a pixel inside gives 255, half a pixel outside 0.
            const float cover = std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            std::uint8_t* px = &out->pixels[(size_t(y) * kBadgePixels + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = std::uint8_t(std::lround(cover * 255));
        }
    return out;
}

// One mutex serves every slot and stays locked while make runs, so a picture is painted once even
// if two threads ask together. A make that called once again would lock the same mutex twice.
std::shared_ptr<const Picture> once(std::shared_ptr<const Picture>& slot, const std::function<std::shared_ptr<const Picture>()>& make) {
    static std::mutex mutex;
    std::lock_guard guard(mutex);
    if (!slot) slot = make();
    return slot;
}

constexpr float kCentre = kBadgePixels / 2.0f;

float circle(float x, float y, float radius) { return std::hypot(x - kCentre, y - kCentre) - radius; }

// The box is shrunk by the radius, measured, then grown back by it. For the padlock body at x 76,
// y 62: qx = 28 - 22 = 6, qy = -16, so 6 + 0 - 6 = 0, on the edge.
float roundedBox(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
    const float qx = std::abs(x - cx) - (halfW - radius), qy = std::abs(y - cy) - (halfH - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

std::shared_ptr<const Picture> stageOn() {
    static std::shared_ptr<const Picture> picture;
    return once(picture, [] {
        return draw("StageOn", [](float x, float y) {
            // The disc ends at radius 38 and the rim runs from 41.5 to 46.5, which leaves a gap
            // between them and stays inside the 48-pixel half width.
            const float disc = circle(x, y, kCentre - 10);
            const float rim = std::abs(circle(x, y, kCentre - 4)) - 2.5f;
            return std::min(disc, rim);
        });
    });
}

std::shared_ptr<const Picture> stageOff() {
    static std::shared_ptr<const Picture> picture;
    return once(picture, [] {
        return draw("StageOff", [](float x, float y) { return std::abs(circle(x, y, kCentre - 8)) - 5; });
    });
}

std::shared_ptr<const Picture> lock() {
    static std::shared_ptr<const Picture> picture;
    return once(picture, [] {
        return draw("lock", [](float x, float y) {
            const float body = roundedBox(x, y, kCentre, 62, 28, 22, 6);
            // The shackle: the upper half of a ring above the body, with its two legs.
            const float ringY = 38, radius = 17, half = 4.5f;
            float shackle = std::abs(std::hypot(x - kCentre, y - ringY) - radius) - half;
            // Below the ring's centre the circle gives way to two upright bars; at y 38 both
            // formulas agree. The legs stop at 46, inside the body that starts at 40.
            if (y > ringY) shackle = std::abs(std::abs(x - kCentre) - radius) - half;
            if (y > 46) shackle = 1e9f;
            return std::min(body, shackle);
        });
    });
}

namespace {

float speaker(float x, float y) {
    const float box = roundedBox(x, y, 26, kCentre, 9, 13, 2);
    // The cone: a trapezoid widening to the right, as the largest of its edge distances.
    const float top = (y - kCentre + 13) * -1 - (x - 26) * 0.9f;
    const float bottom = (y - kCentre - 13) - (x - 26) * 0.9f;
    // The cone's half height grows from 13 at x 26 to 38.2 at x 54.
    const float cone = std::max({26 - x, x - 54, top, bottom});
    return std::min(box, cone);
}

}  // namespace

std::shared_ptr<const Picture> soundOn() {
    static std::shared_ptr<const Picture> picture;
    return once(picture, [] {
        return draw("sound/on", [](float x, float y) {
            float shape = speaker(x, y);
            // Two arcs to the right of the cone.
            for (float radius : {16.0f, 28.0f}) {
                float arc = std::abs(std::hypot(x - 54, y - kCentre) - radius) - 3;
                // A huge distance cuts the full rings down to arcs: right of x 58, and within 12.8
                // or 22.4 pixels of the middle line.
                if (x < 58 || std::abs(y - kCentre) > radius * 0.8f) arc = 1e9f;
                shape = std::min(shape, arc);
            }
            return shape;
        });
    });
}

std::shared_ptr<const Picture> soundOff() {
    static std::shared_ptr<const Picture> picture;
    return once(picture, [] {
        return draw("sound/off", [](float x, float y) {
            // A cross where the waves would be.
            const float u = x - 72, v = y - kCentre;
            const float cross = std::min(std::abs(u - v), std::abs(u + v)) / std::sqrt(2.0f) - 3.5f;
            const float inside = std::max(std::abs(u), std::abs(v)) - 14;
            // The larger distance intersects the endless diagonals with a 28-pixel square; the
            // smaller one joins the cross to the speaker.
            return std::min(speaker(x, y), std::max(cross, inside));
        });
    });
}

void registerStagePictures(Engine& engine) {
    engine.resources.registerTemplate("StageOn", [](GameObject& root) { root.AddComponent<Image>().sprite = stageOn(); });
    engine.resources.registerTemplate("StageOff",
                                      [](GameObject& root) { root.AddComponent<Image>().sprite = stageOff(); });
}

}  // namespace sahm::flowpictures
