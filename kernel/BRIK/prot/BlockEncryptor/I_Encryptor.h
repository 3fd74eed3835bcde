// A block cipher keyed once, working in one direction, over 8-byte blocks in place.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Encryptor : public I_Unknown {
    enum EDirection : u32 { kEncrypt = 0, kDecrypt = 1 };

    // Takes over the caller's reference to other.
    virtual bool IsEqual(smart_ptr<I_Encryptor> other) const = 0;
    // Every whole block from the start, in place; a shorter tail stays as it is.
    virtual void EncryptBuffer(char* data, u32 length) const = 0;
    // Upper-case hex text of a fixed block run through this encryptor; null for a decryptor.
    virtual const char* get_KeyCheck() const = 0;
    // Leading characters of the key check text that callers store and compare.
    virtual u32 get_KeyCheckLength() const = 0;
    virtual void EncryptBlock(const char* source, char* destination) const = 0;
    virtual void EncryptBlockInPlace(char* block) const = 0;
    virtual u32 get_BlockSize() const = 0;
};

}  // namespace brik
