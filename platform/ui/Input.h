// Input beyond taps: the fingers on the screen this frame and the physical keyboard's target.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"

#include <string>
#include <vector>

namespace sahm {

class Engine;
class Component;

// One finger on the screen, in canvas units (origin at the lower-left corner).
struct Touch {
    Vec2 position;
    Vec2 deltaPosition;  // movement since the previous frame
};

// What a physical keyboard drives: the same routines as the on-screen keys.
// A component of the game implements it and registers itself; it hears keys
// only while it is active and enabled.
class KeyboardTarget {
public:
    virtual ~KeyboardTarget() = default;
    // One Arabic letter as UTF-8 ("ب"), as a letter key of the keyboard enters it.
    virtual void typeLetter(const std::string& letter) = 0;
    virtual void backspace() = 0;
    // Escape: leave the entry in progress, as closing the keyboard would.
    virtual void closeEntry() = 0;
};

// What the question keys of a desktop keyboard (Tab, Shift+Tab, the arrows)
// drive: moving the selection to the next or previous question, as taps would.
class QuestionNavigator {
public:
    virtual ~QuestionNavigator() = default;
    // +1 the next question in question order, -1 the previous; false when there
    // is nothing to move to.
    virtual bool stepQuestion(int direction) = 0;
};

// Marks a control as its screen's way back (Escape presses it) or as the send
// button of its form (Enter presses it). Of several on screen, the one drawn
// on top that a tap at its centre would reach is pressed.
class KeyShortcut : public ComponentOf<KeyShortcut> {
public:
    enum class Kind { Back, Submit };
    Kind kind = Kind::Back;
};

namespace input {

// The fingers touching the screen during the current frame; the front-end sets
// them before each step (tests set them by hand), components read them in Update.
void setTouches(Engine& engine, std::vector<Touch> touches);
const std::vector<Touch>& touches(Engine& engine);

// `target` must also be a KeyboardTarget; nullptr (or a plain component) clears it.
void setKeyboardTarget(Engine& engine, Component* target);
// The registered target while its component is active and enabled, else nullptr.
KeyboardTarget* keyboardTarget(Engine& engine);

// `navigator` must also be a QuestionNavigator; nullptr clears it.
void setQuestionNavigator(Engine& engine, Component* navigator);
// The registered navigator while its component is active and enabled, else nullptr.
QuestionNavigator* questionNavigator(Engine& engine);

// Presses the shortcut of this kind that is on screen, drawn on top and
// reachable by a tap; false when there is none.
bool pressShortcut(Engine& engine, KeyShortcut::Kind kind);

}  // namespace input
}  // namespace sahm
