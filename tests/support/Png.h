// Pictures for tests that download one: a PNG in memory, every pixel sand-coloured.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sahm::test {

inline std::string sandPng(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {233, 216, 166, 255});
    png_image image;
    // libpng's simplified interface expects a zeroed structure with only the version and picture
    // fields set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer nothing is written and `size` receives the bytes needed; the second call
    // then fills a buffer of that length.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call stores the length really written.
    out.resize(size);
    return out;
}

}  // namespace sahm::test
