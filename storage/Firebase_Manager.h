// The remote-configuration loader of the start scene: reads "Firebase_Controller" and offers an update when the game is older.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "records/FirebaseController.h"

#include <cstdint>

namespace sahm {

class Firebase_Manager : public ComponentOf<Firebase_Manager> {
public:
    int32_t Current_Version = 0;  // the application's version
    ObjectRef Updater;            // the update prompt
    Firebase_Controller FBC;      // the record read
    bool CollectNow = false;      // the read has completed and waits for the frame step

    void Start() override;
    void Update() override;

    void Load_Firebase_Controller();
    void Verification_Version();
    // The update prompt's buttons.
    void Update_App();
    void Quitt();
};

}  // namespace sahm
