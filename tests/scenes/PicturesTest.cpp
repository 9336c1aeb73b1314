#include "scenes/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sahm;
using pictures::kCellPixels;

// The star is drawn as a pentagon and five points; where they meet, inside the
// star, every pixel must be fully covered, or scaling shows the seams.
TEST(Pictures, the_star_has_no_seam_where_its_points_meet_its_middle) {
    const auto star = pictures::star();
    ASSERT_EQ(star->width, kCellPixels);
    ASSERT_EQ(star->pixels.size(), size_t(star->width) * star->height * 4);
    const auto alphaAt = [&](float x, float y) {
        return int(star->pixels[(size_t(std::lround(y - 0.5f)) * star->width + size_t(std::lround(x - 0.5f))) * 4 + 3]);
    };
    const float c = kCellPixels / 2.0f, inner = (c - 4) * 0.42f, pi = 3.14159265f;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Along the edge between two notches, from one to the other.
        const float a0 = -pi / 2 + (2 * i + 1) * pi / 5, a1 = a0 + 2 * pi / 5;
        for (float t = 0.2f; t <= 0.8f; t += 0.05f) {
            const float x = c + inner * ((1 - t) * std::cos(a0) + t * std::cos(a1));
            const float y = c + inner * ((1 - t) * std::sin(a0) + t * std::sin(a1));
            EXPECT_EQ(alphaAt(x, y), 255) << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(alphaAt(c, c), 255);
    EXPECT_EQ(alphaAt(1, 1), 0);
}
