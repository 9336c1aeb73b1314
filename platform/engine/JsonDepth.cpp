/*
 * Counts nesting bracket by bracket and stops at the first one too deep.
 */
#include "platform/engine/JsonDepth.h"

namespace sahm {

bool jsonDepthWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool within = true;
    forEachJsonBracket(text, [&](size_t, char c) {
        if (c == '[' || c == '{') {
            within = ++depth <= limit;
        } else if (depth > 0) {
            // The depth test above keeps a stray closer from wrapping the unsigned count.
            --depth;
        }
        return within;
    });
    return within;
}

}  // namespace sahm
