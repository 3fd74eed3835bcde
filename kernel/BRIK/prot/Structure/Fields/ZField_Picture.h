// The picture field (25): a BLOB whose data are a picture file (BMP, JPEG, TIFF or PICT), with the
// face that tells the format and converts to and from device-independent bitmaps (global memory
// blocks, Platform/GlobalMemory).
#pragma once

#include "Pictures/Pictures.h"
#include "Structure/Fields/ZField_Blob.h"

namespace brik {

struct I_FldPicture : public I_Unknown {
    virtual u16 get_DefQuality() const = 0;
    virtual void put_DefQuality(u16 quality) = 0;
    virtual PictType get_PictureType() const = 0;
    // A new bitmap block (the caller frees it), or null.
    virtual void* get_PictureAsDIB() const = 0;
    // bytes: a new array the caller frees with ReleasePaintlibBuffer.
    virtual bool get_PictureAs(PictType wanted, u16 quality, u8*& bytes, u32& count) const = 0;
    virtual bool put_PictureFromDIB(void* dib, PictType type, u16 quality) = 0;
    virtual bool put_PictureFromHandle(void* handle, u32 unused1, u32 unused2, u32 unused3, PictType type) = 0;
    virtual bool get_PictureInfo(u32& a, u32& b, u32& c, u32& d) const = 0;
};

class ZPicture : public ZBlob, public I_FldPicture {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ZPicture)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_FldBlob, ::brik::iid::I_FldBlob)
    BRIK_INTERFACE(I_FldBlobEx, ::brik::iid::I_FldBlobEx)
    BRIK_INTERFACE(I_FldPicture, ::brik::iid::I_FldPicture)
    BRIK_INTERFACE_TABLE_END()
  public:
    static constexpr u16 kDefaultQuality = 50;

    explicit ZPicture(String name) : ZBlob(std::move(name), 25) {}

    // The quality lives in memory only: a loaded field starts again with 50.
    u16 get_DefQuality() const override { return mDefQuality; }
    void put_DefQuality(u16 quality) override { mDefQuality = quality; }
    PictType get_PictureType() const override;
    void* get_PictureAsDIB() const override;
    bool get_PictureAs(PictType wanted, u16 quality, u8*& bytes, u32& count) const override;
    bool put_PictureFromDIB(void* dib, PictType type, u16 quality) override;
    // No handle conversion exists: always false, the data left as they are.
    bool put_PictureFromHandle(void* handle, u32 unused1, u32 unused2, u32 unused3, PictType type) override;
    bool get_PictureInfo(u32& a, u32& b, u32& c, u32& d) const override;

  private:
    u16 mDefQuality = kDefaultQuality;
};

}  // namespace brik
