// The remote configuration record read from the database.
#include "FuzzSupport.h"

#include "records/FirebaseController.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    fuzz::checkRoundTrip<Firebase_Controller>(fuzz::text(data, size));
    return 0;
}
