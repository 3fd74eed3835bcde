#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Properties/Properties.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

std::string Utf8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? p : "";
}

class FakeField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeField(u32 type, smart_ptr<I_Value> value) : mType(type), mValue(value) {}
    u32 get_Type() const override { return mType; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }

  private:
    u32 mType;
    smart_ptr<I_Value> mValue;
};

// Records every CreateField call; can be told to refuse like the kernel does for bad names.
class FakeTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    struct Call {
        std::string name;
        u32 type;
        u16 flags;
        smart_ptr<I_PropertyContainer> properties;
    };
    std::vector<Call> calls;
    std::vector<smart_ptr<I_Field>> fields;
    bool refuse = false;

    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> properties) override {
        if (refuse) throw xFieldError(0x80502, name.c_str());
        calls.push_back({Utf8(name), type, flags, properties});
        smart_ptr<I_Field> f(new FakeField(type, nullptr));
        fields.push_back(f);
        return f;
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= fields.size() ? fields[index - 1] : nullptr;
    }
    u16 get_FieldCount() const override { return static_cast<u16>(fields.size()); }
};

class FakeEnumType : public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeEnumType)
    BRIK_INTERFACE(I_Type_Enumerated, iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FakeEnumType(u16 max) : mMax(max) {}
    u16 get_MaxIdentCount() const override { return mMax; }
    void put_MaxIdentCount(u16 count) override { mMax = count; }
    u16 get_IdentCount() const override { return 0; }
    String get_IdentAsString(u16) const override { return String(); }
    u16 get_IdentAsLong(const String&) const override { return 0; }
    void AddIdent(const String&) override {}

  private:
    u16 mMax;
};

// "name=value" for each property of a container, in order; "none" for no container.
std::vector<std::string> Describe(const smart_ptr<I_PropertyContainer>& c) {
    if (!c) return {"none"};
    std::vector<std::string> out;
    for (u32 i = 1; i <= c->get_Count(); ++i) {
        auto p = c->get_Property(i);
        std::string v;
        switch (p->get_Type()) {
            case kPropertyLong: v = std::to_string(p->get_Long()); break;
            case kPropertyString: v = Utf8(p->get_String()); break;
            case kPropertyIUnknown: v = p->get_I_Unknown() ? "obj" : "null"; break;
            default: v = "?";
        }
        out.push_back(Utf8(p->get_Name()) + "=" + v);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(FieldHelpers, EachHelperPassesItsTypeAndProperties) {
    smart_ptr<FakeTable> t(new FakeTable());
    smart_ptr<I_Table> target(new FakeTable());
    smart_ptr<I_Type_Enumerated> e8(new FakeEnumType(255)), e16(new FakeEnumType(65535));
    String m(u"a+1"), none;

    CreateNumericField(t, String(u"n"), kTypeLong, 3, none);
    CreateNumericField(t, String(u"nm"), kTypeShort, 0, m);
    CreateFloatField(t, String(u"f"), 0, none, 0, 0);
    CreateDoubleField(t, String(u"d"), 1, m, 10, 2);
    CreateStringField(t, String(u"s"), 40, 0, none);
    CreateVarCharField(t, String(u"v"), 2044, 0, m);
    CreateVarBinaryField(t, String(u"vb"), 100, 0, none);
    CreateTextField(t, String(u"tx"), 512, 0, m);
    CreateBLOBField(t, String(u"b"), 1024, 0);
    CreatePictureField(t, String(u"p"), 2048, 0);
    CreateObjectPtr(t, String(u"o"), target, kOnDelete_Cascade, 0, String(u"lnk"));
    CreateObjectPtr(t, String(u"o2"), target, kOnDelete_SetNull, 0, none);
    CreateEnumField(t, String(u"e8"), e8, 0);
    CreateEnumField(t, String(u"e16"), e16, 0);
    CreateMoneyField(t, String(u"mo"), 0, none);
    CreateVariantField(t, String(u"va"), 0);
    CreateArrayField(t, String(u"ar"), kTypeLong, 5, 0);

    struct Expect {
        const char* name;
        u32 type;
        Strings props;
    } expected[] = {
        {"n", 8, {"none"}},
        {"nm", 4, {"METHOD_TEXT=a+1"}},
        {"f", 12, {}},
        {"d", 13, {"Precision=10", "Scale=2", "METHOD_TEXT=a+1"}},
        {"s", 19, {"maxlen=40"}},
        {"v", 20, {"maxlen=2044", "METHOD_TEXT=a+1"}},
        {"vb", 22, {"maxlen=100"}},
        {"tx", 24, {"segmentSize=512", "METHOD_TEXT=a+1"}},
        {"b", 23, {"segmentSize=1024"}},
        {"p", 25, {"segmentSize=2048"}},
        {"o", 30, {"Target=obj", "OnDeletion=2", "LINK_NAME=lnk"}},
        {"o2", 30, {"Target=obj", "OnDeletion=1"}},
        {"e8", 33, {"EnumType=obj"}},
        {"e16", 34, {"EnumType=obj"}},
        {"mo", 37, {}},
        {"va", 38, {"none"}},
        {"ar", 39, {"arrayitemtype=8", "arrayitemcount=5"}},
    };
    ASSERT_EQ(t->calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t->calls[i].name, expected[i].name);
        EXPECT_EQ(t->calls[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(Describe(t->calls[i].properties), expected[i].props) << expected[i].name;
    }
    EXPECT_EQ(t->calls[0].flags, 3);
    EXPECT_EQ(t->calls[3].flags, 1);
    // The method property is marked as SQL.
    auto method = t->calls[1].properties->get_Property(1u);
    EXPECT_EQ(dynamic_cast<Prop_Method*>(method.get())->get_Language(), 1u);
    // The answer is the table's field.
    auto f = CreateNumericField(t, String(u"x"), kTypeByte, 0, none);
    EXPECT_EQ(f.get(), t->fields.back().get());
}

TEST(FieldHelpers, EnumTypeOfAnyOtherSizeIsRefused) {
    smart_ptr<FakeTable> t(new FakeTable());
    smart_ptr<I_Type_Enumerated> big(new FakeEnumType(1000));
    try {
        CreateEnumField(t, String(u"e"), big, 0);
        FAIL() << "no exception";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "Not enum8 or enum16");
    }
    EXPECT_TRUE(t->calls.empty());
    EXPECT_EQ(big->get_RefsCount(), 1u);
}

TEST(FieldHelpers, ReferencesAreReleasedWhenTheTableRefuses) {
    smart_ptr<FakeTable> t(new FakeTable());
    smart_ptr<I_Table> target(new FakeTable());
    t->refuse = true;
    try {
        CreateObjectPtr(t, String(u""), target, kOnDelete_Default, 0, String(u"l"));
        FAIL() << "no exception";
    } catch (const xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80502u);
    }
    EXPECT_EQ(t->get_RefsCount(), 1u);
    EXPECT_EQ(target->get_RefsCount(), 1u);
}

TEST(FieldHelpers, GetNotBLOBValuesAndSerializables) {
    smart_ptr<FakeTable> t(new FakeTable());
    EXPECT_FALSE(GetNotBLOBValues(t));

    smart_ptr<I_Value> longValue(new Value_long(7));
    smart_ptr<I_Value> textValue(new Value_long(9));
    t->fields.push_back(smart_ptr<I_Field>(new FakeField(kTypeLong, longValue)));
    t->fields.push_back(smart_ptr<I_Field>(new FakeField(kTypeBLOB, longValue)));
    t->fields.push_back(smart_ptr<I_Field>(new FakeField(kTypeText, textValue)));
    t->fields.push_back(smart_ptr<I_Field>(new FakeField(kTypePicture, textValue)));
    auto values = GetNotBLOBValues(t);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->get_Count(), 4u);
    EXPECT_EQ((*values)[0], longValue.get());  // shared, not copied
    EXPECT_EQ((*values)[1], nullptr);
    EXPECT_EQ((*values)[2], textValue.get());
    EXPECT_EQ((*values)[3], nullptr);

    auto wire = GetSerializables(values);
    ASSERT_TRUE(wire);
    ASSERT_EQ(wire->get_Count(), 4u);
    EXPECT_EQ((*wire)[0], longValue->QueryInterface(iid::I_Serializable));
    EXPECT_EQ((*wire)[1], nullptr);
    EXPECT_NE((*wire)[2], nullptr);

    EXPECT_FALSE(GetSerializables(smart_ptr<ValueArray>(new ValueArray())));
    EXPECT_FALSE(GetSerializables(nullptr));
}

}  // namespace
}  // namespace brik
