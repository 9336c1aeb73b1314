/*
 * Converts colours between float channels, 8-bit channels and hex text; a parsing failure yields
 * white instead of an error.
 */
#include "platform/ui/Color.h"

#include <cstdio>

namespace sahm {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::fromHex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return white();
    std::uint8_t channel[4] = {255, 255, 255, 255};
    // Two digits make one channel, so "#FF8000" gives 255, 128, 0 and alpha keeps its preset 255.
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return white();
        channel[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return rgba8(channel[0], channel[1], channel[2], channel[3]);
}

Color Color::rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::string Color::toHex() const {
    auto byte = [](float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 128, written as 80.
        return static_cast<unsigned>(v * 255.0f + 0.5f);
    };
    // Nine characters plus the terminator; byte limits each channel to two digits, so the text
    // fits exactly.
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buffer;
}

}  // namespace sahm
