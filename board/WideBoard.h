// The board screen in a landscape window: the board on one side, the answer and the keyboard on the other.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sahm {

class PanZoom;

// Sits on the board screen's panel. While the canvas is a landscape one
// (ui::wideCanvas), the panel's parts move to their landscape places and the
// keys grow into the room beside the board; otherwise they keep the places
// the scene gave them. Each change of shape fits the board again.
//
// In the phone shape the keyboard and the answer strip lie under the board,
// and they show only while an answer is typed. The board is fitted to the
// whole room between the menu bar and the banner; while the keyboard is open
// the viewport ends above the answer strip and the board keeps its size (a
// board that shrank and grew again at every tap would move every cell under
// the player's finger): it slides, as little as it must, to bring the
// selected answer into view, is left where the player drags it, and rests
// again at its top once the keyboard closes.
class WideBoard : public ComponentOf<WideBoard> {
public:
    ObjectRef area;      // the board's viewport
    ObjectRef preview;   // the answer strip
    ObjectRef keyboard;  // the on-screen keyboard
    Ref<PanZoom> zoom;

    void Start() override;
    void Update() override;

    // The room the board is fitted into (the viewport as it is while the
    // keyboard is closed).
    const ObjectRef& fitArea() const { return room_; }

    bool wide() const { return wide_; }

private:
    struct Place {
        ObjectRef object;
        Vec2 anchorMin, anchorMax;
    };
    void apply(bool wide, float canvasWidth);
    bool typing() const;
    // The rectangle of the selected answer (its question and its cells), or
    // of the cell taking a single letter; none when nothing is selected.
    std::optional<Rect> selectedAnswer() const;
    // Moves the board in its viewport just enough to show `target`.
    void bringIntoView(const Rect& target);

    std::vector<Place> portrait_;
    Vec2 keySize_, keySpacing_;
    bool wide_ = false;
    float canvasWidth_ = 0;
    bool started_ = false;
    ObjectRef room_;
    // What was selected when last looked at, and the frame a new selection
    // waits for (the viewport's new size is laid out a frame later).
    const void* shownTarget_ = nullptr;
    bool revealPending_ = false;
    bool open_ = false;
    Vec2 restPosition_{1, 1};
    std::uint64_t revealAfterFrame_ = 0;
};

}  // namespace sahm
