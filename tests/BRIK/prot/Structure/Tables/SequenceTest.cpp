#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "MemorySchema.h"
#include "SchemaTestDatabase.h"
#include "SchemaTestNodes.h"

namespace brik {
namespace {

using test::ErrorCodeOf;

using test::MemorySchema;
using test::SchemaTestDatabase;

constexpr i64 kMax = std::numeric_limits<i64>::max();

struct SequenceDb {
    SequenceDb() : schema(new MemorySchema()) {
        schema->Create();
        db = smart_ptr<SchemaTestDatabase>(new SchemaTestDatabase(smart_ptr<I_Schema>(schema.get())));
        db->Store(false, false);
    }
    smart_ptr<MemorySchema> schema;
    smart_ptr<SchemaTestDatabase> db;
};

// The calling thread acts for a client for the scope.
class AsClient {
  public:
    explicit AsClient(u64 id) { GetClientContext()->clientId = id; }
    AsClient(const AsClient&) = delete;
    AsClient& operator=(const AsClient&) = delete;
    ~AsClient() { GetClientContext()->clientId = 0; }
};

TEST(Sequence, RunsHandOutNumbersUntilTheBound) {
    struct Run {
        const char* what;
        i64 start, increment, minimum, maximum;
        bool cycled;
        std::vector<i64> values;  // handed out in order; a run that is not cycled then fails
    };
    const Run runs[] = {
        {"up", 1, 1, 1, 3, false, {1, 2}},
        {"up cycled", 1, 1, 1, 3, true, {1, 2, 3, 1, 2, 3, 1}},
        {"down", 10, -5, 0, 10, false, {10, 5}},
        {"down cycled", 10, -5, 0, 10, true, {10, 5, 0, 10}},
        {"near the int64 limit", kMax - 1, 5, 1, kMax, false, {}},
        {"near the int64 limit, cycled", kMax - 1, 5, 1, kMax, true, {kMax - 1, kMax - 1, kMax - 1}},
        {"near the int64 floor", std::numeric_limits<i64>::min() + 2, -5, std::numeric_limits<i64>::min(), 0,
         true, {std::numeric_limits<i64>::min() + 2, std::numeric_limits<i64>::min() + 2}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        SequenceDb env;
        smart_ptr<Sequence> s =
            env.db->MakeSequence(String("s"), run.minimum, run.maximum, run.increment, run.cycled, run.start);
        EXPECT_FALSE(s->get_LastValueGlobal());
        EXPECT_FALSE(s->get_LastValue());
        for (i64 expected : run.values) EXPECT_EQ(s->NextValue(), expected);
        if (!run.cycled) {
            const i64 value = s->get_Value();
            try {
                s->NextValue();
                FAIL() << "the bound must stop the sequence";
            } catch (xSequenceError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x52504u);
                EXPECT_EQ(test::ErrorTextOf(e), "Sequence \"s\" - next number limit reached.");
            }
            EXPECT_EQ(s->get_Value(), value);
        }
    }
}

TEST(Sequence, ValueCloseToTheLimitIsAcceptedAndStopsAtTheLimit) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 1, kMax, 5, false, 1);
    s->put_Value(kMax - 1);
    EXPECT_EQ(ErrorCodeOf([&] { s->NextValue(); }), 0x52504u);
    s->put_IsCycled(true);
    EXPECT_EQ(s->NextValue(), kMax - 1);
    EXPECT_EQ(s->NextValue(), 1);
}

TEST(Sequence, ClientsSeeTheirOwnLastValue) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 1, 100, 1, false, 1);
    {
        AsClient a(7);
        EXPECT_EQ(s->NextValue(), 1);
    }
    {
        AsClient b(8);
        EXPECT_EQ(s->NextValue(), 2);
    }
    {
        AsClient a(7);
        EXPECT_EQ(s->NextValue(), 3);
        EXPECT_EQ(s->get_LastValue(), 3);
        EXPECT_EQ(s->get_LastValueGlobal(), 3);
    }
    {
        AsClient b(8);
        EXPECT_EQ(s->get_LastValue(), 2);
        EXPECT_EQ(s->get_LastValueGlobal(), 3);
        s->ForgetClient(8);
        EXPECT_FALSE(s->get_LastValue());
    }
    {
        AsClient c(9);
        EXPECT_FALSE(s->get_LastValue());
    }
    // Without a client the global last value answers.
    EXPECT_EQ(s->get_LastValue(), 3);
}

TEST(Sequence, CurrentValueMustLieOnTheWay) {
    struct Case {
        i64 increment, value;
        bool accepted;
    };
    // start 5, range 0..10.
    const Case cases[] = {
        {1, 5, true}, {1, 10, true}, {1, 11, false}, {1, 4, false}, {-1, 0, true}, {-1, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SequenceDb env;
        smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 0, 10, c.increment, false, 5);
        if (c.accepted) {
            s->put_Value(c.value);
            EXPECT_EQ(s->get_Value(), c.value);
            EXPECT_EQ(env.schema->GetLLongProperty(s->get_ItemID(), schema_prop::kSequenceValue, nullptr), c.value);
        } else {
            try {
                s->put_Value(c.value);
                FAIL();
            } catch (xSequenceError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x52508u);
                EXPECT_EQ(e.get_Param(2), String(std::to_string(c.value).c_str()));
            }
            EXPECT_EQ(s->get_Value(), 5);
        }
    }
    SequenceDb env;
    smart_ptr<Sequence> wide = env.db->MakeSequence(String("w"), 0, kMax, 1, false, 0);
    EXPECT_EQ(ErrorCodeOf([&] { wide->put_Value(kMax); }), 0x52508u);
}

TEST(Sequence, RangeIsCheckedAndStored) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 1, 10, 1, false, 1);
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Range(0, 10, 0, 1); }), 0x52507u);
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Range(10, 0, 1, 5); }), 0x52505u);
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Range(0, 10, 1, 11); }), 0x52506u);
    EXPECT_EQ(s->get_MaxValue(), 10);
    s->NextValue();
    s->put_Range(-5, 5, -1, 0);
    EXPECT_EQ(s->get_Value(), 0);
    EXPECT_EQ(env.schema->GetLLongProperty(s->get_ItemID(), schema_prop::kSequenceMinValue, nullptr), -5);
    EXPECT_EQ(env.schema->GetLLongProperty(s->get_ItemID(), schema_prop::kSequenceIncrementValue, nullptr), -1);
    EXPECT_EQ(env.schema->GetLLongProperty(s->get_ItemID(), schema_prop::kSequenceValue, nullptr), 0);
}

TEST(Sequence, StoredAndLoadedBackEqual) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("orders"), -100, 900, 7, true, 3, false, true);
    s->NextValue();
    s->NextValue();
    const u64 changes = env.schema->get_ChangeCount();
    s->NextValue();
    EXPECT_EQ(env.schema->get_ChangeCount(), changes);

    smart_ptr<SchemaTestDatabase> reopened(new SchemaTestDatabase(smart_ptr<I_Schema>(env.schema.get())));
    reopened->put_ItemID(env.db->get_ItemID());
    reopened->Load();
    smart_ptr<I_Sequence> loaded = reopened->get_Sequence(String("orders"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_ID(), s->get_ID());
    EXPECT_EQ(loaded->get_Value(), s->get_Value());
    EXPECT_EQ(loaded->get_MinValue(), -100);
    EXPECT_EQ(loaded->get_MaxValue(), 900);
    EXPECT_EQ(loaded->get_IncrementValue(), 7);
    EXPECT_EQ(loaded->get_StartValue(), 3);
    EXPECT_TRUE(loaded->get_IsCycled());
    EXPECT_TRUE(loaded->get_IsAutoDropped());
    EXPECT_FALSE(loaded->get_LastValue());
    EXPECT_FALSE(loaded->get_LastValueGlobal());
    EXPECT_EQ(loaded->NextValue(), s->get_Value());
}

TEST(Sequence, TemporarySequenceWritesNothing) {
    SequenceDb env;
    const u32 rows = env.schema->get_RowCount();
    const u64 changes = env.schema->get_ChangeCount();
    smart_ptr<Sequence> s = env.db->MakeSequence(String("tmp"), 1, 10, 1, false, 1, true);
    s->NextValue();
    s->put_Value(5);
    s->put_IsCycled(true);
    s->put_Range(1, 20, 2, 3);
    s->put_Name(String("tmp2"));
    s->Store(true, true);
    EXPECT_EQ(s->get_ItemID(), 0u);
    EXPECT_EQ(env.schema->get_RowCount(), rows);
    EXPECT_EQ(env.schema->get_ChangeCount(), changes);
}

TEST(Sequence, RenameIsCheckedStoredAndToldToTheDatabase) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 1, 10, 1, false, 1);
    env.db->MakeSequence(String("taken"), 1, 10, 1, false, 1);
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Name(String("taken")); }), 0x52502u);
    s->put_Name(String("s2"));
    EXPECT_EQ(s->get_Name(), String("s2"));
    EXPECT_EQ(env.db->get_Sequence(String("s2")).get(), static_cast<I_Sequence*>(s.get()));
    EXPECT_FALSE(env.db->get_Sequence(String("s")));
    EXPECT_EQ(env.schema->GetStringProperty(s->get_ItemID(), schema_prop::kSequenceName, nullptr), String("s2"));
    const u32 renames = env.db->renames;
    s->put_Name(String("s2"));
    EXPECT_EQ(env.db->renames, renames);

    env.schema->put_IsReadOnly(true);
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Name(String("s3")); }), 0x51503u);
    EXPECT_EQ(s->get_Name(), String("s2"));
}

// A consumer stand-in of a given kind.
class User : public Consumer_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(User)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit User(ESchemaObjectKind kind) : mKind(kind) {}
    ~User() override { RemoveAllGoods(); }
    ESchemaObjectKind get_Kind() const override { return mKind; }
    String get_Description() const override { return String("constraint 'c'"); }
    void OnGoodsAffected() override { ++resets; }
    int resets = 0;

  private:
    ESchemaObjectKind mKind;
};

TEST(Sequence, RenameWarnsItsUsersAndIsRefusedByACheckConstraint) {
    SequenceDb env;
    smart_ptr<Sequence> s = env.db->MakeSequence(String("s"), 1, 10, 1, false, 1);
    smart_ptr<User> field(new User(ESchemaObjectKind::kField));
    field->AddGoods(s.get());
    s->put_Name(String("s2"));
    EXPECT_EQ(field->resets, 1);
    EXPECT_EQ(s->get_ConsumerCount(), 0u);

    smart_ptr<User> check(new User(ESchemaObjectKind::kConstraint));
    check->AddGoods(s.get());
    const u32 renames = env.db->renames;
    try {
        s->put_Name(String("s3"));
        FAIL();
    } catch (xSequenceError& e) {
        EXPECT_EQ(test::ErrorTextOf(e), "Sequence \"s2\" is used by constraint 'c'.");
    }
    // Refused before anything changed.
    EXPECT_EQ(s->get_Name(), String("s2"));
    EXPECT_EQ(env.db->renames, renames);
    EXPECT_TRUE(env.db->get_Sequence(String("s2")));
    EXPECT_EQ(env.schema->GetStringProperty(s->get_ItemID(), schema_prop::kSequenceName, nullptr), String("s2"));
}

TEST(Sequence, AutoDroppedSequenceGoesWithItsOnlyConsumersRename) {
    SequenceDb env;
    smart_ptr<I_Sequence> kept;
    {
        smart_ptr<Sequence> s = env.db->MakeSequence(String("auto"), 1, 10, 1, false, 1, false, true);
        smart_ptr<User> field(new User(ESchemaObjectKind::kField));
        field->AddGoods(s.get());
        const u32 item = s->get_ItemID();
        field->NotifyRenamed();
        EXPECT_EQ(env.db->drops, 1u);
        EXPECT_EQ(field->get_GoodsCount(), 0u);
        EXPECT_FALSE(env.db->get_Sequence(String("auto")));
        bool found = true;
        env.schema->GetStringProperty(item, schema_prop::kSequenceName, &found);
        EXPECT_FALSE(found);
    }
    // A sequence that is not auto-dropped stays.
    smart_ptr<Sequence> s = env.db->MakeSequence(String("plain"), 1, 10, 1, false, 1);
    smart_ptr<User> field(new User(ESchemaObjectKind::kField));
    field->AddGoods(s.get());
    field->NotifyRenamed();
    EXPECT_EQ(env.db->drops, 1u);
    EXPECT_EQ(field->get_GoodsCount(), 1u);
}

TEST(Sequence, DefaultNamesAndNameChecks) {
    SequenceDb env;
    EXPECT_EQ(MakeSequenceName(env.db.get(), 7), String("Sequence_7"));
    env.db->MakeSequence(String("Sequence_7"), 1, 10, 1, false, 1);
    env.db->MakeSequence(String("Sequence_77"), 1, 10, 1, false, 1);
    EXPECT_EQ(MakeSequenceName(env.db.get(), 7), String("Sequence_777"));
    EXPECT_EQ(ErrorCodeOf([&] { env.db->MakeSequence(String("Sequence_7"), 1, 10, 1, false, 1); }), 0x52502u);
    try {
        CheckSequenceParameters(String("q"), 1, 10, 1, 20);
        FAIL();
    } catch (xSequenceError& e) {
        EXPECT_EQ(test::ErrorTextOf(e), "Sequence \"q\" - unappropriated start value \"20\".");
    }
    try {
        CheckSequenceParameters(String("q"), 10, 1, 0, 20);
        FAIL();
    } catch (xSequenceError& e) {
        EXPECT_EQ(test::ErrorTextOf(e), "Sequence \"q\" - unappropriated increment value \"0\".");
    }
}

}  // namespace
}  // namespace brik
