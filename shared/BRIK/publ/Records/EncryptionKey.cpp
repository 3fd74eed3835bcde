#include "Records/EncryptionKey.h"

#include <cstring>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::unique_ptr<u8[]> CopyKeyBytes(const u8* bytes, u32 length) {
    if (length == 0) return nullptr;
    if (!bytes) BRIK_THROW_INTERNAL(ERR_INTERNAL_ERROR, "EncryptionKey: no key bytes for a non-empty key");
    std::unique_ptr<u8[]> copy(new u8[length]);
    std::memcpy(copy.get(), bytes, length);
    return copy;
}
}  // namespace

EncryptionKey::EncryptionKey(const u8* bytes, u32 length)
    : mLength(length), mBytes(CopyKeyBytes(bytes, length)) {}

EncryptionKey::EncryptionKey(const EncryptionKey& other)
    : I_Unknown(), mLength(other.mLength), mBytes(CopyKeyBytes(other.mBytes.get(), other.mLength)) {}

String EncryptionKey::ToString() const {
    String text(static_cast<int>(mLength), u'\0', 0);
    for (u32 i = 0; i < mLength; ++i) text.append(static_cast<char16_t>(mBytes[i]));
    return text;
}

EncryptionKey* MakeNewEncryptionKey(const u8* bytes, u32 length) {
    return new EncryptionKey(bytes, length);
}

}  // namespace brik
