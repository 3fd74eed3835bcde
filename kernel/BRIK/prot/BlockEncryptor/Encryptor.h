// Page encryptors: Blowfish block by block (no chaining), so a page deciphers by itself
// wherever it lies and stored files stay readable.
#pragma once

#include <atomic>

#include "BlockEncryptor/I_Encryptor.h"
#include "Records/EncryptionKey.h"

namespace brik {

enum EncryptorTypes : u32 { kEncryptorBlowfish = 1 };

class Encryptor : public I_Encryptor {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Encryptor)
    BRIK_INTERFACE(I_Encryptor, ::brik::iid::I_Encryptor)
    BRIK_INTERFACE_TABLE_END()

  public:
    Encryptor(const Encryptor&) = delete;
    Encryptor& operator=(const Encryptor&) = delete;
    ~Encryptor() override;

    void EncryptBuffer(char* data, u32 length) const override;
    const char* get_KeyCheck() const override;
    u32 get_KeyCheckLength() const override { return get_BlockSize(); }

    EDirection get_Direction() const { return static_cast<EDirection>(mDirection); }

  protected:
    explicit Encryptor(EDirection direction) : mDirection(direction) {}

  private:
    u32 mDirection;
    // Made on first request; published once so concurrent first requests agree.
    mutable std::atomic<char*> mKeyCheck{nullptr};
};

class Blowfish : public Encryptor {
  public:
    bool IsEqual(smart_ptr<I_Encryptor> other) const override;
    void EncryptBlock(const char* source, char* destination) const override;
    void EncryptBlockInPlace(char* block) const override;
    u32 get_BlockSize() const override { return 8; }

  protected:
    // key may be null only with length 0; the standard key schedule, then the P-array is
    // reversed for decryption.
    Blowfish(const u8* key, u32 length, EDirection direction);

  private:
    u32 F(u32 x) const {
        return ((mS[0][x >> 24] + mS[1][(x >> 16) & 0xFF]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
    }
    void Cipher(u32& left, u32& right) const;

    u32 mP[18];
    u32 mS[4][256];
};

class BlowfishEncryptor final : public Blowfish {
  public:
    BlowfishEncryptor(const u8* key, u32 length) : Blowfish(key, length, kEncrypt) {}
};

class BlowfishDecryptor final : public Blowfish {
  public:
    BlowfishDecryptor(const u8* key, u32 length) : Blowfish(key, length, kDecrypt) {}
};

// Null without a key, for an empty key and for an unknown type. The result carries no
// reference yet. Runs under the engine lock.
I_Encryptor* CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> key,
                             I_Encryptor::EDirection direction);

}  // namespace brik
