/*
 * Turns a grid's cell codes into a template path, a role and arrow geometry. The constant lists
 * below are expanded once, on the first lookup, into hash maps that later lookups only read. A
 * code without an entry falls back to the plain answer cell. Counting answer cells does not use
 * the maps: it has its own list of codes, so a new code that takes no letter has to be added there
 * as well.
 */
#include "records/CellCodes.h"

#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace sahm {

namespace {

constexpr std::string_view kFolder = "CareauxHorLine/";

// Arrow names as drawn; the geometry follows from the letters (see the header).
constexpr std::array<std::string_view, 26> kArrowNames = {
    "R1", "R2", "R3", "L1", "L2", "L3", "D",   "U",   "DL",  "DR",  "UL",  "UR",  "LD1",
    "LD2", "LD3", "LU", "LU1", "LU2", "LU3", "RU", "RU1", "RU2", "RU3", "RD1", "RD2", "RD3"};

// Single-arrow codes draw the template of their own name.
constexpr std::array<std::string_view, 23> kSingleArrowCodes = {
    "R1", "R2", "R3", "L1", "L2", "L3", "D", "U", "DL", "DR", "UL", "UR",
    "LD1", "LD2", "LD3", "LU", "LU3", "RU", "RU1", "RU3", "RD1", "RD2", "RD3"};

// Geometry comes from the code and the template from the drawing, so a code can keep its own digit
// without needing a template of its own.
struct Alias {
    std::string_view code, drawing;
};
// Question 2 of a clue to the side shares the drawing of the undigited arrow.
constexpr std::array<Alias, 2> kAliases = {{{"LU2", "LU"}, {"RU2", "RU"}}};

// Both spellings lead to one template. The drawing is also parsed at "&" to find the arrows, so
// each half must appear in kArrowNames, or building the tables throws.
struct TwoArrows {
    std::string_view drawing;  // the template name: both arrows joined by "&"
    std::string_view codes[2];
};
constexpr std::array<TwoArrows, 20> kTwoArrowCodes = {{
    {"D&L1", {"D-L1", "L1-D"}},
    {"D&L2", {"D-L2", "L2-D"}},
    {"D&L3", {"D-L3", "L3-D"}},
    {"D&LD2", {"D-LD2", "LD2 - D"}},  // the authored catalogue spells this one with blanks
    {"LD1&L2", {"LD1-L2", "L2-LD1"}},
    {"LD1&L3", {"LD1-L3", "L3-LD1"}},
    {"RU1&R3", {"RU1-R3", "R3-RU1"}},
    {"RU2&R3", {"RU2-R3", "R3-RU2"}},
    {"U&L1", {"U-L1", "L1-U"}},
    {"U&L2", {"U-L2", "L2-U"}},
    {"LU1&L2", {"LU1-L2", "L2-LU1"}},
    {"R1&D", {"R1-D", "D-R1"}},
    {"R2&D", {"R2-D", "D-R2"}},
    {"R3&D", {"R3-D", "D-R3"}},
    {"DL&LD2", {"DL-LD2", "LD2-DL"}},
    {"L1&LD2", {"L1-LD2", "LD2-L1"}},
    {"L1&LD3", {"L1-LD3", "LD3-L1"}},
    {"RD1&R3", {"RD1-R3", "R3-RD1"}},
    {"R1&RD2", {"R1-RD2", "RD2-R1"}},
    {"R1&U", {"R1-U", "U-R1"}},
}};

// The code is matched exactly as spelled, while several codes may name one drawing, as "KK" and
// "kk" do.
struct PlainCode {
    std::string_view code, drawing;
    CellRole role;
    int questionCount;
};
constexpr std::array<PlainCode, 12> kPlainCodes = {{
    {"A", "A", CellRole::Question, 1},
    {"QNA", "QNA", CellRole::Question, 1},
    {"QNAA", "QNAA", CellRole::Question, 1},
    {"QNB", "QNB", CellRole::Question, 1},
    {"QNBB", "QNBB", CellRole::Question, 1},
    {"B", "B", CellRole::Question, 2},
    {"C", "C", CellRole::Question, 3},
    {"KK", "KK", CellRole::None, 0},
    {"kk", "KK", CellRole::None, 0},
    {"S", "S", CellRole::None, 0},
    {"S2", "S2", CellRole::None, 0},
    {"E", "E", CellRole::Answer, 0},
}};

constexpr std::string_view kPlainAnswerDrawing = "RN";

// Any other letter leaves dx and dy unchanged, so callers set them beforehand.
void step(char direction, int& dx, int& dy) {
    switch (direction) {
        case 'L': dx = 1; dy = 0; break;   // column 0 is rightmost, so left is column + 1
        case 'R': dx = -1; dy = 0; break;
        case 'D': dx = 0; dy = 1; break;
        case 'U': dx = 0; dy = -1; break;
    }
}

// The name must not be empty. Traced for "RU3": R leaves by (-1, 0), so the clue is at (1, 0); U
// then turns the run to (0, -1), and the digit gives question 3.
ArrowGeometry geometryOf(std::string_view name) {
    ArrowGeometry g;
    int leaveDx = 0, leaveDy = 0;
    step(name[0], leaveDx, leaveDy);
    g.clueDx = -leaveDx;
    g.clueDy = -leaveDy;
    // Without a bend letter this first direction stays as the run.
    g.runDx = leaveDx;
    g.runDy = leaveDy;
    size_t next = 1;
    if (next < name.size() && name[next] >= 'A' && name[next] <= 'Z') {
        step(name[next], g.runDx, g.runDy);
        ++next;
    }
    if (next < name.size()) g.question = name[next] - '0';
    return g;
}

// Map keys and arrow names view the constant lists above, while template paths view the strings in
// `paths`. A copy of this struct would still point into the original's strings.
struct Tables {
    // A deque keeps its elements in place as it grows. A vector would move them, and short strings
    // that hold their characters inside the object would leave the views dangling.
    std::deque<std::string> paths;  // stable storage behind every string_view handed out
    std::vector<std::string_view> allPaths;
    std::unordered_map<std::string_view, CellCodeInfo> codes;
    std::unordered_map<std::string_view, ArrowGeometry> geometry;
    std::unordered_map<std::string_view, std::vector<Arrow>> arrows;
    CellCodeInfo plainAnswer;

    // Registers a path once and hands back the same view for later requests, so codes sharing a
    // drawing add no second entry to allPaths. The linear scan runs only while the tables are
    // built.
    std::string_view path(std::string_view drawing) {
        std::string full(kFolder);
        full += drawing;
        for (std::string_view known : allPaths)
            if (known == full) return known;
        std::string_view added = paths.emplace_back(std::move(full));
        allPaths.push_back(added);
        return added;
    }

    // Throws for a name that geometry does not hold yet.
    Arrow arrow(std::string_view name) { return {name, geometry.at(name)}; }

    Tables() {
        // Geometry has to be filled first, because arrow() reads it for the codes added below.
        for (std::string_view name : kArrowNames) geometry.emplace(name, geometryOf(name));

        for (const PlainCode& plain : kPlainCodes) {
            CellCodeInfo info;
            info.templatePath = path(plain.drawing);
            info.role = plain.role;
            if (plain.role == CellRole::Question) info.questionKind = plain.code;
            info.questionCount = plain.questionCount;
            // Only these plain codes keep the template's text; arrow codes and the fallback keep
            // the default, which clears it.
            info.emptiesText = false;
            codes.emplace(plain.code, info);
        }
        // The other fields stay at their defaults: answer role, no question, text cleared.
        plainAnswer.templatePath = path(kPlainAnswerDrawing);

        auto addArrowCode = [&](std::string_view code, std::string_view drawing, std::vector<Arrow> drawn) {
            CellCodeInfo info;
            info.templatePath = path(drawing);
            codes.emplace(code, info);
            arrows.emplace(code, std::move(drawn));
        };
        for (std::string_view code : kSingleArrowCodes) addArrowCode(code, code, {arrow(code)});
        for (const Alias& alias : kAliases) addArrowCode(alias.code, alias.drawing, {arrow(alias.code)});
        for (const TwoArrows& two : kTwoArrowCodes) {
            // For "LD1&L2" the "&" is at index 3, giving "LD1" and "L2".
            const size_t amp = two.drawing.find('&');
            std::vector<Arrow> drawn = {arrow(two.drawing.substr(0, amp)), arrow(two.drawing.substr(amp + 1))};
            // The arrows are copied for each spelling, so both list them in drawing order.
            for (std::string_view code : two.codes) addArrowCode(code, two.drawing, drawn);
        }
    }
};

// Built on first use, with initialization that C++ makes thread-safe, and kept until the program
// exits, so the views and spans handed out stay valid.
const Tables& tables() {
    static const Tables built;
    return built;
}

}  // namespace

CellCodeInfo cellCodeInfo(std::string_view code) {
    const Tables& t = tables();
    auto found = t.codes.find(code);
    return found != t.codes.end() ? found->second : t.plainAnswer;
}

std::span<const std::string_view> allTemplatePaths() { return tables().allPaths; }

// An empty or unknown code counts as an answer. For "A", "R1", "s", "E" the result is 3, or 2 with
// alsoLeaveOutLowerS.
int32_t CountAnswerCells(const Chabaka& grid, bool alsoLeaveOutLowerS) {
    static constexpr std::array<std::string_view, 11> kNotAnswers = {"A",  "B",  "C", "QNA", "QNB", "QNAA",
                                                                     "QNBB", "KK", "kk", "S",  "S2"};
    int32_t count = 0;
    for (const std::string& code : grid.TypeCareau) {
        bool answer = true;
        for (std::string_view other : kNotAnswers)
            if (code == other) answer = false;
        if (alsoLeaveOutLowerS && (code == "s" || code == "s2")) answer = false;
        if (answer) ++count;
    }
    return count;
}

std::optional<ArrowGeometry> arrowGeometry(std::string_view arrowName) {
    const Tables& t = tables();
    auto found = t.geometry.find(arrowName);
    if (found == t.geometry.end()) return std::nullopt;
    return found->second;
}

std::span<const Arrow> arrowsOfCode(std::string_view code) {
    const Tables& t = tables();
    auto found = t.arrows.find(code);
    if (found == t.arrows.end()) return {};
    return found->second;
}

}  // namespace sahm
