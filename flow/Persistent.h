// The global game state that outlives scene loads: catalogue, progress, identity, modes, room context.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "records/Catalogue.h"
#include "records/FirebaseController.h"
#include "records/Progress.h"
#include "records/Room.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sahm {

class Engine;
class GameObject;
struct Picture;
class RoomController;
class LoobyManager;
namespace db {
class Database;
}

class Persistent : public ComponentOf<Persistent> {
public:
    enum class TypeChabaka : int32_t { All = 0, Today = 1, Weak = 2, Random = 3, OnLine = 4 };
    enum class Play_Method : int32_t { Without_Internet = 0, With_Internet = 1 };
    enum class Store : int32_t { NotSelected = 0, Samsung = 1, Google = 2 };
    enum class AdsType : int32_t { Android = 0, Ios = 1 };
    enum class Ads : int32_t { No = 0, Yes = 1 };
    enum class FillAuto : int32_t { No = 0, Yes = 1 };
    enum class Test : int32_t { No = 0, Yes = 1 };
    enum class Etat_FBC : int32_t { Not_Loaded = 0, Loaded = 1 };
    enum class Etat_DS : int32_t { Not_Loaded = 0, Loaded = 1 };
    enum class Etat_ChabakaData : int32_t { Not_Loaded = 0, Loaded = 1 };

    // Values shared by the whole program ("class-wide"). One copy per game
    // instance (engine), so two players of one room can run side by side in a test.
    struct ClassWide {
        Persistent* instance = nullptr;
        int32_t Score = 0;
        int32_t Total = 0;
        std::string Winer_Name;
        bool Reset_Ready = false;
    };
    // Defined in flow/Persistent.cpp, like the set-up below.
    static ClassWide& shared(Engine& engine);
    // The single instance of this engine's game, or nullptr before the start scene ran.
    static Persistent* instance(Engine& engine);

    // Build settings (read from the settings store when the object is created).
    Store store = Store::NotSelected;
    AdsType adsType = AdsType::Android;
    Ads ads = Ads::No;
    Test test = Test::No;
    std::string LinkStore;
    std::string LinkApp;
    std::string LinkSiblingApp1, LinkSiblingApp2, LinkSiblingApp3;
    std::u32string Arabe;  // the Arabic letters

    // Mode and state flags.
    TypeChabaka typeChabaka = TypeChabaka::All;
    Play_Method play_Method = Play_Method::Without_Internet;
    FillAuto fillAuto = FillAuto::No;
    Etat_FBC etat_FBC = Etat_FBC::Not_Loaded;
    Etat_DS etat_DS = Etat_DS::Not_Loaded;
    Etat_ChabakaData etat_ChabakaData = Etat_ChabakaData::Not_Loaded;
    bool GameIsReady = false;

    // Catalogue bookkeeping: indices of the last level and of its last grid.
    int32_t OldLastLevel = 0, OldLastChabaka = 0;
    int32_t NewLastLevel = 0, NewLastChabaka = 0;

    // Identity, copied from the stored account.
    std::string UserName, UserEmail, UserID, UserImageUrl;
    std::shared_ptr<const Picture> My_Logo;

    // Panels handed over by the account screen.
    ObjectRef Signin_Panel, FBCP, DSP;

    // Records; every one present from creation on.
    Firebase_Controller FBC;
    ChabakaData chabakaData;
    PlayerData playerData;  // levelInfos empty = no progress loaded yet
    // The progress record of the online grid being played. It points into
    // rooms_Historic (the very record, not a copy), or is none between room grids.
    ChabakaInfo* Current_ChabakaInfo = nullptr;
    Rooms_Historic rooms_Historic;
    Chabaka_proposed chabaka_Proposed;
    Players This_Player;

    // Room context.
    std::string MyRoomName;
    Ref<RoomController> roomController;
    Ref<LoobyManager> loobyManager;
    int32_t Order_Player = 0;

    // The two-digit UTC day of the month, written when the history is pruned.
    std::string Today;

    // The realtime database every component of the game reads and writes; set
    // with the start scene from the settings. None: every request fails with a log line.
    std::shared_ptr<db::Database> database;

    // --- defined in flow/Persistent.cpp: set-up and the start screen's buttons
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Passe();
    void Play();
    void Quit();

    // --- defined in storage/PersistentLocalFiles.cpp: progress, catalogue and room history files
    // The progress save is asked for after every check; the ones asked for
    // within one frame are written once, at the end of that frame.
    void SaveDataSavedInGame();
    // A grid is being opened and its save will follow within the frame: the
    // writer gets the file ready meanwhile.
    void expectProgressSave();
    // Writes an asked-for progress save now and returns once it is on disk,
    // with any save still being written (leaving the game, tearing down).
    void FlushDataSaved();
    void SaveChabakaToGame();
    void Load_Rooms_Played();
    void Delete_Old_Rooms_Played();
    void Save_Rooms_Played();
    void Find_Current_ChabakaInfo();
    void Creat_New_Room_Played();

    // --- defined in storage/PersistentCloud.cpp: catalogue download and the cloud backup of the progress
    void LoadChabakaFromFirebase();
    void Load_DataSaved_From_Firebase();
    void Save_All_DataSaved_In_Firebase();

    // The cloud copy of the grid on the board.
    void Save_One_DataSaved_In_Firebase();

    // --- defined in rooms/PlayerEntry.cpp
    // Pushes this player's progress on the room's grid into its own entry of the room.
    void Send_ChabakaInfo();

private:
    // Defined in flow/Persistent.cpp.
    void readBuildSettings();

    // Defined in storage/PersistentLocalFiles.cpp, with the paths and state the saves keep.
    std::string currentRoomPlayedName() const;

    std::string savedDataPath;
    std::string ChabakaDataPath;
    std::string path_Hystoric;

    // The progress file is rewritten after every check; most grids have not
    // changed since the last save, so each grid's text is kept and made again
    // only when the record no longer reads as that text.
    std::vector<std::vector<std::string>> savedGridTexts_;
    size_t lastProgressSize_ = 0;
    std::string progressText();
    void handProgressToWriter();
    bool progressSaveAsked_ = false;
    bool progressFlushStarted_ = false;
};

}  // namespace sahm
