// The settings file (shipped or --settings) and the --set overrides.
#include "FuzzSupport.h"

#include "platform/engine/Settings.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    Settings settings;
    settings.merge(R"({"version": "1", "links": {"store": "x"}, "letters": ["a"], "ads": true, "port": 80})", "base");
    settings.merge(input, "fuzz");
    for (const char* key : {"version", "links.store", "letters", "ads", "port", "a.b.c"}) {
        settings.getString(key);
        settings.getInt(key);
        settings.getBool(key);
        settings.getStringList(key);
    }
    // The same bytes as one override, "key=value".
    settings.applyOverride(input);
    return 0;
}
