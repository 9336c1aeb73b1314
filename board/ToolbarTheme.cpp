/*
 * Polls Demarage for the question colour rather than waiting to be told; empty button references
 * are skipped.
 */
#include "board/ToolbarTheme.h"

#include "flow/Demarage.h"

namespace sahm {

void ToolbarTheme::Update() {
    const Demarage* d = demarage.get();
    if (!d) return;
    for (const Ref<Image>& button : buttons)
        if (Image* image = button.get()) image->color = d->CurrentQuestionColor;
}

}  // namespace sahm
