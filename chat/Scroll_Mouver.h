// The chat's scroller: brings the newest bubble into view.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

#include <vector>

namespace sahm {

class Chat_Manager;

class Scroll_Mouver : public ComponentOf<Scroll_Mouver> {
public:
    Ref<ScrollRect> scrollRect;
    ObjectRef contentPanel;
    Ref<Chat_Manager> chat_Manager;
    ObjectRef target;
    // A copy of Chat_Manager's bubbles, newest last; Update_Chate takes its target from the end.
    std::vector<ObjectRef> instintiated_List;
    // Set by Update_Chate and cleared by the next Update, so each request is handled once.
    bool go = false;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Update_Chate();
};

}  // namespace sahm
