// The account file.
#include "FuzzSupport.h"

#include "records/Progress.h"

using namespace sahm;

// Input the account reader refuses is skipped; a failed round trip aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    fuzz::checkRoundTrip<Account>(fuzz::text(data, size));
    return 0;
}
