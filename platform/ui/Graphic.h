// What draws: text, picture and raw picture widgets, and the group alpha over them.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace sahm {

// Everything drawn has a colour and can catch taps (raycastTarget).
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
};

template <class Derived>
using GraphicOf = ComponentOf<Derived, Graphic>;

// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

enum class FontStyle { Normal, Bold };

// A text widget. `text` is drawn as given: Arabic arrives already shaped into
// display order, so the renderer never reorders it.
class Text : public GraphicOf<Text> {
public:
    std::string text;
    std::string font;  // a font name from the settings; empty = the default font
    int fontSize = 40;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool bestFit = false;  // shrink to fit the rectangle instead of overflowing
    // Best fit goes no smaller than this, in canvas units as drawn (after every
    // scale above the text); 0 = as small as it takes.
    float bestFitMinSize = 0;
    // And no smaller than this many window pixels, whatever the window's size:
    // a canvas shrunk into a small or wide window cannot take the text below
    // what can be read. The larger of the two floors holds; 0 = none.
    float bestFitMinPixels = 0;
    // Best fit wraps onto at most this many lines (an ellipsis ends the last
    // when even the smallest size needs more); 0 = any number.
    int maxLines = 0;
};

// A named picture. Pictures are drawn procedurally by the front-end from their
// names ("arrow/L1", "star", "lock", ...), or loaded from `pixels` when set.
struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, row-major, top row first; may be empty
    // Nine-slice: this many pixels at each edge (rounded corners, say) keep
    // their size, drawn `borderSize` canvas units across, while the middle
    // stretches. 0 = the whole picture stretches.
    int border = 0;
    float borderSize = 0;
};

class Image : public GraphicOf<Image> {
public:
    std::shared_ptr<const Picture> sprite;
    bool preserveAspect = false;

    void setSprite(std::string name);
    std::string spriteName() const { return sprite ? sprite->name : std::string(); }
};

// A picture that arrives at run time (a downloaded account photo, a screenshot).
class RawImage : public GraphicOf<RawImage> {
public:
    std::shared_ptr<const Picture> texture;
};

// Multiplies the alpha of everything under it; fades animate this. When
// `blocksRaycasts` is false nothing under it catches taps.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace sahm
