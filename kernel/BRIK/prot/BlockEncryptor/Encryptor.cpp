#include "BlockEncryptor/Encryptor.h"

#include <cstring>
#include <utility>

#include "BlockEncryptor/BlowfishTables.h"
#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

namespace {

// Run through the encryptor to make the key check text; any fixed value works, but it must
// never change: stored headers and schema objects keep the text it gives.
constexpr char kKeyCheckBlock[8] = {'Z', 'e', 'l', 'o', 'r', 'a', 'K', 'C'};

u32 LoadBigEndian(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
}

void StoreBigEndian(char* p, u32 v) {
    auto* b = reinterpret_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

}  // namespace

// ---------------------------------------------------------------- Encryptor

Encryptor::~Encryptor() { delete[] mKeyCheck.load(); }

void Encryptor::EncryptBuffer(char* data, u32 length) const {
    if (!data) return;
    const u32 block = get_BlockSize();
    for (u32 at = 0; block != 0 && length - at >= block; at += block) EncryptBlockInPlace(data + at);
}

const char* Encryptor::get_KeyCheck() const {
    char* text = mKeyCheck.load(std::memory_order_acquire);
    if (text || mDirection != kEncrypt) return text;

    char block[sizeof(kKeyCheckBlock)];
    std::memcpy(block, kKeyCheckBlock, sizeof(block));
    EncryptBuffer(block, sizeof(block));

    static const char kHex[] = "0123456789ABCDEF";
    char* made = new char[2 * sizeof(block) + 1];
    for (size_t i = 0; i < sizeof(block); ++i) {
        const auto b = static_cast<unsigned char>(block[i]);
        made[2 * i] = kHex[b >> 4];
        made[2 * i + 1] = kHex[b & 0x0F];
    }
    made[2 * sizeof(block)] = 0;

    char* expected = nullptr;
    if (mKeyCheck.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    // Another thread made the same text first.
    delete[] made;
    return expected;
}

// ---------------------------------------------------------------- Blowfish

Blowfish::Blowfish(const u8* key, u32 length, EDirection direction) : Encryptor(direction) {
    if (!key || length == 0) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "Blowfish needs a key");

    std::memcpy(mP, kBlowfishInitP, sizeof(mP));
    std::memcpy(mS, kBlowfishInitS, sizeof(mS));

    u32 j = 0;
    for (u32& subkey : mP) {
        u32 word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | key[j];
            j = (j + 1 == length) ? 0 : j + 1;
        }
        subkey ^= word;
    }

    u32 left = 0, right = 0;
    for (u32 i = 0; i < 18; i += 2) {
        Cipher(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (auto& box : mS) {
        for (u32 i = 0; i < 256; i += 2) {
            Cipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }

    // Deciphering is the same rounds over the subkeys in reverse order.
    if (direction != kEncrypt) {
        for (u32 i = 0; i < 9; ++i) std::swap(mP[i], mP[17 - i]);
    }
}

void Blowfish::Cipher(u32& left, u32& right) const {
    u32 l = left, r = right;
    for (u32 i = 0; i < 16; i += 2) {
        l ^= mP[i];
        r ^= F(l);
        r ^= mP[i + 1];
        l ^= F(r);
    }
    l ^= mP[16];
    r ^= mP[17];
    left = r;
    right = l;
}

void Blowfish::EncryptBlock(const char* source, char* destination) const {
    u32 l = LoadBigEndian(source);
    u32 r = LoadBigEndian(source + 4);
    Cipher(l, r);
    StoreBigEndian(destination, l);
    StoreBigEndian(destination + 4, r);
}

void Blowfish::EncryptBlockInPlace(char* block) const { EncryptBlock(block, block); }

bool Blowfish::IsEqual(smart_ptr<I_Encryptor> other) const {
    const auto* fish = dynamic_cast<const Blowfish*>(other.get());
    // The whole P-array: it is a function of all the key bytes that count.
    return fish && std::memcmp(mP, fish->mP, sizeof(mP)) == 0;
}

// ---------------------------------------------------------------- factory

I_Encryptor* CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> key,
                             I_Encryptor::EDirection direction) {
    GlobalEngineLocker lock;
    if (!key || key->Size() == 0 || !key->Key()) return nullptr;
    if (type != kEncryptorBlowfish) return nullptr;
    if (direction == I_Encryptor::kEncrypt) return new BlowfishEncryptor(key->Key(), key->Size());
    return new BlowfishDecryptor(key->Key(), key->Size());
}

}  // namespace brik
