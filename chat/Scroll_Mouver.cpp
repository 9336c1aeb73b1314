#include "chat/Scroll_Mouver.h"

#include "chat/Chat_Manager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Layout.h"

namespace sahm {

void Scroll_Mouver::OnEnable() {
    if (Chat_Manager* chat = chat_Manager.get()) instintiated_List = chat->instintiated_List;
    if (!instintiated_List.empty()) Update_Chate();
}

void Scroll_Mouver::OnDisable() { target = nullptr; }

void Scroll_Mouver::Update_Chate() {
    target = instintiated_List.empty() ? ObjectRef() : instintiated_List.back();
    go = true;
}

void Scroll_Mouver::Update() {
    if (!go) return;
    go = false;
    ScrollRect* scroll = scrollRect.get();
    if (!target || !scroll || !contentPanel) return;
    // The bubbles were just made: place them before measuring.
    ui::layout(engine());
    // The newest bubble is the lowest: the list shows its bottom end.
    scroll->setNormalizedPosition({scroll->normalizedPosition.x, 0});
    ui::layout(engine());
}

}  // namespace sahm
