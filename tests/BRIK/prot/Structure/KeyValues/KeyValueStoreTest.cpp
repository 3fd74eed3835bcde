// The store of one string key: key checks, pair operations, record ids, value records and the
// five files, in memory and embedded in a database storage.
#include "KeyValueKit.h"

namespace brik::kvtest {

namespace {

class StoreTest : public KvFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override { MakeDatabase(GetParam()); }
};

TEST_P(StoreTest, KeysAreCheckedByLengthEmptinessAndNull) {
    KeyValue_OnIndex* kv = Make();
    const std::string k127(127, 'k'), k128(128, 'k');
    const std::string lengthText = "KeyValue \"kv\" - unappropriated key \"" + k128 +
                                   "\" (Key length must be less than 127 chars.).";
    const std::string emptyText = "KeyValue \"kv\" - unappropriated key \"\" (Key must not be empty.).";
    struct Case {
        const char* what;
        std::function<void()> call;
        u32 code;
        std::string text;
    } cases[] = {
        {"insert 127", [&] { kv->Insert(String(k127.c_str()), Long(1)); }, 0, ""},
        {"insert 128", [&] { kv->Insert(String(k128.c_str()), Long(1)); }, 0x69507, lengthText},
        {"upsert 128", [&] { kv->Upsert(String(k128.c_str()), Long(1)); }, 0x69507, lengthText},
        {"insert empty", [&] { kv->Insert(String(""), Long(1)); }, 0x69507, emptyText},
        {"update empty", [&] { kv->Update(String(""), Long(1)); }, 0x69507, emptyText},
        {"upsert empty", [&] { kv->Upsert(String(""), Long(1)); }, 0x69507, emptyText},
        {"insert null key", [&] { kv->Insert(smart_ptr<I_Value>(), Long(1)); }, 0x69507,
         "KeyValue \"kv\" - unappropriated key \"\" (Key must not be NULL.)."},
        {"variant with null key", [&] { kv->InsertVariant(smart_ptr<I_Value>(), VariantOfBytes(4)); }, 0xA000,
         "\"NULL as key\" is not supported."},
        {"key of a number", [&] { kv->Insert(Long(3), Long(1)); }, 0x69507,
         "KeyValue \"kv\" - unappropriated key \"3\" (Key must be a varchar value.)."},
    };
    for (const Case& c : cases) {
        const Failure f = FailureOf(c.call);
        EXPECT_EQ(f.code, c.code) << c.what;
        if (c.code) {
            EXPECT_EQ(f.text, c.text) << c.what;
        }
    }
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_EQ(kv->Get(String("")).get(), nullptr);
    EXPECT_FALSE(kv->Delete(String("")));
    EXPECT_EQ(TextOf(kv->Get(String(k127.c_str()))), "1");
}

TEST_P(StoreTest, InsertUpdateUpsertGetAndDeleteKeepTheirRules) {
    KeyValue_OnIndex* kv = Make();
    kv->Insert(String("a"), Str("first"));
    const Failure dup = FailureOf([&] { kv->Insert(String("a"), Str("second")); });
    EXPECT_EQ(dup.code, 0x69509u);
    EXPECT_EQ(dup.text, "KeyValue \"kv\" - not unique key \"a\".");
    EXPECT_EQ(TextOf(kv->Get(String("a"))), "first");
    const Failure missing = FailureOf([&] { kv->Update(String("b"), Str("x")); });
    EXPECT_EQ(missing.code, 0x69508u);
    EXPECT_EQ(missing.text, "KeyValue \"kv\" - key \"b\" not found.");
    kv->Upsert(String("a"), Str("third"));
    kv->Upsert(String("b"), Long(7));
    kv->Update(String("b"), Long(8));
    kv->Insert(String("n"), smart_ptr<I_Value>());
    EXPECT_EQ(TextOf(kv->Get(String("a"))), "third");
    EXPECT_EQ(kv->Get(String("b"))->get_Type(), u32(kTypeLong));
    EXPECT_EQ(TextOf(kv->Get(String("b"))), "8");
    smart_ptr<I_Value> stored = kv->Get(String("n"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->get_IsNull());
    EXPECT_EQ(kv->Get(String("zz")).get(), nullptr);
    EXPECT_EQ(kv->get_PairCount(), 3u);
    EXPECT_FALSE(kv->Delete(String("zz")));
    EXPECT_TRUE(kv->Delete(String("a")));
    EXPECT_EQ(kv->Get(String("a")).get(), nullptr);
    EXPECT_EQ(kv->get_PairCount(), 2u);
}

TEST_P(StoreTest, RecordIdsReuseTheLowestFreeAndTheBitFileFollowsTheLastId) {
    KeyValue_OnIndex* kv = Make();
    for (const char* k : {"k1", "k2", "k3"}) kv->Insert(String(k), Long(1));
    auto id = [&](const char* k) { return kv->GetRecID(kv->MakeKey(String(k))); };
    EXPECT_EQ(id("k1"), 1u);
    EXPECT_EQ(id("k2"), 2u);
    EXPECT_EQ(id("k3"), 3u);
    kv->Delete(String("k2"));
    kv->Insert(String("k4"), Long(4));
    EXPECT_EQ(id("k4"), 2u);
    EXPECT_EQ(kv->get_LastRecID(), 3u);
    kv->Insert(String("k5"), Long(5));
    EXPECT_EQ(id("k5"), 4u);

    KeyValue_OnIndex* fresh = Make("fresh");
    for (const char* k : {"k1", "k2", "k3"}) fresh->Insert(String(k), Long(1));
    fresh->Delete(String("k3"));
    fresh->Delete(String("k2"));
    EXPECT_EQ(fresh->get_LastRecID(), 1u);
    EXPECT_EQ(fresh->get_BitFile()->get_Length(), 9u);
    fresh->Delete(String("k1"));
    EXPECT_EQ(fresh->get_LastRecID(), 0u);
    EXPECT_EQ(fresh->get_BitFile()->get_Length(), 8u);
    EXPECT_EQ(fresh->get_BitFile()->Read_ulong(0), 0u);
}

// A store whose header counters can be read again after a test has changed them.
class HeaderProbe : public KeyValue_OnIndex {
  public:
    using KeyValue_OnIndex::KeyValue_OnIndex;
    using KeyValue_OnIndex_imp::ReadCounters;
};

// A header whose pair count runs below its last id while every bit is set leaves no clear bit:
// the new pair takes last + 1, never 0.
TEST_P(StoreTest, AStaleHeaderNeverHandsOutRecordZero) {
    HeaderProbe* kv = Make<HeaderProbe>();
    for (int i = 1; i <= 8; ++i) kv->Insert(String(("k" + std::to_string(i)).c_str()), Long(i));
    kv->get_BitFile()->Write_ulong(0, 7);
    kv->ReadCounters();
    kv->Insert(String("new"), Long(9));
    EXPECT_EQ(kv->GetRecID(kv->MakeKey(String("new"))), 9u);
    EXPECT_EQ(TextOf(kv->Get(String("k1"))), "1");
    EXPECT_EQ(TextOf(kv->Get(String("new"))), "9");
}

TEST_P(StoreTest, LongValuesGoToSegmentChainsThatShorterValuesFree) {
    KeyValue_OnIndex* kv = Make();
    kv->InsertVariant(kv->MakeKey(String("short")), VariantOfBytes(4088));
    kv->InsertVariant(kv->MakeKey(String("long")), VariantOfBytes(4089));
    const u32 shortId = kv->GetRecID(kv->MakeKey(String("short")));
    const u32 longId = kv->GetRecID(kv->MakeKey(String("long")));
    EXPECT_EQ(kv->ReadRawRecord(shortId).size(), 4088u);
    EXPECT_EQ(KeyValue_OnIndex_imp::SegmentOf(kv->ReadRawRecord(shortId)), 0u);
    const u32 first = KeyValue_OnIndex_imp::SegmentOf(kv->ReadRawRecord(longId));
    EXPECT_NE(first, 0u);
    smart_ptr<Value_Variant_null> back = kv->GetVariant(kv->MakeKey(String("long")));
    EXPECT_EQ(back->get_ByteLength(), 4089u);
    const u64 before = kv->get_SegmentFile()->get_Length();
    EXPECT_GT(before, 1024u);
    // NULL frees the chain; Compact then gives the freed tail back.
    kv->Update(String("long"), smart_ptr<I_Value>());
    EXPECT_TRUE(kv->ReadRawRecord(longId).empty());
    kv->Compact();
    EXPECT_EQ(kv->get_SegmentFile()->get_Length(), 1024u);
    EXPECT_TRUE(kv->Get(String("long"))->get_IsNull());
    const Report report = DiagnoseOf(kv);
    EXPECT_TRUE(report.ok) << report.text;
}

TEST_P(StoreTest, DeleteAllEmptiesAFullStoreAndLeavesAnEmptyOneAlone) {
    KeyValue_OnIndex* kv = Make();
    EXPECT_EQ(kv->DeleteAll(), 0u);
    for (const char* k : {"a", "b", "c"}) kv->Insert(String(k), Long(1));
    EXPECT_EQ(kv->DeleteAll(), 3u);
    EXPECT_TRUE(kv->get_IsOpen());
    EXPECT_EQ(kv->get_PairCount(), 0u);
    EXPECT_EQ(kv->Get(String("a")).get(), nullptr);
    kv->Insert(String("a"), Long(2));
    EXPECT_EQ(kv->GetRecID(kv->MakeKey(String("a"))), 1u);
}

TEST_P(StoreTest, DefaultStoreRefusesStructuresMasksAndReadOnlySwitch) {
    KeyValue_OnIndex* kv = Make();
    EXPECT_EQ(FailureOf([&] { kv->InitKeyStructure(StructureOf({9})); }).text,
              "\"Default KeyValue cannot be inited by Key with structure. Use KeyValue WithKey.\" is not supported.");
    kv->InitKeyStructure(nullptr);
    ASSERT_TRUE(kv->get_KeyStructure());
    EXPECT_EQ((*kv->get_KeyStructure())[0], u32(kTypeVarChar));
    EXPECT_EQ(FailureOf([&] { kv->DeleteByMask(String("a")); }).text, "\"Delete set of keyValues\" is not supported.");
    EXPECT_EQ(FailureOf([&] { kv->GetByMask(String("a"), 1, 0); }).text, "\"Get set of keyValues\" is not supported.");
    EXPECT_EQ(FailureOf([&] { kv->put_IsReadOnly(true); }).text,
              "\"Read-only access for particular KeyVaule\" is not supported.");
    EXPECT_EQ(kv->get_IsTemporary(), !GetParam());
}

TEST_P(StoreTest, PairsOutliveCloseAndOpen) {
    if (!GetParam()) GTEST_SKIP() << "a store in memory keeps nothing once closed";
    KeyValue_OnIndex* kv = Make();
    kv->Insert(String("a"), Str("alpha"));
    kv->InsertVariant(kv->MakeKey(String("long")), VariantOfBytes(9000, 7));
    kv->Flush();
    kv->Close();
    EXPECT_FALSE(kv->get_IsOpen());
    kv->Open();
    EXPECT_EQ(kv->get_PairCount(), 2u);
    EXPECT_EQ(TextOf(kv->Get(String("a"))), "alpha");
    EXPECT_EQ(kv->GetVariant(kv->MakeKey(String("long")))->get_ByteLength(), 9000u);
    const Report report = DiagnoseOf(kv);
    EXPECT_TRUE(report.ok) << report.text;
}

INSTANTIATE_TEST_SUITE_P(Storages, StoreTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace

}  // namespace brik::kvtest
