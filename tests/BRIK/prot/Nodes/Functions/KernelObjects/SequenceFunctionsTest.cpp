// Sequence functions over sequences of a kernel database: per-client current values, setting the
// counter, the six forms' conversions (in two time zones), names read per record and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "Interfaces/I_Dependencies.h"
#include "KernelObjectsKit.h"
#include "Nodes/Functions/ENode_Func_Sequence.h"

namespace brik {
namespace kotest {

[[maybe_unused]] ::testing::Environment* const gKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning);

namespace {

// Texts per record (record r reads texts[r - 1]; null is NULL), read like a column.
class NameColumn : public ENode {
  public:
    explicit NameColumn(std::vector<const char*> texts) : ENode(kNode_Field), mTexts(std::move(texts)) {
        mType = kExpr_STRING;
    }
    NameColumn(const NameColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new NameColumn(*this)); }
    i32 get_Level() override { return kImmutable; }
    String get_String(REC_ID record, i32) override {
        const char* text = record >= 1 && record <= mTexts.size() ? mTexts[record - 1] : nullptr;
        mIsNull = text == nullptr;
        return String(text ? text : "");
    }

  private:
    std::vector<const char*> mTexts;
};

i64 LLong(const smart_ptr<ENode_Func>& node, bool* isNull = nullptr) {
    const i64 value = node->get_LLong(0);
    if (isNull) *isNull = node->get_IsNull();
    return value;
}

// The process's time zone for a scope.
class InZone {
  public:
    explicit InZone(const char* zone) {
        const char* saved = std::getenv("TZ");
        mHadZone = saved != nullptr;
        if (saved) mSaved = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InZone() {
        if (mHadZone)
            setenv("TZ", mSaved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

  private:
    bool mHadZone = false;
    std::string mSaved;
};

}  // namespace

TEST(SequenceFunctions, CurrentValuesAreKeptPerClient) {
    KernelDb k;
    k.AddSequence("s", 5);
    bool isNull = false;
    {
        AsClient client(7);
        LLong(k.Call("currval", {Str("s")}), &isNull);
        EXPECT_TRUE(isNull);
        LLong(k.Call("currvalglobal", {Str("s")}), &isNull);
        EXPECT_TRUE(isNull) << "nobody drew yet";
        EXPECT_EQ(LLong(k.Call("nextval", {Str("s")})), 5);
        // A later statement of the same client.
        EXPECT_EQ(LLong(k.Call("currval", {Str("s")}), &isNull), 5);
        EXPECT_FALSE(isNull);
    }
    {
        AsClient other(8);
        LLong(k.Call("currval", {Str("s")}), &isNull);
        EXPECT_TRUE(isNull);
        EXPECT_EQ(LLong(k.Call("currvalglobal", {Str("s")})), 5);
    }
    {
        AsClient embedded(0);
        EXPECT_EQ(LLong(k.Call("currval", {Str("s")})), LLong(k.Call("currvalglobal", {Str("s")})));
    }
    // The client goes: its entry goes with it.
    k.imp->OnClientDestroy(7);
    AsClient back(7);
    LLong(k.Call("currval", {Str("s")}), &isNull);
    EXPECT_TRUE(isNull);
}

TEST(SequenceFunctions, SetValueMovesTheCounterNotTheCurrentValue) {
    KernelDb k;
    Sequence& s = k.AddSequence("s");
    AsClient client(3);
    EXPECT_EQ(LLong(k.Call("nextval", {Str("s")})), 1);
    EXPECT_EQ(LLong(k.Call("setval", {Str("s"), Int(10)})), 10);
    EXPECT_EQ(LLong(k.Call("currval", {Str("s")})), 1);
    bool isNull = false;
    LLong(k.Call("setval", {Str("s"), Null()}), &isNull);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(s.get_Value(), 10);
    EXPECT_EQ(LLong(k.Call("nextval", {Str("s")})), 10);
    EXPECT_EQ(ErrorOf([&] { k.Call("setval", {Str("s"), Int(0)})->get_LLong(0); }), 0x52508u) << "below the start";
}

TEST(SequenceFunctions, DoubleFormCountsTenthsAndTakesShownValuesBack) {
    KernelDb k;
    Sequence& s = k.AddSequence("s");
    smart_ptr<ENode_Func> next = k.Call("nextdoubleval", {Str("s")});
    EXPECT_DOUBLE_EQ(next->get_Double(0), 0.1);
    EXPECT_DOUBLE_EQ(next->get_Double(0), 0.2);
    EXPECT_DOUBLE_EQ(k.Call("setdoubleval", {Str("s"), Dbl(0.25)})->get_Double(0), 0.25);
    EXPECT_EQ(s.get_Value(), 3);
    EXPECT_EQ(next->get_Double(0), 3 * 0.1);
    // The shown 0.30000000000000004 is counter 3 again, not 4.
    k.Call("setdoubleval", {Str("s"), k.Call("currdoubleval", {Str("s")})})->get_Double(0);
    EXPECT_EQ(s.get_Value(), 3);

    struct Case {
        double value;
        bool ok;
        i64 counter;
    } cases[] = {{0.30000000000000004, true, 3}, {0.25, true, 3},     {-0.25, true, -2},
                 {1e-12, true, 0},               {NAN, false, 0},     {1e300, false, 0},
                 {-1e300, false, 0},             {INFINITY, false, 0}};
    for (const Case& c : cases) {
        i64 counter = 0;
        EXPECT_EQ(DoubleToCounter(c.value, counter), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(counter, c.counter) << c.value;
        }
    }
    std::string text;
    EXPECT_EQ(ErrorOf([&] { k.Call("setdoubleval", {Str("s"), Dbl(NAN)})->get_Double(0); }, &text), 0x52508u);
    EXPECT_NE(text.find("Sequence \"s\""), std::string::npos) << text;
    EXPECT_EQ(s.get_Value(), 3);
}

TEST(SequenceFunctions, DateAndTimeFormsAtCounterZeroInEveryZone) {
    for (const char* zone : {"UTC", "America/New_York"}) {
        InZone inZone(zone);
        KernelDb k;
        for (const char* name : {"d", "t", "dt"}) k.AddSequence(name, 0);
        EXPECT_EQ(k.Call("nextdateval", {Str("d")})->get_Long(0), PackDate(1970, 1, 1));
        EXPECT_EQ(static_cast<u32>(k.Call("nexttimeval", {Str("t")})->get_Long(0)), PackTime(0, 0, 1, 0));
        smart_ptr<ENode_Func> dateTime = k.Call("nextdatetimeval", {Str("dt")});
        EXPECT_EQ(dateTime->get_LLong(0), PackDateTime(1970, 1, 1, 0, 0, 1, 0));
        EXPECT_EQ(Narrow(k.Call("currdatetimevalglobal", {Str("dt")})->get_String(0, -1)), "1970-01-01 00:00:01:000");
    }
}

TEST(SequenceFunctions, SetDateAndTimeRoundTripPast2038) {
    KernelDb k;
    Sequence& s = k.AddSequence("s", 0);
    EXPECT_EQ(ErrorOf([&] { k.Call("settimeval", {Str("s"), Str("00:00:00")})->get_Long(0); }), 0x52508u)
        << "00:00:00 is counter -1";
    struct Case {
        const char* setter;
        const char* next;
        const char* value;
        i64 shown;
    } cases[] = {
        {"setdatetimeval", "nextdatetimeval", "2040-01-01 00:00:00", PackDateTime(2040, 1, 1, 0, 0, 0, 0)},
        {"setdatetimeval", "nextdatetimeval", "2038-01-19 03:14:09", PackDateTime(2038, 1, 19, 3, 14, 9, 0)},
        {"setdateval", "nextdateval", "2000-02-29", PackDate(2000, 2, 29)},
        {"settimeval", "nexttimeval", "23:59:59", static_cast<i32>(PackTime(23, 59, 59, 0))},
    };
    for (const Case& c : cases) {
        const i64 returned = k.Call(c.setter, {Str("s"), Str(c.value)})->get_LLong(0);
        EXPECT_EQ(returned, c.shown) << c.value;
        EXPECT_EQ(k.Call(c.next, {Str("s")})->get_LLong(0), c.shown) << c.value;
    }
    EXPECT_EQ(s.get_Value(), 86399) << "23:59:59 is counter 86398, then drawn";
    bool isNull = false;
    LLong(k.Call("setdateval", {Str("s"), Str("no date")}), &isNull);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(s.get_Value(), 86399);
    ExpectMethodError([&] { k.Call("setdatetimeval", {Str("s"), Int(5)}); }, 0x9050B, "setdatetimeval", "2");
}

TEST(SequenceFunctions, StringFormRotatesTheAlphabet) {
    KernelDb k;
    Sequence& s = k.AddSequence("s", -1, 1, -10);
    struct Case {
        i64 counter;
        const char* shown;
    } cases[] = {{0, "abcdefghijklmnopqrstuvwxyz"},
                 {1, "bcdefghijklmnopqrstuvwxyza"},
                 {25, "zabcdefghijklmnopqrstuvwxy"},
                 {26, "abcdefghijklmnopqrstuvwxyz"},
                 {-1, "bcdefghijklmnopqrstuvwxyza"}};
    smart_ptr<ENode_Func> next = k.Call("nextstringval", {Str("s")});
    for (const Case& c : cases) {
        s.put_Value(c.counter);
        EXPECT_EQ(Narrow(next->get_String(0, -1)), c.shown) << c.counter;
    }
    s.put_Value(2);
    EXPECT_EQ(Narrow(next->get_String(0, 3)), "cde");
    EXPECT_EQ(next->get_StringLength(0), 26u);

    smart_ptr<ENode_Func> set = k.Call("setstringval", {Str("s"), Str("dog")});
    EXPECT_EQ(Narrow(set->get_String(0, -1)), "dog");
    EXPECT_EQ(s.get_Value(), 3);
    for (const char* refused : {"Dog", ""}) {
        smart_ptr<ENode_Func> node = k.Call("setstringval", {Str("s"), Str(refused)});
        node->get_String(0, -1);
        EXPECT_TRUE(node->get_IsNull()) << refused;
        EXPECT_EQ(s.get_Value(), 3) << refused;
    }
}

TEST(SequenceFunctions, NamesAreResolvedAtBindingOrPerRecord) {
    KernelDb k;
    k.AddSequence("a", 1);
    k.AddSequence("b", 100);
    k.AddSequence("small", 1, 1, 0, 2);
    std::string text;
    EXPECT_EQ(ErrorOf([&] { k.Call("nextval", {Str("missing")}); }, &text), 0x52501u);
    EXPECT_EQ(text, "Sequence \"missing\" not found.");

    smart_ptr<ENode_Func> perRecord =
        k.Call("nextval", {smart_ptr<I_ENode>(new NameColumn({"a", "b", "a", nullptr}))});
    EXPECT_EQ(perRecord->get_LLong(1), 1);
    EXPECT_EQ(perRecord->get_LLong(2), 100);
    EXPECT_EQ(perRecord->get_LLong(3), 2);
    EXPECT_EQ(ErrorOf([&] { perRecord->get_LLong(4); }, &text), 0x52501u);
    EXPECT_EQ(text, "Sequence \"\" not found.");

    smart_ptr<ENode_Func> small = k.Call("nextval", {Str("small")});
    EXPECT_EQ(small->get_LLong(0), 1);
    EXPECT_EQ(ErrorOf([&] { small->get_LLong(0); }), 0x52504u) << "past a maximum without cycling";

    ExpectMethodError([&] { k.Call("setval", {Str("a")}); }, 0x9050C, "setval", "2");
    ExpectMethodError([&] { k.Call("nextval", {Str("a"), Int(1)}); }, 0x9050D, "nextval", "1");
}

TEST(SequenceFunctions, CollectsEachSequenceOnceAndIsNeverConstant) {
    KernelDb k;
    k.AddSequence("a");
    k.AddSequence("b");
    smart_ptr<ENode_Func> sum(new TestSum());
    sum->SetArguments(Args({smart_ptr<I_ENode>(k.Call("nextval", {Str("a")}).get()),
                            smart_ptr<I_ENode>(k.Call("currval", {Str("a")}).get()),
                            smart_ptr<I_ENode>(k.Call("nextval", {Str("b")}).get())}));
    smart_ptr<SequenceArray> found;
    sum->CollectSequences(found);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->get_Count(), 2u);
    EXPECT_EQ(Narrow((*found)[0]->get_Name()), "a");
    EXPECT_EQ(Narrow((*found)[1]->get_Name()), "b");
    EXPECT_EQ(sum->get_Level(), kVolatile);

    // A constant name puts the sequence among the statement's used objects, once.
    Environment env(k.db, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) MakeFunction("nextval", Args({Str("a")}))->Preprocess(env);
    ASSERT_EQ(env.mGoods.size(), 1u);
    EXPECT_EQ(env.mGoods[0], QueryInterfaceAs<I_Goods>((*found)[0], iid::I_Goods));

    // A copy is unresolved until it is prepared itself.
    smart_ptr<ENode_Func> original = k.Call("nextval", {Str("a")});
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(original.get())->Clone();
    smart_ptr<SequenceArray> none;
    copy->CollectSequences(none);
    EXPECT_FALSE(none);
}

}  // namespace kotest
}  // namespace brik
