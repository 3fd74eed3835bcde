// Decoders and encoders of the image kit.
#pragma once

#include <cstddef>

#include "Base/Types.h"
#include "Platform/ImageKit/PLBmp.h"
#include "Platform/ImageKit/PLExcept.h"
#include "Platform/ImageKit/PLMemSink.h"

namespace brik {

// Every decoder fills bmp or throws PLTextException; truncated or corrupt data never read past length.
class PLBmpDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};
class PLJPEGDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};
class PLPNGDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};
class PLTIFFDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};
// Macintosh PICT (version 1 and 2, with or without the 512-byte file header): the bitmap opcodes
// (BitsRect, PackBitsRect, DirectBitsRect and their region forms) are drawn into a bitmap of the
// picture frame; drawing opcodes are skipped.
class PLPictDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};

// Recognises BMP, JPEG, PNG, TIFF and PICT by their signatures; anything else fails with
// PL_ERRUNKNOWN_FILE_TYPE.
class PLAnyPicDecoder {
  public:
    void MakeBmpFromMemory(const u8* data, std::size_t length, PLBmp* bmp);
};

class PLBmpEncoder {
  public:
    // A BMP file of the bitmap at its own depth.
    void MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp);
};

class PLJPEGEncoder {
  public:
    void SetQuality(int quality) { mQuality = quality; }
    // Baseline JPEG of the bitmap's colors (alpha is dropped).
    void MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp);

  private:
    int mQuality = 75;
};

class PLTIFFEncoder {
  public:
    // TIFF compression code written as tag 259 (1 none, 5 LZW, 8 deflate, 32773 PackBits...).
    void SetCompression(u16 compression) { mCompression = compression; }
    // One strip of all rows, contiguous samples, RGB (RGBA when the bitmap has alpha), 8 bits each.
    void MakeFileFromBmp(PLMemSink* sink, const PLBmp* bmp);

  private:
    u16 mCompression = 1;
};

}  // namespace brik
