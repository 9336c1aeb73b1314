#include "scenes/Pictures.h"

#include "records/CellCodes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sahm::pictures {

namespace {

struct Point {
    float x = 0, y = 0;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, float k) { return {a.x * k, a.y * k}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

float distanceToSegment(Point p, Point a, Point b) {
    Point ab = b - a, ap = p - a;
    float length2 = dot(ab, ab);
    float t = length2 > 0 ? std::clamp(dot(ap, ab) / length2, 0.0f, 1.0f) : 0;
    Point d = ap - ab * t;
    return std::sqrt(dot(d, d));
}

// Coverage of one pixel, in a picture measured in pixels (x right, y down).
class Coverage {
public:
    explicit Coverage(int size) : size_(size), alpha_(size_t(size) * size, 0.0f) {}

    // `shape` gives the signed distance from a pixel centre to the shape's edge,
    // negative inside; a pixel straddling the edge gets partial cover.
    void add(const std::function<float(Point)>& shape) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                float cover = std::clamp(0.5f - shape({x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
                float& a = alpha_[size_t(y) * size_ + x];
                a = std::max(a, cover);
            }
    }

    std::shared_ptr<const Picture> picture(std::string name) const {
        auto out = std::make_shared<Picture>();
        out->name = std::move(name);
        out->width = out->height = size_;
        out->pixels.resize(alpha_.size() * 4);
        for (size_t i = 0; i < alpha_.size(); ++i) {
            out->pixels[i * 4 + 0] = out->pixels[i * 4 + 1] = out->pixels[i * 4 + 2] = 255;
            out->pixels[i * 4 + 3] = std::uint8_t(std::lround(alpha_[i] * 255));
        }
        return out;
    }

private:
    int size_;
    std::vector<float> alpha_;
};

std::function<float(Point)> segment(Point a, Point b, float halfWidth) {
    return [=](Point p) { return distanceToSegment(p, a, b) - halfWidth; };
}

// A convex polygon, corners in clockwise order on screen (y down).
std::function<float(Point)> convex(std::vector<Point> corners) {
    return [corners = std::move(corners)](Point p) {
        float inside = -1e9f;
        for (size_t i = 0; i < corners.size(); ++i) {
            Point a = corners[i], b = corners[(i + 1) % corners.size()];
            Point edge = b - a;
            float length = std::sqrt(dot(edge, edge));
            if (length == 0) continue;
            // Outward normal of a clockwise polygon in y-down coordinates.
            Point normal{edge.y / length, -edge.x / length};
            inside = std::max(inside, dot(p - a, normal));
        }
        return inside;
    };
}

std::shared_ptr<const Picture> cached(const std::string& name, const std::function<std::shared_ptr<const Picture>()>& draw) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Picture>> drawn;
    std::lock_guard lock(mutex);
    auto it = drawn.find(name);
    if (it != drawn.end()) return it->second;
    auto picture = draw();
    drawn.emplace(name, picture);
    return picture;
}

// How far down the clue cell's edge its question sits: the upper, middle or
// lower part of a double or triple clue, the middle of a single one.
float questionHeight(int question) {
    switch (question) {
    case 1: return 0.22f;
    case 2: return 0.6f;
    case 3: return 0.8f;
    default: return 0.5f;
    }
}

// One arrow in a unit cell (x right, y down): a shaft from the clue's edge into
// the cell, bending where the answer turns, ending in a head along the run.
void drawArrow(Coverage& cover, const ArrowGeometry& g, float size) {
    // Board steps count columns from the right: screen x runs the other way.
    Point toClue{float(-g.clueDx), float(g.clueDy)};
    Point leave = toClue * -1;
    Point run{float(-g.runDx), float(g.runDy)};
    const bool bends = run.x != leave.x || run.y != leave.y;

    Point entry = toClue.x != 0 ? Point{toClue.x > 0 ? 1.0f : 0.0f, questionHeight(g.question)}
                                : Point{0.5f, toClue.y > 0 ? 1.0f : 0.0f};
    const float shaft = 0.15f, bendLength = 0.12f, headLength = 0.13f, headHalf = 0.085f, halfWidth = 0.034f;
    Point corner = entry + leave * shaft;
    Point end = bends ? corner + run * bendLength : corner;
    Point tip = end + run * headLength;
    Point across{-run.y, run.x};

    // Keep the whole arrow inside the cell by sliding it along the clue's edge.
    Point along = toClue.x != 0 ? Point{0, 1} : Point{1, 0};
    float low = 1e9f, high = -1e9f;
    for (Point p : {entry, corner, end, tip, end + across * headHalf, end - across * headHalf}) {
        float v = dot(p, along);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const float margin = 0.05f;
    float slide = low < margin ? margin - low : high > 1 - margin ? 1 - margin - high : 0;
    Point shift = along * slide;
    auto px = [&](Point p) { return (p + shift) * size; };

    cover.add(segment(px(entry), px(corner), halfWidth * size));
    if (bends) cover.add(segment(px(corner), px(end), halfWidth * size));
    Point left = end + across * headHalf, right = end - across * headHalf;
    // Clockwise on screen whichever way the head points.
    float turn = (left.x - tip.x) * (right.y - tip.y) - (left.y - tip.y) * (right.x - tip.x);
    if (turn > 0)
        cover.add(convex({px(tip), px(left), px(right)}));
    else
        cover.add(convex({px(tip), px(right), px(left)}));
}

}  // namespace

std::shared_ptr<const Picture> roundedSquare() {
    return cached("cell/square", [] {
        Coverage cover(kCellPixels);
        const float half = kCellPixels / 2.0f, radius = 10;
        cover.add([=](Point p) {
            float qx = std::abs(p.x - half) - (half - radius), qy = std::abs(p.y - half) - (half - radius);
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
        });
        auto picture = std::const_pointer_cast<Picture>(cover.picture("cell/square"));
        // Its corners keep their roundness on buttons, strips and panels of
        // every shape, as they have on a board cell.
        picture->border = 12;
        picture->borderSize = 12;
        return std::shared_ptr<const Picture>(picture);
    });
}

std::shared_ptr<const Picture> roundedFrame() {
    return cached("cell/frame", [] {
        Coverage cover(kCellPixels);
        const float half = kCellPixels / 2.0f, radius = 12, thickness = 7;
        cover.add([=](Point p) {
            float qx = std::abs(p.x - half) - (half - radius), qy = std::abs(p.y - half) - (half - radius);
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            const float outside = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            // A band just inside the edge.
            return std::abs(outside + thickness / 2) - thickness / 2;
        });
        auto picture = std::const_pointer_cast<Picture>(cover.picture("cell/frame"));
        picture->border = 14;
        picture->borderSize = 14;
        return std::shared_ptr<const Picture>(picture);
    });
}

std::shared_ptr<const Picture> playerPlaceholder(const std::string& name) {
    return cached("player/" + name, [name] {
        Coverage cover(kCellPixels * 2);
        const float c = kCellPixels;  // the centre of a picture twice a cell's size
        // A head over the shoulders, inside a ring: the picture of nobody in particular.
        cover.add([=](Point p) {
            const float ring = std::abs(std::hypot(p.x - c, p.y - c) - (c - 6)) - 4;
            const float head = std::hypot(p.x - c, p.y - c * 0.78f) - c * 0.3f;
            const float dx = (p.x - c) / (c * 0.58f), dy = (p.y - c * 1.62f) / (c * 0.5f);
            const float shoulders = (std::sqrt(dx * dx + dy * dy) - 1) * c * 0.5f;
            const float inside = std::hypot(p.x - c, p.y - c) - (c - 10);
            return std::min({ring, head, std::max(shoulders, inside)});
        });
        // Coloured in the picture itself: the image that shows it shows a
        // downloaded photo untinted later.
        auto picture = std::const_pointer_cast<Picture>(cover.picture(name));
        for (size_t i = 0; i + 3 < picture->pixels.size(); i += 4) {
            picture->pixels[i] = 0xE9;
            picture->pixels[i + 1] = 0xD8;
            picture->pixels[i + 2] = 0xA6;
        }
        return std::shared_ptr<const Picture>(picture);
    });
}

std::shared_ptr<const Picture> hatch() {
    return cached("cell/hatch", [] {
        Coverage cover(kCellPixels);
        const float spacing = 16, halfWidth = 3;
        cover.add([=](Point p) {
            float v = std::fmod(p.x + p.y, spacing);
            return std::min(v, spacing - v) - halfWidth;
        });
        return cover.picture("cell/hatch");
    });
}

std::shared_ptr<const Picture> separatorLine() {
    return cached("cell/separator", [] {
        // The line is drawn squeezed into a rectangle a few pixels high: its ink
        // fills the picture's whole height, or the rows sampled would often miss
        // a thin stroke in the middle and the line would vanish in some cells.
        Coverage cover(kCellPixels);
        const float end = kCellPixels - 6.0f, bottom = kCellPixels;
        cover.add(convex({{6, 0}, {end, 0}, {end, bottom}, {6, bottom}}));
        return cover.picture("cell/separator");
    });
}

std::shared_ptr<const Picture> star() {
    return cached("star", [] {
        Coverage cover(kCellPixels);
        const float c = kCellPixels / 2.0f, outer = c - 4, inner = outer * 0.42f;
        const float pi = 3.14159265f;
        // A star is not convex: draw it as five convex points around a pentagon.
        auto corner = [&](int i, float r) {
            float angle = -pi / 2 + i * pi / 5;
            return Point{c + r * std::cos(angle), c + r * std::sin(angle)};
        };
        std::vector<Point> pentagon;
        for (int i = 0; i < 5; ++i) pentagon.push_back(corner(2 * i + 1, inner));
        std::vector<std::function<float(Point)>> parts{convex(pentagon)};
        // Each point reaches a little into the pentagon past its notches:
        // parts that only touch along an edge would each give the pixels on it
        // half a cover, and the union would show faint seams there once scaled.
        auto intoPentagon = [](Point tip, Point notch) {
            constexpr float kOverlap = 0.25f;
            return Point{notch.x + (notch.x - tip.x) * kOverlap, notch.y + (notch.y - tip.y) * kOverlap};
        };
        for (int i = 0; i < 5; ++i) {
            const Point tip = corner(2 * i, outer);
            parts.push_back(convex({tip, intoPentagon(tip, corner(2 * i + 1, inner)), intoPentagon(tip, corner(2 * i - 1, inner))}));
        }
        // One union, not five covers on top of each other.
        cover.add([&](Point p) {
            float d = 1e9f;
            for (const auto& part : parts) d = std::min(d, part(p));
            return d;
        });
        return cover.picture("star");
    });
}

std::shared_ptr<const Picture> ring() {
    return cached("ring", [] {
        Coverage cover(kCellPixels);
        const float c = kCellPixels / 2.0f;
        cover.add([=](Point p) {
            float r = std::sqrt(dot(p - Point{c, c}, p - Point{c, c}));
            return std::abs(r - (c - 10)) - 5;
        });
        return cover.picture("ring");
    });
}

std::shared_ptr<const Picture> disc() {
    return cached("disc", [] {
        Coverage cover(kCellPixels * 2);
        const float c = kCellPixels;
        cover.add([=](Point p) { return std::sqrt(dot(p - Point{c, c}, p - Point{c, c})) - (c - 4); });
        return cover.picture("disc");
    });
}

std::shared_ptr<const Picture> spinner() {
    return cached("spinner", [] {
        Coverage cover(kCellPixels);
        const float c = kCellPixels / 2.0f, radius = c - 12, half = 6;
        const Point first{c + radius, c}, last{c, c - radius};
        cover.add([=](Point p) {
            const Point d = p - Point{c, c};
            // A quarter of the ring left out, between two round ends: turning, the gap shows it moving.
            if (d.y < 0 && d.x > 0) {
                const Point a = p - first, b = p - last;
                return std::sqrt(std::min(dot(a, a), dot(b, b))) - half;
            }
            return std::abs(std::sqrt(dot(d, d)) - radius) - half;
        });
        return cover.picture("spinner");
    });
}

std::shared_ptr<const Picture> arrows(std::string_view drawing) {
    std::vector<ArrowGeometry> geometries;
    std::string_view rest = drawing;
    while (!rest.empty()) {
        size_t join = rest.find('&');
        if (auto g = arrowGeometry(rest.substr(0, join))) geometries.push_back(*g);
        if (join == std::string_view::npos) break;
        rest.remove_prefix(join + 1);
    }
    if (geometries.empty()) return nullptr;
    std::string name = "arrow/" + std::string(drawing);
    return cached(name, [&] {
        Coverage cover(kCellPixels);
        for (const ArrowGeometry& g : geometries) drawArrow(cover, g, float(kCellPixels));
        return cover.picture(name);
    });
}

}  // namespace sahm::pictures
