// The type component every cell template carries: the cell's role, sub-kind, index and second picture.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <cstdint>
#include <string>

namespace sahm {

class TypeCareaux : public ComponentOf<TypeCareaux> {
public:
    // "Question" or "Reponce"; any other value gives the cell no role.
    std::string TypeCareau;
    // Question cells: "A", "QNA", "QNAA", "QNB", "QNBB", "B" or "C".
    std::string Typee;
    // The cell's index in the grid's code list.
    int32_t Number = 0;
    // Question cells paint it in the question colour, answer cells carry their arrow in it.
    Ref<Image> ReponceImage;

    bool isQuestion() const { return TypeCareau == "Question"; }
    bool isAnswer() const { return TypeCareau == "Reponce"; }

    // The sub-kind is settled when the copy wakes, not at its first frame: the
    // wiring reads it at the end of the very frame the cell was made in.
    void Awake() override;

    // "A", "B" and "C" stay; anything else becomes the template's name, less its
    // first three characters when that name holds "new" ("newQNA" gives "QNA").
    static std::string settledSubKind(const std::string& subKind, const std::string& templateName);
};

}  // namespace sahm
