// The game-scene controller: the class-wide board flags and numbers, the scene's navigation, colours and sounds.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sahm {

class Engine;
class InstintiateCareaux;
class CareauxReponcesManager;
class RdmPref;
class StageManager;

class Demarage : public ComponentOf<Demarage> {
public:
    // Values shared by every board component ("class-wide"): one copy per game
    // instance, so two games in one process never share them.
    struct ClassWide {
        int32_t LevelNumber = 0;
        int32_t ChabakaNumber = 0;
        int32_t Sound = 0;  // 0 = sounds on
        bool Isbegin = false;
        bool PlayerWhantHelp = false;
        bool PlayerWhantSendError = false;
        bool Player_Want_Fill_All_Question = false;
        bool Player_Want_Fill_One_Char = false;
    };
    // Defined in flow/Demarage.cpp, like the constructor.
    static ClassWide& shared(Engine& engine);

    // Panels and targets.
    ObjectRef GrandChabakaPanel;
    ObjectRef panelClavier;
    ObjectRef TashihPanel;
    ObjectRef AideOuPanel;
    Ref<CareauxReponcesManager> Character_To_Writ;
    Ref<InstintiateCareaux> instintiateCareaux;

    // The error report form and the question picked for it.
    ObjectRef Error_Sender_Panel;
    Ref<InputField> inputField_Eroor;
    Ref<Text> Level_NumberText, Chabaka_NumberText, Question_NumberText, Question_Text;
    int32_t QN = 0;
    std::string QError;
    std::string AError;

    // Sounds.
    Ref<AudioSource> source;
    std::shared_ptr<const AudioClip> Clik, deleteSound, OneCharacter;

    // Board appearance: the palettes and the entries in force.
    std::vector<std::string> MyFonts;
    std::vector<Color> MyFontsColors;
    std::vector<Color> MyChabakaColors;
    std::vector<Color> MyFlecheColors;
    Color SelecterColorPinck, SelecterColorGreen;
    int32_t CurrentFontNumber = 0;
    int32_t CurrentFontColorNumber = 0;
    int32_t CurrentQuestionColorNumber = 1;
    int32_t CurrentBackgroundColorNumber = 3;
    int32_t CurrentFlecheColorNumber = 3;
    int32_t CurrentSelecterColorNumber = 0;
    std::string CurrentFonts;
    Color CurrentFontReponceColor;
    Color CurrentQuestionColor;
    Color CurrentBackgroundColor;
    Color CurrentFlechesColor;
    Color CurrentSelecterColor;

    // The panels of the game scene and the board's menus.
    ObjectRef Menu1;
    ObjectRef TypeChabakaPanael;
    ObjectRef stagesPanel;
    ObjectRef SettingMenu, SettingMenu_Online;
    ObjectRef Setting_Panel;
    ObjectRef LobbyManager_Panel, loobyManager_panel, loobyManager_scripte;
    ObjectRef score_Panel, Chat_Panel, Signe;
    Ref<Text> Last_Chat;
    ObjectRef Rating_Panel;
    Ref<Button> Home_MenuSetting_Horline;
    // The stage buttons of the stage list, each carrying a StageManager.
    std::vector<ObjectRef> sliders;
    Ref<StageManager> LastStageClicked;
    ObjectRef LastBlocClicked;
    Ref<RdmPref> rdmPref;
    // The room components, by their objects' place in the scene.
    Ref<Component> loobyManager, roomController, winer_Controller;
    // The banner telling which question to tap.
    ObjectRef InfoToClickQuestion;
    Ref<Text> InfoToClickQuestionText;

    // --- defined in flow/Demarage.cpp: set-up, the report form, shared helpers
    Demarage();
    void Awake() override;
    // Fills the report form for the question picked and shows it.
    void Send_Error();
    // The report form's send button: writes the report under "Error".
    void Upload_Error();
    bool soundsOn() const;
    // Shows or hides a panel held by a reference that may be none.
    static void show(const ObjectRef& panel, bool visible);

    // --- defined in flow/DemarageFlow.cpp: the menus, navigation and links
    void OnEnable() override;
    void Start() override;
    void Play_All();
    void Play_Today();
    void PlayWeak();
    void PlayOnline();
    void HomeBlocPanel();
    void Bloc1Selected();
    void Bloc2Selected();
    void Bloc3Selected();
    void Bloc4Selected();
    void Bloc5Selected();
    void Bloc6Selected();
    void Bloc7Selected();
    // Opens level block k (1 to 7), as Bloc<k>Selected does.
    void BlocSelected(int32_t k);
    // Shows the stage buttons of the current level's grids, hides the rest.
    void showStagesOfLevel();
    void Stages_To_Type();
    void ResetBlocsSelected();
    void OrderlyPlaying();
    void ResetType();
    void Chabaka_To_Stages();
    void Chabaka_To_Menu();
    void From_Lobby_To_Menu2();
    void View_Hide_SettingPanel();
    void View_Hide_Score();
    void View_Hide_Chat();
    void View_Rating_panel();
    void Setup_Home_Button();
    void ToPersistent();
    void More();
    void privacy();
    void Youtube();
    void Rating();
    void Quitt();

    // --- defined in flow/DemarageHints.cpp: the information banner and the filling tools
    void indicateText();
    void closeAideOu();
    void FillAllNow();
    void AutomaticFill();
    Task Fill();

    // --- defined in flow/DemarageAppearance.cpp
    // The stored font and colours, or the first-start defaults.
    void restoreAppearance();
    // The week of the year read when the scene was made.
    int32_t weekOfTheYear() const { return week; }

    // --- defined in solving/DemarageKeyboard.cpp: the keyboard's operations
    void DeleteOneCharacter();
    void DeleteAllChabaka();
    void DeleteSound();
    void SoundOneCharacter();

private:
    // Defined in flow/DemarageFlow.cpp.
    void ClickSound();
    // Leaving the board, the part both ways out share.
    void leaveBoard();
    void disableMenuSounds();

    int32_t ferstTime = 0;
    int32_t week = 0;
    std::string Rate;
};

}  // namespace sahm
