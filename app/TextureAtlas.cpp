#include "app/TextureAtlas.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <string>

namespace sahm::app {

namespace {

constexpr Uint32 kPageFormat = SDL_PIXELFORMAT_ARGB8888;
constexpr int kBorder = 1;
constexpr int kWhiteSize = 4;
// A megabyte each: enough for the busiest screens several times over; past
// it, textures of their own.
constexpr size_t kMaxPages = 16;

}  // namespace

AtlasSlot& AtlasSlot::operator=(AtlasSlot&& other) noexcept {
    if (this != &other) {
        release();
        atlas_ = other.atlas_;
        page_ = other.page_;
        rect_ = other.rect_;
        other.atlas_ = nullptr;
    }
    return *this;
}

void AtlasSlot::release() {
    if (atlas_) atlas_->release(page_, rect_);
    atlas_ = nullptr;
}

SDL_Texture* AtlasSlot::texture() const { return atlas_ ? atlas_->pages_[size_t(page_)].texture.get() : nullptr; }

Uv AtlasSlot::uv() const {
    if (!atlas_) return {};
    const float w = static_cast<float>(atlas_->width_), h = static_cast<float>(atlas_->height_);
    return {(rect_.x + kBorder) / w, (rect_.y + kBorder) / h, (rect_.x + rect_.w - kBorder) / w,
            (rect_.y + rect_.h - kBorder) / h};
}

TextureAtlas::TextureAtlas(SDL_Renderer* renderer, int pageWidth, int pageHeight)
    : renderer_(renderer), width_(pageWidth), height_(pageHeight) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0) width_ = std::min(width_, info.max_texture_width);
        if (info.max_texture_height > 0) height_ = std::min(height_, info.max_texture_height);
    }
}

TextureAtlas::~TextureAtlas() = default;

int TextureAtlas::newPage() {
    // A page given back earlier is made again in its place.
    size_t index = 0;
    while (index < pages_.size() && pages_[index].texture) ++index;
    if (broken_ || index >= kMaxPages) return -1;
    Page page;
    page.texture.reset(SDL_CreateTexture(renderer_, kPageFormat, SDL_TEXTUREACCESS_STATIC, width_, height_));
    if (!page.texture) {
        Log::warning(std::string("renderer: cannot make a shared texture (") + SDL_GetError() +
                     "); each picture and text gets a texture of its own");
        broken_ = true;
        return -1;
    }
    SDL_SetTextureBlendMode(page.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect at;
    if (!place(page, kWhiteSize, kWhiteSize, at, true)) return -1;
    const std::vector<Uint32> white(kWhiteSize * kWhiteSize, 0xFFFFFFFFu);
    SDL_UpdateTexture(page.texture.get(), &at, white.data(), kWhiteSize * 4);
    // Every corner of a plain quad samples the middle of the block: white, whatever the filter.
    const float u = (at.x + kWhiteSize / 2.0f) / width_, v = (at.y + kWhiteSize / 2.0f) / height_;
    page.white = {page.texture.get(), {u, v, u, v}};
    if (index == pages_.size()) pages_.push_back(std::move(page));
    else pages_[index] = std::move(page);
    return int(index);
}

bool TextureAtlas::place(Page& page, int width, int height, SDL_Rect& at, bool snug) {
    // The lowest shelf that is tall enough, when snug without wasting more
    // than a quarter of its rows (an empty shelf takes any height it holds);
    // else a new shelf.
    Shelf* best = nullptr;
    size_t bestSpan = 0;
    for (Shelf& shelf : page.shelves) {
        if (shelf.height < height) continue;
        const bool empty = shelf.free.size() == 1 && shelf.free[0].width == width_;
        if (snug && !empty && shelf.height > height + std::max(2, height / 4)) continue;
        for (size_t i = 0; i < shelf.free.size(); ++i) {
            if (shelf.free[i].width < width) continue;
            if (!best || shelf.height < best->height) {
                best = &shelf;
                bestSpan = i;
            }
            break;
        }
    }
    if (!best) {
        if (!snug || width > width_ || page.top + height > height_) return false;
        page.shelves.push_back(Shelf{page.top, height, {Span{0, width_}}});
        page.top += height;
        best = &page.shelves.back();
        bestSpan = 0;
    }
    Span& span = best->free[bestSpan];
    at = {span.x, best->y, width, height};
    span.x += width;
    span.width -= width;
    if (span.width == 0) best->free.erase(best->free.begin() + long(bestSpan));
    return true;
}

void TextureAtlas::release(int pageIndex, const SDL_Rect& rect) {
    if (pageIndex < 0 || size_t(pageIndex) >= pages_.size()) return;
    Page& page = pages_[size_t(pageIndex)];
    // A page other than the first goes once nothing is left on it: a busy
    // screen's pages do not outlive it.
    if (--page.slots == 0 && pageIndex > 0) {
        page = Page{};
        return;
    }
    auto shelf = std::find_if(page.shelves.begin(), page.shelves.end(), [&](const Shelf& s) { return s.y == rect.y; });
    if (shelf == page.shelves.end()) return;
    auto& free = shelf->free;
    auto next = std::lower_bound(free.begin(), free.end(), rect.x, [](const Span& s, int x) { return s.x < x; });
    next = free.insert(next, Span{rect.x, rect.w});
    if (next + 1 != free.end() && next->x + next->width == (next + 1)->x) {
        next->width += (next + 1)->width;
        free.erase(next + 1);
    }
    if (next != free.begin() && (next - 1)->x + (next - 1)->width == next->x) {
        (next - 1)->width += next->width;
        free.erase(next);
    }
    // An empty shelf joins the empty ones beside it, so a taller picture fits
    // where short texts were; empty shelves at the bottom give their rows back.
    const auto empty = [this](const Shelf& s) { return s.free.size() == 1 && s.free[0].width == width_; };
    if (empty(*shelf)) {
        if (shelf + 1 != page.shelves.end() && empty(*(shelf + 1))) {
            shelf->height += (shelf + 1)->height;
            page.shelves.erase(shelf + 1);
        }
        if (shelf != page.shelves.begin() && empty(*(shelf - 1))) {
            (shelf - 1)->height += shelf->height;
            page.shelves.erase(shelf);
        }
    }
    while (!page.shelves.empty() && empty(page.shelves.back())) {
        page.top = page.shelves.back().y;
        page.shelves.pop_back();
    }
}

AtlasSlot TextureAtlas::add(const void* pixels, int pitch, Uint32 format, int width, int height) {
    AtlasSlot slot;
    if (width <= 0 || height <= 0) return slot;
    const int w = width + 2 * kBorder, h = height + 2 * kBorder;
    if (w > width_ || h > height_) return slot;
    // A snug place on any page, then any place that is tall enough, before a
    // new page: each page is a megabyte however little of it is used.
    SDL_Rect at;
    size_t index = pages_.size();
    for (const bool snug : {true, false}) {
        for (index = 0; index < pages_.size(); ++index)
            if (pages_[index].texture && place(pages_[index], w, h, at, snug)) break;
        if (index < pages_.size()) break;
    }
    if (index == pages_.size()) {
        const int made = newPage();
        if (made < 0 || !place(pages_[size_t(made)], w, h, at, true)) return slot;
        index = size_t(made);
    }
    ++pages_[index].slots;

    staging_.assign(size_t(w) * size_t(h), 0);
    Uint32* inner = staging_.data() + w * kBorder + kBorder;
    slot.atlas_ = this;
    slot.page_ = int(index);
    slot.rect_ = at;
    if (SDL_ConvertPixels(width, height, format, pixels, pitch, kPageFormat, inner, w * 4) != 0) return {};
    for (int y = kBorder; y < h - kBorder; ++y) {
        Uint32* row = staging_.data() + size_t(y) * size_t(w);
        row[0] = row[1];
        row[w - 1] = row[w - 2];
    }
    std::copy_n(staging_.data() + w, w, staging_.data());
    std::copy_n(staging_.data() + size_t(h - 2) * size_t(w), w, staging_.data() + size_t(h - 1) * size_t(w));
    if (SDL_UpdateTexture(pages_[index].texture.get(), &at, staging_.data(), w * 4) != 0) return {};
    return slot;
}

TextureAtlas::White TextureAtlas::white(SDL_Texture* near) {
    if (near)
        for (const Page& page : pages_)
            if (page.texture.get() == near) return page.white;
    if (pages_.empty() && newPage() < 0) return {};
    return pages_.front().white;
}

size_t TextureAtlas::pages() const {
    return size_t(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.texture != nullptr; }));
}

}  // namespace sahm::app
