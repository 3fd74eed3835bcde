// Picture formats: recognition, conversions between pictures, device-independent bitmaps (DIB)
// in global memory blocks and plain pixel maps, and the Macintosh PICT writer.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Location;
class PLBmp;

enum PictType : u32 {
    kPictUnknown = 0,
    kPictPICT = 1,
    kPictMacPICT = kPictPICT,
    kPictBMP = 10,
    kPictJPEG = 20,
    kPictTIFF = 21,
};

// The type of a picture from its first bytes.
PictType GetPictureType(const u8* data, u32 length);
// The type of a picture file from its first 1024 bytes; file errors pass through.
PictType GetPictureType(smart_ptr<I_Location> location);

// Returned DIBs are global memory blocks owned by the caller (GlobalMemFree). Other returned
// buffers are released with ReleasePaintlibBuffer.

// A DIB of any picture, or null when it cannot be made.
void* ConvertAny2DIB(u8* data, u32 length);
// A DIB of any picture; outLength = the size of the same picture as a BMP file. xPictureError on failure.
void* ConvertAny2DIB(u8* data, u32 length, u32& outLength);
void* ConvertAny2JPEG(u8* data, u32 length, u16 quality, u32& outLength);
// PackBits-compressed TIFF.
void* ConvertAny2TIFF(u8* data, u32 length, u32& outLength);
void* ConvertAny2PICT(u8* data, u32 length, u32& outLength);
void* ConvertPICT2BMP(void* pict, u32 length, u32& outLength);

void* ConvertDIB2BMP(void* dib, u32& outLength);
bool ConvertDIB2JPEG(void* dib, u16 quality, u8*& out, u32& outLength);
// compression 0 or 50 writes none (1); other values are written as the TIFF compression code.
bool ConvertDIB2TIFF(void* dib, u16 compression, u8*& out, u32& outLength);
// out may be given with its capacity in outLength, or null (a buffer is allocated and set).
bool ConvertDIB2PICT(void* dib, u8*& out, u32& outLength);

// Pixel maps: width x height pixels of alpha, red, green, blue bytes, rows top to bottom.
bool CreatePixMapFromMemory(u8* data, u32 length, void*& pixmap, i32& width, i32& height, i32& depth);
bool ConvertPixMap2JPEG(void* pixmap, i32 width, i32 height, i32 depth, u16 quality, u8*& out, u32& outLength);

// Raw pixels: width x height pixels of blue, green, red, alpha bytes, rows top to bottom.
bool ConvertRAW2BMP(void* raw, i32 width, i32 height, u8*& out, u32& outLength);
bool ConvertRAW2JPEG(void* raw, i32 width, i32 height, u8*& out, u32& outLength);
bool ConvertRAW2TIFF(void* raw, i32 width, i32 height, u8*& out, u32& outLength);

// PICT version 2 data (no 512-byte file header) written to out; answers its length, or 0 when it
// does not fit in capacity or the bitmap is wider than 4095 or higher than 32767 pixels.
u32 CreateMacPictFromDIB(void* dib, u8* out, u32 capacity);
u32 CreateMacPictFromBmp(PLBmp* bitmap, u8* out, u32 capacity);
// Most bytes the PICT of a width x height bitmap can take.
u64 MacPictMaxSize(u32 width, u32 height);

void ReleasePaintlibBuffer(void* buffer);

}  // namespace brik
