#include "DbHeader/DatabaseHeader.h"

#include <algorithm>
#include <cstring>

#include "BlockEncryptor/I_Encryptor.h"
#include "Exceptions/Exceptions.h"
#include "Files/I_File.h"

namespace brik {

namespace {

constexpr char kMagic[4] = {'Z', 'E', 'L', 'O'};
// The six u16 fields sit together from offset 4.
constexpr size_t kFirstU16 = offsetof(DatabaseHeaderImage, reserved);
constexpr size_t kU16Count = 6;

void SwapU16Fields(DatabaseHeaderImage& image) {
    auto* bytes = reinterpret_cast<unsigned char*>(&image) + kFirstU16;
    for (size_t i = 0; i < kU16Count; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

[[noreturn]] void ThrowNotDatabase(I_File* file) {
    String path;
    if (smart_ptr<I_Location> location = file->get_Location()) path = location->get_Path();
    throw xOSFileError(ERR_OS_FILE_NOT_ZELORA_DATABASE, path.c_str());
}

}  // namespace

DatabaseHeader::DatabaseHeader() {
    std::memset(&mImage, 0, sizeof(mImage));
    std::memcpy(mImage.magic, kMagic, sizeof(kMagic));
    mImage.reserved = 32;
    mImage.formatVersion = kCurrentFormatVersion;
    mImage.schemaVersion = 1;
    mImage.mode = kDefaultMode;
}

void DatabaseHeader::LoadFrom(I_File* file, bool needByteSwap) {
    mImage.formatVersion = 0;
    if (!file) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "no file");

    // A read at or past the end fails on some files and reads zero pages on others: ask the
    // length first so a short file is always reported as what it is.
    if (file->get_Length() < kOffset + kSize) ThrowNotDatabase(file);
    DatabaseHeaderImage read;
    std::memset(&read, 0, sizeof(read));
    const u32 got = file->Read(reinterpret_cast<char*>(&read), kOffset, kSize);
    if (got < kSize) ThrowNotDatabase(file);

    mImage = read;
    if (std::memcmp(mImage.magic, kMagic, sizeof(kMagic)) != 0) {
        mImage.formatVersion = 0;
        ThrowNotDatabase(file);
    }
    if (needByteSwap) SwapU16Fields(mImage);
    // A damaged length must not lead a reader past the 64 bytes of text.
    if (mImage.keyCheckLength > kMaxKeyCheck) mImage.keyCheckLength = kMaxKeyCheck;
    if (mImage.keyCheckLength == 0) mImage.structureEncrypted = 0;
    mDirty = false;
}

void DatabaseHeader::SaveTo(I_File* file, bool needByteSwap) {
    if (mDirty) {
        if (!file) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "no file");
        DatabaseHeaderImage out = mImage;
        if (needByteSwap) SwapU16Fields(out);
        const u32 written = file->Write(reinterpret_cast<const char*>(&out), kOffset, kSize);
        if (written != kSize) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "database header written short");
    }
    mDirty = false;
}

void DatabaseHeader::put_FormatVersion(u16 version) {
    mImage.formatVersion = version;
    mDirty = true;
}

void DatabaseHeader::put_SchemaVersion(u16 version) {
    mImage.schemaVersion = version;
    mDirty = true;
}

void DatabaseHeader::put_Mode(u16 mode) {
    mImage.mode = mode;
    mDirty = true;
}

void DatabaseHeader::put_StructureEncryption(I_Encryptor* encryptor) {
    const char* text = encryptor ? encryptor->get_KeyCheck() : nullptr;
    if (!text) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "structure encryptor without key check");
    const u32 n = std::min<u32>({encryptor->get_KeyCheckLength(), kMaxKeyCheck,
                                 static_cast<u32>(std::strlen(text))});
    std::memset(mImage.keyCheck, 0, sizeof(mImage.keyCheck));
    std::memcpy(mImage.keyCheck, text, n);
    mImage.keyCheckLength = static_cast<u16>(n);
    mImage.structureEncrypted = 1;
    mDirty = true;
}

void DatabaseHeader::ClearStructureEncryption() {
    mImage.structureEncrypted = 0;
    mImage.keyCheckLength = 0;
    std::memset(mImage.keyCheck, 0, sizeof(mImage.keyCheck));
    mDirty = true;
}

bool DatabaseHeader::IsStructureKeyCheckEqual(I_Encryptor* encryptor) const {
    const char* text = encryptor ? encryptor->get_KeyCheck() : nullptr;
    if (!text) return false;
    const u32 n = std::min<u32>(encryptor->get_KeyCheckLength(), kMaxKeyCheck);
    // Compare as stored: the stored text is zero-padded, so a shorter text does not match.
    if (std::strlen(text) < n) return false;
    return std::memcmp(mImage.keyCheck, text, n) == 0;
}

}  // namespace brik
