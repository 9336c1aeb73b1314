/*
 * Recognises a PNG or JPEG by its first bytes and decodes it to RGBA through libpng or libjpeg.
 * Both paths read the header first, check the claimed size, and only then allocate pixels. The two
 * libraries fail differently: libpng returns a flag and a message, while libjpeg calls an error
 * handler that must not return, so a long jump leads back to a frame free of C++ objects. Either
 * way the reason becomes text for the caller.
 */
#include "platform/picture/PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace sahm::picture {

namespace {

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

// Exactly 4096 passes and 4097 does not, so the largest buffer is 4096 * 4096 * 4 = 67108864
// bytes, and the later casts to int cannot overflow.
bool sizeAllowed(unsigned width, unsigned height) {
    return width > 0 && height > 0 && width <= static_cast<unsigned>(maxSide) &&
           height <= static_cast<unsigned>(maxSide);
}

std::optional<Picture> decodePng(std::string_view bytes, std::string name, std::string& problem) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        problem = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    if (!sizeAllowed(image.width, image.height)) {
        problem = "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is too large";
        png_image_free(&image);
        return std::nullopt;
    }
    // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE works from it. A
    // successful finish releases libpng's state, so the last return needs no free.
    image.format = PNG_FORMAT_RGBA;
    Picture out;
    out.name = std::move(name);
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        problem = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

struct JpegErrors {
    // Must stay the first member: libjpeg knows only this part, and jpegFailed casts its address
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFailed(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Only plain C values live in this frame: libjpeg reports errors by a long jump
// back here, which must not skip a destructor. The pixels go to the caller's vector.
bool decodeJpegInto(const unsigned char* data, unsigned long size, std::vector<std::uint8_t>* pixels,
                    int* width, int* height, char* message, size_t messageSize) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    // A warning (a damaged but readable stream) is not worth a line per scanline.
    errors.manager.output_message = [](j_common_ptr) {};
    errors.message[0] = '\0';
    // Set before the first libjpeg call that can fail. A later error lands here with the message
    // already filled in by jpegFailed.
    if (setjmp(errors.jump)) {
        std::snprintf(message, messageSize, "JPEG: %s", errors.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default colour space, so this choice has to follow it and precede
    // jpeg_start_decompress.
    info.out_color_space = JCS_EXT_RGBA;
    if (!sizeAllowed(info.image_width, info.image_height)) {
        std::snprintf(message, messageSize, "JPEG of %ux%u is too large", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    pixels->resize(stride * info.output_height);
    // Each call advances output_scanline by the row it wrote. At 100 pixels wide a row is 400
    // bytes, so row 2 starts at byte 800.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels->data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<Picture> decodeJpeg(std::string_view bytes, std::string name, std::string& problem) {
    Picture out;
    out.name = std::move(name);
    char message[JMSG_LENGTH_MAX + 16];
    if (!decodeJpegInto(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &out.pixels,
                        &out.width, &out.height, message, sizeof message)) {
        problem = message;
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<Picture> decode(std::string_view bytes, std::string name, std::string* problem) {
    std::string why;
    std::optional<Picture> out;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        out = decodePng(bytes, std::move(name), why);
    } else if (startsWith(bytes, "\xFF\xD8\xFF")) {
        out = decodeJpeg(bytes, std::move(name), why);
    } else {
        why = bytes.empty() ? "no bytes" : "neither a PNG nor a JPEG";
    }
    // Written only on failure; after a success the caller's string keeps its old value.
    if (!out && problem) *problem = why;
    return out;
}

}  // namespace sahm::picture
