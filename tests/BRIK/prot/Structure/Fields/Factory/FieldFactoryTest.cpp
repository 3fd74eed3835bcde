// The field factory: the name rule, the class of every type code, and the checks of identity,
// enumeration and array fields, on a table in memory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FactoryTestKit.h"
#include "Properties/Properties.h"
#include "Services/Seams/FieldCloning.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace {

class FieldFactory : public FactoryTable {};

TEST_F(FieldFactory, NameRuleChecksLengthAndFirstCharacterOnly) {
    struct Case {
        std::u16string name;
        bool good;
    };
    const Case cases[] = {
        {std::u16string(128, u'a'), true}, {std::u16string(129, u'a'), false}, {u"", false},
        {u"_x", true},  {u"9x", true},  {u"a b", true},  {u"a-", true},  {u" x", false},
        {u"-x", false}, {u"\u00e9t\u00e9", true}, {u"\U0001D49Cx", true}, {u"\U0001F600x", false},
    };
    u32 made = 0;
    for (const Case& c : cases) {
        const String name(c.name.c_str());
        const std::string shown = Utf8(name);
        smart_ptr<I_PropertyContainer> none;
        const u32 code = ErrorCodeOf([&] { CreateFieldByType(table.get(), name, 8, 0, none); });
        EXPECT_EQ(code, c.good ? 0u : 0x80502u) << shown;
        if (c.good) {
            ++made;
        } else {
            EXPECT_EQ(ErrorParam([&] { CheckFieldNameForm(name); }, 1), shown);
        }
    }
    EXPECT_EQ(table->get_FieldCount(), made);
}

TEST_F(FieldFactory, UniquenessIsCheckedBeforeTheName) {
    // A malformed name can only be in the table by a way around the factory.
    smart_ptr<ZLong> odd(new ZLong(String(" x")));
    odd->FinishCreate(table.get(), 8, 0, nullptr);
    smart_ptr<I_PropertyContainer> none;
    EXPECT_EQ(ErrorCodeOf([&] { CreateFieldByType(table.get(), String(" x"), 8, 0, none); }), 0x80501u);
    EXPECT_EQ(ErrorCodeOf([&] { CreateFieldByType(table.get(), String("RecID"), 8, 0, none); }), 0x80501u);
    EXPECT_EQ(ErrorCodeOf([&] { CreateFieldByType(table.get(), String("-y"), 8, 0, none); }), 0x80502u);
}

TEST_F(FieldFactory, EveryTypeCodeMakesItsClassOrIsRefused) {
    for (const TypeRow& row : kTypeRows) {
        const String name("f");
        smart_ptr<I_FieldEx> field;
        xException* none = nullptr;
        try {
            field = NewFieldOfType(name, row.type);
        } catch (xException& e) {
            const std::string cls = row.cls;
            if (cls.empty()) {
                EXPECT_EQ(e.get_ErrorCode(), 0x8050Au) << row.type;
                EXPECT_EQ(Utf8(e.get_Param(1)), "f");
                EXPECT_EQ(Utf8(e.get_Param(2)), Utf8(TypeCode2String(row.type, "en_US"))) << row.type;
            } else {
                EXPECT_EQ(e.get_ErrorCode(), 0xA000u) << row.type << " " << cls;
                EXPECT_EQ(kBuiltHere.count(row.type), 0u) << row.type << " " << cls;
            }
            continue;
        }
        (void)none;
        ASSERT_TRUE(field) << row.type;
        EXPECT_EQ(ClassOf(*field), std::string(row.cls)) << row.type;
        EXPECT_EQ(field->get_RefsCount(), 1u);
        EXPECT_EQ(Utf8(field->get_Name()), "f");
    }
}

TEST_F(FieldFactory, ShortFieldsArePlainNumericFieldsToldApartByTheirStorage) {
    smart_ptr<I_PropertyContainer> none;
    smart_ptr<I_FieldEx> s = CreateFieldByType(table.get(), String("s"), 4, 0, none);
    smart_ptr<I_FieldEx> us = CreateFieldByType(table.get(), String("us"), 5, 0, none);
    EXPECT_EQ(typeid(*s), typeid(ZField_Numeric_imp));
    EXPECT_EQ(typeid(*us), typeid(ZField_Numeric_imp));
    EXPECT_EQ(s->get_Type(), 4u);
    EXPECT_EQ(us->get_Type(), 5u);
    EXPECT_EQ(s->get_Table(), static_cast<I_Table*>(table.get()));
}

TEST_F(FieldFactory, VariableLengthFieldsStartAtTheLongestVarChar) {
    for (u32 type : {20u, 22u}) {
        smart_ptr<I_PropertyContainer> none;
        smart_ptr<I_FieldEx> f = CreateFieldByType(table.get(), String(type == 20 ? "vc" : "vb"), type, 0, none);
        EXPECT_EQ(f->get_MaxLength(), 2044u) << type;
    }
}

TEST_F(FieldFactory, TypeChecksRefuseBeforeAnyFieldIsMade) {
    struct Case {
        const char* what;
        u32 type;
        u16 flags;
        smart_ptr<I_PropertyContainer> properties;
        u32 code;
        const char* param1;
        const char* param2;
    };
    const Case cases[] = {
        {"identity Money", 37, 0x0040, nullptr, 0x8050A, "f", "Money"},
        {"identity Byte", 3, 0x0040, nullptr, 0x8050A, "f", "Byte"},
        {"identity Short", 4, 0x0041, nullptr, 0x8050A, "f", "Short"},
        {"identity over a method text", 8, 0x0040,
         With({smart_ptr<I_Property>(new PropertyString(String("METHOD_TEXT"), String("1")))}), 0x8050D, "f", ""},
        {"identity over a method tree", 10, 0x0040,
         With({smart_ptr<I_Property>(new PropertyIUnknown(String("METHOD_TREE")))}), 0x8050D, "f", ""},
        {"Enum16 over an 8-bit enumeration", 34, 0, With({EnumOf(255)}), 0x8050A, "f", "Enum16"},
        {"Enum8 over a 16-bit enumeration", 33, 0, With({EnumOf(65535)}), 0x8050A, "f", "Enum8"},
        {"Enum8 without EnumType", 33, 0, nullptr, 0x96501, "", ""},
        {"Enum16 over no enumeration", 34, 0,
         With({smart_ptr<I_Property>(new PropertyIUnknown(String("EnumType"), smart_ptr<I_Unknown>(new PropertyContainer())))}),
         0x96501, "", ""},
        {"Enum8 over a number", 33, 0, With({smart_ptr<I_Property>(new PropertyLong(String("EnumType"), 255))}),
         0x96501, "", ""},
        {"Array without item type", 39, 0,
         With({smart_ptr<I_Property>(new Prop_ArrayItemCount(5))}), 0x96501, "", ""},
        {"Array of arrays", 39, 0,
         With({smart_ptr<I_Property>(new Prop_ArrayItemType(39)), smart_ptr<I_Property>(new Prop_ArrayItemCount(5))}),
         0xA000, "Array-type values as Array items", ""},
        {"Array without item count", 39, 0, With({smart_ptr<I_Property>(new Prop_ArrayItemType(8))}), 0xA000,
         "Zero ArrayItemCount", ""},
        {"Array too big", 39, 0,
         With({smart_ptr<I_Property>(new Prop_ArrayItemType(8)), smart_ptr<I_Property>(new Prop_ArrayItemCount(0xFFFFFFFFu))}),
         0xA000, "Too big array size", ""},
    };
    for (const Case& c : cases) {
        smart_ptr<I_PropertyContainer> properties = c.properties;
        try {
            CreateFieldByType(table.get(), String("f"), c.type, c.flags, properties);
            ADD_FAILURE() << c.what << ": no error";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code) << c.what;
            EXPECT_EQ(Utf8(e.get_Param(1)), c.param1) << c.what;
            EXPECT_EQ(Utf8(e.get_Param(2)), c.param2) << c.what;
        }
        EXPECT_EQ(table->get_FieldCount(), 0u) << c.what;
    }
}

TEST_F(FieldFactory, EnumerationsOfOtherMaximumsPassTheirCheck) {
    for (u32 type : {33u, 34u}) {
        for (u16 maximum : {u16(type == 33 ? 255 : 65535), u16(1000)}) {
            smart_ptr<I_PropertyContainer> properties = With({EnumOf(maximum)});
            const u32 code = ErrorCodeOf([&] { CreateFieldByType(table.get(), String("e"), type, 0, properties); });
            // The check passed: the class itself may still be missing.
            EXPECT_TRUE(code == 0 || code == 0xA000) << type << " " << maximum << " " << std::hex << code;
            if (code == 0) {
                ASSERT_NO_THROW(table->DropField(table->get_Field(String("e"))));
            }
        }
    }
}

TEST_F(FieldFactory, IdentityFieldIsAMethodOverRecID) {
    smart_ptr<I_PropertyContainer> properties;
    smart_ptr<I_FieldEx> id = CreateFieldByType(table.get(), String("id"), 8, 0x0040, properties);
    ASSERT_TRUE(properties);
    ASSERT_EQ(properties->get_Count(), 1u);
    smart_ptr<I_Property> method = properties->get_Property(u"METHOD_TEXT");
    auto* sql = dynamic_cast<Prop_MethodSql*>(method.get());
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(Utf8(sql->get_String()), "RecID");
    EXPECT_TRUE(id->get_IsMethod());

    // A container the caller gave keeps its items and gains the method.
    smart_ptr<I_PropertyContainer> given = With({smart_ptr<I_Property>(new Prop_MaxLen(4))});
    const smart_ptr<I_PropertyContainer> same = given;
    CreateFieldByType(table.get(), String("id2"), 11, 0x0040, given);
    EXPECT_EQ(given.get(), same.get());
    EXPECT_EQ(given->get_Count(), 2u);
}

TEST_F(FieldFactory, FailedIdentityCreationLeavesItsMethodInTheCallersContainer) {
    smart_ptr<I_PropertyContainer> properties;
    EXPECT_EQ(ErrorCodeOf([&] { CreateFieldByType(table.get(), String(" id"), 8, 0x0040, properties); }), 0x80502u);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties->get_Property(u"METHOD_TEXT"));
    EXPECT_EQ(table->get_FieldCount(), 0u);
}

// A field of a type and name, nothing else.
class SourceField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SourceField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()
  public:
    SourceField(u32 type, const char* name) : mType(type), mName(name) {}
    u32 get_Type() const override { return mType; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    const String& get_Name() const override { return mName; }
    u32 mType;
    String mName;
};

struct Cloned {
    I_FieldEx* field = nullptr;
    I_Field* source = nullptr;
    I_Table* table = nullptr;
};
Cloned gCloned;

void RecordClone(I_FieldEx* field, I_Field* source, I_Table* table) { gCloned = {field, source, table}; }

TEST_F(FieldFactory, NewFieldLikeMapsPointerAndIdTypesThenClones) {
    smart_ptr<SourceField> loose(new SourceField(8, "n"));
    EXPECT_EQ(ErrorCodeOf([&] { NewFieldLike(loose.get(), table.get()); }), 0xA000u);

    SetFieldCloner(&RecordClone);
    struct Case {
        u32 type;
        const std::type_info& made;
    };
    const Case cases[] = {{29, typeid(ZLLong)}, {28, typeid(ZULong)}, {30, typeid(ZULong)}, {3, typeid(ZByte)},
                          {37, typeid(ZMoney)}};
    for (const Case& c : cases) {
        smart_ptr<SourceField> source(new SourceField(c.type, "src"));
        gCloned = {};
        smart_ptr<I_FieldEx> f = NewFieldLike(source.get(), table.get());
        ASSERT_TRUE(f) << c.type;
        EXPECT_EQ(typeid(*f), c.made) << c.type;
        EXPECT_EQ(Utf8(f->get_Name()), "src");
        EXPECT_EQ(gCloned.field, f.get());
        EXPECT_EQ(gCloned.source, static_cast<I_Field*>(source.get()));
        EXPECT_EQ(gCloned.table, static_cast<I_Table*>(table.get()));
    }
    // The system OID field of a real table, too.
    smart_ptr<I_FieldEx> oid = NewFieldLike(table->get_Field(String("OID")).get(), table.get());
    EXPECT_EQ(typeid(*oid), typeid(ZLLong));
    SetFieldCloner(nullptr);
}

}  // namespace
}  // namespace brik::test
