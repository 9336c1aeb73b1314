// Breaking a text into lines that fit a width, for texts already in display order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::app {

// The width in pixels of a piece of text in the font being laid out.
using MeasureText = std::function<int(std::string_view)>;

struct TextLine {
    std::string text;
    int width = 0;
};

// True when the text holds Arabic script (base letters or presentation forms).
bool readsRightToLeft(std::string_view text);

// Every "\n" ends a line; within a line, breaks fall at spaces so that no line is
// wider than `maxWidth` (a word wider than that keeps a line of its own). Zero
// or less: only the explicit breaks. Arabic arrives reordered for display, its
// first word at the right end, so `rightToLeft` fills the top line from the
// right end: the words read first stay on top and each line keeps its order.
std::vector<TextLine> wrapText(std::string_view text, int maxWidth, bool rightToLeft, const MeasureText& measure);

}  // namespace sahm::app
