// The controller's appearance restore: the stored font and colours, or the first start's defaults.
#include "flow/Demarage.h"

#include "board/InstintiateCareaux.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

namespace {

// A stored index the palette does not hold (a palette shortened by an update, a
// hand-edited preference file) keeps the scene's entry rather than read past the end.
template <class T>
void pick(T& current, const std::vector<T>& palette, int32_t index, const char* what) {
    if (index >= 0 && size_t(index) < palette.size()) {
        current = palette[size_t(index)];
        return;
    }
    Log::warning(std::string("The stored ") + what + " " + std::to_string(index) +
                 " is not in its palette; the scene's one stays");
}

}  // namespace

void Demarage::restoreAppearance() {
    Prefs& prefs = engine().prefs;
    if (ferstTime != 0) {
        CurrentQuestionColorNumber = prefs.GetInt("CurrentQuestionColorNumberr");
        CurrentBackgroundColorNumber = prefs.GetInt("CurrentBackgroundColorNumberr");
        CurrentFlecheColorNumber = prefs.GetInt("CurrentFlecheColorNumberr");
        CurrentFontNumber = prefs.GetInt("CurrentFontNumberr");
        CurrentFontColorNumber = prefs.GetInt("CurrentFontColorNumber");
        pick(CurrentFonts, MyFonts, CurrentFontNumber, "font");
        pick(CurrentFontReponceColor, MyFontsColors, CurrentFontColorNumber, "letter colour");
        pick(CurrentQuestionColor, MyChabakaColors, CurrentQuestionColorNumber, "question colour");
        pick(CurrentBackgroundColor, MyChabakaColors, CurrentBackgroundColorNumber, "background colour");
        pick(CurrentFlechesColor, MyFlecheColors, CurrentFlecheColorNumber, "arrow colour");
    } else {
        pick(CurrentQuestionColor, MyChabakaColors, 1, "question colour");
        prefs.SetInt("CurrentQuestionColorNumberr", 1);
        pick(CurrentBackgroundColor, MyChabakaColors, 3, "background colour");
        prefs.SetInt("CurrentBackgroundColorNumberr", 3);
        pick(CurrentFlechesColor, MyFlecheColors, 3, "arrow colour");
        prefs.SetInt("CurrentFlecheColorNumberr", 3);
        ferstTime = 1;
        prefs.SetInt("waxa", 1);
    }
    // Fixed until the next scene start: a later theme leaves the highlight alone.
    CurrentSelecterColor = CurrentQuestionColorNumber == 1 ? SelecterColorGreen : SelecterColorPinck;
    if (InstintiateCareaux* board = instintiateCareaux.get()) board->SetupColorBackground();
}

}  // namespace sahm
