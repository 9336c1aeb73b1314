/*
 * Turns the text of an input script into a list of typed steps, and finds the scene object a
 * script path points to. Parsing is all or nothing: a line is trimmed, split at its first space
 * and has its argument checked, and the first bad line ends the parse with a message instead of a
 * list. Paths are kept as plain text while parsing, so it needs no engine; the lookup resolves
 * them later against the objects the engine holds at that moment.
 */
#include "app/Script.h"

#include "platform/engine/Engine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sahm::app {

namespace {

// True only when the whole text is one finite number: "12" passes, while "12px" stops short of the
// end and "inf" or "1e999" fails the finite check. `out` may be written even when the result is
// false.
bool readNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, std::string& error) {
    std::vector<ScriptStep> steps;
    int lineNumber = 0;
    size_t start = 0;
    // `<=` gives the text after the last newline its own pass, even when it is empty. The loop
    // ends because the last line sets `end` to the size and so `start` to one past it.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;

        // Only a space ends the command, so a tab after it becomes part of the command word.
        // Without a space, `substr` takes the whole line.
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        // The argument of "key" keeps its inner spaces: they are typed too.
        const std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space + 1));
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        ScriptStep step;
        step.line = lineNumber;
        if (command == "tap" || command == "resize") {
            const bool tap = command == "tap";
            // With "10  20" the first gap leaves " 20", which is trimmed to "20". With "10 20 30"
            // the rest is "20 30", which is not one number, so extra arguments are refused.
            const size_t gap = argument.find(' ');
            double x = 0, y = 0;
            if (gap == std::string::npos || !readNumber(argument.substr(0, gap), x) ||
                !readNumber(trimmed(argument.substr(gap + 1)), y))
                return fail(tap ? "tap takes two numbers, X and Y" : "resize takes two numbers, WIDTH and HEIGHT");
            // Taps have no range check; only a resize is held to these limits, both ends included.
            if (!tap && (x < 200 || y < 200 || x > 8192 || y > 8192))
                return fail("resize takes a width and a height from 200 to 8192 pixels");
            step.kind = tap ? ScriptStep::Kind::Tap : ScriptStep::Kind::Resize;
            step.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (command == "tapname" || command == "key" || command == "press" || command == "screenshot") {
            if (argument.empty()) return fail(command + " needs an argument");
            step.text = argument;
            if (command == "tapname") step.kind = ScriptStep::Kind::TapName;
            else if (command == "key") step.kind = ScriptStep::Kind::Type;
            else if (command == "screenshot") step.kind = ScriptStep::Kind::Screenshot;
            else {
                // Names must match exactly, case included, so a misspelt key stops the script at
                // parsing rather than in the middle of a run.
                static const char* const kKeys[] = {"Backspace", "Delete", "Escape", "Return", "Plus", "Minus",
                                                    "Tab",       "ShiftTab", "Left", "Right", "Up", "Down", "F12"};
                bool known = false;
                for (const char* key : kKeys) known = known || argument == key;
                if (!known) return fail("press takes Backspace, Delete, Escape, Return, Plus, Minus, Tab, ShiftTab, Left, Right, "
                                             "Up, Down or F12");
                step.kind = ScriptStep::Kind::Press;
            }
        } else if (command == "wait") {
            if (!readNumber(argument, step.seconds) || step.seconds < 0)
                return fail("wait takes a number of seconds");
            step.kind = ScriptStep::Kind::Wait;
        } else if (command == "quit") {
            if (!argument.empty()) return fail("quit takes nothing");
            step.kind = ScriptStep::Kind::Quit;
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Walks the path one part at a time, the first part among the engine's roots and later ones among
// the children of the object just found. For "Game/Board/#0" that is the root "Game", its child
// "Board", then that one's child 0. Where siblings share a name, the first wins. An empty path
// gives nullptr.
GameObject* findScripted(Engine& engine, std::string_view path) {
    GameObject* at = nullptr;
    bool first = true;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        GameObject* next = nullptr;
        size_t index = 0;
        // An index needs digits right up to the end of the part; a lone "#" or "#2b" is looked up
        // as a name.
        const bool byIndex = part.size() > 1 && part.front() == '#' &&
                             std::from_chars(part.data() + 1, part.data() + part.size(), index).ptr ==
                                 part.data() + part.size();
        if (first) {
            const auto roots = engine.roots();
            if (byIndex) {
                if (index < roots.size()) next = roots[index];
            } else {
                for (GameObject* root : roots)
                    if (root->name == part) {
                        next = root;
                        break;
                    }
            }
        } else if (byIndex) {
            next = index < at->childCount() ? at->child(index) : nullptr;
        } else {
            for (size_t i = 0; i < at->childCount() && !next; ++i)
                if (at->child(i)->name == part) next = at->child(i);
        }
        if (!next) return nullptr;
        at = next;
        // From here on `at` is set, which is what lets the later branches use it unchecked.
        first = false;
    }
    return at;
}

}  // namespace sahm::app
