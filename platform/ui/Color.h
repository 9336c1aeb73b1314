// A colour with straight alpha, channels from 0 to 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sahm {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    friend bool operator==(const Color&, const Color&) = default;

    // "#RRGGBB" or "#RRGGBBAA" (the "#" optional); white for anything else.
    static Color fromHex(std::string_view hex);
    std::string toHex() const;  // "#RRGGBBAA"
    static Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // The grey the board paints letters with while they wait for the check.
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};

}  // namespace sahm
