/*
 * Turns pointer, finger, wheel and key calls into taps, drags, text edits and touches for the
 * engine. A press stays a possible tap until it moves past kDragDistance; then the slider or
 * scroll view under the press point takes the drag. A lone finger is forwarded to the same pointer
 * calls, while all fingers are also kept in fingers_ for beginFrame. Wheel turns only add up in
 * pendingNotches_ until beginFrame spends them as two virtual touches. Text and keys look up their
 * receiver on each call, with a focused field going before the keyboard target.
 */
#include "app/InputRouter.h"

#include "app/KeyMap.h"
#include "platform/engine/Engine.h"
#include "platform/shaper/Utf8.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

namespace sahm::app {

namespace {

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A wheel spun hard would otherwise zoom by many notches in one frame, far
// past the board's limits, which are checked before each step.
constexpr float kMostNotchesPerFrame = 3;

}  // namespace

InputRouter::InputRouter(Engine& engine) : engine_(engine) {}

InputField* InputRouter::focusedField() const {
    for (GameObject* root : engine_.roots())
        for (InputField* field : root->GetComponentsInChildren<InputField>())
            if (field->isFocused() && field->isActiveAndEnabled()) return field;
    return nullptr;
}

// Climbs from the object hit towards the root, so the innermost scroll view wins and a disabled
// one is passed over.
ScrollRect* InputRouter::scrollViewAt(Vec2 point) const {
    for (GameObject* object = ui::raycast(engine_, point); object; object = object->parent())
        if (auto* scroll = object->GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled()) return scroll;
    return nullptr;
}

// The slider must itself be the handler at the point; a different handler there gives nullptr, and
// the drag may then go to a scroll view.
Slider* InputRouter::sliderAt(Vec2 point) const {
    auto* slider = dynamic_cast<Slider*>(ui::handlerAt(engine_, point));
    return slider && slider->acceptsPointer() ? slider : nullptr;
}

void InputRouter::pointerDown(Vec2 point) {
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = lastPoint_ = point;
    scrolled_ = nullptr;
    slid_ = nullptr;
}

void InputRouter::pointerMove(Vec2 point) {
    if (!pressed_) return;
    // The target is looked up at the press point, so a quick move that has already left a slider
    // still grabs it. lastPoint_ is still the press point here, so no distance is lost: pressed at
    // y 100, a move to 110 does nothing, and one to 130 scrolls by the full 30. A distance of
    // exactly 24 is still a tap.
    if (!dragging_ && distance(point, pressPoint_) > kDragDistance) {
        dragging_ = true;
        slid_ = sliderAt(pressPoint_);
        scrolled_ = slid_ ? nullptr : scrollViewAt(pressPoint_);
        lastPoint_ = pressPoint_;
    }
    if (dragging_) {
        if (Slider* slider = slid_.get()) slider->OnDrag({point});
        if (ScrollRect* scroll = scrolled_.get()) scroll->scrollBy({point.x - lastPoint_.x, point.y - lastPoint_.y});
        lastPoint_ = point;
    }
}

void InputRouter::pointerUp(Vec2 point) {
    if (!pressed_) return;
    // The release point counts as a move, so a release far from the press is a drag even if no
    // move came between. wasTap has to be read before cancelPointer clears dragging_.
    pointerMove(point);
    const bool wasTap = !dragging_;
    cancelPointer();
    if (!wasTap) return;
    // A tap anywhere but on the focused field ends its editing, as on a phone.
    if (InputField* field = focusedField()) {
        // cancelPointer leaves pressPoint_ alone, so it can still be used here. The field loses
        // its focus before the tap is delivered, so whatever the tap triggers finds the editing
        // ended.
        auto* handler = ui::handlerAt(engine_, pressPoint_);
        if (handler != static_cast<PointerClickHandler*>(field)) field->setFocused(false);
    }
    ui::tap(engine_, pressPoint_);
}

// Drops the gesture without a tap. With pressed_ false, later moves and the release do nothing
// until the next pointerDown.
void InputRouter::cancelPointer() {
    pressed_ = false;
    dragging_ = false;
    scrolled_ = nullptr;
    slid_ = nullptr;
}

void InputRouter::fingerDown(std::int64_t id, Vec2 point) {
    fingers_.push_back({id, point, point});
    // Only a finger that lands with no other down becomes the pointer. After a pinch, the finger
    // that stays down does not scroll or tap; all must lift first.
    if (fingers_.size() == 1) {
        fingerIsPointer_ = true;
        pointerDown(point);
    } else if (fingerIsPointer_) {
        // A second finger turns the gesture into a pinch: no tap, no scroll.
        fingerIsPointer_ = false;
        cancelPointer();
    }
}

void InputRouter::fingerMove(std::int64_t id, Vec2 point) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) return;
    it->position = point;
    if (fingerIsPointer_) pointerMove(point);
}

void InputRouter::fingerUp(std::int64_t id, Vec2 point) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) return;
    fingers_.erase(it);
    // While fingerIsPointer_ is set there is just one finger down, so the one lifted here is the
    // pointer.
    if (fingerIsPointer_) {
        fingerIsPointer_ = false;
        pointerUp(point);
    }
}

void InputRouter::wheel(Vec2 point, float notches) {
    // A NaN added to the sum would stay in it for the frames that follow.
    if (notches == 0 || !std::isfinite(notches)) return;
    pendingNotches_ += notches;
    zoomCentre_ = point;
}

void InputRouter::text(std::string_view typed) {
    if (InputField* field = focusedField()) {
        field->setText(field->text() + std::string(typed));
        return;
    }
    for (const std::string& letter : arabicLettersFor(typed)) {
        // Looked up for each letter: the previous one may have finished the
        // word and closed the entry.
        KeyboardTarget* target = input::keyboardTarget(engine_);
        if (!target) return;
        target->typeLetter(letter);
    }
}

void InputRouter::key(Key key) {
    // With a field focused the keyboard target is not even looked up, so keys meant for the field
    // cannot change the board.
    InputField* field = focusedField();
    KeyboardTarget* target = field ? nullptr : input::keyboardTarget(engine_);
    switch (key) {
    case Key::Backspace:
    case Key::Delete:
        if (field) {
            // Decoding first makes one press remove one whole code point; cutting a byte would
            // leave a broken UTF-8 sequence behind.
            std::u32string letters = utf8::decode(field->text());
            if (!letters.empty()) {
                letters.pop_back();
                field->setText(utf8::encode(letters));
            }
        } else if (target) {
            target->backspace();
        }
        break;
    case Key::Escape:
        if (field) field->setFocused(false);
        else if (target) target->closeEntry();
        else input::pressShortcut(engine_, KeyShortcut::Kind::Back);
        break;
    case Key::Return:
        if (field) {
            // Editing ends before the submit shortcut is pressed, so its handler sees the field
            // without focus.
            field->setFocused(false);
            input::pressShortcut(engine_, KeyShortcut::Kind::Submit);
        } else if (target) {
            target->closeEntry();
        } else {
            input::pressShortcut(engine_, KeyShortcut::Kind::Submit);
        }
        break;
    case Key::NextQuestion:
    case Key::PreviousQuestion:
        if (field) break;
        if (QuestionNavigator* navigator = input::questionNavigator(engine_))
            navigator->stepQuestion(key == Key::NextQuestion ? 1 : -1);
        break;
    case Key::ZoomIn:
    case Key::ZoomOut:
        if (!field) {
            const Vec2 canvas = ui::canvasSize(engine_);
            wheel({canvas.x / 2, canvas.y / 2}, key == Key::ZoomIn ? 1.0f : -1.0f);
        }
        break;
    }
}

void InputRouter::beginFrame() {
    std::vector<Touch> touches;
    for (Finger& finger : fingers_) {
        // The delta covers all moves since the previous call. Calling this twice in one frame
        // would replace the real deltas with zeros.
        touches.push_back({finger.position, {finger.position.x - finger.lastFramePosition.x,
                                             finger.position.y - finger.lastFramePosition.y}});
        finger.lastFramePosition = finger.position;
    }
    if (touches.empty() && pendingNotches_ != 0) {
        const float notches = std::clamp(pendingNotches_, -kMostNotchesPerFrame, kMostNotchesPerFrame);
        // What exceeds the limit is kept for later frames: 5 notches are spent as 3 now and 2 in
        // the next.
        pendingNotches_ -= notches;
        // Two fingers on either side of the centre that spread apart (zoom in)
        // or close in (zoom out) by the notches' spread.
        const float step = notches * kNotchSpread / 2;
        const Vec2 c = zoomCentre_;
        // For 3 notches step is 9: the left touch reports -9 and the right one +9, so they part by
        // 18, three times kNotchSpread. Their positions stay 100 either side of the centre; only
        // the deltas carry the zoom.
        touches.push_back({{c.x - kVirtualFingerReach, c.y}, {-step, 0}});
        touches.push_back({{c.x + kVirtualFingerReach, c.y}, {step, 0}});
    } else if (!touches.empty()) {
        pendingNotches_ = 0;  // real fingers win over a wheel turned meanwhile
    }
    input::setTouches(engine_, std::move(touches));
}

}  // namespace sahm::app
