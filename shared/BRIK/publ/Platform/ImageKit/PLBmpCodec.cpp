// BMP files: a 14-byte file header in front of a DIB.
#include <cstring>

#include "Platform/ImageKit/PLCodecs.h"

namespace brik {

void PLBmpDecoder::MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp) {
    if (!data || length < 2 || data[0] != 'B' || data[1] != 'M') throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a BMP file.");
    if (length < 14 + 12) throw PLTextException(PL_ERREND_OF_FILE, "End of file reached while decoding.");
    u32 offBits = u32(data[10]) | (u32(data[11]) << 8) | (u32(data[12]) << 16) | (u32(data[13]) << 24);
    // An offset that points inside the headers is ignored: the pixels follow the colors.
    u32 headerSize = u32(data[14]) | (u32(data[15]) << 8) | (u32(data[16]) << 16) | (u32(data[17]) << 24);
    std::size_t pixelOffset = 0;
    if (offBits >= 14 + u64(headerSize) && offBits < length) pixelOffset = offBits - 14;
    PLReadDIB(data + 14, length - 14, pixelOffset, *bmp);
}

void PLBmpEncoder::MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp) {
    if (!bmp || bmp->IsEmpty()) throw PLTextException(PL_ERRINTERNAL, "Bitmap is empty.");
    std::size_t dibSize = PLWinBmp::GetDIBSize(bmp->GetWidth(), bmp->GetHeight(), bmp->GetBitsPerPixel());
    if (dibSize + 14 > 0xFFFFFFFFu) throw PLTextException(PL_ERRDIB_TOO_LARGE, "Bitmap too large for BMP.");
    std::vector<u8> file;
    try {
        file.resize(14 + dibSize);
    } catch (...) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
    }
    u32 total = u32(file.size());
    u32 offBits = 14 + 40 + (bmp->GetBitsPerPixel() == 8 ? 1024 : 0);
    u8* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        h[2 + i] = u8(total >> (8 * i));
        h[6 + i] = 0;
        h[10 + i] = u8(offBits >> (8 * i));
    }
    PLWriteDIB(*bmp, h + 14);
    sink->WriteNBytes(file.data(), file.size());
}

}  // namespace brik
