// Flag changes with the kernel's refusals and warnings, index upkeep and maintenance.
#include <gtest/gtest.h>

#include "Indexes/Core/I_Index.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "UpkeepKit.h"

namespace brik::test::upkeep {
namespace {

// A field that is its own encryption root whose key was never given.
class RootLong : public ZLong {
  public:
    using ZLong::ZLong;
    void LoseKey() { mRoot = 1; }
};

I_Index* IndexOf(Field_Imp& f) { return static_cast<FldStorage*>(f.get_FldStorage())->get_Index(); }

using FieldFlags = UpkeepTest;

TEST_F(FieldFlags, IndexOfAUniqueFieldStaysUntilTheUniqueGoes) {
    ZLong& f = AddLong("f", 0);
    for (i32 n : {3, 1, 2}) Write([&] { f.get_Value(kForAdd)->put_Long(n); });
    f.put_Unique(true);
    ASSERT_TRUE(f.get_Unique());
    ASSERT_TRUE(f.get_Indexed());
    {
        WarningsCapture warnings;
        f.put_Indexed(false);
        const auto lines = warnings.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Drop indexed suspended : Field t.f is still indexed because of Unique or PK constraint. ");
    }
    EXPECT_TRUE(f.get_Indexed());
    EXPECT_TRUE(f.get_IndexKeptForUnique());
    EXPECT_EQ(Ids(f.FindValue(Long(2), nullptr, 0)), std::vector<REC_ID>{3});

    f.put_Unique(false);
    EXPECT_FALSE(f.get_Unique());
    EXPECT_FALSE(f.get_Indexed());
    EXPECT_EQ(IndexOf(f), nullptr);
    EXPECT_FALSE(f.get_IndexKeptForUnique());
}

TEST_F(FieldFlags, NullableUnderKeysChangesNothing) {
    ZLong& pk = AddLong("pk", 0);
    AddHandMade(table.get(), &pk, kConstraintPrimaryKey);
    {
        WarningsCapture warnings;
        pk.put_Nullable(true);
        EXPECT_TRUE(warnings.Lines().empty());
    }
    EXPECT_FALSE(pk.get_Nullable());

    ZLong& fk = AddLong("fk", kFldNullable);
    Write([&] { fk.get_Value(kForAdd)->put_Long(1); });
    Write([&] { fk.put_IsNull(true, kForAdd); });
    AddHandMade(table.get(), &fk, kConstraintForeignKey);
    fk.put_Nullable(false);
    EXPECT_TRUE(fk.get_Nullable());

    // Without NULLs the foreign key lets it go.
    ZLong& plain = AddLong("plain", kFldNullable);
    plain.put_Nullable(false);
    EXPECT_FALSE(plain.get_Nullable());
}

TEST_F(FieldFlags, RefusedFlagsOnlyWarn) {
    ZLong& f = AddLong("f", 0);
    WarningsCapture warnings;
    f.put_IndexHashed(true);  // 0x0200 is in the Long field's always-off mask
    EXPECT_FALSE(f.get_IndexHashed());
    const auto lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Set hash-index ignored : Field t.f can not be indexed with hash-index.");
}

TEST_F(FieldFlags, ReindexWithoutTheRootKeyDropsTheIndex) {
    RootLong& f = Add(new RootLong(String("f")), 8, 0);
    Write([&] { f.get_Value(kForAdd)->put_Long(5); });
    f.put_Indexed(true);
    ASSERT_NE(IndexOf(f), nullptr);
    f.LoseKey();
    ASSERT_FALSE(f.get_IsKeyReady());
    WarningsCapture warnings;
    f.Reindex();
    EXPECT_EQ(IndexOf(f), nullptr);
    const auto lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Can not reindex field - no valid key provided for root-encrypted object. : t.f.");

    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    EXPECT_TRUE(f.Diagnose(stream.get(), 2));
    EXPECT_NE(Utf8(text).find("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"f\".\n"),
              std::string::npos);
}

TEST_F(FieldFlags, DiagnoseAndIndexKinds) {
    ZLong& plain = AddLong("plain", 0);
    ZLong& unique = AddLong("unique", 0);
    for (i32 n = 1; n <= 20; ++n)
        Write([&] {
            plain.get_Value(kForAdd)->put_Long(n % 3);
            unique.get_Value(kForAdd)->put_Long(n);
        });
    EXPECT_TRUE(plain.Diagnose(static_cast<I_OStream*>(nullptr), 4));
    unique.put_Unique(true);
    plain.put_Indexed(true);
    EXPECT_EQ(unique.GetIndexKind(false), 2u);
    EXPECT_EQ(unique.GetIndexKind(true), 3u);
    EXPECT_EQ(plain.GetIndexKind(false), 3u);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    EXPECT_TRUE(unique.Diagnose(stream.get(), 4));
    EXPECT_TRUE(plain.Diagnose(stream.get(), 4));
}

TEST_F(FieldFlags, IndexUpkeepRefusesRecordZero) {
    ZLong& f = AddLong("f", 0);
    const REC_ID r = Write([&] { f.get_Value(kForAdd)->put_Long(7); });
    f.put_Indexed(true);
    try {
        f.AddToIndex(0, false);
        FAIL() << "record 0 was indexed";
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83000u);
        EXPECT_EQ(MessageOf(e), "Index error. Please reindex.");
    }
    // Removing and adding again follows the value.
    f.RemoveFromIndex(r, false);
    EXPECT_FALSE(f.FindValue(Long(7), nullptr, 0));
    f.AddToIndex(r, false);
    EXPECT_EQ(Ids(f.FindValue(Long(7), nullptr, 0)), std::vector<REC_ID>{r});
}

TEST_F(FieldFlags, HashedFlagRebuildsTheIndexOfTheNewKind) {
    HashableLong& f = Add(new HashableLong(String("h")), 8, 0);
    for (i32 n : {4, 5, 4}) Write([&] { f.get_Value(kForAdd)->put_Long(n); });
    f.put_Indexed(true);
    ASSERT_FALSE(IndexOf(f)->get_IsHashed());
    f.put_IndexHashed(true);
    EXPECT_EQ(IndexOf(f), nullptr);  // made again on next use
    EXPECT_EQ(Ids(f.FindValue(Long(4), nullptr, 0)), (std::vector<REC_ID>{1, 3}));
    ASSERT_NE(IndexOf(f), nullptr);
    EXPECT_TRUE(IndexOf(f)->get_IsHashed());
}

using FieldFlagsStored = SchemaUpkeepTest;

TEST_F(FieldFlagsStored, ForceIndexedMarksOnlyFieldsItIndexed) {
    ZLong& indexed = Stored(AddLong("i", 0));
    indexed.put_Indexed(true);
    indexed.ForceIndexed();
    EXPECT_FALSE(indexed.get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));

    ZLong& forced = Stored(AddLong("f", 0));
    forced.ForceIndexed();
    EXPECT_TRUE(forced.get_Indexed());
    smart_ptr<I_Property> mark = forced.get_SchemaProperties()->get_Property(u"FORCE_INDEXED");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->get_Long(), 1);
    // A later request of its own takes the mark away.
    forced.put_Indexed(false);
    forced.put_Indexed(true);
    EXPECT_FALSE(forced.get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));
}

TEST_F(FieldFlagsStored, ReadOnlyDatabaseRefusesEveryFlagBeforeAnyChange) {
    HashableLong& f = Stored(Add(new HashableLong(String("h")), 8, 0));
    Write([&] { f.get_Value(kForAdd)->put_Long(1); });
    f.put_Indexed(true);
    ASSERT_NE(IndexOf(f), nullptr);
    schema->put_IsReadOnly(true);
    struct Row {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"hashed", [&] { f.put_IndexHashed(true); }},
        {"nullable", [&] { f.put_Nullable(true); }},
        {"indexed", [&] { f.put_Indexed(false); }},
        {"unique", [&] { f.put_Unique(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.change();
            FAIL() << "changed a read-only database";
        } catch (xDBError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    EXPECT_FALSE(f.get_IndexHashed());
    EXPECT_FALSE(f.get_Nullable());
    EXPECT_TRUE(f.get_Indexed());
    EXPECT_NE(IndexOf(f), nullptr);  // the index of the read-only database is still there
    schema->put_IsReadOnly(false);
}

}  // namespace
}  // namespace brik::test::upkeep

namespace brik::test::upkeep {
namespace {

bool TakenName(I_Table*, const String& name) { return Utf8(name) == "pk_taken"; }

using FieldConstraintsOfTable = UpkeepTest;

TEST_F(FieldConstraintsOfTable, IndexConstraintsFollowTheField) {
    ZLong& unique = AddLong("u", 0);
    ZLong& indexed = AddLong("i", 0);
    ZLong& plain = AddLong("p", 0);
    unique.put_Unique(true);
    indexed.put_Indexed(true);
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 4);
    const size_t before = Constraints().size();
    for (Field_Imp* f : {static_cast<Field_Imp*>(&unique), static_cast<Field_Imp*>(&indexed),
                         static_cast<Field_Imp*>(&plain)})
        f->CopyIndexConstraintTo(other.get());
    ASSERT_EQ(Constraints().size(), before + 2);  // the plain field makes none
    EXPECT_EQ(Constraints()[before]->kind, kConstraintUnique);
    EXPECT_EQ(Constraints()[before + 1]->kind, kConstraintIndex);
    EXPECT_EQ(Constraints()[before]->table, static_cast<I_Table*>(other.get()));

    // DropIndexing takes every index away, the primary key's too.
    AddHandMade(table.get(), &unique, kConstraintPrimaryKey);
    unique.DropIndexing();
    EXPECT_FALSE(unique.get_Unique());
    EXPECT_FALSE(unique.get_Indexed());
    EXPECT_FALSE(StubFind(table.get(), &unique, kConstraintPrimaryKey));
}

TEST_F(FieldConstraintsOfTable, ConstraintNamesAreCheckedWithTheTable) {
    ZLong& f = AddLong("f", 0);
    EXPECT_NO_THROW(f.CheckConstraintName(String("pk_taken")));  // no constraint subsystem: no name taken
    FieldConstraintHooks hooks;
    hooks.add = &StubAdd;
    hooks.find = &StubFind;
    hooks.remove = &StubRemove;
    hooks.nameTaken = &TakenName;
    SetFieldConstraintHooks(&hooks);
    EXPECT_NO_THROW(f.CheckConstraintName(String("pk_free")));
    try {
        f.CheckConstraintName(String("pk_taken"));
        FAIL() << "a taken name passed";
    } catch (xConstraintError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x2350Au);
        EXPECT_EQ(MessageOf(e), "The system already contains constraint with a name \"pk_taken\".");
    }
    smart_ptr<ZLong> loose(new ZLong(String("loose")));
    EXPECT_NO_THROW(loose->CheckConstraintName(String("pk_taken")));  // no table, nothing to check
}

TEST_F(FieldConstraintsOfTable, WithoutTheConstraintFactoryIndexingIsNotAvailable) {
    ZLong& f = AddLong("f", 0);
    SetFieldConstraintHooks(nullptr);
    try {
        f.put_Indexed(true);
        FAIL() << "indexed without a constraint";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
    EXPECT_FALSE(f.get_Indexed());
    // The low-level switch the constraints use needs no factory.
    f.SetIndexedFlag(true);
    EXPECT_TRUE(f.get_Indexed());
}

}  // namespace
}  // namespace brik::test::upkeep
