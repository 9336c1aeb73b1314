// Controls a tap reaches: button, toggle, input field, slider, scroll view.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Event.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace sahm {

struct PointerEvent {
    Vec2 position;  // canvas units, origin at the lower-left corner
};

// A component that answers taps. The hit test hands a tap to the nearest one
// on the topmost tap-catching picture or above it.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& event) = 0;
    // A control that is switched off swallows the tap without acting on it.
    virtual bool acceptsPointer() const { return true; }
};

// Shared by every control: whether it takes input at all.
template <class Derived>
class Selectable : public ComponentOf<Derived>, public PointerClickHandler {
public:
    bool interactable = true;
    bool acceptsPointer() const override { return interactable && this->isActiveAndEnabled(); }

protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;
};

class Button : public Selectable<Button> {
public:
    Event<> onClick;
    void OnPointerClick(const PointerEvent&) override;
};

class Toggle : public Selectable<Toggle> {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;     // the check mark, shown while on
    Ref<Graphic> offGraphic;  // may be none: what shows while off (a switch's knob on its off side)

    bool isOn() const { return isOn_; }
    // Notifies the listeners when the value changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEvent&) override;

private:
    bool isOn_ = false;
};

class InputField : public Selectable<InputField> {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Ref<Text> textComponent;  // shows the typed text
    Ref<Text> placeholder;    // shown while the field is empty
    int characterLimit = 0;   // 0 = no limit, counted in characters, not bytes

    const std::string& text() const { return text_; }
    // Cuts to the limit, updates the shown text and notifies when it changed.
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    // Typed text goes to the focused field (the front-end's keyboard).
    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    void OnPointerClick(const PointerEvent&) override;

private:
    void refresh();
    std::string text_;
    bool focused_ = false;
};

class Slider : public Selectable<Slider> {
public:
    Event<float> onValueChanged;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    ObjectRef fillRect;    // stretched to the value by layout
    ObjectRef handleRect;  // may be none: put at the value along the slider by layout

    float value() const { return value_; }
    float normalizedValue() const;
    void setValue(float value);  // clamped (and rounded when whole numbers), notifies on change
    void setValueWithoutNotify(float value);
    // A tap sets the value from where it landed along the slider; a press
    // dragged across it (the front-end's pointer) moves the value with it.
    void OnPointerClick(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event);

private:
    float clampValue(float value) const;
    float value_ = 0;
};

// A clipped viewport over a larger content object that the player drags.
class ScrollRect : public Selectable<ScrollRect> {
public:
    ObjectRef content;
    ObjectRef viewport;  // none: this object itself is the viewport
    bool horizontal = true;
    bool vertical = true;
    // 0..1 on each axis: (0, 0) shows the content's lower-left corner, (1, 1) its
    // upper-right corner, like the scroll bars would.
    Vec2 normalizedPosition{0, 1};
    Event<Vec2> onValueChanged;

    void setNormalizedPosition(Vec2 position);
    // Moves the content by a drag of `delta` canvas units; clamped to the content.
    void scrollBy(Vec2 delta);
    void OnPointerClick(const PointerEvent&) override {}
    bool acceptsPointer() const override { return false; }

    // The viewport and content sizes seen by the last layout pass.
    Vec2 viewportSize;
    Vec2 contentSize;
};

// Clips drawing and taps of everything under its object to its rectangle.
class RectMask : public ComponentOf<RectMask> {};

}  // namespace sahm
