// The event stream the database sends: bytes cut at any point, as they arrive.
#include "FuzzSupport.h"

#include "platform/db/EventStream.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    size_t events = 0;
    db::EventStreamReader reader([&](const std::string&, const std::string&) { ++events; });
    // The first byte chooses the size of the pieces, so lines split across reads.
    const size_t piece = size ? 1 + data[0] % 7 : 1;
    for (size_t at = 0; at < input.size(); at += piece) reader.feed(input.substr(at, piece));
    return 0;
}
