/*
 * Settles a cell's sub-kind as it wakes, from its own value or its object's name.
 */
#include "board/TypeCareaux.h"

#include "platform/engine/GameObject.h"

namespace sahm {

std::string TypeCareaux::settledSubKind(const std::string& subKind, const std::string& templateName) {
    if (subKind == "A" || subKind == "B" || subKind == "C") return subKind;
    // A name of just "new" gives an empty sub-kind.
    if (templateName.find("new") != std::string::npos) return templateName.size() > 3 ? templateName.substr(3) : "";
    return templateName;
}

void TypeCareaux::Awake() { Typee = settledSubKind(Typee, gameObject().name); }

}  // namespace sahm
