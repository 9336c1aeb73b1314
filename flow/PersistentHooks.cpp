// The global state's room score update, as far as the board needs it.
#include "flow/Persistent.h"

namespace sahm {

void Persistent::Send_ChabakaInfo() {
    ++sentChabakaInfo.calls;
    if (Current_ChabakaInfo) sentChabakaInfo.last = *Current_ChabakaInfo;
}

}  // namespace sahm
