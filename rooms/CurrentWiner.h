// A winner card: number, name, score, country and the player's picture.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <cstdint>
#include <string>

namespace sahm {

// Whoever makes a card fills in the plain fields before Start() runs; it copies them to the
// widgets, and later changes are not drawn.
class CurrentWiner : public ComponentOf<CurrentWiner> {
public:
    int32_t Number = 0;
    std::string Name;
    int32_t Score = 0;
    std::string Country;
    std::string UserImageUrl;
    // Stands in for an empty UserImageUrl.
    std::string imageUrl;
    Ref<Text> NumberText, NameText, ScoreText, CountryText;
    Ref<Image> Logo;

    void Start() override;
    std::string CheckImageUrl(const std::string& url) const;

private:
    Task LoadImage(std::string url);
};

}  // namespace sahm
