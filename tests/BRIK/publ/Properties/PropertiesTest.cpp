#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Properties/Properties.h"

namespace brik {
namespace {

std::string Utf8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? p : "";
}

smart_ptr<I_Property> Str(const char16_t* name, const char16_t* value) {
    return smart_ptr<I_Property>(new PropertyString(name, String(value)));
}

std::vector<std::string> Names(const smart_ptr<I_PropertyContainer>& c) {
    std::vector<std::string> out;
    for (u32 i = 1; i <= c->get_Count(); ++i) out.push_back(Utf8(c->get_Property(i)->get_Name()));
    return out;
}

TEST(PropertyContainer, AddingASameNamedPropertyReplacesItInPlace) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    c->Add(Str(u"first", u"1"));
    c->Add(Str(u"encoding", u"latin1"));
    c->Add(Str(u"last", u"3"));
    auto replacement = smart_ptr<I_Property>(new Prop_Encoding(u"UTF-8"));
    c->Add(replacement);
    EXPECT_EQ(c->get_Count(), 3u);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"first", "Encoding", "last"}));
    EXPECT_EQ(c->get_Property(2).get(), replacement.get());
    EXPECT_EQ(Utf8(c->get_Property(u"ENCODING")->get_String()), "UTF-8");
}

TEST(PropertyContainer, LookupByIndexAndName) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    EXPECT_FALSE(c->get_Property(1u));
    c->Add(Str(u"a", u"x"));
    c->Add(Str(u"b", u"y"));
    c->Add(nullptr);
    EXPECT_EQ(c->get_Count(), 2u);
    EXPECT_FALSE(c->get_Property(0u));
    EXPECT_FALSE(c->get_Property(3u));
    EXPECT_EQ(Utf8(c->get_Property(1u)->get_Name()), "a");
    EXPECT_EQ(Utf8(c->get_Property(String(u"B"))->get_String()), "y");
    EXPECT_FALSE(c->get_Property(u"zz"));
    EXPECT_FALSE(c->get_Property(static_cast<const char16_t*>(nullptr)));
}

TEST(PropertyContainer, RemoveKeepsTheOrderOfTheRest) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    auto a = Str(u"a", u""), b = Str(u"b", u""), d = Str(u"d", u""), e = Str(u"e", u"");
    for (auto& p : {a, b, d, e}) c->Add(p);
    c->Remove(b);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "d", "e"}));
    c->Remove(u"D");
    EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "e"}));
    c->Remove(String(u"missing"));
    c->Remove(static_cast<const char16_t*>(nullptr));
    c->Remove(Str(u"a", u""));  // same name, another object: identity decides
    EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "e"}));
    EXPECT_EQ(b->get_RefsCount(), 1u);
    c->Clear();
    EXPECT_EQ(c->get_Count(), 0u);
    EXPECT_EQ(a->get_RefsCount(), 1u);
}

TEST(PropertyContainer, GrowsBeyondTenAndReleasesItsProperties) {
    auto kept = Str(u"kept", u"");
    {
        smart_ptr<I_PropertyContainer> c(new PropertyContainer());
        c->Add(kept);
        for (int i = 0; i < 25; ++i) {
            std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            c->Add(Str(name.c_str(), u""));
        }
        EXPECT_EQ(c->get_Count(), 26u);
        EXPECT_EQ(kept->get_RefsCount(), 2u);
    }
    EXPECT_EQ(kept->get_RefsCount(), 1u);
}

TEST(CreateProperty, TypesAndNames) {
    struct Case {
        PROPERTY_TYPE type;
        PROPERTY_TYPE answered;
    } cases[] = {{kPropertyBoolean, kPropertyBoolean},
                 {kPropertyLong, kPropertyLong},
                 {kPropertyString, kPropertyString},
                 {kPropertyCollection, kPropertyCollection},
                 {kPropertyIUnknown, kPropertyIUnknown}};
    for (auto& c : cases) {
        smart_ptr<I_Property> p(CreateProperty(c.type, u"name"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->get_Type(), c.answered);
        EXPECT_EQ(Utf8(p->get_Name()), "name");
        EXPECT_EQ(p->get_RefsCount(), 1u);
    }
    EXPECT_EQ(CreateProperty(static_cast<PROPERTY_TYPE>(4), u"x"), nullptr);
    EXPECT_EQ(CreateProperty(static_cast<PROPERTY_TYPE>(7), String(u"x")), nullptr);

    smart_ptr<I_Property> method(CreateProperty(kPropertyMethod, u"a + b"));
    EXPECT_EQ(Utf8(method->get_Name()), "METHOD_TEXT");
    EXPECT_EQ(Utf8(method->get_String()), "a + b");
    EXPECT_EQ(method->get_Type(), kPropertyString);
    EXPECT_EQ(static_cast<Prop_Method*>(method.get())->get_Language(), 1u);
}

TEST(TypedProperties, ValuesAndTexts) {
    smart_ptr<I_Property> b(new PropertyBoolean(u"flag"));
    EXPECT_FALSE(b->get_Boolean());
    EXPECT_EQ(Utf8(b->get_String()), "0");
    b->put_Boolean(true);
    EXPECT_EQ(Utf8(b->get_String()), "1");

    smart_ptr<I_Property> l(new PropertyLong(u"n", -5));
    EXPECT_EQ(l->get_Long(), -5);
    l->put_Long(7);
    EXPECT_EQ(l->get_Long(), 7);

    smart_ptr<I_Property> s(new PropertyString(u"s"));
    EXPECT_TRUE(s->get_String().isEmpty());
    s->put_String(u"abc");
    s->put_String(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(Utf8(s->get_String()), "abc");

    smart_ptr<I_Property> u(new PropertyIUnknown(u"obj"));
    EXPECT_FALSE(u->get_I_Unknown());
    smart_ptr<I_Unknown> target(new PropertyContainer());
    u->put_I_Unknown(target);
    EXPECT_EQ(u->get_I_Unknown().get(), target.get());
    EXPECT_EQ(target->get_RefsCount(), 2u);
}

TEST(TypedProperties, AccessorsOfAnotherTypeAreInternalErrors) {
    smart_ptr<I_Property> s(new PropertyString(u"s"));
    smart_ptr<I_Property> b(new PropertyBoolean(u"b"));
    struct Case {
        std::function<void()> call;
        const char* accessor;
    } cases[] = {
        {[&] { s->get_Long(); }, "Property_Imp::get_Long"},
        {[&] { s->put_Long(1); }, "Property_Imp::put_Long"},
        {[&] { s->get_Boolean(); }, "Property_Imp::get_Boolean"},
        {[&] { s->put_Boolean(true); }, "Property_Imp::put_Boolean"},
        {[&] { b->put_String(String(u"x")); }, "Property_Imp::put_String"},
        {[&] { s->get_I_Unknown(); }, "Property_Imp::get_I_Unknown"},
        {[&] { s->put_I_Unknown(nullptr); }, "Property_Imp::put_I_Unknown"},
        {[&] { s->get_Collection(); }, "Property_Imp::get_Collection"},
        {[&] { b->put_Collection(nullptr); }, "Property_Imp::put_Collection"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.accessor << ": no exception";
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99514u);
            EXPECT_NE(Utf8(e.get_Param(1)).find(c.accessor), std::string::npos) << Utf8(e.get_Param(1));
        }
    }
}

TEST(TypedProperties, ClonesAreOfTheBaseClass) {
    smart_ptr<I_Property> m(new Prop_MethodSql(String(u"x * 2")));
    smart_ptr<I_Property> mc = m->Clone();
    EXPECT_NE(mc.get(), m.get());
    EXPECT_EQ(Utf8(mc->get_Name()), "METHOD_TEXT");
    EXPECT_EQ(Utf8(mc->get_String()), "x * 2");
    EXPECT_EQ(dynamic_cast<Prop_Method*>(mc.get()), nullptr);

    smart_ptr<I_Property> len(new Prop_MaxLen(40));
    auto lc = len->Clone();
    EXPECT_EQ(Utf8(lc->get_Name()), "maxlen");
    EXPECT_EQ(lc->get_Long(), 40);

    smart_ptr<I_Unknown> obj(new PropertyContainer());
    smart_ptr<I_Property> u(new PropertyIUnknown(u"o", obj));
    EXPECT_EQ(u->Clone()->get_I_Unknown().get(), obj.get());

    smart_ptr<I_Property> bc = smart_ptr<I_Property>(new Prop_HasColumnHeader(true))->Clone();
    EXPECT_TRUE(bc->get_Boolean());
    EXPECT_EQ(Utf8(bc->get_Name()), "HasColumnHeader");
}

TEST(PropertyCollection, HoldsItsOwnContainer) {
    smart_ptr<I_Property> col(new PropertyCollection(u"col"));
    auto own = col->get_Collection();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->get_Count(), 0u);
    EXPECT_EQ(col->get_I_Unknown().get(), static_cast<I_Unknown*>(own.get()));

    smart_ptr<I_PropertyContainer> src(new PropertyContainer());
    auto a = Str(u"a", u"1");
    src->Add(a);
    src->Add(Str(u"b", u"2"));
    col->put_Collection(src);
    EXPECT_EQ(col->get_Collection().get(), own.get());
    EXPECT_EQ(Names(own), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(own->get_Property(1u).get(), a.get());  // the same objects

    auto clone = col->Clone();
    EXPECT_EQ(Names(clone->get_Collection()), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(clone->get_Collection().get(), own.get());

    col->put_I_Unknown(smart_ptr<I_Unknown>(static_cast<I_Property*>(new PropertyBoolean(u"not a container"))));
    EXPECT_EQ(own->get_Count(), 0u);
    col->put_Collection(col->get_Collection());  // itself: unchanged
    EXPECT_EQ(own->get_Count(), 0u);
}

TEST(PropertyCollection, ReleasesItsEmptyContainer) {
    smart_ptr<I_PropertyContainer> seen;
    {
        smart_ptr<I_Property> col(new PropertyCollection(String(u"c")));
        seen = col->get_Collection();
        EXPECT_EQ(seen->get_RefsCount(), 2u);
    }
    EXPECT_EQ(seen->get_RefsCount(), 1u);
}

TEST(Builders, ContainersInOrder) {
    auto e = Create_Export_Properties(u";", u"\n", true, u"UTF-8");
    EXPECT_EQ(Names(e), (std::vector<std::string>{"FieldDelimiter", "RecordDelimiter", "HasColumnHeader",
                                                   "Encoding"}));
    EXPECT_EQ(Utf8(e->get_Property(1u)->get_String()), ";");
    EXPECT_TRUE(e->get_Property(3u)->get_Boolean());
    auto ea = Create_Export_PropertiesA(",", "\r", false, "latin1");
    EXPECT_EQ(Utf8(ea->get_Property(u"encoding")->get_String()), "latin1");
    auto es = Create_Export_Properties(String(u"|"), String(u"#"), false, String(u"x"));
    EXPECT_EQ(Utf8(es->get_Property(2u)->get_String()), "#");

    auto link = Create_ForeignKey_Properties(smart_ptr<I_Field>(), smart_ptr<I_Field>(), kOnDelete_Cascade,
                                             kOnUpdate_Restrict);
    EXPECT_EQ(Names(link), (std::vector<std::string>{"Key", "Ptr", "OnDeletion", "OnUpdate"}));
    EXPECT_EQ(link->get_Property(3u)->get_Long(), 2);
    EXPECT_EQ(link->get_Property(4u)->get_Long(), 3);

    smart_ptr<FieldArray> keys(new FieldArray());
    auto n = Create_ForeignKey_Properties(keys, keys, kOnDelete_SetNull, kOnUpdate_Default);
    EXPECT_EQ(Names(n), (std::vector<std::string>{"Keys", "Ptrs", "OnDeletion", "OnUpdate"}));
    EXPECT_EQ(n->get_Property(1u)->get_I_Unknown().get(), static_cast<I_Unknown*>(keys.get()));

    auto bin = Create_Binary_Link_Properties(nullptr, nullptr, 1, 0, kOnDelete_Default, kStorage_RAM,
                                             kLinkStorage_System);
    EXPECT_EQ(Names(bin), (std::vector<std::string>{"LeftTable", "RightTable", "LeftType", "RightType",
                                                     "OnDeletion", "StorageType", "StorageKind"}));
    EXPECT_EQ(bin->get_Property(u"StorageType")->get_Long(), 2);
    EXPECT_EQ(bin->get_Property(u"StorageKind")->get_Long(), 1);
}

TEST(NamedProperties, FixedNames) {
    struct Case {
        smart_ptr<I_Property> p;
        const char* name;
    } cases[] = {
        {smart_ptr<I_Property>(new Prop_FieldDelimiter("x")), "FieldDelimiter"},
        {smart_ptr<I_Property>(new Prop_RecordDelimiter(u"x")), "RecordDelimiter"},
        {smart_ptr<I_Property>(new Prop_MaxRecordsToImport(5)), "MaxRecordsToImport"},
        {smart_ptr<I_Property>(new Prop_LocaleName(u"de")), "LocaleName"},
        {smart_ptr<I_Property>(new Prop_LinkName(String(u"l"))), "LINK_NAME"},
        {smart_ptr<I_Property>(new Prop_SegmentSize(1)), "segmentSize"},
        {smart_ptr<I_Property>(new Prop_ArrayItemCount(1)), "arrayitemcount"},
        {smart_ptr<I_Property>(new Prop_ArrayItemType(1)), "arrayitemtype"},
        {smart_ptr<I_Property>(new Prop_Precision(1)), "Precision"},
        {smart_ptr<I_Property>(new Prop_Scale(1)), "Scale"},
        {smart_ptr<I_Property>(new Prop_IndexType(kIndexType_Hash)), "IndexType"},
        {smart_ptr<I_Property>(new Prop_Target(nullptr)), "Target"},
        {smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>())), "PrimaryKey"},
        {smart_ptr<I_Property>(new Prop_Unique(smart_ptr<FieldArray>())), "Unique"},
        {smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>())), "Index"},
        {smart_ptr<I_Property>(new Prop_EnumType(nullptr)), "EnumType"},
    };
    for (auto& c : cases) EXPECT_EQ(Utf8(c.p->get_Name()), c.name);
}

// Records what a property writes to a packet; reads back from the same list.
class RecordingPacket : public I_PacketSnd, public I_PacketRcv {
  public:
    std::vector<std::string> items;
    size_t next = 0;

    void Send() override {}
    void BeginPacket(u64, u32, u16) override {}
    void put_Converter(I_Converter*) override {}
    I_Converter* get_Converter() const override { return nullptr; }
    bool get_IsSingleByte() const override { return false; }
    void put_ItemCount(u16) override {}
    u16 get_ItemCount() const override { return 0; }
    u64 get_ObjectID() const override { return 0; }
    u16 get_Protocol() const override { return 0; }
    u32 get_Command() const override { return 0; }
    I_OStream* get_Stream() const override { return nullptr; }
    void put_BinaryParam(const void*, u32) override { items.push_back("bin"); }
    void put_BoolParam(bool v) override { items.push_back(std::string("bool:") + (v ? "1" : "0")); }
    void put_ByteParam(u8) override { items.push_back("byte"); }
    void put_CharParam(i8) override { items.push_back("char"); }
    void put_UCharParam(char16_t) override { items.push_back("uchar"); }
    void put_ShortParam(i16) override { items.push_back("short"); }
    void put_UShortParam(u16 v) override { items.push_back("ushort:" + std::to_string(v)); }
    void put_LongParam(i32 v) override { items.push_back("long:" + std::to_string(v)); }
    void put_ULongParam(u32) override { items.push_back("ulong"); }
    void put_RemoteIDParam(u64) override {}
    void put_FloatParam(float) override {}
    void put_DoubleParam(double) override {}
    void put_LLongParam(i64) override {}
    void put_ULLongParam(u64) override {}
    void put_StringParam(const String& s) override { items.push_back("string:" + Utf8(s)); }
    void put_CharStrParam(const char*, i32) override {}
    void put_UCharStrParam(const char16_t*, i32) override {}

    u32 get_Length() const override { return 0; }
    void SavePosition() override {}
    void RestorePosition() override {}
    void Receive() override {}
    u16 get_ItemCountRcv() const { return 0; }
    void get_BinaryParam(void*, u32) override {}
    bool get_BoolParam() override { return items[next++] == "bool:1"; }
    u8 get_ByteParam() override { return 0; }
    i8 get_CharParam() override { return 0; }
    char16_t get_UCharParam() override { return 0; }
    i16 get_ShortParam() override { return 0; }
    u16 get_UShortParam() override { return 0; }
    i32 get_LongParam() override { return std::stoi(items[next++].substr(5)); }
    u32 get_ULongParam() override { return 0; }
    u64 get_RemoteIDParam() override { return 0; }
    float get_FloatParam() override { return 0; }
    double get_DoubleParam() override { return 0; }
    i64 get_LLongParam() override { return 0; }
    u64 get_ULLongParam() override { return 0; }
    void get_StringParam(String& s) override { s = items[next++].substr(7).c_str(); }
    void get_CharStrParam(char*) override {}
    void get_UCharStrParam(char16_t*) override {}
    char16_t* get_NewUCharStrParam() override { return nullptr; }
    void get_SingleByteStringParam(String&) override {}
    char* get_NewCharStrParam() override { return nullptr; }
    i32 get_ZeroParam() override { return 0; }
    const String& get_EmptyStringParam() override { return String::sEmpty(); }
};

TEST(TypedProperties, Serialisation) {
    RecordingPacket packet;
    smart_ptr<PropertyBoolean> b(new PropertyBoolean(u"b", true));
    smart_ptr<PropertyLong> l(new PropertyLong(u"l", -42));
    smart_ptr<PropertyString> s(new PropertyString(u"s", String(u"text")));
    smart_ptr<PropertyIUnknown> u(new PropertyIUnknown(u"u"));
    smart_ptr<PropertyCollection> c(new PropertyCollection(u"c"));
    b->To(&packet, false);
    l->To(&packet, false);
    s->To(&packet, false);
    u->To(&packet, false);
    c->To(&packet, false);
    EXPECT_EQ(packet.items, (std::vector<std::string>{"bool:1", "long:-42", "string:text", "ushort:3"}));
    EXPECT_NE(b->QueryInterface(iid::I_Serializable), nullptr);
    EXPECT_EQ(c->QueryInterface(iid::I_Serializable), nullptr);

    smart_ptr<PropertyBoolean> b2(new PropertyBoolean(u"b"));
    smart_ptr<PropertyLong> l2(new PropertyLong(u"l"));
    smart_ptr<PropertyString> s2(new PropertyString(u"s"));
    b2->From(&packet);
    l2->From(&packet);
    s2->From(&packet);
    EXPECT_TRUE(b2->get_Boolean());
    EXPECT_EQ(l2->get_Long(), -42);
    EXPECT_EQ(Utf8(s2->get_String()), "text");
}

}  // namespace
}  // namespace brik
