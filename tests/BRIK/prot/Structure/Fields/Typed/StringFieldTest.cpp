// String fields: the maximum length, values per record in UTF-16 or a storage encoding cut at whole
// characters, the words flag and its index style, the index kinds and the text searches.
#include <gtest/gtest.h>

#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/VarCharStorage.h"
#include "TypedFieldKit.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace string_fields {

std::vector<REC_ID> Items(const smart_ptr<I_RowSet>& rows) {
    std::vector<REC_ID> out;
    if (!rows) return out;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

class StringFields : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }
    template <class F = ZString>
    smart_ptr<Schemed<F>> Make(u32 type, u16 flags, smart_ptr<I_PropertyContainer> props = nullptr,
                               const char* name = "s") {
        smart_ptr<Schemed<F>> f(new Schemed<F>(name, schema));
        return MakeTyped(f, *t.table, type, flags, props);
    }
    static smart_ptr<I_Value> Text(const char* text, int maxChars = 40) {
        smart_ptr<I_Value> v(internal::CreateValue_String(0, maxChars, nullptr, false));
        v->put_String(String(text));
        return v;
    }
    // Adds one record per text; nullptr is NULL.
    void Fill(Field_Imp& f, std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            AddThroughBuffer(*t.table, [&] {
                if (text) f.get_Value(kForAdd)->put_String(String(text));
                else f.put_IsNull(true, kForAdd);
            });
    }
    std::string Read(Field_Imp& f, REC_ID r) {
        f.LoadValue(r);
        return f.get_IsNull() ? std::string("<NULL>") : Utf8(f.get_Value()->get_String());
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(StringFields, MaximumLengthsFromTheCreationProperties) {
    EXPECT_EQ(Make(kTypeString, 0)->get_MaxLength(), 20u);
    EXPECT_EQ(Make(kTypeString, 0, Props({{u"maxlen", 300}}), "a")->get_MaxLength(), 300u);
    EXPECT_EQ(Make<ZVarChar>(kTypeVarChar, 0, Props({{u"maxlen", 5000}}), "v")->get_MaxLength(), 2044u);
    auto s = Make(kTypeString, 0, Props({{u"maxlen", 7}}), "b");
    smart_ptr<I_PropertyContainer> props = static_cast<Field_Imp*>(s.get())->get_Properties();
    EXPECT_EQ(props->get_Property(u"maxlen")->get_Long(), 7);
    EXPECT_EQ(s->get_FlagsAlwaysOFF(), 0x0040u);
}

TEST_F(StringFields, ValuesPerRecordInUtf16) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 5}}));
    Fill(*s, {"abc", nullptr, "", "abcdefgh", "ёжик"});
    EXPECT_EQ(Read(*s, 1), "abc");
    EXPECT_EQ(Read(*s, 2), "<NULL>");
    EXPECT_EQ(Read(*s, 4), "abcde");
    EXPECT_EQ(Read(*s, 5), "ёжик");
    EXPECT_FALSE(s->get_IsSingleByte());
    EXPECT_EQ(s->get_StorageValue(), nullptr);
}

TEST_F(StringFields, StorageEncodingCutsOnlyWholeCharacters) {
    struct Row {
        u32 maxLength;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {4, "ёжик", "ёж"},   {4, "aёжик", "aё"}, {5, "a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80"},
        {4, "a\xF0\x9F\x98\x80", "a"}, {3, "abc", "abc"},  {3, "", ""},
    };
    u32 i = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string name = "u" + std::to_string(i++);
        auto s = Make(kTypeString, 1, Props({{u"maxlen", static_cast<i32>(row.maxLength)}}), name.c_str());
        s->put_StorageEncoding("UTF-8");
        ASSERT_NE(s->get_StorageValue(), nullptr);
        EXPECT_TRUE(s->get_StorageValue()->get_IsSingleByte());
        EXPECT_EQ(s->get_StorageValue()->get_Allocated(), row.maxLength + 1);
        const REC_ID r = t.table->get_TableStorage()->get_PhysicalRecordCount() + 1;
        Fill(*s, {row.text});
        EXPECT_EQ(Read(*s, r), row.expected);
        t.table->get_RecordPtr()->RemoveField(s.get());
    }
    auto n = Make(kTypeString, 1, nullptr, "n");
    n->put_StorageEncoding("UTF-8");
    const REC_ID r = t.table->get_TableStorage()->get_PhysicalRecordCount() + 1;
    Fill(*n, {nullptr, "x"});
    EXPECT_EQ(Read(*n, r), "<NULL>");
    EXPECT_EQ(Read(*n, r + 1), "x");
}

TEST_F(StringFields, EncodingsOfWideUnitsEndAtAZeroUnit) {
    // UTF-32 and UTF-16 with a byte order mark hold zero bytes inside their characters; a slot
    // holds max + 1 bytes, so a field of 8 keeps two UTF-32 characters.
    u32 i = 0;
    for (const char* encoding : {"UTF-32LE", "UTF-32BE"}) {
        SCOPED_TRACE(encoding);
        const std::string name = "w" + std::to_string(i++);
        auto s = Make(kTypeString, 1, Props({{u"maxlen", 8}}), name.c_str());
        s->put_StorageEncoding(encoding);
        ASSERT_NE(s->get_StorageValue(), nullptr);
        const REC_ID r = t.table->get_TableStorage()->get_PhysicalRecordCount() + 1;
        Fill(*s, {"A\xC3\xA9", "", "A", "ABCDE"});
        EXPECT_EQ(Read(*s, r), "A\xC3\xA9");
        EXPECT_EQ(Read(*s, r + 1), "");
        EXPECT_EQ(Read(*s, r + 2), "A");
        EXPECT_EQ(Read(*s, r + 3), "AB");
        t.table->get_RecordPtr()->RemoveField(s.get());
    }
    auto u = Make(kTypeString, 1, Props({{u"maxlen", 8}}), "w2");
    u->put_StorageEncoding("UCS-2");
    ASSERT_NE(u->get_StorageValue(), nullptr);
    const REC_ID r = t.table->get_TableStorage()->get_PhysicalRecordCount() + 1;
    Fill(*u, {"A\xC3\xA9", ""});
    EXPECT_EQ(Read(*u, r), "A\xC3\xA9");
    EXPECT_EQ(Read(*u, r + 1), "");
}

TEST_F(StringFields, IndexKinds) {
    struct Row {
        u16 flags;
        bool force;
        u32 kind;
    };
    const Row rows[] = {
        {0x0002, false, 4}, {0x0006, false, 5}, {0x0006, true, 4},
        {0x0202, false, 6}, {0x0206, false, 7}, {0x0206, true, 6},
    };
    u32 i = 0;
    for (const Row& row : rows) {
        const std::string name = "k" + std::to_string(i++);
        auto s = Make(kTypeString, row.flags, nullptr, name.c_str());
        EXPECT_EQ(s->GetIndexKind(row.force), row.kind) << row.flags << " " << row.force;
    }
}

TEST_F(StringFields, WordsFlagChangesOnceAndItsStyleHoldsByWords) {
    auto s = Make(kTypeString, 0);
    const u64 before = schema->get_ChangeCount();
    s->put_IndexByWords(true);
    const u64 once = schema->get_ChangeCount();
    s->put_IndexByWords(true);
    EXPECT_EQ(once, before + 1);
    EXPECT_EQ(schema->get_ChangeCount(), once);
    EXPECT_TRUE(s->get_IndexByWords());
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(s->get_ItemID(), 77, &found), 1u);
    I_IndexStyle* style = static_cast<Field_Imp*>(s.get())->get_IndexStyle();
    ASSERT_NE(style, nullptr);
    auto* options = QueryInterfaceAs<I_PropertyContainer>(style, iid::I_PropertyContainer);
    ASSERT_TRUE(options->get_Property(u"bywords"));
    EXPECT_TRUE(options->get_Property(u"bywords")->get_Boolean());
    EXPECT_EQ(t.db->stylesMade, 1u);

    s->put_IndexByWords(false);
    EXPECT_FALSE(options->get_Property(u"bywords"));
    EXPECT_EQ(schema->GetIntProperty(s->get_ItemID(), 77, &found), 0u);

    schema->put_IsReadOnly(true);
    try {
        s->put_IndexByWords(true);
        ADD_FAILURE() << "no error";
    } catch (xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    EXPECT_FALSE(s->get_IndexByWords());
}

TEST_F(StringFields, TemporaryStyleIsNamedByTableAndField) {
    auto s = Make(kTypeString, 0);
    I_IndexStyle* style = static_cast<Field_Imp*>(s.get())->get_IndexStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->get_IsTemporary());
    EXPECT_EQ(Utf8(style->get_Name()), "_tmp_3_" + std::to_string(s->get_ID()));
    EXPECT_EQ(static_cast<Field_Imp*>(s.get())->get_IndexStyle(), style);  // made once
}

TEST_F(StringFields, SplitToWordsNeedsAnIndex) {
    auto s = Make(kTypeString, 0);
    EXPECT_EQ(Utf8(s->SplitToWords(String("two words"))), "");
}

TEST_F(StringFields, TextSearchesByScan) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 10}}));
    Fill(*s, {"apple", "pineapple", nullptr, "apricot", "grape"});
    EXPECT_EQ(Items(s->FindStartsWith(Text("ap").get(), nullptr)), (std::vector<REC_ID>{1, 4}));
    EXPECT_EQ(Items(s->FindEndsWith(Text("ple").get(), nullptr)), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(Items(s->FindContains(Text("ap").get(), nullptr)), (std::vector<REC_ID>{1, 2, 4, 5}));
    smart_ptr<I_RowSet> none = s->FindContains(Text("zz").get(), nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get_IsEmpty());
    // A value of another kind is no pattern for a scan.
    smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 0));
    EXPECT_FALSE(s->FindStartsWith(number.get(), nullptr));
    // Longer text than the field holds matches nothing; a long value holding short text still does.
    EXPECT_FALSE(s->FindStartsWith(Text("appleapplepie").get(), nullptr));
    EXPECT_EQ(Items(s->FindStartsWith(Text("gr", 500).get(), nullptr)), (std::vector<REC_ID>{5}));
}

TEST_F(StringFields, SchemaFlagsKeepTheBasesFlags) {
    auto s = Make(kTypeString, 0x0001, Props({{u"maxlen", 10}}));
    s->StoreSchemaFlags();
    smart_ptr<Schemed<ZString>> again(new Schemed<ZString>("s", schema, s->get_ItemID()));
    u16 flags = 0;
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    again->ReadSchemaFlags(flags, props.get());
    EXPECT_EQ(flags, 0x0001u);
}

TEST_F(StringFields, PrefixLikeIsTheStartsWithSearch) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 10}}));
    Fill(*s, {"apple", "Apricot", nullptr, "pineapple", "ap_x"});
    for (u32 preference : {0u, 1u}) {
        EXPECT_EQ(Items(s->FindLike(Text("ap%"), u'\\', nullptr, preference)),
                  Items(s->FindStartsWith(Text("ap").get(), nullptr)));
        // Both case modes take the field's collator, as the starts-with search does.
        EXPECT_EQ(Items(s->FindILike(Text("Ap%"), u'\\', nullptr, preference)),
                  Items(s->FindStartsWith(Text("Ap").get(), nullptr)));
        // More characters than the field holds: nothing starts with them.
        EXPECT_TRUE(Items(s->FindLike(Text("appleapplepie%"), u'\\', nullptr, preference)).empty());
        // With "_" the pattern is no prefix: the LIKE predicate answers.
        EXPECT_EQ(Items(s->FindLike(Text("ap_x"), u'\\', nullptr, preference)), (std::vector<REC_ID>{5}));
    }
}

TEST_F(StringFields, TextSearchesThroughTheIndex) {
    auto s = Make(kTypeString, 0x0002, Props({{u"maxlen", 10}}));
    Fill(*s, {"apple", "pineapple", "apricot"});
    auto* storage = dynamic_cast<FldStorage*>(s->get_FldStorage());
    // The record buffer does not keep indexes up to date yet: the index is built from the values.
    storage->Reindex();
    ASSERT_NE(storage->get_Index(), nullptr);
    const long long scans = s->get_Statistics().Get(1);
    smart_ptr<I_RowSet> none = s->FindContains(Text("zz").get(), nullptr);
    ASSERT_TRUE(none);  // an empty set, not null
    EXPECT_TRUE(none->get_IsEmpty());
    EXPECT_EQ(Items(s->FindStartsWith(Text("ap", 500).get(), nullptr)), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(s->get_Statistics().Get(1), scans);
}

TEST_F(StringFields, MaxLengthRewritesTheSlots) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 8}}));
    Fill(*s, {"abcdefgh", nullptr, "xy"});
    EXPECT_TRUE(s->put_MaxLength(3));
    EXPECT_EQ(s->get_MaxLength(), 3u);
    EXPECT_EQ(Read(*s, 1), "abc");
    EXPECT_EQ(Read(*s, 2), "<NULL>");
    EXPECT_EQ(Read(*s, 3), "xy");
    EXPECT_TRUE(s->put_MaxLength(12));
    Fill(*s, {"abcdefghijkl"});
    EXPECT_EQ(Read(*s, 4), "abcdefghijkl");
    EXPECT_EQ(Read(*s, 1), "abc");
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(s->get_ItemID(), 81, &found), 12u);
}

TEST_F(StringFields, SchemaAttributesAreCheckedAtLoad) {
    auto s = Make(kTypeString, 0, Props({{u"maxlen", 30}}));
    s->StoreSchemaFlags();
    s->StoreSchemaAttributes();
    EXPECT_NO_THROW(s->VerifySchemaAttributes());
    u16 flags = 0;
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    s->ReadSchemaFlags(flags, props.get());
    EXPECT_EQ(props->get_Property(u"maxlen")->get_Long(), 30);
    EXPECT_EQ(flags & kFldIndexByWords, 0);

    schema->PutIntProperty(s.get(), 81, 31, true);
    try {
        s->VerifySchemaAttributes();
        ADD_FAILURE() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
        EXPECT_EQ(MessageOf(e), "Field \"s\", attribute \"MaxLength\" is not matched with schema-stored attribute.");
    }
    schema->PutIntProperty(s.get(), 81, 30, true);
    schema->PutIntProperty(s.get(), 77, 1, true);
    EXPECT_THROW(s->VerifySchemaAttributes(), xFieldError);
    s->ReadSchemaFlags(flags, nullptr);
    EXPECT_EQ(flags & kFldIndexByWords, kFldIndexByWords);
}

TEST_F(StringFields, StoredStyleComesBackForAnIndexedField) {
    auto s = Make(kTypeString, 0x0002);
    smart_ptr<I_IndexStyle> style = t.db->CreateIndexStyle(String("words"), false);
    s->put_IndexStyle(style.get());
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(s->get_ItemID(), 72, &found), style->get_ID());
    s->put_StorageEncoding("UTF-8");
    s->StoreSchemaAttributes();

    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "t2", 4);
    smart_ptr<Schemed<ZString>> again(new Schemed<ZString>("s", schema, s->get_ItemID()));
    MakeTyped(again, *other, kTypeString, 0x0002);
    again->LoadSchemaAttributes();
    EXPECT_EQ(static_cast<Field_Imp*>(again.get())->get_IndexStyle(), style.get());
    EXPECT_EQ(Utf8(again->get_StorageEncoding()), Utf8(s->get_StorageEncoding()));
    ASSERT_NE(again->get_StorageValue(), nullptr);
    EXPECT_TRUE(again->get_StorageValue()->get_IsSingleByte());

    // A temporary style is stored as none.
    s->put_IndexStyle(t.db->CreateIndexStyle(String("tmp"), true).get());
    EXPECT_EQ(schema->GetIntProperty(s->get_ItemID(), 72, &found), 0u);
}

// A clone reads its source's records: without the source's length, language and storage encoding
// it would decode the stored bytes wrongly.
TEST_F(StringFields, CloneTakesLengthLanguageAndEncodingOfItsSource) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 7}}));
    s->put_LocaleName("de");
    s->put_StorageEncoding("UTF-8");
    Fill(*s, {"abc", "ёж", nullptr});
    ClonedOn<ZString> clone(*t.other, *s);
    EXPECT_TRUE(clone->get_IsClone());
    EXPECT_EQ(clone->get_MaxLength(), 7u);
    EXPECT_STREQ(clone->get_LocaleName(), "de");
    EXPECT_EQ(Utf8(clone->get_StorageEncoding()), Utf8(s->get_StorageEncoding()));
    EXPECT_EQ(Read(*clone.field, 1), "abc");
    EXPECT_EQ(Read(*clone.field, 2), "ёж");
    EXPECT_EQ(Read(*clone.field, 3), "<NULL>");
}

// A conversion target gets the class's own storage and the language steps of creation.
TEST_F(StringFields, ConversionTargetsKeepTheirClassStorageAndLanguage) {
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    props->Add(smart_ptr<I_Property>(new PropertyLong(u"maxlen", 30)));
    props->Add(smart_ptr<I_Property>(new PropertyString(u"LocaleName", String("fr"))));
    smart_ptr<ZVarChar> v(new ZVarChar(String("v")));
    v->FinishConvert(t.table.get(), kTypeVarChar, 1, smart_ptr<I_PropertyContainer>(props.get()));
    EXPECT_EQ(v->get_ID(), 0xFFFFu);
    EXPECT_NE(dynamic_cast<VarCharStorage*>(v->get_FldStorage()), nullptr);
    EXPECT_EQ(v->get_MaxLength(), 30u);
    EXPECT_STREQ(v->get_LocaleName(), "fr");
    smart_ptr<ZString> s(new ZString(String("s")));
    s->FinishConvert(t.table.get(), kTypeString, 1, nullptr);
    // Without a locale of its own the target follows the table's settings.
    EXPECT_STREQ(s->get_LocaleName(), t.table->get_LocaleName());
}
// A search without an index reads each record the way the field reads it: through the storage
// encoding, and from the var-char file for a VarChar field.
TEST_F(StringFields, ScansReadTheRecordsAsTheFieldDoes) {
    auto s = Make(kTypeString, 1, Props({{u"maxlen", 10}}));
    s->put_StorageEncoding("UTF-8");
    Fill(*s, {"abc", "ёж", nullptr, "ёж"});
    EXPECT_EQ(Items(s->FindValue(Text("ёж"), nullptr, 0)), (std::vector<REC_ID>{2, 4}));
    auto v = Make<ZVarChar>(kTypeVarChar, 1, Props({{u"maxlen", 100}}), "v");
    Fill(*v, {"x", "y", "x", nullptr});
    EXPECT_EQ(Items(v->FindValue(Text("x"), nullptr, 0)), (std::vector<REC_ID>{5, 7}));
}

// Index keys under a storage encoding keep the collation's order (ü before z), the order the index's
// self-check expects, and every value is found through the index.
TEST_F(StringFields, IndexUnderAStorageEncodingKeepsCollationOrder) {
    for (const char* encoding : {"UTF-16", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        auto s = Make(kTypeString, 1, Props({{u"maxlen", 30}}), encoding);
        s->put_StorageEncoding(encoding);
        s->SetIndexedFlag(true);
        const char* texts[] = {"abcfieldzelora", "abcfielda", "abcfieldüzelora", "abcfieldü"};
        for (int i = 0; i < 300; ++i) {
            t.table->SetBlank(kForAdd);
            s->get_Value(kForAdd)->put_String(String(texts[i % 4]));
            t.table->AddRecord();
        }
        String report;
        smart_ptr<String_Stream> stream(new String_Stream(&report));
        EXPECT_TRUE(s->DiagnoseIndex(stream.get(), 4)) << Utf8(report).substr(0, 2000);
        for (const char* text : texts) EXPECT_EQ(Items(s->FindValue(Text(text), nullptr, 0)).size(), 75u) << text;
    }
}

}  // namespace string_fields
}  // namespace brik::test
