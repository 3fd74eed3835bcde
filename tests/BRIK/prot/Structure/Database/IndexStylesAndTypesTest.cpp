// Index styles and the index list of a database; type objects.
#include <gtest/gtest.h>

#include "DatabaseTestKit.h"
#include "MemorySchema.h"
#include "Structure/Database/BuiltInTypes.h"

namespace brik::dbtest {

namespace {

class KitIndex : public I_Storage {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitIndex)

  public:
    bool get_Exists() const override { return false; }
    bool get_IsOpen() const override { return false; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    u64 get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
};

smart_ptr<I_Schema> AttachSchema(Database_imp* db) {
    smart_ptr<I_Schema> schema(new test::MemorySchema());
    schema->Open();
    db->put_Schema(schema);
    return schema;
}

class KitConsumer : public Consumer_Imp {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitConsumer)

  public:
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kField; }
    String get_Description() const override { return String("field 'x.f'"); }
};

u32 ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace

TEST(DatabaseIndexStyles, PersistentNamesAreUniqueUnlessTheSchemaLoads) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    AttachSchema(imp);
    smart_ptr<I_IndexStyle> s = db->CreateIndexStyle(String("S"), false);
    EXPECT_EQ(s->get_ID(), 1u);
    EXPECT_EQ(db->get_IndexStyleCount(), 1u);
    try {
        db->CreateIndexStyle(String("S"), false);
        ADD_FAILURE() << "duplicate style made";
    } catch (xIndexStyleError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x84501u);
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()), u"Index style name \"S\" is not unique.");
    }
    imp->put_IsLoading(true);
    EXPECT_EQ(db->CreateIndexStyle(String("S"), false).get(), s.get());
    imp->put_IsLoading(false);
    EXPECT_EQ(db->get_IndexStyleCount(), 1u);

    smart_ptr<I_IndexStyle> second = db->CreateIndexStyle(String("s"), false);  // exact names only
    EXPECT_EQ(second->get_ID(), 2u);
    EXPECT_EQ(db->get_IndexStyle_ByIndex(2).get(), second.get());
    EXPECT_EQ(db->get_IndexStyle(2u).get(), second.get());
    EXPECT_EQ(db->get_IndexStyle(String("S")).get(), s.get());
}

TEST(DatabaseIndexStyles, TemporaryStylesHaveIdZeroAndAreNotListed) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_IndexStyle> t = db->CreateIndexStyle(String("T"), true);
    EXPECT_EQ(t->get_ID(), 0u);
    EXPECT_TRUE(t->get_IsTemporary());
    EXPECT_EQ(db->get_IndexStyleCount(), 0u);
    EXPECT_FALSE(db->get_IndexStyle(String("T")));
    EXPECT_FALSE(db->get_IndexStyle_ByIndex(0));
    EXPECT_FALSE(db->get_IndexStyle_ByIndex(1));
    // A temporary style may share a name with nothing listed, any number of times.
    EXPECT_TRUE(db->CreateIndexStyle(String("T"), true));
}

TEST(DatabaseIndexStyles, DroppingAStyleClearsOnlyItsOwnFields) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    AttachSchema(imp);
    smart_ptr<I_Table> t = imp->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Table> u = imp->MakeNewTable(String("u"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> f = t->CreateField(String("f"), 0, 0, nullptr);
    smart_ptr<I_Field> g = t->CreateField(String("g"), 0, 0, nullptr);
    smart_ptr<I_Field> h = u->CreateField(String("h"), 0, 0, nullptr);
    smart_ptr<I_IndexStyle> a = db->CreateIndexStyle(String("A"), false);
    smart_ptr<I_IndexStyle> b = db->CreateIndexStyle(String("B"), false);
    f->put_IndexStyle(a.get());
    g->put_IndexStyle(b.get());
    h->put_IndexStyle(a.get());
    db->DropIndexStyle(a.get());
    EXPECT_EQ(f->get_IndexStyle(), nullptr);
    EXPECT_EQ(h->get_IndexStyle(), nullptr);
    EXPECT_EQ(g->get_IndexStyle(), b.get());
    EXPECT_EQ(db->get_IndexStyleCount(), 1u);
    EXPECT_EQ(db->get_IndexStyle_ByIndex(1).get(), b.get());
    db->DropIndexStyle(nullptr);
    EXPECT_EQ(db->get_IndexStyleCount(), 1u);
}

TEST(DatabaseIndexes, UserIndexesAreNumberedAfterTheSystemTablesOnes) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    KitIndex system[5];
    for (KitIndex& index : system) db->RegisterIndex(&index);  // registered while the system tables are made
    EXPECT_EQ(db->get_IndexCount(), 0u);
    EXPECT_EQ(imp->get_Index(1), nullptr);
    AttachSchema(imp);
    KitIndex first, second;
    db->RegisterIndex(&first);
    db->RegisterIndex(&second);
    EXPECT_EQ(db->get_IndexCount(), 2u);
    EXPECT_EQ(imp->get_Index(1), &first);
    EXPECT_EQ(imp->get_Index(2), &second);
    EXPECT_EQ(imp->get_Index(0), nullptr);
    EXPECT_EQ(imp->get_Index(3), nullptr);
    db->UnregisterIndex(&first);
    EXPECT_EQ(imp->get_Index(1), &second);
    for (KitIndex& index : system) db->UnregisterIndex(&index);
    db->UnregisterIndex(&second);
    EXPECT_EQ(imp->get_Indexes().size(), 0u);
}

TEST(TypeObjects, NamesAreCheckedByTheirRule) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<Type_Imp_Storable> type(new Type_Imp_Storable(1, db.get(), nullptr, kTypeCategoryString));
    struct Case {
        std::u16string name;
        bool ok;
    };
    const Case cases[] = {
        {u"_a", true},  {u"9a", true},          {std::u16string(128, u'n'), true}, {u"Ünï", true},
        {u"", false},   {u"-a", false},         {std::u16string(129, u'n'), false}, {u" a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()).substr(0, 10));
        const u32 before = type->get_TimeStamp();
        const u32 error = ErrorOf([&] { type->put_TypeName(String(c.name.c_str())); });
        if (c.ok) {
            EXPECT_EQ(error, 0u);
            EXPECT_EQ(std::u16string(type->get_TypeName().c_str()), c.name);
            EXPECT_NE(type->get_TimeStamp(), before);
        } else {
            EXPECT_EQ(error, 0x96503u);
            EXPECT_EQ(type->get_TimeStamp(), before);
        }
    }
}

TEST(TypeObjects, BuiltInTypesRefuseEverySetter) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<I_Type> integer = NewTypeOfCategory(1, db.get(), kTypeCategoryInteger);
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->get_Category(), 1u);
    EXPECT_EQ(std::u16string(integer->get_TypeName().c_str()), u"Integer");
    EXPECT_FALSE(NewTypeOfCategory(2, db.get(), 14));
    const u32 stamp = integer->get_TimeStamp();
    const std::function<void()> setters[] = {
        [&] { integer->put_DefaultValue(String("1")); },
        [&] { integer->put_TypeName(String("x")); },
        [&] { integer->put_IsFinal(true); },
        [&] { integer->put_IsInstantiable(false); },
        [&] { integer->RegisterBaseType(nullptr); },
    };
    for (const auto& setter : setters) EXPECT_EQ(ErrorOf(setter), 0x96508u);
    try {
        integer->put_DefaultValue(String("1"));
    } catch (xTypeError& e) {
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()),
                  u"Type \"Integer\" has internal category and can not be created, dropped or changed.");
    }
    EXPECT_EQ(integer->get_TimeStamp(), stamp);
    EXPECT_TRUE(integer->get_DefaultValue().isEmpty());
}

TEST(TypeObjects, HierarchyKeepsRepeatsAndRefusesStrangers) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<Type_Imp_Storable> base(new Type_Imp_Storable(1, db.get(), nullptr, kTypeCategoryString));
    smart_ptr<Type_Imp_Storable> child(new Type_Imp_Storable(2, db.get(), nullptr, kTypeCategoryString));
    base->RegisterDerivedType(child.get());
    base->RegisterDerivedType(child.get());  // kept: a type may be registered twice
    EXPECT_EQ(base->get_DerivedTypeCount(), 2u);
    EXPECT_FALSE(base->get_DerivedType(0));
    EXPECT_EQ(base->get_DerivedType(2).get(), static_cast<I_Type*>(child.get()));
    EXPECT_FALSE(base->get_DerivedType(3));
    base->UnRegisterDerivedType(child.get());
    EXPECT_EQ(base->get_DerivedTypeCount(), 1u);
    smart_ptr<Type_Imp_Storable> stranger(new Type_Imp_Storable(3, db.get(), nullptr, kTypeCategoryString));
    const u32 stamp = base->get_TimeStamp();
    EXPECT_EQ(ErrorOf([&] { base->UnRegisterDerivedType(stranger.get()); }), 0x96507u);
    EXPECT_EQ(base->get_TimeStamp(), stamp);
    // Break the cycle of references before the types go.
    base->UnRegisterDerivedType(child.get());
}

TEST(TypeObjects, StoredTypeResolvesItsBaseByIdOrFails) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Database_imp* imp = Imp(db);
    smart_ptr<I_Schema> schema = AttachSchema(imp);
    smart_ptr<Type_Imp_Storable> base(new Type_Imp_Storable(imp->GetNextTypeID(), db.get(), imp, kTypeCategoryString));
    base->SetNameUnchecked(String("base"));
    imp->AddType(base.get());
    smart_ptr<Type_Imp_Storable> child(new Type_Imp_Storable(imp->GetNextTypeID(), db.get(), imp, kTypeCategoryString));
    child->SetNameUnchecked(String("child"));
    child->Store(false, false);
    child->RegisterBaseType(base.get());
    ASSERT_NE(child->get_ItemID(), 0u);

    // Read back from the schema: the base is found by its stored id.
    smart_ptr<Type_Imp_Storable> loaded(new Type_Imp_Storable(0, db.get(), imp, kTypeCategoryString));
    loaded->SetNameUnchecked(String("child"));
    loaded->put_ItemID(child->get_ItemID());
    loaded->LoadSchemaItem();
    EXPECT_EQ(loaded->get_ID(), child->get_ID());
    EXPECT_EQ(loaded->get_PendingBaseID(), base->get_ID());
    loaded->Resolve();
    EXPECT_EQ(loaded->get_BaseType().get(), static_cast<I_Type*>(base.get()));
    EXPECT_EQ(base->get_DerivedTypeCount(), 1u);
    base->UnRegisterDerivedType(loaded.get());

    // The same item read into a database that lacks the base.
    smart_ptr<I_Database> other = CreateDatabase(kStorage_Default, false);
    Imp(other)->put_Schema(schema);
    smart_ptr<Type_Imp_Storable> orphan(new Type_Imp_Storable(0, other.get(), Imp(other), kTypeCategoryString));
    orphan->SetNameUnchecked(String("child"));
    orphan->put_ItemID(child->get_ItemID());
    orphan->LoadSchemaItem();
    try {
        orphan->Resolve();
        ADD_FAILURE() << "resolved without a base";
    } catch (xTypeError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x96505u);
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()), u"Base type for type \"child\" is not found.");
    }
}

TEST(TypeObjects, TypesInUseRefuseStructuralChanges) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    smart_ptr<Type_Imp_Storable> type(new Type_Imp_Storable(1, db.get(), nullptr, kTypeCategoryString));
    type->SetNameUnchecked(String("t"));
    KitConsumer user;
    user.AddGoods(type.get());
    const u32 stamp = type->get_TimeStamp();
    const std::function<void()> refused[] = {
        [&] { type->put_IsFinal(true); },
        [&] { type->put_IsInstantiable(false); },
        [&] { type->RegisterBaseType(nullptr); },
    };
    for (const auto& change : refused) EXPECT_EQ(ErrorOf(change), 0x96509u);
    try {
        type->put_IsFinal(true);
    } catch (xTypeError& e) {
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()), u"Type \"t\" is used by field 'x.f'.");
    }
    EXPECT_FALSE(type->get_IsFinal());
    EXPECT_TRUE(type->get_IsInstantiable());
    EXPECT_EQ(type->get_TimeStamp(), stamp);
    // The default is no structural change.
    type->put_DefaultValue(String("d"));
    EXPECT_NE(type->get_TimeStamp(), stamp);
    user.RemoveAllGoods();
    type->put_IsFinal(true);
    EXPECT_TRUE(type->get_IsFinal());
}

}  // namespace brik::dbtest
