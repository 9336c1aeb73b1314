// The preferences file, read as the game reads it at first use.
#include "FuzzSupport.h"

#include "platform/engine/Prefs.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string path = fuzz::scratchFolder() + "/prefs.json";
    fuzz::writeScratch(path, fuzz::text(data, size));
    Prefs prefs(path);
    prefs.GetInt("Sound");
    prefs.GetString("Sound");
    prefs.HasKey("");
    return 0;
}
