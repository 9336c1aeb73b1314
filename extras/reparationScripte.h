// A number the scene keeps on an object; nothing reads it during play.
#pragma once

#include "platform/engine/Component.h"

#include <cstdint>

namespace sahm {

class reparationScripte : public ComponentOf<reparationScripte> {
public:
    int32_t rep = 0;
};

}  // namespace sahm
