// Pictures drawn in code: cell backgrounds, question separators, the arrows of each answer cell, stars.
#pragma once

#include "platform/ui/Graphic.h"

#include <memory>
#include <string>
#include <string_view>

namespace sahm::pictures {

// Every picture is white on transparent, so the Image colour it is shown with
// tints it, and each is drawn once and shared by every image that shows it.
inline constexpr int kCellPixels = 96;

// A square with softly rounded corners: cell, key and panel backgrounds.
std::shared_ptr<const Picture> roundedSquare();
// The outline of a rounded square: the mark of a current choice.
std::shared_ptr<const Picture> roundedFrame();
// A head and shoulders in a ring, named `name`: the player with no picture of
// their own (a missing or failed download).
std::shared_ptr<const Picture> playerPlaceholder(const std::string& name);
// Diagonal stripes: cells that take no letter.
std::shared_ptr<const Picture> hatch();
// A short horizontal line: the separator under a question.
std::shared_ptr<const Picture> separatorLine();
// A five-pointed star.
std::shared_ptr<const Picture> star();
// A ring: the celebration's turning wheel.
std::shared_ptr<const Picture> ring();
// A filled circle: the backing of a round picture.
std::shared_ptr<const Picture> disc();
// Three quarters of a ring with round ends: a waiting spinner.
std::shared_ptr<const Picture> spinner();
// The arrows of one answer cell, by template name: "L1", "LD2", or two arrows
// joined by "&" ("D&L1"). Each leaves the edge that faces its clue, at the
// height of the clue's question, and bends the way the answer runs. None for a
// name that holds no arrow.
std::shared_ptr<const Picture> arrows(std::string_view drawing);

}  // namespace sahm::pictures
