/*
 * Gives an image a new named Picture, leaving a previously shared one unchanged.
 */
#include "platform/ui/Graphic.h"

namespace sahm {

void Image::setSprite(std::string name) {
    auto picture = std::make_shared<Picture>();
    picture->name = std::move(name);
    sprite = std::move(picture);
}

}  // namespace sahm
