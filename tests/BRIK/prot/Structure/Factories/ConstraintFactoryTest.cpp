// CreateConstraint over a table in memory: which class each kind and property set makes, the
// refusals (nothing added after one), field flags, checks and foreign keys.
#include "../Tables/ConstraintKit.h"
#include "Properties/Properties.h"
#include "Structure/Factories/ConstraintFactory.h"

namespace brik::test::constraints {
namespace {

// An expression that reads the given fields and holds when the first is at least 0 (always, with none).
class UsesNode : public ENode {
  public:
    explicit UsesNode(std::vector<I_Field*> fields) : mFields(std::move(fields)) {}
    bool UsesField(smart_ptr<I_Field> field) override {
        return std::find(mFields.begin(), mFields.end(), field.get()) != mFields.end();
    }
    i32 get_Long(REC_ID r) override {
        if (mFields.empty()) return holds ? 1 : 0;
        smart_ptr<I_Value> v = mFields[0]->get_Value()->Clone(false);
        if (r != 0) mFields[0]->ReadValue(r, v.get());
        else v = mFields[0]->get_Value();
        return v->get_IsNull() || v->get_Long() >= 0 ? 1 : 0;
    }
    bool holds = true;

  private:
    std::vector<I_Field*> mFields;
};

smart_ptr<I_Link> gLastLink;

smart_ptr<I_Link> TestLinkMaker(I_Database*, const String& name, ELinkKind kind, smart_ptr<I_PropertyContainer> p,
                                bool registered, bool) {
    EXPECT_EQ(kind, kRdbLink);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(p->get_Property(u"Key"));
    auto* link = new TestLink(Utf8(name).c_str());
    gLastLink = smart_ptr<I_Link>(link);
    return gLastLink;
}

class ConstraintFactoryTest : public ConstraintTest {
  protected:
    void SetUp() override {
        ConstraintTest::SetUp();
        InstallConstraintFactory();
        SetLinkFromPropertiesMaker(&TestLinkMaker);
    }
    void TearDown() override {
        SetLinkFromPropertiesMaker(nullptr);
        gLastLink = nullptr;
        ConstraintTest::TearDown();
    }
    smart_ptr<PropertyContainer> Props() { return smart_ptr<PropertyContainer>(new PropertyContainer()); }
    static void Put(PropertyContainer& p, const char16_t* name, I_Unknown* object) {
        p.Add(smart_ptr<I_Property>(new PropertyIUnknown(name, smart_ptr<I_Unknown>(object))));
    }
    static void Put(PropertyContainer& p, const char16_t* name, Field_Imp* field) {
        Put(p, name, static_cast<I_Unknown*>(static_cast<I_Field*>(field)));
    }
    static void Put(PropertyContainer& p, const char16_t* name, I_Field* field) {
        Put(p, name, static_cast<I_Unknown*>(field));
    }
    static void Put(PropertyContainer& p, const char16_t* name, Table* t) {
        Put(p, name, static_cast<I_Unknown*>(static_cast<I_Table*>(t)));
    }
    static void Put(PropertyContainer& p, const char16_t* name, LinkDatabase* d) {
        Put(p, name, static_cast<I_Unknown*>(static_cast<I_Database*>(d)));
    }
    static void Put(PropertyContainer& p, const char16_t* name, FieldArray* a) {
        Put(p, name, static_cast<I_Unknown*>(a));
    }
    static void Put(PropertyContainer& p, const char16_t* name, I_ENode* n) {
        Put(p, name, static_cast<I_Unknown*>(n));
    }
    static void PutLong(PropertyContainer& p, const char16_t* name, i32 n) {
        p.Add(smart_ptr<I_Property>(new PropertyLong(name, n)));
    }
    static void PutText(PropertyContainer& p, const char16_t* name, const char* text) {
        p.Add(smart_ptr<I_Property>(new PropertyString(name, String(text))));
    }
    smart_ptr<FieldArray> Fields(std::vector<I_Field*> fields) {
        smart_ptr<FieldArray> a(new FieldArray());
        for (I_Field* f : fields) a->AddItem(f);
        return a;
    }
    smart_ptr<I_Constraint> Make(const char* name, u32 kind, const smart_ptr<PropertyContainer>& p) {
        return CreateConstraint(table.get(), String(name), kind, 1, false, p.get());
    }
};

TEST_F(ConstraintFactoryTest, PrimaryKeyOverOneFieldArrayEqualsOneOverTheField) {
    Field_Imp& a = Long("a");
    auto p1 = Props();
    Put(*p1, u"PrimaryKey", &a);
    smart_ptr<I_Constraint> direct = Make("pk", kConstraintPrimaryKey, p1);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->get_Kind(), 0u);
    EXPECT_EQ(direct->get_Field(1), static_cast<I_Field*>(&a));
    table->DropConstraint(direct.get());

    auto p2 = Props();
    smart_ptr<FieldArray> one = Fields({&a});
    Put(*p2, u"PrimaryKey", one.get());
    smart_ptr<I_Constraint> viaArray = Make("pk", kConstraintPrimaryKey, p2);
    ASSERT_TRUE(viaArray);
    EXPECT_NE(dynamic_cast<Constraint_PrimaryKey_1*>(viaArray.get()), nullptr);
    EXPECT_EQ(viaArray->get_FieldCount(), 1u);
    EXPECT_EQ(viaArray->get_Field(1), static_cast<I_Field*>(&a));
    EXPECT_EQ(Names(), std::vector<std::string>{"pk"});
}

TEST_F(ConstraintFactoryTest, RefusedKeyPropertiesAddNothing) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    struct Case {
        const char* what;
        u32 kind;
        std::function<void(PropertyContainer&)> fill;
        u32 code;
        const char* inMessage;
    };
    smart_ptr<FieldArray> two = Fields({&a, &b});
    smart_ptr<FieldArray> none = Fields({});
    const std::vector<Case> cases = {
        {"two fields", 0, [&](PropertyContainer& p) { Put(p, u"PrimaryKey", two.get()); }, 0xA000,
         "Multiple field based constraint"},
        {"empty array", 0, [&](PropertyContainer& p) { Put(p, u"PrimaryKey", none.get()); }, 0x9050B,
         "CreateConstraint_PrimaryKey"},
        {"no key property", 0, [&](PropertyContainer&) {}, 0x23507, "PrimaryKey"},
        {"not a field", 0, [&](PropertyContainer& p) { Put(p, u"PrimaryKey", table.get()); }, 0x2350D,
         "I_FieldEx or ArrayOfFields"},
        {"unique empty array", 1, [&](PropertyContainer& p) { Put(p, u"Unique", none.get()); }, 0x9050B,
         "CreateConstraint_Unique"},
        {"index not a field", 4, [&](PropertyContainer& p) { Put(p, u"Index", table.get()); }, 0x2350D,
         "I_FieldEx_Ptr or ArrayOfFields_Ptr"},
        {"index name without database", 1, [&](PropertyContainer& p) { PutText(p, u"IndexName", "ix"); }, 0x23507,
         "\"Database\""},
        {"unknown index name", 4,
         [&](PropertyContainer& p) {
             PutText(p, u"IndexName", "ix");
             Put(p, u"Database", db.get());
         },
         0x23507, "Compound index name"},
        {"empty check text", 2, [&](PropertyContainer& p) { PutText(p, u"METHOD_TEXT", ""); }, 0x2350D, "\"Text\""},
        {"check holding no expression", 2,
         [&](PropertyContainer& p) {
             PutText(p, u"METHOD_TEXT", "a > 0");
             Put(p, u"CHECK", &a);
         },
         0x2350D, "I_ENode"},
        {"foreign key without a key table key", 3,
         [&](PropertyContainer& p) {
             Put(p, u"Key", &a);
             Put(p, u"Ptr", &b);
         },
         0x23508, "fk"},
        {"foreign key without Ptr", 3, [&](PropertyContainer& p) { Put(p, u"Key", &a); }, 0xA000,
         "Multiple field based constraint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Props();
        c.fill(*p);
        const std::string message = ErrorOf([&] { Make("fk", c.kind, p); }, c.code);
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        const std::vector<std::string> names = Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "fk"), 0);
    }
    // The pointer field indexed on the way stays indexed: callers rely on it.
    EXPECT_TRUE(b.get_Indexed());
    EXPECT_EQ(Names(), std::vector<std::string>{"I_t_b"});
}

TEST_F(ConstraintFactoryTest, IndexTypeTwoMakesTheIndexHashed) {
    Field_Imp& a = Text("a");
    for (const auto& [type, hashed] : std::vector<std::pair<i32, bool>>{{2, true}, {1, false}}) {
        auto p = Props();
        Put(*p, u"Index", &a);
        PutLong(*p, u"IndexType", type);
        smart_ptr<I_Constraint> c = Make("ix", kConstraintIndex, p);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->get_Kind(), 4u);
        EXPECT_EQ(a.get_IndexHashed(), hashed) << type;
        table->DropConstraint(c.get());
    }
}

TEST_F(ConstraintFactoryTest, FieldFlagsGoThroughTheFactory) {
    Field_Imp& a = Long("a");
    a.put_Indexed(true);
    EXPECT_TRUE(a.get_Indexed());
    ASSERT_EQ(table->get_ConstraintCount(), 1u);
    EXPECT_EQ(table->get_Constraint(u16(1))->get_Kind(), 4u);
    a.put_Unique(true);
    EXPECT_TRUE(a.get_Unique());
}

TEST_F(ConstraintFactoryTest, ChecksBindToTheirFields) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    WriteLong(a, 5);
    struct Case {
        std::vector<I_Field*> uses;
        u16 fieldCount;
        bool many;
    };
    for (const Case& c : std::vector<Case>{{{}, 0, false}, {{&b}, 1, false}, {{&a, &b}, 2, true}}) {
        auto p = Props();
        PutText(*p, u"METHOD_TEXT", "some text");
        smart_ptr<UsesNode> node(new UsesNode(c.uses));
        Put(*p, u"CHECK", static_cast<I_ENode*>(node.get()));
        smart_ptr<I_Constraint> ck = Make("ck", kConstraintCheck, p);
        ASSERT_TRUE(ck);
        EXPECT_EQ(ck->get_FieldCount(), c.fieldCount);
        EXPECT_EQ(dynamic_cast<Constraint_Check_N*>(ck.get()) != nullptr, c.many);
        EXPECT_EQ(dynamic_cast<Constraint_Imp*>(ck.get())->get_KeyTable(), static_cast<I_Table*>(table.get()));
        table->DropConstraint(ck.get());
    }
    // A check on no field checks the table's records when it is activated.
    auto p = Props();
    PutText(*p, u"METHOD_TEXT", "false");
    smart_ptr<UsesNode> never(new UsesNode({}));
    never->holds = false;
    Put(*p, u"CHECK", static_cast<I_ENode*>(never.get()));
    ErrorOf([&] { table->CreateConstraint(String("never"), kConstraintCheck, false, smart_ptr<I_PropertyContainer>(p.get())); },
            ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_TRUE(Names().empty());
}

TEST_F(ConstraintFactoryTest, ForeignKeyInsideOneTableIsASelfReference) {
    Field_Imp& id = Long("id", false);
    Field_Imp& parent = Long("parent");
    auto pk = Props();
    Put(*pk, u"PrimaryKey", &id);
    ASSERT_TRUE(Make("pk", kConstraintPrimaryKey, pk));
    auto p = Props();
    Put(*p, u"Key", &id);
    Put(*p, u"Ptr", &parent);
    smart_ptr<I_Constraint> fk = Make("fk", kConstraintForeignKey, p);
    ASSERT_TRUE(fk);
    auto* foreign = dynamic_cast<Constraint_ForeignKey*>(fk.get());
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(foreign->get_IsSelfReference());
    EXPECT_EQ(foreign->get_Link(), gLastLink.get());
    EXPECT_TRUE(parent.get_Indexed());

    // Another table's key is no self reference.
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 4);
    smart_ptr<I_Field> ref = other->CreateField(String("ref"), kTypeLong, kFldNullable, nullptr);
    auto q = Props();
    Put(*q, u"Key", &id);
    Put(*q, u"Ptr", ref.get());
    smart_ptr<I_Constraint> fk2 = CreateConstraint(other.get(), String("fk2"), kConstraintForeignKey, 1, false, q.get());
    ASSERT_TRUE(fk2);
    EXPECT_FALSE(dynamic_cast<Constraint_ForeignKey*>(fk2.get())->get_IsSelfReference());
}

TEST_F(ConstraintFactoryTest, KindFiveMakesNothing) {
    Field_Imp& a = Long("a");
    auto p = Props();
    Put(*p, u"Index", &a);
    EXPECT_FALSE(Make("x", 5, p));
    EXPECT_FALSE(Make("x", 17, p));
    EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace brik::test::constraints
