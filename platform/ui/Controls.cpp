/*
 * Implements how the controls react to taps, typed text and drags. Button, Toggle, InputField and
 * Slider check acceptsPointer before acting on a pointer event. Value changes then pass through a
 * setter that stores the corrected value and invokes onValueChanged only if it differs from the
 * old one. The WithoutNotify variants do the same storing silently.
 */
#include "platform/ui/Controls.h"

#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cmath>

namespace sahm {

void Button::OnPointerClick(const PointerEvent&) {
    if (acceptsPointer()) onClick.Invoke();
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (Graphic* mark = graphic.get()) mark->setEnabled(on);
    if (Graphic* mark = offGraphic.get()) mark->setEnabled(!on);
}

void Toggle::setIsOn(bool on) {
    // Stops here for an equal value, so a listener that sets the same state again does not cause
    // endless calls.
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (acceptsPointer()) setIsOn(!isOn_);
}

namespace {
// Cuts UTF-8 text after `limit` code points.
std::string cutToCharacters(std::string text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. With
        // limit 2, "aéb" is cut at byte 3, after the two bytes of "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == limit) {
                text.resize(i);
                break;
            }
            ++count;
        }
    }
    return text;
}
}  // namespace

void InputField::refresh() {
    if (Text* shown = textComponent.get()) shown->text = text_;
    if (Text* hint = placeholder.get()) hint->setEnabled(text_.empty());
}

void InputField::setTextWithoutNotify(std::string text) {
    text_ = cutToCharacters(std::move(text), characterLimit);
    refresh();
}

void InputField::setText(std::string text) {
    std::string before = text_;
    setTextWithoutNotify(std::move(text));
    // Compared after the cut, so text added beyond the limit notifies nobody.
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::setFocused(bool focused) {
    // Fires only when focus is really lost; isFocused still returns true while the listeners run.
    if (focused_ && !focused) onEndEdit.Invoke(text_);
    focused_ = focused;
}

void InputField::OnPointerClick(const PointerEvent&) {
    if (acceptsPointer()) setFocused(true);
}

float Slider::clampValue(float value) const {
    // Sorted first because std::clamp requires the lower bound not to exceed the upper.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    return wholeNumbers ? std::round(value) : value;
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

void Slider::setValueWithoutNotify(float value) { value_ = clampValue(value); }

void Slider::setValue(float value) {
    float before = value_;
    setValueWithoutNotify(value);
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::OnPointerClick(const PointerEvent& event) { OnDrag(event); }

void Slider::OnDrag(const PointerEvent& event) {
    if (!acceptsPointer()) return;
    const Rect& r = gameObject().transform.worldRect;
    if (r.width <= 0) return;
    float t = std::clamp((event.position.x - r.x) / r.width, 0.0f, 1.0f);
    // With a range of 10 to 20, a press a quarter of the way along gives 12.5 before any rounding.
    setValue(minValue + t * (maxValue - minValue));
}

void ScrollRect::setNormalizedPosition(Vec2 position) {
    position.x = std::clamp(position.x, 0.0f, 1.0f);
    position.y = std::clamp(position.y, 0.0f, 1.0f);
    if (position == normalizedPosition) return;
    normalizedPosition = position;
    onValueChanged.Invoke(normalizedPosition);
}

void ScrollRect::scrollBy(Vec2 delta) {
    Vec2 next = normalizedPosition;
    // The spare size is the distance the content can travel: 1000 units in a 600 unit viewport
    // leave 400, so a drag of 100 moves the position by 0.25.
    float spareX = contentSize.x - viewportSize.x, spareY = contentSize.y - viewportSize.y;
    // Dragging the content right shows more of its left side.
    if (horizontal && spareX > 0) next.x -= delta.x / spareX;
    if (vertical && spareY > 0) next.y -= delta.y / spareY;
    setNormalizedPosition(next);
}

}  // namespace sahm
