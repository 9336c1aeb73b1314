// A picture inside a question cell that passes its taps on to the question.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class MyQuestionManager : public ComponentOf<MyQuestionManager> {
public:
    ObjectRef MyQuestion;  // the question text (or an object inside its question)

    void PhotosClicked();
};

}  // namespace sahm
