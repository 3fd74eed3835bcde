#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Localization/I_Localizable.h"
#include "Packets/MemoryPacket.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/DateTime/Value_date.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

class FakeDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeDatabase)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return &mFormat; }

    DTFormat mFormat;
};

DTFormat Fmt(int order, char16_t dateSep = u'/', char16_t timeSep = u':') {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = dateSep;
    f.mTimeSep = timeSep;
    return f;
}

template <class V>
smart_ptr<V> Make(V* v) {
    return smart_ptr<V>(v);
}

}  // namespace

/**********************************************************************************************/
// Identity, sizes and interfaces

TEST(DateValues, FixedAnswers) {
    auto d = Make(new Value_date());
    auto t = Make(new Value_time());
    auto dt = Make(new Value_datetime());
    EXPECT_EQ(d->get_Type(), 16u);
    EXPECT_EQ(t->get_Type(), 17u);
    EXPECT_EQ(dt->get_Type(), 18u);
    EXPECT_EQ(d->get_Category(), vcDate);
    EXPECT_EQ(t->get_Category(), vcTime);
    EXPECT_EQ(dt->get_Category(), vcDateTime);
    EXPECT_EQ(U(d->get_TypeString()), u"Date");
    EXPECT_EQ(U(t->get_TypeString()), u"Time");
    EXPECT_EQ(U(dt->get_TypeString()), u"DateTime");
    for (I_Value* v : {static_cast<I_Value*>(d.get()), static_cast<I_Value*>(t.get())}) {
        EXPECT_EQ(v->get_Allocated(), 4u);
        EXPECT_EQ(v->get_ByteLength(), 4u);
        EXPECT_EQ(v->get_StorageSize(), 4u);
        EXPECT_EQ(v->get_ByteLengthForIndex(), 4u);
        EXPECT_EQ(v->get_BinaryRepresentationByteLength(), 4u);
    }
    EXPECT_EQ(dt->get_ByteLength(), 8u);
    EXPECT_EQ(dt->get_BinaryRepresentationByteLength(), 8u);
    EXPECT_EQ(d->get_MaxChars(), 10u);
    d->put_Year(-5);
    EXPECT_EQ(d->get_MaxChars(), 11u);
    EXPECT_EQ(t->get_MaxChars(), 12u);
    EXPECT_EQ(dt->get_MaxChars(), 23u);
    dt->put_Year(-5);
    EXPECT_EQ(dt->get_MaxChars(), 24u);
    EXPECT_FALSE(d->get_IsNullable());
    EXPECT_TRUE(Make(new Value_date_null())->get_IsNullable());
}

TEST(DateValues, InterfaceTablesShareOneCount) {
    auto dt = Make(new Value_datetime());
    I_Value* asValue = static_cast<I_Value*>(dt->QueryInterface(iid::I_Value));
    auto* asSer = static_cast<I_Serializable*>(dt->QueryInterface(iid::I_Serializable));
    auto* asDT = static_cast<I_ValueDateTime*>(dt->QueryInterface(iid::I_ValueDateTime));
    ASSERT_NE(asValue, nullptr);
    ASSERT_NE(asSer, nullptr);
    ASSERT_NE(asDT, nullptr);
    EXPECT_EQ(dt->QueryInterface(iid::I_ValueDate), nullptr);
    EXPECT_EQ(dt->QueryInterface(iid::I_Unknown), static_cast<void*>(asValue));
    u32 before = dt->get_RefsCount();
    asDT->AddRef();
    EXPECT_EQ(asValue->get_RefsCount(), before + 1);
    asDT->Release();
    EXPECT_EQ(dt->get_RefsCount(), before);
    asDT->put_DateTime(2024, 12, 25, 13, 45, 30, 123);
    EXPECT_EQ(U(asValue->get_String(-1)).substr(0, 10), u"12/25/2024");

    auto d = Make(new Value_date_null());
    EXPECT_NE(d->QueryInterface(iid::I_ValueDate), nullptr);
    EXPECT_EQ(d->QueryInterface(iid::I_ValueTime), nullptr);
    auto t = Make(new Value_time());
    EXPECT_NE(t->QueryInterface(iid::I_ValueTime), nullptr);
}

/**********************************************************************************************/
// Formats

TEST(DateValues, FormatFromSystemLocaleOrDatabase) {
    auto own = Make(new Value_date(smart_ptr<I_Database>()));
    ASSERT_NE(own->get_DTFormat(), nullptr);
    EXPECT_EQ(own->get_DTFormat()->mDateFormat, kMDY);
    EXPECT_EQ(own->get_DTFormat()->mDateSep, u'/');
    own->put_Date(2024, 12, 25);
    EXPECT_EQ(U(own->get_String(-1)), u"12/25/2024");

    smart_ptr<FakeDatabase> db(new FakeDatabase);
    db->mFormat = Fmt(kYMD, u'-');
    auto fromDb = Make(new Value_date(smart_ptr<I_Database>(db.get())));
    EXPECT_EQ(fromDb->get_DTFormat(), db->get_DTFormat());
    fromDb->put_Date(2024, 12, 25);
    EXPECT_EQ(U(fromDb->get_String(-1)), u"2024-12-25");
    // The value reads the database's record on every text operation.
    db->mFormat = Fmt(kDMY, u'.');
    EXPECT_EQ(U(fromDb->get_String(-1)), u"25.12.2024");
    fromDb->put_String(u"01.02.2003");
    EXPECT_EQ(fromDb->get_Month(), 2);
}

TEST(DateValues, BorrowedAndOwnedFormatsOnCopy) {
    DTFormat mine = Fmt(kYMD, u'-');
    auto borrowed = Make(new Value_date(2024, 1, 2, &mine));
    EXPECT_EQ(borrowed->get_DTFormat(), &mine);
    auto copy = Make(new Value_date(*borrowed));
    EXPECT_EQ(copy->get_DTFormat(), &mine) << "a borrowed record is shared";
    mine.mDateSep = u'/';
    EXPECT_EQ(U(copy->get_String(-1)), u"2024/01/02");

    auto owning = Make(new Value_date(2024, 1, 2));
    auto ownCopy = Make(new Value_date(*owning));
    EXPECT_NE(ownCopy->get_DTFormat(), owning->get_DTFormat()) << "an owned record is copied";
    EXPECT_EQ(ownCopy->get_DTFormat()->mDateFormat, owning->get_DTFormat()->mDateFormat);
    owning.reset();  // the copy's record outlives the original
    EXPECT_EQ(U(ownCopy->get_String(-1)), u"01/02/2024");
}

/**********************************************************************************************/
// Year, month and day fields

TEST(DateValues, PartSettersAndTwoDigitYears) {
    auto d = Make(new Value_date());
    d->put_Date(5, 1, 1);
    EXPECT_EQ(d->get_Year(), 5) << "date put_Date stores the year unchanged";
    auto dt = Make(new Value_datetime());
    dt->put_Date(5, 1, 1);
    EXPECT_EQ(dt->get_Year(), 2005) << "date-time put_Date widens two-digit years";
    dt->put_DateTime(5, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(dt->get_Year(), 5);

    d->put_Year(5);
    EXPECT_EQ(d->get_Year(), 2005);
    d->put_Year(21);
    EXPECT_EQ(d->get_Year(), 1921);
    d->put_Year(100);
    EXPECT_EQ(d->get_Year(), 100);
    d->put_Year(-3);
    EXPECT_EQ(d->get_Year(), -3);
    DTFormat off;
    off.mCenturyBound = 0;
    auto raw = Make(new Value_date(&off));
    raw->put_Year(5);
    EXPECT_EQ(raw->get_Year(), 5);

    d->put_Date(2024, 2, 29);
    d->put_Month(13);  // no range check, cut to 4 bits
    EXPECT_EQ(d->get_Month(), 13);
    d->put_Day(40);
    EXPECT_EQ(d->get_Day(), 40 & 0x1F);
    EXPECT_EQ(d->get_Year(), 2024);

    auto t = Make(new Value_time());
    t->put_Time(13, 45, 30, 250);
    u16 h, mi, s, ms;
    t->get_Time(h, mi, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(mi, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    EXPECT_EQ(t->get_ULong(), TimeEncoded(13, 45, 30, 250).encoded);
    t->put_Hours(33);  // low five bits
    EXPECT_EQ(t->get_Hours(), 1);

    dt->put_DateTime(2024, 12, 25, 13, 45, 30, 123);
    dt->put_Time(1, 2, 3, 4);
    int y;
    u16 mo, da;
    dt->get_DateTime(y, mo, da, h, mi, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(da, 25);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(ms, 4);
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(2024, 12, 25), TimeEncoded(1, 2, 3, 4)).encoded);
}

TEST(DateValues, EveryPartSetterClearsNull) {
    auto t = Make(new Value_time_null());
    EXPECT_TRUE(t->get_IsNull());
    t->put_Milliseconds(5);
    EXPECT_FALSE(t->get_IsNull());
    EXPECT_EQ(t->get_Milliseconds(), 5);

    auto d = Make(new Value_date_null());
    d->put_Day(3);
    EXPECT_FALSE(d->get_IsNull());
    auto dt = Make(new Value_datetime_null());
    dt->put_Seconds(7);
    EXPECT_FALSE(dt->get_IsNull());
    EXPECT_EQ(dt->get_Seconds(), 7);
    auto fromParts = Make(new Value_date_null(2024, 1, 1));
    EXPECT_FALSE(fromParts->get_IsNull());
}

TEST(DateValues, IntegerFormsAndNullRules) {
    auto d = Make(new Value_date_null());
    d->put_ULong(static_cast<u32>(DateEncoded(2024, 1, 2).encoded));
    EXPECT_TRUE(d->get_IsNull()) << "put_ULong stores the word only";
    d->put_Long(DateEncoded(-7, 3, 4).encoded);
    EXPECT_FALSE(d->get_IsNull());
    EXPECT_EQ(d->get_Year(), -7);
    EXPECT_EQ(d->get_LLong(), static_cast<i64>(DateEncoded(-7, 3, 4).encoded)) << "sign-extended";
    EXPECT_EQ(d->get_ULong(), static_cast<u32>(DateEncoded(-7, 3, 4).encoded));
    d->put_Double(5.0);
    d->put_LLong(5);
    EXPECT_EQ(d->get_Year(), -7) << "other setters do nothing";
    EXPECT_EQ(d->get_Double(), 0.0);
    EXPECT_FALSE(d->get_Boolean());
    EXPECT_EQ(d->get_Short(), 0);

    auto t = Make(new Value_time_null());
    t->put_Long(static_cast<i32>(TimeEncoded(1, 2, 3, 4).encoded));
    EXPECT_TRUE(t->get_IsNull()) << "a time's put_Long stores the word only";
    t->put_ULong(TimeEncoded(5, 6, 7, 8).encoded);
    EXPECT_FALSE(t->get_IsNull());
    EXPECT_EQ(t->get_LLong(), static_cast<i64>(TimeEncoded(5, 6, 7, 8).encoded));
    EXPECT_EQ(t->get_Float(), 0.0f);

    auto dt = Make(new Value_datetime_null());
    dt->put_Long(77);
    EXPECT_TRUE(dt->get_IsNull());
    dt->put_LLong(DateTimeEncoded(DateEncoded(2024, 1, 1), TimeEncoded(0)).encoded);
    EXPECT_FALSE(dt->get_IsNull());
    EXPECT_EQ(dt->get_Year(), 2024);
    EXPECT_EQ(dt->get_Long(), 0);
}

/**********************************************************************************************/
// Text

TEST(DateValues, TextCutsAndNulls) {
    DTFormat f = Fmt(kYMD, u'-');
    auto d = Make(new Value_date(2024, 12, 25, &f));
    EXPECT_EQ(U(d->get_String(3)), u"202");
    EXPECT_TRUE(d->get_String(0).isEmpty());
    EXPECT_EQ(U(d->get_String(-1)), u"2024-12-25");
    EXPECT_EQ(d->get_Length(), 10u);

    char16_t wide[16];
    std::fill(std::begin(wide), std::end(wide), u'#');
    char16_t* end = d->get_String(wide, 4);
    EXPECT_EQ(end, wide + 4);
    EXPECT_EQ(std::u16string(wide), u"2024");
    end = d->get_String(wide, 11);
    EXPECT_EQ(end, wide + 10);
    EXPECT_EQ(std::u16string(wide), u"2024-12-25");
    EXPECT_EQ(d->get_String(static_cast<char16_t*>(nullptr), 5), nullptr);
    EXPECT_EQ(d->get_String(wide, 0), nullptr);
    char narrow[16];
    char* nend = d->get_String(narrow, 7);
    EXPECT_EQ(nend, narrow + 7);
    EXPECT_STREQ(narrow, "2024-12");

    auto n = Make(new Value_date_null(&f));
    EXPECT_TRUE(n->get_String(-1).isEmpty());
    wide[0] = u'#';
    EXPECT_EQ(n->get_String(wide, 5), wide);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(n->get_Length(), 0u);

    auto t = Make(new Value_time(24, 0, 0, 7, &f));
    EXPECT_EQ(U(t->get_String()), u"24:00:00:007");
    auto dt = Make(new Value_datetime(-44, 3, 15, 1, 2, 3, 4, &f));
    EXPECT_EQ(U(dt->get_String()), u"-0044-03-15 01:02:03:004");
    char buf[32];
    EXPECT_EQ(dt->get_String(buf, 24), buf + 24);
    EXPECT_STREQ(buf, "-0044-03-15 01:02:03:004");
}

TEST(DateValues, ParsingSetsWordAndNullState) {
    DTFormat f = Fmt(kMDY);
    auto t = Make(new Value_time_null(&f));
    t->put_String("");
    EXPECT_FALSE(t->get_IsNull()) << "even an empty text leaves it not NULL";
    EXPECT_EQ(t->get_ULong(), 0u);

    auto d = Make(new Value_date_null(&f));
    EXPECT_THROW(d->put_String("13/01/2024"), xValueError);
    EXPECT_TRUE(d->get_IsNull()) << "a parse error leaves the null state as it was";
    d->put_String(u"12/25/2024");
    EXPECT_FALSE(d->get_IsNull());
    EXPECT_EQ(d->get_Year(), 2024);
    try {
        d->put_String("12-25-2024");
        ADD_FAILURE();
    } catch (xValueError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x62501u);
        EXPECT_EQ(U(e.get_Param(2)), u"9");
    }
    EXPECT_EQ(d->get_Year(), 2024) << "the word is unchanged";
    d->put_String(String(u"2023-01-02"));  // the fallback form
    EXPECT_EQ(d->get_Year(), 2023);
    d->put_String(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(d->get_Long(), 0);

    auto dt = Make(new Value_datetime_null(&f));
    dt->put_String("2024-12-25 13:45:30.123");
    EXPECT_EQ(dt->get_Milliseconds(), 123);
    const char16_t* text = u"12/25/2024 10:00junk";
    dt->put_String(text, text + 16);
    EXPECT_EQ(dt->get_Hours(), 10);
    EXPECT_THROW(dt->put_String(u"12/25/2024 25:00"), xValueError);
}

/**********************************************************************************************/
// Comparison, keys, binary and wire forms

TEST(DateValues, CompareOrdersWordsAndNulls) {
    auto a = Make(new Value_date(-1, 12, 31));
    auto b = Make(new Value_date(2024, 1, 1));
    EXPECT_EQ(a->Compare(*b), -1);
    EXPECT_EQ(b->Compare(*a), 1);
    EXPECT_EQ(a->Compare(*a), 0);
    auto nullA = Make(new Value_date_null());
    auto nullB = Make(new Value_date_null());
    EXPECT_EQ(nullA->Compare(*b), -1);
    EXPECT_EQ(nullA->Compare(*nullB), 0);
    EXPECT_EQ(b->Compare(*nullA), 1);

    auto t1 = Make(new Value_time(23, 59, 59, 999));
    auto t2 = Make(new Value_time(24, 0, 0, 0));  // the top bit of the word: unsigned order
    EXPECT_EQ(t1->Compare(*t2), -1);
    auto d1 = Make(new Value_datetime(-1, 1, 1, 24, 0, 0, 0));
    auto d2 = Make(new Value_datetime(0, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(d1->Compare(*d2), -1);
}

TEST(DateValues, IndexKeysAndBinaryForm) {
    auto d = Make(new Value_date_null(2024, 3, 5));
    u8 key[4], swapped[4];
    EXPECT_EQ(d->CopyToIndex(key, false), 4u);
    EXPECT_EQ(d->CopyToIndex(swapped, true), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(key[i], swapped[3 - i]);
    i32 word = DateEncoded(2024, 3, 5).encoded;
    EXPECT_EQ(std::memcmp(key, &word, 4), 0);

    auto back = Make(new Value_date_null());
    back->CopyFromIndex(swapped, true);
    EXPECT_FALSE(back->get_IsNull());
    EXPECT_EQ(back->Compare(*d), 0);

    auto later = Make(new Value_date(2024, 3, 6));
    u8 laterKey[4];
    later->CopyToIndex(laterKey, false);
    EXPECT_LT(d->CompareIndexValues(key, laterKey, false), 0);
    EXPECT_EQ(d->CompareToIndexValue(later.get(), laterKey, 4, false), 0);

    char bin[4];
    d->ToBinaryRepresentation(bin);
    auto fromBin = Make(new Value_date_null());
    fromBin->FromBinaryRepresentation(bin);
    EXPECT_FALSE(fromBin->get_IsNull());
    EXPECT_EQ(fromBin->get_Long(), word);
}

TEST(DateValues, WireFormIsOneIntegerItem) {
    auto d = Make(new Value_date(2024, 3, 5));
    auto dt = Make(new Value_datetime(2024, 3, 5, 1, 2, 3, 4));
    MemoryPacketSnd out;
    d->To(&out);
    dt->To(&out);
    const auto& p = out.get_Payload();
    ASSERT_EQ(p.size(), 12u);
    u32 word = static_cast<u32>(DateEncoded(2024, 3, 5).encoded);
    EXPECT_EQ(p[0], word >> 24);  // big-endian
    EXPECT_EQ(p[3], word & 0xFF);

    MemoryPacketRcv in(out);
    auto d2 = Make(new Value_date());
    auto dt2 = Make(new Value_datetime());
    d2->From(&in);
    dt2->From(&in);
    EXPECT_EQ(d2->get_Long(), d->get_Long());
    EXPECT_EQ(dt2->get_LLong(), dt->get_LLong());
}

/**********************************************************************************************/
// Clone, Init, Increment

TEST(DateValues, Clone) {
    DTFormat f = Fmt(kYMD, u'-');
    auto d = Make(new Value_date(2024, 1, 2, &f));
    d->put_IsRemote(true);
    smart_ptr<I_Value> c = d->Clone(true);
    EXPECT_EQ(c->get_Long(), d->get_Long());
    EXPECT_TRUE(c->get_IsRemote());
    EXPECT_EQ(U(c->get_String()), u"2024-01-02");
    smart_ptr<I_Value> empty = d->Clone(false);
    EXPECT_EQ(empty->get_Long(), 0);
    EXPECT_FALSE(empty->get_IsNull());
    EXPECT_TRUE(empty->get_IsRemote());

    auto n = Make(new Value_date_null(2024, 1, 2, &f));
    smart_ptr<I_Value> nc = n->Clone(false);
    EXPECT_TRUE(nc->get_IsNull());
    EXPECT_TRUE(nc->get_IsNullable());
    smart_ptr<I_Value> nv = n->Clone(true);
    EXPECT_FALSE(nv->get_IsNull());
    EXPECT_EQ(nv->Compare(*n), 0);

    auto fromPlain = Make(new Value_time_null(*Make(new Value_time(1, 2, 3, 4))));
    EXPECT_FALSE(fromPlain->get_IsNull());
    EXPECT_EQ(fromPlain->get_Hours(), 1);
}

TEST(DateValues, DateInitAndIncrement) {
    auto d = Make(new Value_date());
    d->Increment();  // word 0: Init
    EXPECT_EQ(d->get_Long(), DateEncoded(2001, 1, 1).encoded);
    d->put_Date(9999, 12, 31);
    d->Increment();
    EXPECT_EQ(d->get_Long(), DateEncoded(2001, 1, 1).encoded);
    d->put_Date(2024, 2, 30);
    d->Increment();
    EXPECT_EQ(d->get_Long(), DateEncoded(2024, 2, 31).encoded);
    d->Increment();
    EXPECT_EQ(d->get_Long(), DateEncoded(2024, 3, 1).encoded);
    d->put_Date(2024, 12, 31);
    d->Increment();
    EXPECT_EQ(d->get_Long(), DateEncoded(2025, 1, 1).encoded);
    d->put_Date(20, 12, 31);
    d->Increment();
    EXPECT_EQ(d->get_Year(), 1921) << "the year step goes through the two-digit rule (21 > bound 20)";
    auto n = Make(new Value_date_null());
    n->Init();
    EXPECT_FALSE(n->get_IsNull());
}

TEST(DateValues, TimeIncrement) {
    auto t = Make(new Value_time(23, 59, 59, 999));
    t->Increment();
    EXPECT_EQ(t->get_ULong(), TimeEncoded(24, 0, 0, 0).encoded);
    t->put_Time(24, 59, 59, 999);
    t->Increment();
    EXPECT_EQ(t->get_ULong(), TimeEncoded(0, 0, 0, 1).encoded);
    t->put_Time(1, 2, 59, 999);
    t->Increment();
    EXPECT_EQ(t->get_ULong(), TimeEncoded(1, 3, 0, 0).encoded);
    t->put_Time(1, 2, 3, 998);
    t->Increment();
    EXPECT_EQ(t->get_ULong(), TimeEncoded(1, 2, 3, 999).encoded);
    t->put_ULong(0);
    t->Increment();
    EXPECT_EQ(t->get_ULong(), TimeEncoded(0, 0, 0, 1).encoded);
}

TEST(DateValues, DateTimeIncrement) {
    auto dt = Make(new Value_datetime(2024, 12, 30, 23, 59, 59, 999));
    dt->Increment();
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(2024, 12, 30), TimeEncoded(24, 0, 0, 1)).encoded);
    dt->put_DateTime(2024, 12, 30, 24, 59, 59, 999);
    dt->Increment();
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(2024, 12, 31), TimeEncoded(24, 59, 59, 999)).encoded);
    dt->put_DateTime(2024, 1, 1, 10, 0, 58, 999);
    dt->Increment();
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(2024, 1, 1), TimeEncoded(10, 0, 59, 1)).encoded);
    dt->put_LLong(0);
    dt->Increment();
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(2001, 1, 1), TimeEncoded(0, 0, 0, 1)).encoded);
}

/**********************************************************************************************/
// Registry and conversion matrix

TEST(DateValues, RegistryFactoriesUseTheDatabaseFormat) {
    internal::RegisterStandardValues();
    smart_ptr<FakeDatabase> db(new FakeDatabase);
    db->mFormat = Fmt(kDMY, u'.');
    smart_ptr<I_Value> d(internal::CreateValue(kTypeDate, 1, db.get()));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->get_IsNullable());
    EXPECT_TRUE(d->get_IsNull());
    d->put_String(u"25.12.2024");
    EXPECT_EQ(U(d->get_String()), u"25.12.2024");
    smart_ptr<I_Value> t(internal::CreateValue(kTypeTime, 0, nullptr));
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->get_IsNullable());
    smart_ptr<I_Value> dt(internal::CreateValue(kTypeDateTime, 0, db.get()));
    ASSERT_TRUE(dt);
    EXPECT_NE(dt->QueryInterface(iid::I_ValueDateTime), nullptr);
}

TEST(DateConverters, TextToDateUsesTheTargetFormat) {
    smart_ptr<Value_string> s(new Value_string(30, nullptr));
    s->put_String(u"25.12.2024");
    DTFormat f = Fmt(kDMY, u'.');
    auto d = Make(new Value_date_null(&f));
    EXPECT_TRUE(ConvertValue(s.get(), d.get()));
    EXPECT_EQ(d->get_Long(), DateEncoded(2024, 12, 25).encoded);
    EXPECT_TRUE(d->get_IsNull()) << "the converter writes only the word";

    s->put_String(u"13:45");
    auto t = Make(new Value_time(&f));
    EXPECT_TRUE(ConvertValue(s.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), TimeEncoded(13, 45, 0, 0).encoded);

    s->put_String(u"bad");
    EXPECT_THROW(ConvertValue(s.get(), t.get()), xValueError);
}

TEST(DateConverters, DateToTextCutsToTheTargetMaximum) {
    DTFormat f = Fmt(kYMD, u'-');
    auto d = Make(new Value_date(2024, 12, 25, &f));
    smart_ptr<Value_string> s(new Value_string(7, nullptr));
    EXPECT_TRUE(ConvertValue(d.get(), s.get()));
    EXPECT_EQ(U(s->get_String()), u"2024-12");
    EXPECT_EQ(s->get_ByteLength(), 14u);
    smart_ptr<Value_string> wide(new Value_string(40, nullptr));
    auto dt = Make(new Value_datetime(2024, 12, 25, 1, 2, 3, 4, &f));
    EXPECT_TRUE(ConvertValue(dt.get(), wide.get()));
    EXPECT_EQ(U(wide->get_String()), u"2024-12-25 01:02:03:004");
    auto t = Make(new Value_time(1, 2, 3, 4, &f));
    EXPECT_TRUE(ConvertValue(t.get(), wide.get()));
    EXPECT_EQ(U(wide->get_String()), u"01:02:03:004");
}

TEST(DateConverters, AmongDatesAndTimes) {
    auto d = Make(new Value_date(21, 3, 4));
    auto dt = Make(new Value_datetime(2000, 1, 1, 5, 6, 7, 8));
    EXPECT_TRUE(ConvertValue(d.get(), dt.get()));
    EXPECT_EQ(dt->get_Year(), 1921) << "the date-time put_Date widens";
    EXPECT_EQ(dt->get_Month(), 3);
    EXPECT_EQ(dt->get_Hours(), 5) << "the time part stays";

    auto d2 = Make(new Value_date());
    EXPECT_TRUE(ConvertValue(dt.get(), d2.get()));
    EXPECT_EQ(d2->get_Long(), DateEncoded(1921, 3, 4).encoded);
    auto t = Make(new Value_time());
    EXPECT_TRUE(ConvertValue(dt.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), TimeEncoded(5, 6, 7, 8).encoded);
    t->put_Time(23, 0, 0, 0);
    EXPECT_TRUE(ConvertValue(t.get(), dt.get()));
    EXPECT_EQ(dt->get_LLong(), DateTimeEncoded(DateEncoded(1921, 3, 4), TimeEncoded(23, 0, 0, 0)).encoded);
    EXPECT_TRUE(ConvertValue(d.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), 0u);
    EXPECT_TRUE(ConvertValue(t.get(), d.get()));
    EXPECT_EQ(d->get_Long(), 0);

    auto a = Make(new Value_date(2024, 5, 6));
    auto b = Make(new Value_date());
    EXPECT_TRUE(ConvertValue(a.get(), b.get()));
    EXPECT_EQ(b->get_Long(), a->get_Long());
}

TEST(DateValues, NumericBaseAloneIsAPlainInteger) {
    auto raw = Make(new Value_Numeric_Date());
    raw->put_Long(DateEncoded(2024, 1, 1).encoded);
    EXPECT_EQ(U(raw->get_String()), u"1036321");
    EXPECT_EQ(raw->get_Type(), 16u);
    EXPECT_EQ(raw->QueryInterface(iid::I_ValueDate), nullptr);
}

/**********************************************************************************************/
// Text -> value -> text in every format

TEST(DateValues, TextRoundTripsThroughValuesInEveryFormat) {
    struct Case {
        int year;
        u16 month, day;
    } dates[] = {{2024, 2, 29}, {2000, 2, 29}, {1900, 2, 28}, {1999, 12, 31}, {5, 6, 7}, {-44, 3, 15}, {9999, 1, 1}};
    const char* times[] = {"00:00:00:000", "24:00:00:000", "23:59:59:999", "12:30:05:007"};
    for (char16_t sep : {u'/', u'-', u'.'}) {
        for (int order = 0; order < 6; ++order) {
            DTFormat f = Fmt(order, sep, sep == u'.' ? u':' : u'.');
            for (const auto& c : dates) {
                auto d = Make(new Value_date(c.year, c.month, c.day, &f));
                String text = d->get_String();
                auto back = Make(new Value_date_null(&f));
                back->put_String(text);
                EXPECT_EQ(back->get_Long(), d->get_Long()) << std::string(text.getBufferUtf8());
                EXPECT_EQ(U(back->get_String()), U(text));

                for (const char* tt : times) {
                    std::u16string timeText(tt, tt + 12);
                    for (auto& ch : timeText)
                        if (ch == u':') ch = static_cast<char16_t>(f.mTimeSep);
                    std::u16string full = U(text) + u" " + timeText;
                    auto dt = Make(new Value_datetime_null(&f));
                    dt->put_String(full.c_str());
                    EXPECT_EQ(U(dt->get_String()), full);
                    EXPECT_EQ(dt->get_Year(), c.year);
                    auto t = Make(new Value_time_null(&f));
                    t->put_String(timeText.c_str());
                    EXPECT_EQ(U(t->get_String()), timeText);
                }
            }
            // Two-digit years widen on the way in and print with four digits.
            auto d = Make(new Value_date(2015, 6, 7, &f));
            std::u16string full = U(d->get_String());
            size_t at = full.find(u"2015");
            auto w = Make(new Value_date(&f));
            w->put_String((full.substr(0, at) + u"15" + full.substr(at + 4)).c_str());
            EXPECT_EQ(U(w->get_String()), full);
            w->put_String((full.substr(0, at) + u"85" + full.substr(at + 4)).c_str());
            EXPECT_EQ(w->get_Year(), 1985);
        }
    }
}

namespace {

// Eight bytes standing in for a VarBinary value (its type code routes the matrix).
class FakeBinary : public Value_Numeric<kTypeVarBinary, vcBinary, policyInPlace<type_traits<u64>>> {
  public:
    explicit FakeBinary(const char (&text)[9], u32 length = 8) : mLength(length) { std::memcpy(&mValue, text, 8); }
    u32 get_ByteLength() const override { return mLength; }

  private:
    u32 mLength;
};

}  // namespace

TEST(DateConverters, BytesAreReadAsText) {
    DTFormat f = Fmt(kMDY);
    auto t = Make(new Value_time(&f));
    auto bin = Make(new FakeBinary("12:30:45"));
    EXPECT_TRUE(ConvertValue(bin.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), TimeEncoded(12, 30, 45, 0).encoded);

    auto d = Make(new Value_date(&f));
    auto dateBytes = Make(new FakeBinary("1/2/2003"));
    EXPECT_TRUE(ConvertValue(dateBytes.get(), d.get()));
    EXPECT_EQ(d->get_Long(), DateEncoded(2003, 1, 2).encoded);

    auto dt = Make(new Value_datetime(&f));
    EXPECT_TRUE(ConvertValue(dateBytes.get(), dt.get()));
    EXPECT_EQ(dt->get_Year(), 2003);

    // A source without bytes leaves the target as it was.
    auto none = Make(new FakeBinary("99:99:99", 0));
    EXPECT_TRUE(ConvertValue(none.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), TimeEncoded(12, 30, 45, 0).encoded);
    // Only the value's length counts: "12:3" of the eight bytes.
    auto part = Make(new FakeBinary("12:30:45", 4));
    EXPECT_TRUE(ConvertValue(part.get(), t.get()));
    EXPECT_EQ(t->get_ULong(), TimeEncoded(12, 3, 0, 0).encoded);
    auto bad = Make(new FakeBinary("12;30;45"));
    EXPECT_THROW(ConvertValue(bad.get(), t.get()), xValueError);
}
