// JPEG through libjpeg. libjpeg reports errors by longjmp: the functions that call it keep no
// objects with destructors in their frames, and C++ exceptions are caught before they could cross it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "Platform/ImageKit/PLCodecs.h"

namespace brik {

namespace {

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings stay quiet

// Allocates the bitmap without letting an exception out; 0 on success or the kit code.
int CreateNoThrow(PLBmp* bmp, i32 w, i32 h, char* message) {
    try {
        bmp->Create(w, h, 32, false);
        return 0;
    } catch (const PLTextException& e) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", e.what());
        return e.GetCode();
    } catch (...) {
        std::snprintf(message, JMSG_LENGTH_MAX, "Out of memory.");
        return PL_ERRNO_MEMORY;
    }
}

// 0 on success; else the kit code with the text in err->message.
int DecodeJpeg(const u8* data, std::size_t length, PLBmp* bmp, JpegError* err) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = OnError;
    err->pub.emit_message = OnMessage;
    err->message[0] = 0;
    // Row buffer for CMYK pictures, freed on every exit.
    u8* volatile cmykRow = nullptr;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(cmykRow);
        return PL_ERRFORMAT_UNKNOWN;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    int code = CreateNoThrow(bmp, i32(cinfo.output_width), i32(cinfo.output_height), err->message);
    if (code) {
        jpeg_destroy_decompress(&cinfo);
        return code;
    }
    if (cmyk) {
        cmykRow = static_cast<u8*>(std::malloc(std::size_t(cinfo.output_width) * 4));
        if (!cmykRow) {
            jpeg_destroy_decompress(&cinfo);
            std::snprintf(err->message, JMSG_LENGTH_MAX, "Out of memory.");
            return PL_ERRNO_MEMORY;
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        i32 y = i32(cinfo.output_scanline);
        PLPixel32* line = bmp->GetPixel32Line(y);
        JSAMPROW row = cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(line);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes inverted CMYK: the stored values are already 255 - ink.
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const u8* s = cmykRow + 4 * x;
                line[x] = PLPixel32{u8(s[2] * s[3] / 255), u8(s[1] * s[3] / 255), u8(s[0] * s[3] / 255), 0xFF};
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(cmykRow);
    return 0;
}

// 0 on success with *out (malloc'd by libjpeg) and *outSize.
int EncodeJpeg(const PLBmp* bmp, int quality, unsigned char** out, unsigned long* outSize, JpegError* err) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = OnError;
    err->pub.emit_message = OnMessage;
    err->message[0] = 0;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return PL_ERRINTERNAL;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(bmp->GetWidth());
    cinfo.image_height = JDIMENSION(bmp->GetHeight());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const u8*>(bmp->GetPixel32Line(i32(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

void PLJPEGDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a JPEG file.");
    JpegError err;
    int code = DecodeJpeg(data, length, bmp, &err);
    if (code) throw PLTextException(code, err.message);
}

void PLJPEGEncoder::MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp) {
    if (!bmp || bmp->IsEmpty()) throw PLTextException(PL_ERRINTERNAL, "Bitmap is empty.");
    PLAnyBmp copy;
    if (bmp->GetBitsPerPixel() != 32) {
        copy.CreateCopy(*bmp, 32);
        bmp = &copy;
    }
    int quality = mQuality < 0 ? 0 : (mQuality > 100 ? 100 : mQuality);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    JpegError err;
    int code = EncodeJpeg(bmp, quality, &out, &size, &err);
    if (code) {
        std::free(out);
        throw PLTextException(code, err.message);
    }
    try {
        sink->WriteNBytes(out, size);
    } catch (...) {
        std::free(out);
        throw;
    }
    std::free(out);
}

}  // namespace brik
