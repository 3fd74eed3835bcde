#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Strings/String.h"

namespace brik {
namespace {

std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}
std::atomic<int> gRecordersDestroyed{0};

// Wraps a real string object and records the calls the handle makes.
class Recorder final : public I_String {
  public:
    explicit Recorder(I_String* inner) : mInner(inner) {}
    ~Recorder() override {
        ++gRecordersDestroyed;
        delete mInner;
    }
    static I_String* Wrap(I_String* inner) { return new Recorder(inner); }
    static const I_String& Unwrap(const I_String& s) {
        auto* r = dynamic_cast<const Recorder*>(&s);
        return r ? *r->mInner : s;
    }
    static void Log(const char* what) { CallLog().push_back(what); }

    I_String* Clone() const override { Log("Clone"); return Wrap(mInner->Clone()); }
    void setTo(const char* text, i32 length) override { Log("setTo"); mInner->setTo(text, length); }
    void setTo(const char16_t* text, i32 length) override { Log("setTo"); mInner->setTo(text, length); }
    void setTo(const I_String& other) override { Log("setTo"); mInner->setTo(Unwrap(other)); }
    i32 compare(const char* text, i32 length) const override { Log("compare"); return mInner->compare(text, length); }
    i32 compare(const char16_t* text, i32 length) const override { Log("compare"); return mInner->compare(text, length); }
    i32 compare(const I_String& other) const override { Log("compare"); return mInner->compare(Unwrap(other)); }
    i32 caseCompare(const char* text, i32 length, u32 options) const override { Log("caseCompare"); return mInner->caseCompare(text, length, options); }
    i32 caseCompare(const char16_t* text, i32 length, u32 options) const override { Log("caseCompare"); return mInner->caseCompare(text, length, options); }
    i32 caseCompare(const I_String& other, u32 options) const override { Log("caseCompare"); return mInner->caseCompare(Unwrap(other), options); }
    bool startsWith(const I_String& other) const override { Log("startsWith"); return mInner->startsWith(Unwrap(other)); }
    bool endsWith(const I_String& other) const override { Log("endsWith"); return mInner->endsWith(Unwrap(other)); }
    i32 getCapacity() const override { Log("getCapacity"); return mInner->getCapacity(); }
    i32 length() const override { Log("length"); return mInner->length(); }
    bool isEmpty() const override { Log("isEmpty"); return mInner->isEmpty(); }
    const char16_t* c_str() const override { Log("c_str"); return mInner->c_str(); }
    char16_t* getBuffer(i32 minUnits) override { Log("getBuffer"); return mInner->getBuffer(minUnits); }
    void releaseBuffer(i32 length) override { Log("releaseBuffer"); mInner->releaseBuffer(length); }
    char16_t* getBufferOwnership() override { Log("getBufferOwnership"); return mInner->getBufferOwnership(); }
    const char* getBufferA(const char* encoding) const override { Log("getBufferA"); return mInner->getBufferA(encoding); }
    char* getBufferA(i32 minBytes) override { Log("getBufferA"); return mInner->getBufferA(minBytes); }
    i32 releaseBufferA(i32 length) override { Log("releaseBufferA"); return mInner->releaseBufferA(length); }
    char* getBufferOwnershipA() override { Log("getBufferOwnershipA"); return mInner->getBufferOwnershipA(); }
    void setInt(i32 value) override { Log("setInt"); mInner->setInt(value); }
    void setUInt(u32 value) override { Log("setUInt"); mInner->setUInt(value); }
    void setLLong(i64 value) override { Log("setLLong"); mInner->setLLong(value); }
    void setULLong(u64 value) override { Log("setULLong"); mInner->setULLong(value); }
    void setIntAsHex(i32 value) override { Log("setIntAsHex"); mInner->setIntAsHex(value); }
    void setLLongAsHex(i64 value) override { Log("setLLongAsHex"); mInner->setLLongAsHex(value); }
    void setDouble(double value) override { Log("setDouble"); mInner->setDouble(value); }
    void addInt(i32 value) override { Log("addInt"); mInner->addInt(value); }
    void addUInt(u32 value) override { Log("addUInt"); mInner->addUInt(value); }
    void addLLong(i64 value) override { Log("addLLong"); mInner->addLLong(value); }
    void addULLong(u64 value) override { Log("addULLong"); mInner->addULLong(value); }
    void addDouble(double value) override { Log("addDouble"); mInner->addDouble(value); }
    i32 parseInt() const override { Log("parseInt"); return mInner->parseInt(); }
    u32 parseUInt() const override { Log("parseUInt"); return mInner->parseUInt(); }
    i64 parseLLong() const override { Log("parseLLong"); return mInner->parseLLong(); }
    u64 parseULLong() const override { Log("parseULLong"); return mInner->parseULLong(); }
    double parseDouble() const override { Log("parseDouble"); return mInner->parseDouble(); }
    void append(char16_t unit) override { Log("append"); mInner->append(unit); }
    void append(const char* text, i32 length) override { Log("append"); mInner->append(text, length); }
    void append(const char16_t* text, i32 length) override { Log("append"); mInner->append(text, length); }
    void append(const I_String& other) override { Log("append"); mInner->append(Unwrap(other)); }
    I_String* mid(i32 start, i32 count) const override { Log("mid"); return Wrap(mInner->mid(start, count)); }
    I_String* left(i32 count) const override { Log("left"); return Wrap(mInner->left(count)); }
    I_String* right(i32 count) const override { Log("right"); return Wrap(mInner->right(count)); }
    void insert(i32 position, const I_String& other) override { Log("insert"); mInner->insert(position, Unwrap(other)); }
    void remove(i32 start, i32 count) override { Log("remove"); mInner->remove(start, count); }
    void clear() override { Log("clear"); mInner->clear(); }
    void reverse() override { Log("reverse"); mInner->reverse(); }
    bool truncate(i32 length) override { Log("truncate"); return mInner->truncate(length); }
    void trim() override { Log("trim"); mInner->trim(); }
    void replace(i32 start, i32 count, const I_String& other) override { Log("replace"); mInner->replace(start, count, Unwrap(other)); }
    void toUpper() override { Log("toUpper"); mInner->toUpper(); }
    void toLower() override { Log("toLower"); mInner->toLower(); }
    i32 find(const char16_t* text, i32 start) const override { Log("find"); return mInner->find(text, start); }
    i32 find(char16_t unit, i32 start) const override { Log("find"); return mInner->find(unit, start); }
    i32 reverseFind(char16_t unit) const override { Log("reverseFind"); return mInner->reverseFind(unit); }
    i32 findOneOf(const char* set, i32 start) const override { Log("findOneOf"); return mInner->findOneOf(set, start); }
    i32 findOneOf(const char16_t* set, i32 start) const override { Log("findOneOf"); return mInner->findOneOf(set, start); }
    i32 indexOf(const I_String& other) const override { Log("indexOf"); return mInner->indexOf(Unwrap(other)); }
    char16_t charAt(i32 index) const override { Log("charAt"); return mInner->charAt(index); }
    void setCharAt(i32 index, char ch) override { Log("setCharAt"); mInner->setCharAt(index, ch); }
    void setCharAt(i32 index, char16_t unit) override { Log("setCharAt"); mInner->setCharAt(index, unit); }
    void addXmlEncoding() override { Log("addXmlEncoding"); mInner->addXmlEncoding(); }
    void removeXmlEncoding() override { Log("removeXmlEncoding"); mInner->removeXmlEncoding(); }
    void addJsonEncoding() override { Log("addJsonEncoding"); mInner->addJsonEncoding(); }
    void escape(char16_t unit) override { Log("escape"); mInner->escape(unit); }
    bool isSingleByte() const override { Log("isSingleByte"); return mInner->isSingleByte(); }

  private:
    I_String* mInner;
};

class RecordingFactory final : public I_StringFactory {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RecordingFactory)
    BRIK_INTERFACE(I_StringFactory, ::brik::iid::I_StringFactory)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit RecordingFactory(I_StringFactory* real) : mReal(real) {}
    I_String* CreateFilled(i32 c, char f, i32 n) override {
        Recorder::Log("CreateFilledA");
        return Recorder::Wrap(mReal->CreateFilled(c, f, n));
    }
    I_String* CreateFilled(i32 c, char16_t f, i32 n) override {
        Recorder::Log("CreateFilledU");
        return Recorder::Wrap(mReal->CreateFilled(c, f, n));
    }
    I_String* CreateFromBytes(const char* t, i32 n, I_Converter* c) override {
        Recorder::Log("CreateFromBytesConverter");
        return Recorder::Wrap(mReal->CreateFromBytes(t, n, c));
    }
    I_String* CreateFromBytes(const char* t, i32 n, const char* e) override {
        Recorder::Log("CreateFromBytesEncoding");
        return Recorder::Wrap(mReal->CreateFromBytes(t, n, e));
    }
    I_String* CreateFromUnits(const char16_t* t, i32 n) override {
        Recorder::Log("CreateFromUnits");
        return Recorder::Wrap(mReal->CreateFromUnits(t, n));
    }
    I_String* CreateFromRange(const char16_t* f, const char16_t* l) override {
        Recorder::Log("CreateFromRange");
        return Recorder::Wrap(mReal->CreateFromRange(f, l));
    }
    I_String* CreateFromText(const char16_t* t) override {
        Recorder::Log("CreateFromText");
        return Recorder::Wrap(mReal->CreateFromText(t));
    }

  private:
    I_StringFactory* mReal;
};

// Installs the recording factory for one test and puts the kernel's back afterwards.
class StringHandleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(String::sFactory, nullptr) << "zkernel installs its factory at load";
        mReal = String::sFactory;
        mFactory = std::make_unique<RecordingFactory>(mReal);
        mFactory->AddRef();
        String::sFactory = mFactory.get();
        CallLog().clear();
        gRecordersDestroyed = 0;
    }
    void TearDown() override { String::sFactory = mReal; }

    bool Logged(const std::string& what) const {
        for (auto& s : CallLog())
            if (s == what) return true;
        return false;
    }

    I_StringFactory* mReal = nullptr;
    std::unique_ptr<RecordingFactory> mFactory;
};

TEST_F(StringHandleTest, ConstructorsUseTheirFactoryCreation) {
    struct Case {
        std::function<String()> make;
        const char* creation;
    };
    const char16_t text[] = u"abc";
    std::vector<Case> cases = {
        {[] { return String(); }, "CreateFromText"},
        {[&] { return String(text, 2); }, "CreateFromUnits"},
        {[&] { return String(text, text + 3); }, "CreateFromRange"},
        {[] { return String("abc", -1, "UTF-8", kStringImp_SingleByte); }, "CreateFromBytesEncoding"},
        {[] { return String("abc", 3, static_cast<I_Converter*>(nullptr)); }, "CreateFromBytesConverter"},
        {[] { return String(5, 'x', 2); }, "CreateFilledA"},
        {[] { return String(5, u'x', 2); }, "CreateFilledU"},
    };
    for (auto& c : cases) {
        CallLog().clear();
        String s = c.make();
        ASSERT_FALSE(CallLog().empty());
        EXPECT_EQ(CallLog().front(), c.creation);
    }
}

TEST_F(StringHandleTest, CopyIsDeepThroughClone) {
    String a(u"abc");
    CallLog().clear();
    String b(a);
    EXPECT_TRUE(Logged("Clone"));
    EXPECT_NE(a.get_Object(), b.get_Object());
    b += u"d";
    EXPECT_TRUE(a == u"abc");
    EXPECT_TRUE(b == u"abcd");
}

TEST_F(StringHandleTest, MoveTakesObjectAndMoveAssignmentExchanges) {
    String a(u"first");
    I_String* objectA = a.get_Object();
    String b(std::move(a));
    EXPECT_EQ(b.get_Object(), objectA);
    EXPECT_EQ(a.get_Object(), nullptr);
    EXPECT_TRUE(a.isEmpty());  // no object: empty, without calling anything

    String c(u"second");
    I_String* objectC = c.get_Object();
    b = std::move(c);
    EXPECT_EQ(b.get_Object(), objectC);
    EXPECT_EQ(c.get_Object(), objectA);
    EXPECT_TRUE(c == u"first");
}

TEST_F(StringHandleTest, MovedFromHandleStaysUsable) {
    String a(u"x");
    String b(std::move(a));
    CallLog().clear();
    a = u"again";  // assignment of UTF-16 text to a handle without object creates one
    EXPECT_TRUE(Logged("CreateFromText"));
    EXPECT_TRUE(a == u"again");

    String c(std::move(b));
    b.append(u"y");  // any other operation on an empty handle gets a fresh object
    EXPECT_TRUE(b == u"y");
}

TEST_F(StringHandleTest, DestroyAfterFactoryRemovedLeavesObjectAlone) {
    auto s = std::make_unique<String>(u"kept");
    I_String* object = s->get_Object();
    String::sFactory = nullptr;
    const int before = gRecordersDestroyed.load();
    s.reset();
    EXPECT_EQ(gRecordersDestroyed.load(), before);
    String::sFactory = mFactory.get();
    delete object;  // the test owns what the handle forgot
    EXPECT_EQ(gRecordersDestroyed.load(), before + 1);
}

TEST_F(StringHandleTest, DestroyWithFactoryDestroysObject) {
    { String s(u"gone"); }
    EXPECT_EQ(gRecordersDestroyed.load(), 1);
}

TEST_F(StringHandleTest, OperatorsForwardToCompare) {
    String a(u"abc"), b(u"abd");
    CallLog().clear();
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a <= a);
    EXPECT_FALSE(b <= a);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != "abd");
    for (auto& s : CallLog()) EXPECT_EQ(s, "compare");
}

TEST(StringNoFactory, ConstructionFailsCleanly) {
    I_StringFactory* saved = String::sFactory;
    String::sFactory = nullptr;
    try {
        String s;
        ADD_FAILURE() << "constructed without a factory";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no string factory installed");
    }
    EXPECT_THROW(String(u"x"), std::logic_error);
    EXPECT_THROW(String("x"), std::logic_error);
    String::sFactory = saved;
}

TEST(StringEmpty, SharedEmptyStringIsOneObjectAcrossThreads) {
    String::Cleanup();
    std::vector<const String*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &String::sEmpty(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_TRUE(seen[0]->isEmpty());
    EXPECT_EQ(seen[0]->c_str(), nullptr);
}

TEST(StringEmpty, CleanupThenNewEmptyString) {
    const String& first = String::sEmpty();
    EXPECT_EQ(&first, &String::sEmpty());
    String::Cleanup();
    String::Cleanup();  // twice is harmless
    const String& second = String::sEmpty();
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(&second, &String::sEmpty());
}

TEST(StringHandle, EndOfStringWithoutBufferIsNull) {
    String s;
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s.end(), nullptr);
    String t(u"abc");
    EXPECT_EQ(t.end(), t.c_str() + 3);
    EXPECT_EQ(t.begin(), t.c_str());
}

TEST(StringHandle, SelfEditsSeeTheOriginalText) {
    String s(u"ab");
    s.append(s);
    EXPECT_TRUE(s == u"abab");
    s.insert(1, s);
    EXPECT_TRUE(s == u"aababbab");
    s.replace(0, 8, s);
    EXPECT_TRUE(s == u"aababbab");
    s = s;
    EXPECT_TRUE(s == u"aababbab");
}

TEST(StringHandle, MidLeftRightReturnOwnedStrings) {
    String s(u"abcdef");
    EXPECT_TRUE(s.mid(2, 2) == u"cd");
    EXPECT_TRUE(s.mid(2) == u"cdef");
    EXPECT_TRUE(s.left(2) == u"ab");
    EXPECT_TRUE(s.right(2) == u"ef");
}

TEST(StringHandle, NumbersByStreamOperators) {
    String s;
    s << 12 << String(u"|") << 3000000000u << -5LL << 18446744073709551615ULL << 0.5;
    EXPECT_TRUE(s == u"12|3000000000-5184467440737095516150.5");
    i64 big = -9000000000LL;
    String t;
    t << big;
    EXPECT_TRUE(t == u"-9000000000");
}

TEST(StringHandle, Utf8BufferOfAccentedText) {
    String s(u"\u00e9t\u00e9");
    const char* utf8 = s.getBufferUtf8();
    EXPECT_STREQ(utf8, "\xC3\xA9t\xC3\xA9");
}

struct PascalCase {
    const char* source;
    u16 limit;
    unsigned copied;
};

TEST(PascalStrings, C2PCopiesUpToLimitAnd255) {
    std::string long300(300, 'x');
    const PascalCase cases[] = {{"abcd", 10, 4}, {"abcd", 2, 2}, {long300.c_str(), 300, 255}, {"", 5, 0}};
    for (const auto& c : cases) {
        unsigned char out[300];
        std::memset(out, 0xEE, sizeof out);
        c2pstrcpy(c.source, out, c.limit);
        EXPECT_EQ(out[0], c.copied);
        EXPECT_EQ(std::memcmp(out + 1, c.source, c.copied), 0);
        EXPECT_EQ(out[1 + c.copied], 0xEE) << "no terminating zero is written";
    }
}

TEST(PascalStrings, NullPointersDoNothing) {
    unsigned char out[4] = {9, 9, 9, 9};
    c2pstrcpy(nullptr, out, 3);
    EXPECT_EQ(out[0], 9);
    c2pstrcpy("ab", nullptr, 3);
    char dest[4] = {'q', 'q', 'q', 'q'};
    p2cstrcpy(nullptr, dest, 3);
    EXPECT_EQ(dest[0], 'q');
}

TEST(PascalStrings, P2CCopiesMinOfLengthAndLimit) {
    unsigned char pascal[21];
    pascal[0] = 20;
    for (int i = 1; i <= 20; ++i) pascal[i] = static_cast<unsigned char>('a' + i - 1);
    char out[32];
    std::memset(out, 'Z', sizeof out);
    p2cstrcpy(pascal, out, 8);
    EXPECT_STREQ(out, "abcdefgh");
    p2cstrcpy(pascal, out, 100);
    EXPECT_EQ(std::strlen(out), 20u);
}

TEST(StringCompareTest, CaseFlag) {
    String a(u"Hello"), b(u"hELLO");
    EXPECT_EQ(StringCompare(a, b, false), 0);
    EXPECT_NE(StringCompare(a, b, true), 0);
    EXPECT_EQ(StringCompare(a, u"HELLO", -1, false), 0);
    EXPECT_LT(StringCompare(a, u"Help", -1, true), 0);
}

TEST(StringCompareTest, WideDifferencesKeepTheirSign) {
    // Unit differences beyond 16 bits must not flip or vanish when narrowed.
    String high(u"\uFFFF"), low(u"\u0001");
    EXPECT_GT(StringCompare(high, low, true), 0);
    EXPECT_LT(StringCompare(low, high, true), 0);
    EXPECT_GT(StringCompare(high, u"\u0001", 1, true), 0);
}

}  // namespace
}  // namespace brik
