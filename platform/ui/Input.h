// Input beyond taps: the fingers on the screen this frame and the physical keyboard's target.
#pragma once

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

namespace input {

// The fingers touching the screen during the current frame; the front-end sets
// them before each step (tests set them by hand), components read them in Update.
void setTouches(Engine& engine, std::vector<Touch> touches);
const std::vector<Touch>& touches(Engine& engine);

// `target` must also be a KeyboardTarget; nullptr (or a plain component) clears it.
void setKeyboardTarget(Engine& engine, Component* target);
// The registered target while its component is active and enabled, else nullptr.
KeyboardTarget* keyboardTarget(Engine& engine);

}  // namespace input
}  // namespace sahm
