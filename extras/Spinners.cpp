#include "extras/Spinners.h"

#include "platform/engine/GameObject.h"

#include <cmath>

namespace sahm {

namespace {

// Kept within one turn, as an angle read back from a rotation is, so a
// spinner left running for hours never loses precision.
float withinOneTurn(float degrees) {
    float angle = std::fmod(degrees, 360.0f);
    return angle < 0 ? angle + 360.0f : angle;
}

void turn(RectTransform& transform, float degrees) {
    transform.localRotation = withinOneTurn(transform.localRotation + degrees);
}

}  // namespace

void rota::Update() { turn(transform(), -2); }

void rotatee::Update() {
    if (GameObject* parent = parentt.get(); parent && parent->activeInHierarchy()) turn(transform(), -3);
    aa = withinOneTurn(transform().localRotation);
}

void rotateetwo::Update() {
    RawImage* picture = parentt.get();
    if (picture && picture->texture) {
        gameObject().SetActive(false);
        return;
    }
    turn(transform(), -3);
}

}  // namespace sahm
