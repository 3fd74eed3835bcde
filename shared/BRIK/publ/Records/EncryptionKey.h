// An owned copy of the bytes of a database's encryption key. Immutable once made.
#pragma once

#include <memory>

#include "Base/I_Unknown.h"
#include "Strings/String.h"

namespace brik {

class EncryptionKey : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(EncryptionKey)

  public:
    // Copies length bytes; nothing is kept for length 0. Null bytes with a length fail
    // with xInternalError.
    EncryptionKey(const u8* bytes, u32 length);
    EncryptionKey(const EncryptionKey& other);
    EncryptionKey& operator=(const EncryptionKey&) = delete;
    ~EncryptionKey() override = default;

    // Null for an empty key.
    const u8* Key() const { return mBytes.get(); }
    u32 Size() const { return mLength; }
    // One UTF-16 unit per byte, carrying the byte's value (0 to 255).
    String ToString() const;

  private:
    u32 mLength;
    std::unique_ptr<u8[]> mBytes;
};

// A new key with count 0; the caller's smart_ptr takes the first reference.
EncryptionKey* MakeNewEncryptionKey(const u8* bytes, u32 length);

}  // namespace brik
