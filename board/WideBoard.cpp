#include "board/WideBoard.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/InstintiateCareaux.h"
#include "board/PanZoom.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayoutGroups.h"
#include "platform/ui/Layout.h"

#include <algorithm>

namespace sahm {

namespace {

struct Anchors {
    Vec2 min, max;
};
// Landscape places, as shares of the whole canvas: the board at the right, as
// the grid reads from the right, the answer and the keyboard at the left,
// all above the banner's band at the bottom.
const Anchors kWideArea{{0.44f, 0.09f}, {0.99f, 0.945f}};
const Anchors kWidePreview{{0.02f, 0.64f}, {0.42f, 0.78f}};
const Anchors kWideKeyboard{{0.01f, 0.09f}, {0.43f, 0.62f}};
// The keys grow into the room the keyboard has there, up to this much.
constexpr float kWideKeyGrowth = 1.3f;

Rect unite(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// How far to move a span [low, high] so that it lies inside [from, to]; a span
// longer than the room keeps its `high` end (the top, or the right where the
// grid starts) in view.
float shiftInto(float low, float high, float from, float to) {
    if (high - low > to - from || high > to) return to - high;
    if (low < from) return from - low;
    return 0;
}

}  // namespace

void WideBoard::Start() {
    for (const ObjectRef* part : {&area, &preview, &keyboard})
        if (GameObject* o = part->get()) portrait_.push_back({*part, o->transform.anchorMin, o->transform.anchorMax});
    if (GameObject* a = area.get(); a && a->parent()) {
        // Where the viewport reaches with the keyboard closed; nothing drawn.
        GameObject& room = a->parent()->addChild("BoardRoom");
        room_ = room;
        if (PanZoom* z = zoom.get()) z->fitArea = room_;
    }
    if (GameObject* k = keyboard.get())
        if (auto* grid = k->GetComponent<GridLayoutGroup>()) {
            keySize_ = grid->cellSize;
            keySpacing_ = grid->spacing;
        }
    canvasWidth_ = ui::canvasSize(engine()).x;
    started_ = true;
}

void WideBoard::Update() {
    if (!started_) return;
    const Vec2 canvas = ui::canvasSize(engine());
    const bool wide = ui::wideCanvas(canvas);
    const bool open = typing();
    ScrollRect* scroll = area ? area->GetComponent<ScrollRect>() : nullptr;
    if (scroll && open != open_ && !wide) {
        // Closing the keyboard puts the board back where the player left it.
        if (open) restPosition_ = scroll->normalizedPosition;
        else scroll->setNormalizedPosition(restPosition_);
    }
    open_ = open;
    apply(wide, canvas.x);
    // Any change of the window's shape changes the board's room, not only a
    // turn between portrait and landscape.
    if (wide != wide_ || canvas.x != canvasWidth_) {
        wide_ = wide;
        canvasWidth_ = canvas.x;
        if (PanZoom* z = zoom.get()) z->FitBoard();
    }

    const void* target = nullptr;
    if (open)
        if (const InstintiateCareaux* board = zoom ? zoom->gameObject().GetComponent<InstintiateCareaux>() : nullptr) {
            if (const CareauxQuestionsManager* q = board->selectedQuestion()) target = q;
            else if (const Demarage* d = board->demarage.get(); d && d->Character_To_Writ) target = d->Character_To_Writ.get();
        }
    const std::uint64_t frame = engine().time().frameCount;
    if (target != shownTarget_) {
        shownTarget_ = target;
        revealPending_ = target != nullptr;
        revealAfterFrame_ = frame;
    }
    // A frame later, once the viewport's new size has been laid out.
    if (revealPending_ && frame > revealAfterFrame_) {
        revealPending_ = false;
        if (const std::optional<Rect> answer = selectedAnswer()) bringIntoView(*answer);
    }
}

bool WideBoard::typing() const {
    const GameObject* k = keyboard.get();
    const GameObject* p = preview.get();
    return (k && k->activeInHierarchy()) || (p && p->activeInHierarchy());
}

std::optional<Rect> WideBoard::selectedAnswer() const {
    const InstintiateCareaux* board = zoom ? zoom->gameObject().GetComponent<InstintiateCareaux>() : nullptr;
    if (!board) return std::nullopt;
    std::optional<Rect> out;
    const auto add = [&out](const GameObject& o) {
        if (!o.transform.placed) return;
        out = out ? unite(*out, o.transform.worldRect) : o.transform.worldRect;
    };
    if (const CareauxQuestionsManager* q = board->selectedQuestion()) {
        add(q->gameObject());
        for (const Ref<Text>& letter : q->TextHer)
            if (const Text* t = letter.get()) add(t->gameObject());
    } else if (const Demarage* d = board->demarage.get(); d && d->Character_To_Writ) {
        add(d->Character_To_Writ->gameObject());
    }
    return out;
}

void WideBoard::bringIntoView(const Rect& target) {
    GameObject* a = area.get();
    ScrollRect* scroll = a ? a->GetComponent<ScrollRect>() : nullptr;
    GameObject* content = scroll ? scroll->content.get() : nullptr;
    if (!content || !content->transform.placed || !a->transform.placed) return;
    const Rect& view = a->transform.worldRect;
    const Rect& board = content->transform.worldRect;
    const float margin = PanZoom::kMargin;
    Vec2 position = scroll->normalizedPosition;
    // The board's top lies (1 - y) spares above the viewport's top, its left
    // x spares left of the viewport's left.
    if (const float spare = board.height - view.height; spare > 0)
        position.y -= shiftInto(target.y, target.y + target.height, view.y + margin, view.y + view.height - margin) /
                      spare;
    if (const float spare = board.width - view.width; spare > 0)
        position.x -= shiftInto(target.x, target.x + target.width, view.x + margin, view.x + view.width - margin) /
                      spare;
    scroll->setNormalizedPosition(position);
}

void WideBoard::apply(bool wide, float canvasWidth) {
    // The panel spans the scene's root, which spans the canvas at any shape:
    // only its parts move.
    // In the phone shape the board's room reaches down to where the keyboard ends.
    float restBottom = 0;
    for (const Place& p : portrait_)
        if (p.object.get() == keyboard.get()) restBottom = p.anchorMin.y;
    for (const Place& p : portrait_) {
        GameObject* o = p.object.get();
        if (!o) continue;
        const Anchors* landscape = o == area.get() ? &kWideArea : o == preview.get() ? &kWidePreview : &kWideKeyboard;
        o->transform.anchorMin = wide ? landscape->min : p.anchorMin;
        o->transform.anchorMax = wide ? landscape->max : p.anchorMax;
        if (o != area.get()) continue;
        if (GameObject* room = room_.get()) {
            room->transform.anchorMin = wide ? landscape->min : Vec2{p.anchorMin.x, restBottom};
            room->transform.anchorMax = o->transform.anchorMax;
            room->transform.sizeDelta = {0, 0};
            room->transform.anchoredPosition = {0, 0};
        }
        if (!wide && !open_) o->transform.anchorMin.y = restBottom;
    }
    if (GameObject* k = keyboard.get())
        if (auto* grid = k->GetComponent<GridLayoutGroup>()) {
            // As much as the keyboard's share of the canvas holds: a window
            // barely wider than high has less room than a 16:9 one.
            const int columns = std::max(1, grid->constraintCount);
            const float rowWidth = columns * keySize_.x + (columns - 1) * keySpacing_.x;
            const float room = (kWideKeyboard.max.x - kWideKeyboard.min.x) * canvasWidth;
            const float growth = wide ? std::min(kWideKeyGrowth, rowWidth > 0 ? room / rowWidth : 1.0f) : 1.0f;
            grid->cellSize = {keySize_.x * growth, keySize_.y * growth};
            grid->spacing = {keySpacing_.x * growth, keySpacing_.y * growth};
        }
}

}  // namespace sahm
