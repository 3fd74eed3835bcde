// The link factories: binary links from property containers and the checks of a link on values
// against its fields and the existing rows.
#include <gtest/gtest.h>

#include "Structure/Links/LinkOnValues/Link_On_Temporary.h"

#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "FieldHelpers/FieldHelpers.h"
#include "LinkTestDatabase.h"
#include "Properties/Properties.h"
#include "Structure/Factories/LinkFactory.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"

namespace brik::test {
namespace {

struct Failure {
    u32 code = 0;
    std::string text;
};

template <class Call>
Failure FailureOf(Call&& call) {
    try {
        call();
    } catch (xException& e) {
        return {e.get_ErrorCode(), Utf8(e.get_ErrorString())};
    }
    return {};
}

class LinkFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        db = smart_ptr<LinkTestDatabase>(new LinkTestDatabase(smart_ptr<I_Schema>(schema.get())));
        keys = MakeMemoryTable(db.get(), "keys", 3);
        ptrs = MakeMemoryTable(db.get(), "ptrs", 4);
        db->AddTable(keys);
        db->AddTable(ptrs);
    }
    void TearDown() override {
        keys = nullptr;
        ptrs = nullptr;
        db->Forget();
    }
    Field_Imp* Make(Table& t, const char* name, u32 type, u16 flags = kFldNullable,
                    smart_ptr<I_PropertyContainer> p = nullptr) {
        smart_ptr<I_Field> f = t.CreateField(String(name), type, flags, p);
        return dynamic_cast<Field_Imp*>(f.get());
    }
    static void AddLongs(Table& t, Field_Imp* f, const std::vector<i32>& values) {
        for (i32 v : values) {
            t.SetBlank(kForAdd);
            if (v < 0) f->put_IsNull(true, kForAdd);
            else f->get_Value(kForAdd)->put_Long(v);
            t.AddRecord();
        }
    }
    smart_ptr<PropertyContainer> BinaryProps(I_Unknown* left, I_Unknown* right, i32 leftType, i32 rightType,
                                             bool storageType = true) {
        smart_ptr<PropertyContainer> p(new PropertyContainer());
        p->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"LeftTable", smart_ptr<I_Unknown>(left))));
        p->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"RightTable", smart_ptr<I_Unknown>(right))));
        p->Add(smart_ptr<I_Property>(new PropertyLong(u"LeftType", leftType)));
        p->Add(smart_ptr<I_Property>(new PropertyLong(u"RightType", rightType)));
        if (storageType) p->Add(smart_ptr<I_Property>(new PropertyLong(u"StorageType", kStorage_RAM)));
        return p;
    }
    I_Unknown* U(Table* t) { return static_cast<I_Unknown*>(static_cast<I_Table*>(t)); }

    CrashKernel kernel;
    smart_ptr<MemorySchema> schema;
    smart_ptr<LinkTestDatabase> db;
    smart_ptr<Table> keys;
    smart_ptr<Table> ptrs;
};

TEST_F(LinkFactoryTest, BinaryLinksFromProperties) {
    auto one = BinaryProps(U(keys.get()), U(ptrs.get()), 1, 1);
    EXPECT_EQ(FailureOf([&] { CreateBinaryLinkByProperties(db.get(), 1, String("l"), one.get(), false, true); }).code,
              0x81540u);
    smart_ptr<Binary_Link_Imp> l11 = CreateBinaryLinkByProperties(db.get(), 2, String("l11"), one.get(), false, false);
    ASSERT_TRUE(l11);
    EXPECT_NE(dynamic_cast<Binary_Link_11*>(l11.get()), nullptr);

    // Any type but 1 is many.
    auto seven = BinaryProps(U(keys.get()), U(ptrs.get()), 7, 1);
    smart_ptr<Binary_Link_Imp> m1 = CreateBinaryLinkByProperties(db.get(), 3, String("m1"), seven.get(), false, false);
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->get_LeftType(), kLinkSide_Many);
    EXPECT_EQ(m1->get_RightType(), kLinkSide_One);

    auto noStorage = BinaryProps(U(keys.get()), U(ptrs.get()), 0, 0, false);
    const Failure f = FailureOf([&] { CreateBinaryLinkByProperties(db.get(), 4, String("x"), noStorage.get(), false, false); });
    EXPECT_EQ(f.code, 0x23507u);
    EXPECT_NE(f.text.find("\"StorageType\""), std::string::npos) << f.text;

    Field_Imp* field = Make(*keys, "f", kTypeLong);
    auto notTable = BinaryProps(static_cast<I_Unknown*>(static_cast<I_Field*>(field)), U(ptrs.get()), 0, 0);
    EXPECT_FALSE(CreateBinaryLinkByProperties(db.get(), 5, String("y"), notTable.get(), false, false));
}

TEST_F(LinkFactoryTest, FieldChecksOfALinkOnValues) {
    Field_Imp* key = Make(*keys, "id", kTypeLong, kFldNullable | 0x0002 | 0x0004);
    Field_Imp* notNullable = Make(*ptrs, "nn", kTypeLong, 0x0002);
    smart_ptr<I_Field> objectPtr = CreateObjectPtr(smart_ptr<I_Table>(ptrs.get()), String("op"),
                                                   smart_ptr<I_Table>(keys.get()), kOnDelete_SetNull, 0, String("op_link"));
    smart_ptr<PropertyContainer> len(new PropertyContainer());
    len->Add(smart_ptr<I_Property>(new PropertyLong(u"maxlen", 20)));
    Field_Imp* longKey = Make(*keys, "code", kTypeVarChar, kFldNullable | 0x0002 | 0x0004, smart_ptr<I_PropertyContainer>(len.get()));
    smart_ptr<PropertyContainer> shortLen(new PropertyContainer());
    shortLen->Add(smart_ptr<I_Property>(new PropertyLong(u"maxlen", 10)));
    Field_Imp* shortPtr = Make(*ptrs, "c", kTypeVarChar, kFldNullable | 0x0002, smart_ptr<I_PropertyContainer>(shortLen.get()));
    struct Case {
        const char* what;
        I_Field* key;
        I_Field* ptr;
        u32 onDelete;
        u32 code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"object pointer", key, objectPtr.get(), 3, 0x81508,
         "The field \"op\" is not able to point to the \"id\" field because of ptr-field type."},
        {"short pointer", longKey, shortPtr, 3, 0x81509,
         "The field \"c\" is not able to point to the \"code\" field because of ptr-field size."},
        {"set null", key, notNullable, 1, 0x81510,
         "Referential action SET NULL can't be applied to the not nullable field \"nn\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Failure f = FailureOf([&] { CheckLinkOnValuesFields(c.key, c.ptr, c.onDelete, 3, false); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.text, c.text);
    }
    // An identity key needs neither the unique nor the indexed flag.
    Field_Imp* identity = Make(*keys, "ident", kTypeULong, 0x0040);
    Field_Imp* ref = Make(*ptrs, "ref", kTypeULong, kFldNullable | 0x0002);
    EXPECT_FALSE(identity->get_Indexed());
    EXPECT_EQ(FailureOf([&] { CheckLinkOnValuesFields(identity, ref, 3, 3, false); }).code, 0u);
    Field_Imp* plain = Make(*keys, "plain", kTypeULong);
    EXPECT_EQ(FailureOf([&] { CheckLinkOnValuesFields(plain, ref, 3, 3, false); }).code, 0x81511u);
}

TEST_F(LinkFactoryTest, ExistingRowsMustFindTheirKeys) {
    Field_Imp* key = Make(*keys, "id", kTypeLong, kFldNullable | 0x0002 | 0x0004);
    Field_Imp* ptr = Make(*ptrs, "ref", kTypeLong, kFldNullable | 0x0002);
    // Pointers all NULL pass even with no key record.
    AddLongs(*ptrs, ptr, {-1, -1});
    EXPECT_EQ(FailureOf([&] { CheckLinkOnValuesFields(key, ptr, 3, 3, false); }).code, 0u);
    AddLongs(*ptrs, ptr, {2, 5, 1});
    const Failure empty = FailureOf([&] { CheckLinkOnValuesFields(key, ptr, 3, 3, false); });
    EXPECT_EQ(empty.code, 0x81524u);
    EXPECT_NE(empty.text.find("\"3\""), std::string::npos) << empty.text;

    AddLongs(*keys, key, {1, 2, 3});
    const Failure missing = FailureOf([&] { CheckLinkOnValuesFields(key, ptr, 3, 3, false); });
    EXPECT_EQ(missing.code, 0x81524u);
    EXPECT_EQ(missing.text,
              "The ptr field \"ref\" value stored in record \"4\" not found in key field \"id\". Records could not be "
              "linked.");
    // Text keys take the record-by-record path.
    smart_ptr<Table> k2 = MakeMemoryTable(db.get(), "k2", 5);
    smart_ptr<Table> p2 = MakeMemoryTable(db.get(), "p2", 6);
    Field_Imp* name = Make(*k2, "name", kTypeVarChar, kFldNullable | 0x0002 | 0x0004);
    Field_Imp* nameRef = Make(*p2, "nameRef", kTypeVarChar, kFldNullable | 0x0002);
    auto addText = [](Table& t, Field_Imp* f, const char* text) {
        t.SetBlank(kForAdd);
        f->get_Value(kForAdd)->put_String(String(text));
        t.AddRecord();
    };
    addText(*k2, name, "a");
    addText(*k2, name, "b");
    addText(*p2, nameRef, "b");
    addText(*p2, nameRef, "a");
    EXPECT_EQ(FailureOf([&] { CheckExistingPointers(name, nameRef); }).code, 0u);
    addText(*p2, nameRef, "zz");
    const Failure text = FailureOf([&] { CheckExistingPointers(name, nameRef); });
    EXPECT_EQ(text.code, 0x81524u);
    EXPECT_NE(text.text.find("record \"3\""), std::string::npos) << text.text;

    // A sound link is made and joins its tables.
    Field_Imp* ptr2 = Make(*ptrs, "ref2", kTypeLong, kFldNullable | 0x0002);
    smart_ptr<I_Link> link = CreateLinkOnValues(db.get(), 7, String("kv_link"), key, ptr2, 3, 3, false, false);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_Kind(), kRdbLink);
    EXPECT_EQ(FailureOf([&] { CreateLinkOnValues(db.get(), 8, String("?bad"), key, ptr2, 3, 3, false, false); }).code,
              0x81507u);
    smart_ptr<I_Link> pred = CreateLinkOnPredicate(db.get(), 9, String("pred"), keys.get(), ptrs.get(), nullptr);
    ASSERT_NE(dynamic_cast<Link_On_Predicate*>(pred.get()), nullptr);
    EXPECT_EQ(Utf8(pred->get_LinkName()), "pred");
    EXPECT_EQ(FailureOf([&] { CreateLinkOnPredicate(db.get(), 10, String("?bad"), keys.get(), ptrs.get(), nullptr); }).code,
              0x81507u);
}

}  // namespace
}  // namespace brik::test
