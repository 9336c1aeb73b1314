/*
 * Encodes small pictures in memory with libpng and libjpeg, then decodes them and compares size
 * and pixels, so no picture files are needed. The refusal test damages those same encoded bytes,
 * by cutting them short or rewriting a header, and expects both an empty result and a reason.
 */
#include "platform/picture/PictureDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

using namespace sahm;

namespace {

// A 3x2 picture: red, green, blue on top, then white, black and half-transparent grey.
std::vector<std::uint8_t> sample() {
    // Six pixels of four bytes, row by row. The last would come back with colour near 64 instead
    // of 128 if the decoder multiplied colour by alpha.
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
}

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call just works out the size needed; the second call writes the bytes
    // and sets size to the length used.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

std::string encodeJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, because creation can
    // already report errors.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate one, which the caller has to free after
    // copying.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and reset the quality, so this call sits
    // between those two settings.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace

TEST(PictureDecoder, a_png_keeps_its_size_and_every_pixel) {
    auto picture = picture::decode(encodePng(3, 2, sample()), "account/photo");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->name, "account/photo");
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->pixels, sample());
}

TEST(PictureDecoder, a_jpeg_comes_out_as_rgba) {
    auto picture = picture::decode(encodeJpeg(16, 8, 200, 40, 40), "p");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 8);
    ASSERT_EQ(picture->pixels.size(), 16u * 8u * 4u);
    // JPEG is lossy, hence the tolerance; alpha isn't stored in the file and must come out as
    // exactly 255.
    EXPECT_NEAR(picture->pixels[0], 200, 6);
    EXPECT_NEAR(picture->pixels[1], 40, 6);
    EXPECT_EQ(picture->pixels[3], 255);
}

TEST(PictureDecoder, bytes_that_are_no_picture_are_refused_with_a_reason) {
    std::string png = encodePng(3, 2, sample());
    std::string jpeg = encodeJpeg(16, 8, 1, 2, 3);
    // A well-formed PNG header claiming 100000 pixels of width (a decompression bomb's opening).
    std::string huge = png;
    // The width is big-endian at bytes 16 to 19: 00 01 86 A0 is 65536 + 34464 = 100000.
    huge[16] = 0, huge[17] = 1, huge[18] = static_cast<char>(0x86), huge[19] = static_cast<char>(0xA0);
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, and is stored right
    // after them at 29. Left stale, it could get the file refused for damage instead of size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"a web page", "<html>not found</html>"},
        {"a PNG cut in half", png.substr(0, png.size() / 2)},
        {"a JPEG cut after its header", jpeg.substr(0, 40)},
        {"a PNG claiming a huge size", huge},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a reason left from the previous one cannot satisfy the
        // check.
        std::string problem;
        EXPECT_FALSE(picture::decode(c.bytes, "p", &problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
    std::string problem;
    picture::decode(huge, "p", &problem);
    EXPECT_NE(problem.find("too large"), std::string::npos) << problem;
}
