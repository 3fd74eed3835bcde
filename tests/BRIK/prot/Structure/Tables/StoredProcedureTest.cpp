#include <gtest/gtest.h>

#include "MemorySchema.h"
#include "SchemaTestDatabase.h"
#include "SchemaTestNodes.h"
#include "Structure/Tables/StoredProcedure.h"

namespace brik {
namespace {

using test::ErrorCodeOf;

using test::MemorySchema;
using test::SchemaTestDatabase;

struct ProcedureDb {
    ProcedureDb() : schema(new MemorySchema()) {
        schema->Create();
        db = smart_ptr<SchemaTestDatabase>(new SchemaTestDatabase(smart_ptr<I_Schema>(schema.get())));
        db->Store(false, false);
    }
    smart_ptr<StoredProcedure> Make(const char* name, SP_Language language = kSP_SQL) {
        smart_ptr<StoredProcedure> p(new StoredProcedure(db.get(), String(name), language));
        db->AddProcedure(p.get());
        p->Store(false, false);
        return p;
    }
    smart_ptr<StoredProcedure> Reload(const StoredProcedure& p) {
        smart_ptr<StoredProcedure> loaded(new StoredProcedure(db.get(), String(), kSP_SQL));
        loaded->put_ItemID(p.get_ItemID());
        loaded->Load();
        return loaded;
    }
    smart_ptr<MemorySchema> schema;
    smart_ptr<SchemaTestDatabase> db;
};

class CountingBody : public I_StoredProcedureBody {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(CountingBody)

  public:
    void Run(I_Unknown*) override { ++runs; }
    int runs = 0;
};

TEST(StoredProcedure, TextIsStoredPlainOrAsTextByItsLength) {
    ProcedureDb env;
    struct Case {
        int length;
        bool asText;
    };
    for (const Case c : {Case{503, false}, Case{504, true}}) {
        SCOPED_TRACE(c.length);
        smart_ptr<StoredProcedure> p = env.Make(c.length == 503 ? "p503" : "p504");
        const String text(c.length, u'x', c.length);
        p->put_Text(text);
        EXPECT_EQ(env.schema->IsTextValue(p->get_ItemID(), schema_prop::kProcText), c.asText);
        EXPECT_EQ(env.Reload(*p)->get_Text(), text);
    }
}

TEST(StoredProcedure, AttributesRoundTripThroughTheSchema) {
    ProcedureDb env;
    smart_ptr<StoredProcedure> p = env.Make("f", kSP_JS);
    p->put_ID(12);
    p->put_Text(String("return 1"));
    p->put_IsUDF(true);
    p->put_UDFResultLength(40);
    p->put_DeterministicLevel(3);
    p->Store(false, false);
    EXPECT_EQ(env.schema->GetStringProperty(p->get_ItemID(), schema_prop::kProcLanguage, nullptr), String("zelora_JS"));
    smart_ptr<StoredProcedure> loaded = env.Reload(*p);
    EXPECT_EQ(loaded->get_ID(), 12u);
    EXPECT_EQ(loaded->get_Name(), String("f"));
    EXPECT_EQ(loaded->get_Language(), kSP_JS);
    EXPECT_EQ(loaded->get_Text(), String("return 1"));
    EXPECT_TRUE(loaded->get_IsUDF());
    EXPECT_EQ(loaded->get_UDFResultLength(), 40u);
    EXPECT_EQ(loaded->get_DeterministicLevel(), 3);

    // A row without a level keeps the default; language names read without regard to case.
    env.schema->RemoveProperty(p.get(), schema_prop::kProcDeterministicLevel);
    env.schema->PutStringProperty(p.get(), schema_prop::kProcLanguage, String("ZELORA_PYTHON"), true);
    loaded = env.Reload(*p);
    EXPECT_EQ(loaded->get_DeterministicLevel(), 1);
    EXPECT_EQ(loaded->get_Language(), kSP_Python);
    EXPECT_EQ(String2SP_Language(String("unknown")), kSP_SQL);
    EXPECT_STREQ(SP_Language2String(kSP_Builtin), "builtin");
}

TEST(StoredProcedure, NamesAreCheckedAndRenamesTold) {
    ProcedureDb env;
    smart_ptr<StoredProcedure> p = env.Make("p");
    env.Make("other");
    for (const String& bad : {String(129, u'a', 129), String("-p"), String()}) {
        EXPECT_EQ(ErrorCodeOf([&] { p->put_Name(bad); }), 0x92503u);
    }
    EXPECT_EQ(ErrorCodeOf([&] { p->put_Name(String("other")); }), 0x92502u);

    const u32 lookups = env.db->procedureLookups;
    const u64 changes = env.schema->get_ChangeCount();
    p->put_Name(String("p"));
    EXPECT_EQ(env.db->procedureLookups, lookups);
    EXPECT_EQ(env.schema->get_ChangeCount(), changes);

    p->put_Name(String("_p2"));
    EXPECT_EQ(p->get_Name(), String("_p2"));
    EXPECT_EQ(env.db->renames, 1u);
    EXPECT_TRUE(env.db->get_StoredProcedure(String("_p2")));
    EXPECT_EQ(env.schema->GetStringProperty(p->get_ItemID(), schema_prop::kProcName, nullptr), String("_p2"));
    EXPECT_EQ(p->get_Description(), String("stored procedure '_p2'"));
}

TEST(StoredProcedure, ReadOnlySchemaRefusesEveryChange) {
    ProcedureDb env;
    smart_ptr<StoredProcedure> p = env.Make("p");
    p->put_Text(String("old"));
    env.schema->put_IsReadOnly(true);
    EXPECT_EQ(ErrorCodeOf([&] { p->put_Text(String("new")); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { p->put_IsUDF(true); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { p->put_DeterministicLevel(4); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { p->put_UDFResultLength(1); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { p->put_Name(String("q")); }), 0x51503u);
    EXPECT_EQ(p->get_Text(), String("old"));
    EXPECT_FALSE(p->get_IsUDF());
    // Not persisted, so allowed.
    p->put_ArgumentCounts(2, 3);
    EXPECT_EQ(p->get_MaxArgumentCount(), 3u);
}

// A view that uses the procedure.
class UsingView : public Consumer_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UsingView)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE_TABLE_END()

  public:
    ~UsingView() override { RemoveAllGoods(); }
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kView; }
    String get_Description() const override { return String("view 'v'"); }
    void OnGoodsAffected() override { ++resets; }
    int resets = 0;
};

TEST(StoredProcedure, BodyCountsCallsAndGoesWithTheText) {
    ProcedureDb env;
    smart_ptr<StoredProcedure> p = env.Make("p");
    p->Run(nullptr);  // no body: nothing
    smart_ptr<CountingBody> body(new CountingBody());
    p->put_Body(smart_ptr<I_StoredProcedureBody>(body.get()));
    p->Run(nullptr);
    EXPECT_EQ(body->runs, 1);
    EXPECT_TRUE(p->get_Body());
    EXPECT_TRUE(p->get_Body());
    EXPECT_EQ(p->get_Statistics().Get(0), 2);

    smart_ptr<UsingView> view(new UsingView());
    view->AddGoods(p.get());
    p->put_Text(String("changed"));
    EXPECT_FALSE(p->get_Body());
    // Dropping the body on purpose warns and detaches the users.
    p->put_Body(smart_ptr<I_StoredProcedureBody>(body.get()));
    p->put_Body(nullptr);
    EXPECT_EQ(view->resets, 1);
    EXPECT_EQ(p->get_ConsumerCount(), 0u);

    // Until the SQL layer attaches bodies, a body of its own cannot run.
    class Bare : public I_StoredProcedureBody {
        BRIK_REFCOUNTED()
        BRIK_IDENTITY_TABLE(Bare)
    };
    p->put_Body(smart_ptr<I_StoredProcedureBody>(new Bare()));
    EXPECT_EQ(ErrorCodeOf([&] { p->Run(nullptr); }), 0xA000u);
}

TEST(StoredProcedure, DisabledProcedureIsNeitherStoredNorLoaded) {
    ProcedureDb env;
    smart_ptr<StoredProcedure> builtIn(new StoredProcedure(nullptr, String("fts_search"), kSP_Builtin));
    builtIn->put_IsStoreDisabled(true);
    builtIn->put_Schema(smart_ptr<I_Schema>(env.schema.get()));
    const u32 rows = env.schema->get_RowCount();
    builtIn->Store(false, false);
    builtIn->Load();
    EXPECT_EQ(env.schema->get_RowCount(), rows);
    EXPECT_EQ(builtIn->get_Name(), String("fts_search"));
}

}  // namespace
}  // namespace brik
