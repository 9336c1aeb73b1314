#include "flow/Demarage.h"

#include "extras/ErrorReport.h"

#include "flow/Persistent.h"
#include "flow/WeekOfYear.h"
#include "platform/engine/Clock.h"
#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Shaper.h"

namespace sahm {

Demarage::ClassWide& Demarage::shared(Engine& engine) { return engine.state<ClassWide>(); }

// The palettes a scene starts with until the player's choices are restored; the
// question and arrow entries are picked for contrast with the white answer cells.
Demarage::Demarage()
    : MyFonts{"Noto Naskh Arabic", "Amiri", "Noto Sans Arabic", "KacstOne"},
      MyFontsColors{Color::rgba8(0x1B, 0x2A, 0x49), Color::black(), Color::rgba8(0x0B, 0x6E, 0x4F),
                    Color::rgba8(0x8E, 0x1B, 0x1B), Color::rgba8(0x1F, 0x4E, 0x9A)},
      // Question cells carry white text and the background frames white answer
      // cells, so every entry is a mid or deep tone.
      MyChabakaColors{Color::rgba8(0x7A, 0x5C, 0x1E), Color::rgba8(0x2F, 0x6F, 0x9F), Color::rgba8(0x6A, 0x4C, 0x93),
                      Color::rgba8(0x1E, 0x2D, 0x3D), Color::rgba8(0x2E, 0x7D, 0x5B), Color::rgba8(0x8E, 0x3B, 0x46)},
      // Arrows sit on white answer cells and separators on the question colours:
      // saturated tones that read on both.
      MyFlecheColors{Color::rgba8(0x26, 0x46, 0x53), Color::rgba8(0xE7, 0x6F, 0x51), Color::rgba8(0x2A, 0x9D, 0x8F),
                     Color::rgba8(0xD6, 0x28, 0x28), Color::rgba8(0xB5, 0x65, 0x1D), Color::rgba8(0x7B, 0x2C, 0xBF)},
      SelecterColorPinck(Color::rgba8(0xF8, 0xC8, 0xDC)),
      SelecterColorGreen(Color::rgba8(0xB7, 0xE4, 0xC7)) {
    CurrentFonts = MyFonts[CurrentFontNumber];
    CurrentFontReponceColor = MyFontsColors[CurrentFontColorNumber];
    CurrentQuestionColor = MyChabakaColors[CurrentQuestionColorNumber];
    CurrentBackgroundColor = MyChabakaColors[CurrentBackgroundColorNumber];
    CurrentFlechesColor = MyFlecheColors[CurrentFlecheColorNumber];
    CurrentSelecterColor = CurrentQuestionColorNumber == 1 ? SelecterColorGreen : SelecterColorPinck;
}

void Demarage::Awake() {
    ClassWide& wide = shared(engine());
    Persistent* state = Persistent::instance(engine());
    week = weekOfYear(clock::localNow());
    // The iOS build has no sound switch of its own: sounds are always on there,
    // and the menus' own players stay silent.
    if (state && state->adsType == Persistent::AdsType::Ios) {
        wide.Sound = 0;
        disableMenuSounds();
    } else {
        wide.Sound = engine().prefs.GetInt("Sounda");
    }
    ferstTime = engine().prefs.GetInt("waxa");
}

bool Demarage::soundsOn() const { return shared(engine()).Sound == 0; }

void Demarage::show(const ObjectRef& panel, bool visible) {
    if (GameObject* object = panel.get()) object->SetActive(visible);
}

void Demarage::Send_Error() {
    ClassWide& wide = shared(engine());
    if (Text* t = Level_NumberText.get()) t->text = std::to_string(wide.LevelNumber);
    if (Text* t = Chabaka_NumberText.get()) t->text = std::to_string(wide.ChabakaNumber);
    if (Text* t = Question_NumberText.get()) t->text = std::to_string(QN);
    if (Text* t = Question_Text.get()) t->text = shape(QError, true, true);
    wide.PlayerWhantSendError = false;
    show(Error_Sender_Panel, true);
}

void Demarage::Upload_Error() {
    const ClassWide& wide = shared(engine());
    Persistent* state = Persistent::instance(engine());
    InputField* field = inputField_Eroor.get();
    Error report;
    report.Email = state ? state->UserEmail : std::string();
    report.Erreur = std::to_string(wide.LevelNumber) + "_" + std::to_string(wide.ChabakaNumber) + "_" +
                    (Question_NumberText ? Question_NumberText->text : std::to_string(QN));
    report.text = (field ? field->text() : std::string()) + "// Question: " + QError + " / Answer: " + AError;
    const std::string json = errorJson(report);
    const std::string key = errorReportKey(state ? state->UserName : std::string(), report.Erreur);
    if (field) field->setText("");
    show(Error_Sender_Panel, false);
    if (!state || !state->database) {
        Log::error("Upload_Error: no database to send the report to");
        return;
    }
    // The completion is not examined: the form is already closed.
    state->database->root().child("Error").child(key).setJson(json);
}

}  // namespace sahm
