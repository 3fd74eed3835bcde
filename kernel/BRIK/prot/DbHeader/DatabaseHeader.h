// The 80-byte database header kept at offset 1024 of the description volume.
#pragma once

#include "Interfaces/I_Volume.h"

namespace brik {

struct I_Encryptor;

// The header image, held in the machine's order. On disk the six u16 fields follow the
// volume's byte order; the magic and the check text are never swapped.
struct DatabaseHeaderImage {
    char magic[4];          // "ZELO"
    u16 reserved;           // 32, not interpreted
    u16 formatVersion;      // 800 for the current structure
    u16 schemaVersion;
    u16 mode;               // database mode 1 to 8
    u16 structureEncrypted; // 0 or 1
    u16 keyCheckLength;     // at most kMaxKeyCheck
    char keyCheck[64];      // the structure key's check text, the rest zero
};
static_assert(sizeof(DatabaseHeaderImage) == 80);

class DatabaseHeader : public I_VolumeHeaderCustom {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DatabaseHeader)
    BRIK_INTERFACE(I_VolumeHeaderCustom, ::brik::iid::I_VolumeHeaderCustom)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u64 kOffset = 1024;
    static constexpr u32 kSize = sizeof(DatabaseHeaderImage);
    static constexpr u16 kCurrentFormatVersion = 800;
    static constexpr u16 kDefaultMode = 4;  // kDsc_Dat_Blb_Ind
    static constexpr u32 kMaxKeyCheck = 64;

    // The header of a new database; dirty.
    DatabaseHeader();
    ~DatabaseHeader() override = default;

    bool get_IsDirty() const override { return mDirty; }
    // A short file or a wrong magic: xOSFileError 0x59509 with the file's path; the format
    // version is then 0. Errors of the file pass through.
    void LoadFrom(I_File* file, bool needByteSwap) override;
    // Writes only when dirty; clean afterwards. A failed write keeps it dirty.
    void SaveTo(I_File* file, bool needByteSwap) override;

    // The owner may change the image directly; it then marks the header dirty.
    const DatabaseHeaderImage& get_Image() const { return mImage; }
    DatabaseHeaderImage& Image() { return mImage; }
    void MarkDirty() { mDirty = true; }

    u16 get_FormatVersion() const { return mImage.formatVersion; }
    void put_FormatVersion(u16 version);
    u16 get_SchemaVersion() const { return mImage.schemaVersion; }
    void put_SchemaVersion(u16 version);
    u16 get_Mode() const { return mImage.mode; }
    void put_Mode(u16 mode);
    bool get_IsStructureEncrypted() const { return mImage.structureEncrypted != 0; }

    // Flag 1 and the first min(check length, 64) characters of the encryptor's check text.
    void put_StructureEncryption(I_Encryptor* encryptor);
    // Flag, length and text all zero.
    void ClearStructureEncryption();
    // True when the encryptor's check text equals the stored one over its check length.
    bool IsStructureKeyCheckEqual(I_Encryptor* encryptor) const;

  private:
    bool mDirty = true;
    DatabaseHeaderImage mImage;
};

}  // namespace brik
