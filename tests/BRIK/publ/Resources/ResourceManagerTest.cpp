#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Resources/ResourceManager.h"
#include "Resources/Singleton.h"

namespace brik {
namespace {

std::u16string Text(const char16_t* p) { return p ? std::u16string(p) : std::u16string(u"<null>"); }

using Getter = const char16_t* (ResourceManager::*)();
using Setter = void (ResourceManager::*)(const char16_t*);

struct Extension {
    const char* name;
    Getter get;
    Setter put;
    const char16_t* fallback;
};

const Extension kExtensions[] = {
    {"description", &ResourceManager::get_DescriptionExt, &ResourceManager::put_DescriptionExt,
     u".zdb"},
    {"main data", &ResourceManager::get_MainDataFileExt, &ResourceManager::put_MainDataFileExt,
     u".dat"},
    {"index data", &ResourceManager::get_IndexDataFileExt, &ResourceManager::put_IndexDataFileExt,
     u".ind"},
    {"blobs data", &ResourceManager::get_BlobsDataFileExt, &ResourceManager::put_BlobsDataFileExt,
     u".blb"},
    {"temporary data", &ResourceManager::get_TmpDataFileExt, &ResourceManager::put_TmpDataFileExt,
     u".tmp"},
};

int CountNonEmptyExtensions() {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    int nonEmpty = 0;
    for (const Extension& e : kExtensions) {
        const char16_t* text = (rm.*e.get)();
        if (!text || *text) ++nonEmpty;
    }
    return nonEmpty;
}

// Checked in a freshly started copy of the program, before anything has set an extension.
TEST(ResourceManager, EveryExtensionStartsEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CountNonEmptyExtensions()), ::testing::ExitedWithCode(0), "");
}

TEST(ResourceManager, OneInstanceForAllCallers) {
    ResourceManager* a = &ResourceManager::get_ResourceManager();
    ResourceManager* b = nullptr;
    std::thread other([&] { b = &ResourceManager::get_ResourceManager(); });
    other.join();
    EXPECT_EQ(a, b);
}

// Leaves the process-wide extensions at their defaults for whatever runs next.
class ResourceManagerExt : public ::testing::Test {
  protected:
    void TearDown() override {
        ResourceManager& rm = ResourceManager::get_ResourceManager();
        for (const Extension& e : kExtensions) (rm.*e.put)(nullptr);
    }
};

TEST_F(ResourceManagerExt, IndexExtensionForms) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    struct Case {
        const char16_t* given;
        const char16_t* stored;
    };
    const Case cases[] = {
        {u"idx", u".idx"}, {u".idx", u".idx"}, {u"", u".ind"},
        {nullptr, u".ind"}, {u".", u"."},      {u"a.b", u".a.b"},
    };
    for (const Case& c : cases) {
        rm.put_IndexDataFileExt(c.given);
        EXPECT_EQ(Text(rm.get_IndexDataFileExt()), c.stored) << "given " << (c.given != nullptr);
    }
}

TEST_F(ResourceManagerExt, EachEmptyOrNullTextStoresItsDefault) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    for (const Extension& e : kExtensions) {
        (rm.*e.put)(u"xyz");
        EXPECT_EQ(Text((rm.*e.get)()), u".xyz") << e.name;
        (rm.*e.put)(u"");
        EXPECT_EQ(Text((rm.*e.get)()), e.fallback) << e.name;
        (rm.*e.put)(u"xyz");
        (rm.*e.put)(nullptr);
        EXPECT_EQ(Text((rm.*e.get)()), e.fallback) << e.name;
    }
}

TEST_F(ResourceManagerExt, LongTextIsCutToThirtyOneUnits) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    std::u16string forty(40, u'x');
    rm.put_IndexDataFileExt(forty.c_str());
    const char16_t* stored = rm.get_IndexDataFileExt();
    EXPECT_EQ(Text(stored), u"." + std::u16string(30, u'x'));
    EXPECT_EQ(stored[31], u'\0');

    std::u16string dotted = u"." + std::u16string(39, u'y');
    rm.put_IndexDataFileExt(dotted.c_str());
    EXPECT_EQ(Text(rm.get_IndexDataFileExt()), dotted.substr(0, 31));

    // A shorter text afterwards leaves no tail of the longer one.
    rm.put_IndexDataFileExt(u"ab");
    EXPECT_EQ(Text(rm.get_IndexDataFileExt()), u".ab");
    rm.put_IndexDataFileExt(nullptr);
}

TEST_F(ResourceManagerExt, BufferAddressStaysForTheProcess) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    const char16_t* before = rm.get_BlobsDataFileExt();
    rm.put_BlobsDataFileExt(u"bb");
    EXPECT_EQ(rm.get_BlobsDataFileExt(), before);
    EXPECT_EQ(Text(before), u".bb");
}

// ---- Singleton templates ----

int gMade = 0;
int gGone = 0;

class Plain : public Singleton<Plain> {
    friend class Singleton<Plain>;

  public:
    static Plain& Instance() { return GetInstance(); }
    static void Drop() { CleanUp(); }

  private:
    Plain() { ++gMade; }
    ~Plain() override { ++gGone; }
};

class Eternal : public SingletonEternal<Eternal> {
    friend class Singleton<Eternal>;

  public:
    static Eternal& Instance() { return GetInstance(); }
    static void Drop() { CleanUp(); }

  private:
    Eternal() { ++gMade; }
};

TEST(Singleton, CleanUpDestroysAndNextUseMakesANewOne) {
    gMade = gGone = 0;
    Plain* first = &Plain::Instance();
    EXPECT_EQ(&Plain::Instance(), first);
    EXPECT_EQ(gMade, 1);
    Plain::Drop();
    EXPECT_EQ(gGone, 1);
    Plain::Instance();
    EXPECT_EQ(gMade, 2);
    Plain::Drop();
    Plain::Drop();  // nothing left to destroy
    EXPECT_EQ(gGone, 2);
}

TEST(Singleton, EternalCleanUpKeepsTheInstance) {
    gMade = 0;
    Eternal* first = &Eternal::Instance();
    Eternal::Drop();
    EXPECT_EQ(&Eternal::Instance(), first);
    EXPECT_EQ(gMade, 1);
}

TEST(Singleton, ConcurrentFirstUseMakesOne) {
    gMade = gGone = 0;
    Plain::Drop();
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    Plain* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        threads[i] = std::thread([&, i] {
            start.wait();
            seen[i] = &Plain::Instance();
        });
    }
    go.set_value();
    for (auto& t : threads) t.join();
    EXPECT_EQ(gMade, 1);
    for (Plain* p : seen) EXPECT_EQ(p, seen[0]);
    Plain::Drop();
}

}  // namespace
}  // namespace brik
