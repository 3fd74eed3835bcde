#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BlockEncryptor/Encryptor.h"

using namespace brik;

namespace {

std::vector<u8> FromHex(const std::string& hex) {
    std::vector<u8> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const char* bytes, size_t n) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

smart_ptr<EncryptionKey> Key(const std::vector<u8>& bytes) {
    return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(bytes.data(), static_cast<u32>(bytes.size())));
}

smart_ptr<I_Encryptor> Make(const std::vector<u8>& key, I_Encryptor::EDirection dir) {
    return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, Key(key), dir));
}

std::vector<char> RandomBytes(size_t n, u32 seed) {
    std::mt19937 gen(seed);
    std::vector<char> out(n);
    for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

}  // namespace

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published Blowfish vectors, halves read big-endian.
class BlowfishVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(BlowfishVectors, EncryptsAndDecrypts) {
    const Vector& v = GetParam();
    auto enc = Make(FromHex(v.key), I_Encryptor::kEncrypt);
    auto dec = Make(FromHex(v.key), I_Encryptor::kDecrypt);
    ASSERT_TRUE(enc);
    ASSERT_TRUE(dec);
    auto plain = FromHex(v.plain);
    char out[8];
    enc->EncryptBlock(reinterpret_cast<const char*>(plain.data()), out);
    EXPECT_EQ(ToHex(out, 8), v.cipher);
    dec->EncryptBlockInPlace(out);
    EXPECT_EQ(ToHex(out, 8), v.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Published, BlowfishVectors,
    ::testing::Values(Vector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      Vector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      Vector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      Vector{"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                      Vector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      Vector{"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
                      Vector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      Vector{"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
                      // Keys shorter than 8 bytes repeat cyclically over the subkeys.
                      Vector{"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
                      Vector{"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
                      Vector{"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
                      Vector{"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"}));

TEST(BlockEncryptor, AcceptanceZeroKeyAndBlock) {
    auto enc = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, Key(std::vector<u8>(8, 0)),
                                                      I_Encryptor::EDirection(0)));
    ASSERT_TRUE(enc);
    char block[8] = {};
    enc->EncryptBuffer(block, 8);
    EXPECT_EQ(ToHex(block, 8), "4EF997456198DD78");
}

TEST(BlockEncryptor, BufferChangesOnlyWholeBlocks) {
    auto enc = Make(FromHex("0011223344556677"), I_Encryptor::kEncrypt);
    for (u32 length : {4096u, 4100u, 7u, 0u, 15u}) {
        SCOPED_TRACE(length);
        auto plain = RandomBytes(length, 17 + length);
        auto data = plain;
        enc->EncryptBuffer(data.data(), length);
        const u32 whole = length / 8 * 8;
        for (u32 at = 0; at < whole; at += 8)
            EXPECT_NE(0, std::memcmp(&data[at], &plain[at], 8)) << "block at " << at;
        // The tail shorter than a block is left clear.
        EXPECT_EQ(std::vector<char>(plain.begin() + whole, plain.end()),
                  std::vector<char>(data.begin() + whole, data.end()));
    }
}

TEST(BlockEncryptor, AcceptanceLast4BytesOf4100Clear) {
    auto enc = Make(std::vector<u8>(8, 0), I_Encryptor::kEncrypt);
    std::vector<char> data(4100, 0);
    enc->EncryptBuffer(data.data(), 4100);
    // Every block is the zero block: 4EF9... at each of the 512 offsets.
    EXPECT_EQ(ToHex(&data[0], 8), "4EF997456198DD78");
    EXPECT_EQ(ToHex(&data[4088], 8), "4EF997456198DD78");
    EXPECT_EQ(ToHex(&data[4096], 4), "00000000");
}

TEST(BlockEncryptor, PageRoundTripAndNoChaining) {
    auto key = FromHex("6B65792D6F662D7468652D7061676573");
    auto enc = Make(key, I_Encryptor::kEncrypt);
    auto dec = Make(key, I_Encryptor::kDecrypt);
    auto page = RandomBytes(4096, 5);
    // Same bytes at two offsets must encipher alike: pages decipher wherever they lie.
    std::memcpy(&page[1024], &page[0], 8);
    auto data = page;
    enc->EncryptBuffer(data.data(), 4096);
    EXPECT_EQ(0, std::memcmp(&data[0], &data[1024], 8));
    EXPECT_NE(data, page);
    // Deciphering one block alone gives it back.
    char one[8];
    dec->EncryptBlock(&data[2048], one);
    EXPECT_EQ(0, std::memcmp(one, &page[2048], 8));
    dec->EncryptBuffer(data.data(), 4096);
    EXPECT_EQ(data, page);
}

TEST(BlockEncryptor, CreateAnswersNullWithoutUsableKeyOrType) {
    EXPECT_EQ(nullptr, CreateEncryptor(kEncryptorBlowfish, nullptr, I_Encryptor::kEncrypt));
    EXPECT_EQ(nullptr, CreateEncryptor(kEncryptorBlowfish, Key({}), I_Encryptor::kEncrypt));
    EXPECT_EQ(nullptr, CreateEncryptor(EncryptorTypes(0), Key({1, 2, 3}), I_Encryptor::kEncrypt));
    EXPECT_EQ(nullptr, CreateEncryptor(EncryptorTypes(2), Key({1, 2, 3}), I_Encryptor::kDecrypt));
}

TEST(BlockEncryptor, CreateGivesDirectionClassesWithoutReference) {
    I_Encryptor* raw = CreateEncryptor(kEncryptorBlowfish, Key({1}), I_Encryptor::kEncrypt);
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(0u, raw->get_RefsCount());
    smart_ptr<I_Encryptor> enc(raw);
    EXPECT_EQ(1u, enc->get_RefsCount());
    EXPECT_NE(nullptr, dynamic_cast<BlowfishEncryptor*>(raw));
    EXPECT_EQ(static_cast<void*>(raw), raw->QueryInterface(iid::I_Encryptor));
    EXPECT_EQ(nullptr, raw->QueryInterface(iid::I_File));
    EXPECT_EQ(8u, enc->get_BlockSize());
    EXPECT_EQ(8u, enc->get_KeyCheckLength());

    // Any direction other than 0 deciphers.
    smart_ptr<I_Encryptor> dec(CreateEncryptor(kEncryptorBlowfish, Key({1}), I_Encryptor::EDirection(7)));
    EXPECT_NE(nullptr, dynamic_cast<BlowfishDecryptor*>(dec.get()));
}

TEST(BlockEncryptor, IsEqual) {
    auto k1 = FromHex("0102030405060708");
    auto k2 = FromHex("0102030405060709");
    auto e1 = Make(k1, I_Encryptor::kEncrypt);
    EXPECT_TRUE(e1->IsEqual(Make(k1, I_Encryptor::kEncrypt)));
    EXPECT_FALSE(e1->IsEqual(Make(k1, I_Encryptor::kDecrypt)));
    EXPECT_FALSE(e1->IsEqual(Make(k2, I_Encryptor::kEncrypt)));
    EXPECT_FALSE(e1->IsEqual(nullptr));
    EXPECT_TRUE(Make(k1, I_Encryptor::kDecrypt)->IsEqual(Make(k1, I_Encryptor::kDecrypt)));

    // Key bytes past the 72nd change nothing.
    std::vector<u8> longA(80, 0x5A), longB(80, 0x5A);
    longB[75] = 0;
    EXPECT_TRUE(Make(longA, I_Encryptor::kEncrypt)->IsEqual(Make(longB, I_Encryptor::kEncrypt)));
    longB[71] = 0;
    EXPECT_FALSE(Make(longA, I_Encryptor::kEncrypt)->IsEqual(Make(longB, I_Encryptor::kEncrypt)));

    // The call takes over the reference it is given.
    smart_ptr<I_Encryptor> other = Make(k1, I_Encryptor::kEncrypt);
    EXPECT_EQ(1u, other->get_RefsCount());
    EXPECT_TRUE(e1->IsEqual(other));
    EXPECT_EQ(1u, other->get_RefsCount());
}

TEST(BlockEncryptor, KeyCheckText) {
    auto k1 = FromHex("0102030405060708");
    auto e1 = Make(k1, I_Encryptor::kEncrypt);
    const char* text = e1->get_KeyCheck();
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(16u, std::strlen(text));
    for (const char* p = text; *p; ++p) EXPECT_TRUE((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F')) << text;
    EXPECT_EQ(text, e1->get_KeyCheck());  // kept, not remade
    EXPECT_STREQ(text, Make(k1, I_Encryptor::kEncrypt)->get_KeyCheck());
    EXPECT_STRNE(text, Make(FromHex("0102030405060709"), I_Encryptor::kEncrypt)->get_KeyCheck());
    EXPECT_EQ(nullptr, Make(k1, I_Encryptor::kDecrypt)->get_KeyCheck());
}

// Stored headers and schema objects keep this text: it must never change for a key.
TEST(BlockEncryptor, KeyCheckTextIsStable) {
    EXPECT_STREQ("84E13E89DC4868DD", Make(std::vector<u8>(8, 0), I_Encryptor::kEncrypt)->get_KeyCheck());
    EXPECT_STREQ("C35B80582DB1C0E7", Make(FromHex("73656372657421"), I_Encryptor::kEncrypt)->get_KeyCheck());
}

TEST(BlockEncryptor, KeyCheckMadeOnceUnderConcurrentFirstRequests) {
    for (int round = 0; round < 20; ++round) {
        auto enc = Make(FromHex("A0A1A2A3"), I_Encryptor::kEncrypt);
        std::vector<const char*> seen(4, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = enc->get_KeyCheck(); });
        for (auto& t : threads) t.join();
        for (const char* p : seen) EXPECT_EQ(enc->get_KeyCheck(), p);
    }
}
