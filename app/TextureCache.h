// Textures kept while they are drawn and dropped once unused for a while, and the key of a text's texture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace sahm::app {

// Entries live while they are used; one unused for `keepFrames` frames in a row
// is dropped at the end of a frame, so a panel that closes gives its textures
// back and one that opens and closes every few frames keeps them.
template <class Key, class Value, class Hash = std::hash<Key>>
class FrameCache {
public:
    explicit FrameCache(std::uint64_t keepFrames = 120) : keepFrames_(keepFrames) {}

    // The stored value, marked as used in this frame; nullptr when absent.
    Value* find(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return nullptr;
        it->second.lastUsed = frame_;
        return &it->second.value;
    }

    // Stores (or replaces) the value, used in this frame.
    Value& insert(const Key& key, Value value) {
        auto [it, added] = entries_.insert_or_assign(key, Entry{std::move(value), frame_});
        return it->second.value;
    }

    void erase(const Key& key) { entries_.erase(key); }

    void endFrame() {
        std::erase_if(entries_, [this](const auto& item) { return frame_ - item.second.lastUsed >= keepFrames_; });
        ++frame_;
    }

    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Value value;
        std::uint64_t lastUsed;
    };
    std::unordered_map<Key, Entry, Hash> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t keepFrames_;
};

enum class LineAlign { Left, Center, Right };

// Everything that changes the pixels of a laid-out text. The colour is left out
// on purpose: text is rendered white and tinted when drawn, so a letter that
// turns from grey to the letter colour keeps its texture.
struct TextKey {
    std::string text;
    std::string fontFile;
    bool bold = false;
    int pixelSize = 0;    // the font size asked for; with best fit the largest one tried
    int wrapWidth = 0;    // pixels; 0 = only explicit line breaks
    int fitHeight = 0;    // best fit: the height to fit in, pixels; 0 = no best fit
    int lineSpacingPermille = 1000;
    LineAlign align = LineAlign::Center;
    int minPixelSize = 1;  // best fit goes no smaller
    int maxLines = 0;      // best fit: at most this many lines; 0 = any number

    friend bool operator==(const TextKey&, const TextKey&) = default;
};

struct TextKeyHash {
    size_t operator()(const TextKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.fontFile));
        mix(k.bold);
        mix(static_cast<size_t>(k.pixelSize));
        mix(static_cast<size_t>(k.wrapWidth));
        mix(static_cast<size_t>(k.fitHeight));
        mix(static_cast<size_t>(k.lineSpacingPermille));
        mix(static_cast<size_t>(k.align));
        mix(static_cast<size_t>(k.minPixelSize));
        mix(static_cast<size_t>(k.maxLines));
        return h;
    }
};

}  // namespace sahm::app
