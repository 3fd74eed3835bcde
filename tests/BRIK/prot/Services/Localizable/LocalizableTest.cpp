#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "LocalizableFakes.h"
#include "Localization/Localization.h"
#include "Services/Localizable/Localizable_Sys.h"
#include "Threads/TLS_Pooled_Var.h"

using namespace brik;
using namespace brik::test;

namespace {

// ICU attribute values.
constexpr i32 kPrimary = 0;
constexpr i32 kSecondary = 1;
constexpr i32 kTertiary = 2;
constexpr i32 kOn = 17;
constexpr i32 kUpperFirst = 25;

std::u16string Units(const String& s) {
    return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length()));
}

i32 Cmp(I_Localizable& l, const char16_t* a, const char16_t* b) {
    i32 error = 0;
    return l.get_Collator()->Compare(a, -1, b, -1, error);
}

// database -> table -> field, all schema objects of one schema.
struct Tree {
    smart_ptr<FakeSchema> schema{new FakeSchema()};
    smart_ptr<SchemaNode> db{new SchemaNode(schema.get(), true)};
    smart_ptr<SchemaNode> table{new SchemaNode(schema.get(), false)};
    smart_ptr<SchemaNode> field{new SchemaNode(schema.get(), false)};
    Tree() {
        table->put_Parent(db.get(), false);
        field->put_Parent(table.get(), false);
    }
};

std::u16string StrProp(FakeSchema& s, I_SchemaStorable* o, i32 p) {
    auto it = s.strings.find(std::make_pair(o, p));
    return it == s.strings.end() ? u"<none>" : it->second;
}
i64 IntProp(FakeSchema& s, I_SchemaStorable* o, i32 p) {
    auto it = s.ints.find(std::make_pair(o, p));
    return it == s.ints.end() ? -1 : static_cast<i64>(it->second);
}

}  // namespace

TEST(Localizable, ChildrenInheritAndFollowTheParentsLocale) {
    Tree t;
    EXPECT_STREQ(t.field->get_LocaleName(), "en_US");
    EXPECT_FALSE(t.field->get_HasOwnLocale());
    EXPECT_EQ(t.field->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(Cmp(*t.field, u"\u00E4", u"z"), -1);

    t.db->put_LocaleName("sv_SE");
    EXPECT_STREQ(t.field->get_LocaleName(), "sv_SE");
    EXPECT_EQ(Cmp(*t.field, u"\u00E4", u"z"), 1);
    EXPECT_EQ(t.field->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(t.table->localeChanges, 1);
    EXPECT_EQ(t.field->localeChanges, 1);
    EXPECT_EQ(t.db->localeChanges, 1);
    EXPECT_EQ(t.field->get_Parent().get(), static_cast<I_Localizable*>(t.table.get()));
}

TEST(Localizable, TableStrengthSurvivesTheDatabasesLocaleChange) {
    Tree t;
    t.table->put_CollationAttribute(kStrength, kPrimary);
    EXPECT_TRUE(t.table->get_HasOwnCollationAttribute(kStrength));
    EXPECT_FALSE(t.table->get_HasOwnCollationAttribute(kCaseFirst));
    EXPECT_NE(t.table->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(t.field->get_Collator(), t.table->get_Collator());
    EXPECT_EQ(Cmp(*t.field, u"a", u"A"), 0);

    t.db->put_LocaleName("sv_SE");
    EXPECT_EQ(t.table->get_CollationAttribute(kStrength), kPrimary);
    EXPECT_EQ(t.field->get_Collator(), t.table->get_Collator());
    EXPECT_EQ(Cmp(*t.field, u"a", u"A"), 0);
    // The table's own collator follows the new locale too.
    EXPECT_STREQ(t.table->get_LocaleName(), "sv_SE");
    EXPECT_EQ(Cmp(*t.table, u"\u00E4", u"z"), 1);
}

TEST(Localizable, AttributeChangesFlowDownExceptWhereOwned) {
    Tree t;
    t.field->put_CollationAttribute(kStrength, kTertiary);
    int fieldBefore = t.field->localeChanges;
    t.db->put_CollationAttribute(kStrength, kSecondary);
    EXPECT_EQ(t.table->get_CollationAttribute(kStrength), kSecondary);
    EXPECT_EQ(t.field->get_CollationAttribute(kStrength), kTertiary);
    EXPECT_EQ(t.field->localeChanges, fieldBefore);  // owns it: not reached

    t.db->put_CollationAttribute(kCaseFirst, kUpperFirst);
    EXPECT_EQ(t.field->get_CollationAttribute(kCaseFirst), kUpperFirst);
    EXPECT_EQ(t.field->localeChanges, fieldBefore + 1);
}

TEST(Localizable, RootOwnsEveryAttribute) {
    Tree t;
    for (i32 a = 0; a < kCollationAttributeCount; ++a) {
        EXPECT_TRUE(t.db->get_HasOwnCollationAttribute(a)) << a;
        EXPECT_FALSE(t.field->get_HasOwnCollationAttribute(a)) << a;
    }
    EXPECT_TRUE(t.db->get_HasOwnSettings());
    EXPECT_FALSE(t.field->get_HasOwnSettings());
}

TEST(Localizable, AttributeSettingsSurviveALocaleChange) {
    Tree t;
    t.db->put_CollationAttribute(kNumericCollation, kOn);
    t.db->put_LocaleName("de_DE");
    EXPECT_EQ(t.db->get_CollationAttribute(kNumericCollation), kOn);
    EXPECT_EQ(Cmp(*t.field, u"a10", u"a9"), 1);
}

TEST(Localizable, EmptyLocaleNameReturnsToTheParent) {
    Tree t;
    t.table->put_LocaleName("fr_FR");
    EXPECT_TRUE(t.table->get_HasOwnLocale());
    EXPECT_STREQ(t.field->get_LocaleName(), "fr_FR");
    t.table->put_LocaleName("");
    EXPECT_FALSE(t.table->get_HasOwnLocale());
    EXPECT_STREQ(t.table->get_LocaleName(), "en_US");
    EXPECT_EQ(t.table->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(t.field->get_Collator(), t.db->get_Collator());
    t.db->put_LocaleName(static_cast<const char*>(nullptr));
    EXPECT_STREQ(t.db->get_LocaleName(), "en_US");
    EXPECT_TRUE(t.db->get_HasOwnLocale());
}

TEST(Localizable, BadAttributeOrValueIsRefusedAndChangesNothing) {
    Tree t;
    EXPECT_THROW(t.table->put_CollationAttribute(42, 0), xFeatureError);
    EXPECT_EQ(t.table->get_CollationAttribute(42), -1);
    EXPECT_THROW(t.table->put_CollationAttribute(kStrength, 12345), xFeatureError);
    EXPECT_FALSE(t.table->get_HasOwnCollationAttributes());
    EXPECT_EQ(t.table->get_Collator(), t.db->get_Collator());
    EXPECT_TRUE(t.schema->ints.empty());
}

TEST(Localizable, UseParentCollationAttribute) {
    Tree t;
    t.table->put_CollationAttribute(kStrength, kPrimary);
    t.table->put_CollationAttribute(kCaseFirst, kUpperFirst);
    EXPECT_EQ(IntProp(*t.schema, t.table.get(), kPropFirstCollationAttribute + kStrength) >= 0,
              true);

    t.table->UseParentCollationAttribute(kStrength);
    EXPECT_FALSE(t.table->get_HasOwnCollationAttribute(kStrength));
    EXPECT_EQ(t.table->get_CollationAttribute(kStrength), kTertiary);
    EXPECT_EQ(IntProp(*t.schema, t.table.get(), kPropFirstCollationAttribute + kStrength), -1);
    EXPECT_NE(t.table->get_Collator(), t.db->get_Collator());

    t.table->UseParentCollationAttribute(kCaseFirst);
    EXPECT_FALSE(t.table->get_HasOwnCollationAttributes());
    EXPECT_EQ(t.table->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(t.field->get_Collator(), t.db->get_Collator());

    // A root has nothing to go back to.
    t.db->UseParentCollationAttribute(kStrength);
    EXPECT_TRUE(t.db->get_HasOwnCollationAttribute(kStrength));
}

TEST(Localizable, OwnLocaleKeepsItsCollatorWhenTheLastAttributeGoesBack) {
    Tree t;
    t.table->put_LocaleName("de_DE");
    t.table->put_CollationAttribute(kStrength, kPrimary);
    t.table->UseParentCollationAttribute(kStrength);
    EXPECT_TRUE(t.table->get_HasOwnLocale());
    EXPECT_NE(t.table->get_Collator(), t.db->get_Collator());
    EXPECT_EQ(t.table->get_CollationAttribute(kStrength), kTertiary);
    t.table = nullptr;  // frees its own collator once (ASan checks)
}

TEST(Localizable, SettingsArePersistedAndCheckedAgainstAReadOnlySchema) {
    Tree t;
    t.table->put_LocaleName("de_DE");
    EXPECT_EQ(StrProp(*t.schema, t.table.get(), kPropLocaleName), u"de_DE");
    t.table->put_CollationAttribute(kStrength, kPrimary);
    EXPECT_EQ(IntProp(*t.schema, t.table.get(), kPropFirstCollationAttribute + kStrength), 0u);

    t.schema->readOnly = true;
    try {
        t.table->put_LocaleName("fr_FR");
        FAIL() << "no exception";
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    EXPECT_STREQ(t.table->get_LocaleName(), "de_DE");
    EXPECT_THROW(t.table->put_CollationAttribute(kStrength, kSecondary), xDBError);
    EXPECT_EQ(t.table->get_CollationAttribute(kStrength), kPrimary);

    // While loading nothing is checked or written.
    t.table->loading = true;
    t.table->put_LocaleName("it_IT");
    EXPECT_STREQ(t.table->get_LocaleName(), "it_IT");
    EXPECT_EQ(StrProp(*t.schema, t.table.get(), kPropLocaleName), u"de_DE");
}

TEST(Localizable, StoreAndLoadSettings) {
    Tree t;
    t.table->put_LocaleName("de_DE");
    t.table->put_CollationAttribute(kStrength, kSecondary);
    t.table->put_CollationAttribute(kCaseFirst, kUpperFirst);
    t.table->put_StorageEncoding("ISO-8859-1");
    t.schema->strings.clear();
    t.schema->ints.clear();
    t.table->StoreSettings(t.table.get());
    EXPECT_EQ(StrProp(*t.schema, t.table.get(), kPropLocaleName), u"de_DE");
    EXPECT_EQ(StrProp(*t.schema, t.table.get(), kPropStorageEncoding), u"ISO-8859-1");
    EXPECT_EQ(t.schema->ints.size(), 2u);

    // A second table reads the first one's record.
    smart_ptr<SchemaNode> copy(new SchemaNode(t.schema.get(), false));
    copy->put_Parent(t.db.get(), false);
    copy->loading = true;
    copy->LoadSettings(t.table.get());
    copy->loading = false;
    EXPECT_STREQ(copy->get_LocaleName(), "de_DE");
    EXPECT_EQ(Units(copy->get_StorageEncoding()), u"ISO-8859-1");
    EXPECT_EQ(copy->get_CollationAttribute(kStrength), kSecondary);
    EXPECT_EQ(copy->get_CollationAttribute(kCaseFirst), kUpperFirst);
    EXPECT_FALSE(copy->get_HasOwnCollationAttribute(kNumericCollation));
}

TEST(Localizable, StoreWritesAttributesInFlagBitOrder) {
    Tree t;
    t.table->put_CollationAttribute(kStrength, kSecondary);   // 0x80
    t.table->put_CollationAttribute(kFrenchCollation, kOn);   // 0x08
    t.table->put_CollationAttribute(kAlternateHandling, 20);  // 0x01, shifted
    t.schema->intOrder.clear();
    t.table->StoreSettings(t.table.get());
    std::vector<i32> expected = {kPropFirstCollationAttribute + kAlternateHandling,
                                 kPropFirstCollationAttribute + kFrenchCollation,
                                 kPropFirstCollationAttribute + kStrength};
    EXPECT_EQ(t.schema->intOrder, expected);
    // Nothing of its own but attributes: no locale or storage encoding is written.
    t.schema->strings.clear();
    t.table->StoreSettings(t.table.get());
    EXPECT_TRUE(t.schema->strings.empty());
}

TEST(Localizable, ReturningAnAttributeWhileLoadingKeepsTheStoredProperty) {
    Tree t;
    t.table->put_CollationAttribute(kStrength, kPrimary);
    t.table->loading = true;
    t.table->UseParentCollationAttribute(kStrength);
    EXPECT_FALSE(t.table->get_HasOwnCollationAttributes());
    EXPECT_EQ(t.field->get_Collator(), t.db->get_Collator());  // children never keep a freed one
    EXPECT_EQ(IntProp(*t.schema, t.table.get(), kPropFirstCollationAttribute + kStrength), 0);
}

TEST(Localizable, StorageEncoding) {
    Tree t;
    EXPECT_EQ(Units(t.field->get_StorageEncoding()), u"UTF-16");
    EXPECT_EQ(t.field->get_StorageConverter(), nullptr);
    int base = t.field->storageChanges;  // taking a parent counts as a change

    t.db->put_StorageEncoding("UTF-8");
    EXPECT_TRUE(t.db->get_HasOwnStorageConverter());
    EXPECT_EQ(Units(t.field->get_StorageEncoding()), u"UTF-8");
    EXPECT_EQ(t.field->get_StorageConverter(), t.db->get_StorageConverter());
    EXPECT_EQ(t.field->storageChanges, base + 1);

    // Same type, same encoding: nothing changes.
    I_Converter* before = t.db->get_StorageConverter();
    t.db->put_StorageEncoding("UTF8");
    EXPECT_EQ(t.db->get_StorageConverter(), before);
    EXPECT_EQ(t.field->storageChanges, base + 1);

    // Two single-byte code pages share ICU's type but are different encodings.
    t.db->put_StorageEncoding("ISO-8859-1");
    std::u16string latin1 = Units(t.field->get_StorageEncoding());
    t.db->put_StorageEncoding("ISO-8859-5");
    EXPECT_NE(Units(t.field->get_StorageEncoding()), latin1);
    char out[4];
    t.field->ConvertFromUTF16(u"\u0416", 1, out, 4, t.field->get_StorageConverter());
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xB6);  // Cyrillic Zhe in ISO-8859-5

    t.field->put_StorageEncoding("windows-1252");
    t.db->put_StorageEncoding("UTF-8");
    EXPECT_EQ(Units(t.table->get_StorageEncoding()), u"UTF-8");
    EXPECT_NE(Units(t.field->get_StorageEncoding()), u"UTF-8");
}

TEST(Localizable, Utf16StorageEncodingDependsOnByteSwapping) {
    smart_ptr<PlainNode> plain(new PlainNode(true));
    plain->put_StorageEncoding("utf16");
    EXPECT_EQ(plain->get_StorageConverter(), nullptr);
    EXPECT_EQ(Units(plain->get_StorageEncoding()), u"UTF-16");
    EXPECT_TRUE(plain->get_HasOwnStorageConverter());

    smart_ptr<PlainNode> swapped(new PlainNode(true));
    swapped->needSwap = true;
    swapped->put_StorageEncoding("utf16");
    ASSERT_NE(swapped->get_StorageConverter(), nullptr);
    EXPECT_EQ(Units(swapped->get_StorageEncoding()), u"UTF-16BE");
    swapped->put_StorageEncoding("");
    EXPECT_EQ(swapped->get_StorageConverter(), nullptr);
}

TEST(Localizable, UnknownEncodingIsRefusedAndTheOldOneStays) {
    Tree t;
    t.table->put_IOEncoding("ISO-8859-1");
    String before = t.table->get_IOEncoding();
    try {
        t.table->put_IOEncoding("no-such-encoding-xyz");
        FAIL() << "no exception";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        EXPECT_EQ(Units(e.get_Param(1)), u"Storage encoding no-such-encoding-xyz");
    }
    EXPECT_EQ(Units(t.table->get_IOEncoding()), Units(before));
    EXPECT_THROW(t.table->put_StorageEncoding("no-such-encoding-xyz"), xFeatureError);
    EXPECT_EQ(Units(t.table->get_StorageEncoding()), u"UTF-16");
}

TEST(Localizable, IOEncoding) {
    Tree t;
    EXPECT_EQ(Units(t.field->get_IOEncoding()), u"UTF-16");
    t.db->put_IOEncoding("ISO-8859-1");
    EXPECT_TRUE(t.db->get_HasOwnIOConverter());
    EXPECT_EQ(t.field->get_IOConverter(), t.db->get_IOConverter());
    t.db->put_IOEncoding(String(u"UTF-16"));
    EXPECT_EQ(t.db->get_IOConverter(), nullptr);
    EXPECT_EQ(t.field->get_IOConverter(), nullptr);  // nothing left pointing at the freed one
    EXPECT_FALSE(t.db->get_HasOwnIOConverter());
}

TEST(Localizable, ConversionsChooseTheirConverter) {
    Tree t;
    char bytes[16];
    char16_t units[16];

    // No converter anywhere: the thread's system one (UTF-8).
    char* end = t.field->ConvertFromUTF16(u"\u00E9", 1, bytes, 16, nullptr);
    EXPECT_EQ(end - bytes, 2);
    EXPECT_EQ(*end, 0);

    t.db->put_IOEncoding("ISO-8859-1");
    end = t.field->ConvertFromUTF16(u"\u00E9t\u00E9", -1, bytes, 16, nullptr);
    ASSERT_EQ(end - bytes, 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xE9);

    char16_t* uend = t.field->ConvertToUTF16("\xE9t\xE9", 3, units, 16, nullptr);
    ASSERT_EQ(uend - units, 3);
    EXPECT_EQ(std::u16string(units), u"\u00E9t\u00E9");

    std::unique_ptr<I_Converter> utf8(CreateConverter("UTF-8"));
    uend = t.field->ConvertToUTF16("\xC3\xA9", 2, units, 16, utf8.get());
    ASSERT_EQ(uend - units, 1);
    EXPECT_EQ(units[1], 0);

    // Too small: the whole capacity is answered.
    uend = t.field->ConvertToUTF16("abcdef", 6, units, 3, nullptr);
    EXPECT_EQ(uend, units + 3);
    end = t.field->ConvertFromUTF16(u"abcdef", 6, bytes, 3, nullptr);
    EXPECT_EQ(end, bytes + 3);
    // Exactly full: no room for the zero, the end is answered.
    uend = t.field->ConvertToUTF16("abc", 3, units, 3, nullptr);
    EXPECT_EQ(uend, units + 3);
}

TEST(Localizable, DestroyingAParentGivesChildrenTheirOwnDefaults) {
    Tree t;
    t.db->put_LocaleName("sv_SE");
    t.db->put_StorageEncoding("UTF-8");
    t.table->put_CollationAttribute(kStrength, kPrimary);
    int base = t.field->storageChanges;
    smart_ptr<SchemaNode> field = t.field;
    t.field = nullptr;
    t.table = nullptr;  // the field's parent goes
    EXPECT_FALSE(field->get_Parent());
    EXPECT_TRUE(field->get_HasOwnLocale());
    EXPECT_STREQ(field->get_LocaleName(), "en_US");
    EXPECT_EQ(field->get_StorageConverter(), nullptr);
    EXPECT_EQ(Cmp(*field, u"a", u"A"), -1);
    EXPECT_EQ(field->storageChanges, base + 1);
}

TEST(Localizable, ReparentingAndReset) {
    Tree t;
    smart_ptr<SchemaNode> other(new SchemaNode(t.schema.get(), true));
    other->put_LocaleName("de_DE");
    other->put_StorageEncoding("UTF-8");

    t.field->put_CollationAttribute(kStrength, kPrimary);
    t.field->put_Parent(other.get(), false);
    EXPECT_STREQ(t.field->get_LocaleName(), "de_DE");
    EXPECT_EQ(t.field->get_CollationAttribute(kStrength), kPrimary);
    EXPECT_EQ(t.field->get_StorageConverter(), other->get_StorageConverter());

    t.field->put_Parent(t.table.get(), true);
    EXPECT_FALSE(t.field->get_HasOwnSettings());
    EXPECT_EQ(t.field->get_Collator(), t.table->get_Collator());
    EXPECT_EQ(t.field->get_StorageConverter(), nullptr);
    other = nullptr;  // no longer a child there: nothing happens to the field
    EXPECT_EQ(t.field->get_Parent().get(), static_cast<I_Localizable*>(t.table.get()));

    EXPECT_THROW(t.field->put_Parent(t.field.get(), false), xFeatureError);
}

TEST(SystemLocalizables, SharedIsOneObjectForTheProcess) {
    smart_ptr<I_Localizable> a = GetLocalizableSys_Shared();
    smart_ptr<I_Localizable> b;
    std::thread other([&] { b = GetLocalizableSys_Shared(); });
    other.join();
    EXPECT_EQ(a.get(), b.get());
    auto* imp = dynamic_cast<Localizable_Sys_Shared*>(a.get());
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->get_IsShared());
    EXPECT_FALSE(a->get_NeedSwap());
    EXPECT_STREQ(a->get_LocaleName(), "en_US");
    EXPECT_EQ(Units(a->get_IOEncoding()), u"UTF-8");
    EXPECT_EQ(a->get_StorageConverter(), nullptr);
    EXPECT_EQ(QueryInterfaceAs<I_Localizable>(a.get(), iid::I_Localizable), a.get());
}

TEST(SystemLocalizables, ExclusiveIsOnePerThreadAndGoesBackToThePool) {
    smart_ptr<I_Localizable> mine = GetLocalizableSys_Exclusive();
    EXPECT_EQ(GetLocalizableSys_Exclusive().get(), mine.get());
    EXPECT_EQ(tlsSysLocalizable.get(), mine.get());
    auto* imp = dynamic_cast<Localizable_Sys_Exclusive*>(mine.get());
    ASSERT_NE(imp, nullptr);
    EXPECT_FALSE(imp->get_IsShared());

    I_Localizable* theirs = nullptr;
    std::thread other([&] { theirs = GetLocalizableSys_Exclusive().get(); });
    other.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine.get());

    // The other thread ended: its object is free again and is lent to the next thread, so the
    // pool does not grow.
    std::size_t count = GetSysLocalizablePool().get_Count();
    std::size_t inUse = GetSysLocalizablePool().get_InUseCount();
    I_Localizable* next = nullptr;
    std::size_t inUseWhileRunning = 0;
    std::thread third([&] {
        next = GetLocalizableSys_Exclusive().get();
        inUseWhileRunning = GetSysLocalizablePool().get_InUseCount();
    });
    third.join();
    EXPECT_NE(next, mine.get());
    EXPECT_EQ(GetSysLocalizablePool().get_Count(), count);
    EXPECT_EQ(inUseWhileRunning, inUse + 1);
    EXPECT_EQ(GetSysLocalizablePool().get_InUseCount(), inUse);

    // Clearing the slot gives it back; the next request lends again.
    std::size_t before = GetSysLocalizablePool().get_InUseCount();
    mine = nullptr;
    tlsSysLocalizable.Clear();
    EXPECT_EQ(GetSysLocalizablePool().get_InUseCount(), before - 1);
    EXPECT_NE(GetLocalizableSys_Exclusive().get(), nullptr);
}

TEST(SystemLocalizables, SharedObjectsHoldTheLocalizableLockAcrossThreads) {
    smart_ptr<PlainNode> shared(new PlainNode(true, true));
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) shared->put_IOEncoding(i % 2 ? "ISO-8859-1" : "UTF-8");
    });
    int bad = 0;
    for (int i = 0; i < 200; ++i) {
        char out[8];
        char* end = shared->ConvertFromUTF16(u"ab", 2, out, 8, nullptr);
        if (end - out != 2 || std::strncmp(out, "ab", 2) != 0) ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}
