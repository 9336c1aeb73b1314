/*
 * Breaks a text into measured lines: first at newlines, then greedily at spaces within each
 * paragraph. Widths come from the caller's measuring function, so nothing here knows about fonts.
 */
#include "app/TextLayout.h"

#include "platform/shaper/Utf8.h"

namespace sahm::app {

namespace {

// There is one more part than separators, so the result is never empty: "a  b" split at spaces
// gives "a", "" and "b". The parts point into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void wrapParagraph(std::string_view paragraph, int maxWidth, bool rightToLeft, const MeasureText& measure,
                   std::vector<TextLine>& out) {
    if (maxWidth <= 0) {
        out.push_back({std::string(paragraph), measure(paragraph)});
        return;
    }
    // Words split at single spaces, so joining them again gives back runs of
    // spaces (the blanks between the words of an answer preview) unchanged.
    std::vector<std::string_view> words = split(paragraph, ' ');
    const size_t n = words.size();
    std::string line;
    // An empty `line` cannot stand for "no word yet", since a leading space makes the first word
    // empty and must still be kept.
    bool started = false;
    for (size_t k = 0; k < n; ++k) {
        const std::string_view word = words[rightToLeft ? n - 1 - k : k];
        if (!started) {
            line = word;
            started = true;
            continue;
        }
        // The whole candidate is measured, not the sum of its words. With "c b a" read from the
        // right and room for two words, "b a" fits and "c b a" does not, so the lines are "b a",
        // then "c". The space at a break is dropped.
        std::string candidate = rightToLeft ? std::string(word) + " " + line : line + " " + std::string(word);
        if (measure(candidate) <= maxWidth) {
            line = std::move(candidate);
        } else {
            out.push_back({line, measure(line)});
            line = word;
        }
    }
    out.push_back({line, measure(line)});
}

}  // namespace

bool readsRightToLeft(std::string_view text) {
    for (char32_t c : utf8::decode(text))
        if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFC))
            return true;
    return false;
}

std::vector<TextLine> wrapText(std::string_view text, int maxWidth, bool rightToLeft, const MeasureText& measure) {
    std::vector<TextLine> lines;
    // An empty paragraph still yields one empty line, so blank lines keep their height in the
    // layout.
    for (std::string_view paragraph : split(text, '\n')) {
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        wrapParagraph(paragraph, maxWidth, rightToLeft, measure, lines);
    }
    return lines;
}

}  // namespace sahm::app
