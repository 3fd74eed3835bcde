// The walks over every pair (iterator, deletion by pattern, self-check) and compression.
#include "Codecs/VarInt.h"
#include "Compression/Compressor.h"
#include "KeyValueKit.h"
#include "MemorySchema.h"

namespace brik::kvtest {

namespace {

class WalksTest : public KvFixture {
  protected:
    void SetUp() override { MakeDatabase(true); }
};

std::string KeyAt(I_Value* key) { return key ? Utf8(key->get_String()) : "<none>"; }

TEST_F(WalksTest, IteratorWalksInKeyOrderAndNeverFindsALast) {
    KeyValue_OnIndex* kv = Make();
    smart_ptr<I_KeyValueIterator> empty = kv->CreateIterator();
    EXPECT_FALSE(empty->First());
    for (const char* k : {"c", "a", "b"}) kv->Insert(String(k), Str(std::string("v") + k));
    smart_ptr<I_KeyValueIterator> it = kv->CreateIterator();
    I_Value* key = nullptr;
    smart_ptr<I_Value> value;
    ASSERT_TRUE(it->First(&key, &value));
    EXPECT_EQ(KeyAt(key), "a");
    EXPECT_EQ(TextOf(value), "va");
    ASSERT_TRUE(it->Next(&key, &value));
    EXPECT_EQ(KeyAt(key), "b");
    ASSERT_TRUE(it->Prev(&key, &value));
    EXPECT_EQ(KeyAt(key), "a");
    EXPECT_FALSE(it->Last());
    Value_Variant* variant = nullptr;
    EXPECT_FALSE(it->LastVariant(&key, &variant));
    ASSERT_TRUE(it->NextVariant(&key, &variant));
    ASSERT_TRUE(it->NextVariant(&key, &variant));
    EXPECT_EQ(KeyAt(key), "c");
    EXPECT_EQ(Utf8(variant->get_VariantValue()->get_String()), "vc");
    EXPECT_FALSE(it->Next());
    I_Value* untouched = nullptr;
    it->get_Key(&untouched);
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(WalksTest, DeleteByRegExMatchesAnywhereInTheKey) {
    KeyValue_OnIndex* kv = Make();
    EXPECT_EQ(kv->DeleteByRegEx(String("b")), 0u);
    auto fill = [&] {
        for (const char* k : {"abc", "xyz", "b"}) kv->Upsert(String(k), Long(1));
    };
    fill();
    EXPECT_EQ(kv->DeleteByRegEx(String("b")), 2u);
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_TRUE(kv->Get(String("xyz")));
    fill();
    EXPECT_EQ(kv->DeleteByRegEx(String("^b")), 1u);
    EXPECT_EQ(kv->get_PairCount(), 2u);
    EXPECT_EQ(kv->DeleteByRegEx(String("(")), 0u);
    EXPECT_EQ(kv->get_PairCount(), 2u);
}

std::vector<u8> Pointer(u32 first) {
    u8 buffer[18];
    int n = PutVarInt64(buffer, 101);
    n += PutVarInt64(buffer + n, first);
    return std::vector<u8>(buffer, buffer + n);
}

TEST_F(WalksTest, DiagnoseFindsSharedAndMissingChains) {
    KeyValue_OnIndex* kv = Make();
    kv->InsertVariant(kv->MakeKey(String("a")), VariantOfBytes(5000, 1));
    kv->InsertVariant(kv->MakeKey(String("b")), VariantOfBytes(5000, 2));
    kv->Insert(String("c"), Long(3));
    EXPECT_TRUE(DiagnoseOf(kv).ok) << DiagnoseOf(kv).text;

    const u32 a = kv->GetRecID(kv->MakeKey(String("a")));
    const u32 b = kv->GetRecID(kv->MakeKey(String("b")));
    const u32 firstOfA = KeyValue_OnIndex_imp::SegmentOf(kv->ReadRawRecord(a));
    const std::vector<u8> shared = Pointer(firstOfA);
    kv->get_VarCharFile()->WriteRecord(b, shared.data(), static_cast<u32>(shared.size()));
    Report report = DiagnoseOf(kv);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.text.find("\t.Key: \"b\". Segment: " + std::to_string(firstOfA) + ". already in use.\n"),
              std::string::npos)
        << report.text;
    EXPECT_FALSE(DiagnoseOf(kv, 3).text.find("already in use") != std::string::npos);

    const u32 last = static_cast<u32>((kv->get_SegmentFile()->get_Length() - 1024) / 1024);
    const std::vector<u8> beyond = Pointer(last + 5);
    kv->get_VarCharFile()->WriteRecord(b, beyond.data(), static_cast<u32>(beyond.size()));
    report = DiagnoseOf(kv);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.text.find("First Segment " + std::to_string(last + 5) + " of value for key = \"b\" is bigger of the last segment " +
                               std::to_string(last) + "\n"),
              std::string::npos)
        << report.text;
    EXPECT_EQ(report.text.find("SegmentFile"), std::string::npos) << report.text;
}

// A compressor that fails on the n-th value it is given.
class FailingCompressor : public ZipCompressor {
  public:
    explicit FailingCompressor(int failAt) : ZipCompressor(9, 32768), mFailAt(failAt) {}
    void PrepareCompress(const void* source, u32 length) override {
        if (++mCalls == mFailAt) throw xFeatureError(0xA000, "injected");
        ZipCompressor::PrepareCompress(source, length);
    }
    int mFailAt;
    int mCalls = 0;
};

class FailingStore : public KeyValue_OnIndex {
  public:
    using KeyValue_OnIndex::KeyValue_OnIndex;
    smart_ptr<I_Compressor> MakeCompressor() override {
        return smart_ptr<I_Compressor>(new FailingCompressor(failAt));
    }
    int failAt = 0;
};

// Whether the chain of the key's record is compressed; false for a value kept whole.
bool ChainCompressed(KeyValue_OnIndex_imp* kv, const char* key) {
    const u32 first = KeyValue_OnIndex_imp::SegmentOf(kv->ReadRawRecord(kv->GetRecID(kv->MakeKey(String(key)))));
    return first != 0 && kv->get_SegmentFile()->get_IsCompressed(first);
}

TEST_F(WalksTest, CompressionTakesOnlyLongValuesThatAreNoPictures) {
    KeyValue_OnIndex* kv = Make();
    test::MemorySchema* schema = new test::MemorySchema();
    smart_ptr<I_Schema> held(schema);
    schema->Create();
    kv->put_Schema(held);
    kv->Store(true, false);
    kv->Insert(String("short"), Str("tiny"));
    kv->InsertVariant(kv->MakeKey(String("long")), VariantOfBytes(20000, 3));
    kv->InsertVariant(kv->MakeKey(String("picture")), VariantOfBytes(20000, 4, kTypePicture));
    const std::vector<u8> shortRecord = kv->ReadRawRecord(kv->GetRecID(kv->MakeKey(String("short"))));
    kv->put_Compressed(true);
    EXPECT_TRUE(kv->get_Compressed());
    EXPECT_TRUE(ChainCompressed(kv, "long"));
    EXPECT_FALSE(ChainCompressed(kv, "picture"));
    EXPECT_EQ(kv->ReadRawRecord(kv->GetRecID(kv->MakeKey(String("short")))), shortRecord);
    EXPECT_EQ(schema->GetIntProperty(kv, kv_prop::kCompressed, nullptr), 1u);
    EXPECT_EQ(kv->GetVariant(kv->MakeKey(String("long")))->get_ByteLength(), 20000u);
    kv->InsertVariant(kv->MakeKey(String("later")), VariantOfBytes(9000, 5));
    EXPECT_TRUE(ChainCompressed(kv, "later"));
    kv->put_Compressed(false);
    EXPECT_FALSE(ChainCompressed(kv, "long"));
    EXPECT_FALSE(ChainCompressed(kv, "later"));
    EXPECT_EQ(kv->GetVariant(kv->MakeKey(String("later")))->get_ByteLength(), 9000u);
    EXPECT_EQ(schema->GetIntProperty(kv, kv_prop::kCompressed, nullptr), 0u);
    EXPECT_TRUE(DiagnoseOf(kv).ok);
}

TEST_F(WalksTest, AFailureWhileCompressingPutsEveryValueBack) {
    FailingStore* kv = Make<FailingStore>();
    test::MemorySchema* schema = new test::MemorySchema();
    smart_ptr<I_Schema> held(schema);
    schema->Create();
    kv->put_Schema(held);
    kv->Store(true, false);
    const char* keys[] = {"k1", "k2", "k3", "k4"};
    for (u8 i = 0; i < 4; ++i) kv->InsertVariant(kv->MakeKey(String(keys[i])), VariantOfBytes(6000, static_cast<u8>(i + 1)));
    kv->failAt = 3;
    const Failure f = FailureOf([&] { kv->put_Compressed(true); });
    EXPECT_EQ(f.code, 0xA000u);
    EXPECT_FALSE(kv->get_Compressed());
    EXPECT_EQ(schema->GetIntProperty(kv, kv_prop::kCompressed, nullptr), 0u);
    for (u8 i = 0; i < 4; ++i) {
        EXPECT_FALSE(ChainCompressed(kv, keys[i])) << keys[i];
        smart_ptr<Value_Variant_null> v = kv->GetVariant(kv->MakeKey(String(keys[i])));
        ASSERT_EQ(v->get_ByteLength(), 6000u);
        EXPECT_EQ(v->begin()[100], static_cast<char>(i + 1)) << keys[i];
    }
    EXPECT_TRUE(DiagnoseOf(kv).ok) << DiagnoseOf(kv).text;
}

// A value that cannot be written takes its key back out of the index: the key is absent, its
// record id is free again and the store is sound.
TEST_F(WalksTest, AFailedValueWriteLeavesNoKeyBehind) {
    FailingStore* kv = Make<FailingStore>();
    kv->failAt = 1;
    kv->put_Compressed(true);
    kv->Insert(String("first"), Long(1));
    const Failure f = FailureOf([&] { kv->InsertVariant(kv->MakeKey(String("long")), VariantOfBytes(7000)); });
    EXPECT_EQ(f.code, 0xA000u);
    EXPECT_EQ(kv->GetRecID(kv->MakeKey(String("long"))), 0u);
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_EQ(kv->get_LastRecID(), 1u);
    kv->Insert(String("next"), Long(2));
    EXPECT_EQ(kv->GetRecID(kv->MakeKey(String("next"))), 2u);
    EXPECT_EQ(FailureOf([&] { kv->Insert(String("long"), Long(3)); }).code, 0u);
    EXPECT_TRUE(DiagnoseOf(kv).ok) << DiagnoseOf(kv).text;
}

}  // namespace

}  // namespace brik::kvtest
