// Scripted input for unattended runs (the smoke test): one command a line.
#pragma once

#include "platform/engine/RectTransform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm {
class Engine;
class GameObject;
}  // namespace sahm

namespace sahm::app {

// Lines of a script; blank lines and lines starting with "#" are skipped:
//   tap X Y            a tap at canvas point X, Y (units of the 1080 x 1920 canvas, y up)
//   tapname PATH       a tap at the centre of the object at PATH ("Canvas/Menu/Play");
//                      a part "#N" is the child at index N ("Game/Board/#0", the first cell)
//   key TEXT           TEXT typed on the keyboard, one character at a time
//   press KEY          one key: Backspace, Delete, Escape, Return, Plus, Minus, Tab,
//                      ShiftTab (Tab with Shift held), Left, Right, Up, Down or F12
//   wait SECONDS       let the game run that long
//   resize W H         the window turned to W x H pixels, as a player dragging its edge would
//   screenshot FILE    a PNG of the next drawn frame
//   quit               end the run
// Taps and keys travel as window events, through the same path as a player's.
struct ScriptStep {
    enum class Kind { Tap, TapName, Type, Press, Wait, Resize, Screenshot, Quit };
    Kind kind = Kind::Quit;
    Vec2 point;  // a tap's canvas point, or a resize's width and height
    std::string text;  // path, typed text, key name or file
    double seconds = 0;
    int line = 0;
};

// Nothing, with the line and reason in `error`, when a line is not understood.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, std::string& error);

// The object at a script path, active or not; nullptr when there is none.
GameObject* findScripted(Engine& engine, std::string_view path);

}  // namespace sahm::app
