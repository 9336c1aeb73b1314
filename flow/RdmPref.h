// The board opener: prepares the chosen grid's progress record and starts the board on it.
#pragma once

#include "platform/engine/Component.h"
#include "flow/Persistent.h"
#include "platform/engine/Handles.h"
#include "records/Catalogue.h"
#include "records/Progress.h"

namespace sahm {

class Demarage;
class InstintiateCareaux;
class PanZoom;

// The grid of the day and a random grid open straight from the main menu: the
// mode is set, the home button rebound, the board shown and the menu hidden.
void openGridFromMenu(Demarage& demarage, Persistent::TypeChabaka type, const ObjectRef& menuPanel);

class RdmPref : public ComponentOf<RdmPref> {
public:
    ObjectRef ChabakaPanel;
    ObjectRef Setting, Setting_Online;
    Ref<InstintiateCareaux> instintiateCareaux;
    Ref<PanZoom> panZoom;
    ObjectRef ParentLocalScale;
    Ref<Demarage> demarage;
    Chabaka chabaka;
    ChabakaInfo chabakaInfo;
    bool We_Can_Show_Tween = false;

    // Opens the board on the controller's current level and grid numbers.
    void SetupPref();

    // A record never prepared gets one empty slot per answer cell the single
    // player fills; "s" and "s2" cells are left out of the count.
    static void prepareRecord(ChabakaInfo& record, const Chabaka& grid);
};

}  // namespace sahm
