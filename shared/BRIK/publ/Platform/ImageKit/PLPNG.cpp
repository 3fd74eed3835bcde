// PNG decoding through libpng. libpng reports errors by longjmp: the decoding function keeps no
// objects with destructors in its frame.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "Platform/ImageKit/PLCodecs.h"

namespace brik {

namespace {

struct PngSource {
    const u8* data;
    std::size_t length;
    std::size_t pos;
    char message[200];
};

void ReadData(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->length - src->pos) png_error(png, "End of file reached while decoding.");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

void OnError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof(src->message), "%s", message ? message : "PNG error.");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

int CreateNoThrow(PLBmp* bmp, i32 w, i32 h, bool alpha, char* message, std::size_t size) {
    try {
        bmp->Create(w, h, 32, alpha);
        return 0;
    } catch (const PLTextException& e) {
        std::snprintf(message, size, "%s", e.what());
        return e.GetCode();
    } catch (...) {
        std::snprintf(message, size, "Out of memory.");
        return PL_ERRNO_MEMORY;
    }
}

int DecodePng(PngSource* src, PLBmp* bmp) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, OnError, OnWarning);
    if (!png) return PL_ERRNO_MEMORY;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PL_ERRNO_MEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        return PL_ERRFORMAT_UNKNOWN;
    }
    png_set_read_fn(png, src, ReadData);
    png_set_user_limits(png, PLBmp::kMaxSide, PLBmp::kMaxSide);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "Unexpected row layout.");
    int code = CreateNoThrow(bmp, i32(w), i32(h), alpha, src->message, sizeof(src->message));
    if (code) {
        png_destroy_read_struct(&png, &info, nullptr);
        return code;
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!rows) png_error(png, "Out of memory.");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(bmp->GetPixel32Line(i32(y)));
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return 0;
}

}  // namespace

void PLPNGDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data || length < 8 || png_sig_cmp(data, 0, 8)) throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PNG file.");
    PngSource src{data, length, 0, {0}};
    int code = DecodePng(&src, bmp);
    if (code) throw PLTextException(code, src.message);
}

}  // namespace brik
