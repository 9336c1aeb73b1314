// Sound clips synthesised in code: key click, delete, single letter, verdicts, win, taps.
#pragma once

#include "platform/ui/Media.h"

#include <memory>

namespace sahm::sounds {

// Each clip is made once and shared.
std::shared_ptr<const AudioClip> keyClick();
std::shared_ptr<const AudioClip> deleteKey();
std::shared_ptr<const AudioClip> oneCharacter();
std::shared_ptr<const AudioClip> questionTap();
std::shared_ptr<const AudioClip> buttonClick();
std::shared_ptr<const AudioClip> correct();
std::shared_ptr<const AudioClip> wrong();
std::shared_ptr<const AudioClip> win();

}  // namespace sahm::sounds
