#include <gtest/gtest.h>

#include <string>

#include "Resources/DbFileNames.h"
#include "Resources/ResourceManager.h"

namespace brik {
namespace {

std::string U8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? p : "";
}

std::string U8(const char16_t* s) { return U8(String(s)); }

class DbFileNames : public ::testing::Test {
  protected:
    void SetUp() override { SetDefaultExtensions(); }
    void TearDown() override { SetDefaultExtensions(); }
    ResourceManager& rm = ResourceManager::get_ResourceManager();
};

struct Names {
    String d, m, b, i, t;
};

Names Make(const char16_t* path) {
    Names n;
    MakeDbFileNames(String(path), &n.d, &n.m, &n.b, &n.i, &n.t);
    return n;
}

TEST_F(DbFileNames, ExtensionSetterAddsTheDot) {
    rm.put_MainDataFileExt(u"dat");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".dat");
    rm.put_MainDataFileExt(u"data");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".data");
    rm.put_MainDataFileExt(u"");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".dat");
}

TEST_F(DbFileNames, SetExtensionsInTheirOrder) {
    SetExtensions(u"a", u"b", u"c", u"d");
    EXPECT_EQ(U8(rm.get_DescriptionExt()), ".a");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".b");
    EXPECT_EQ(U8(rm.get_BlobsDataFileExt()), ".c");
    EXPECT_EQ(U8(rm.get_IndexDataFileExt()), ".d");
    SetExtensions("x", nullptr, "", ".y");
    EXPECT_EQ(U8(rm.get_DescriptionExt()), ".x");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".dat");
    EXPECT_EQ(U8(rm.get_BlobsDataFileExt()), ".blb");
    EXPECT_EQ(U8(rm.get_IndexDataFileExt()), ".y");
    SetDefaultExtensions();
    EXPECT_EQ(U8(rm.get_DescriptionExt()), ".zdb");
    EXPECT_EQ(U8(rm.get_TmpDataFileExt()), ".tmp");
}

TEST_F(DbFileNames, NamesFromOnePath) {
    struct Case {
        const char16_t* path;
        const char* d;
        const char* m;
        const char* b;
        const char* i;
        const char* t;
    } cases[] = {
        {u"/db/shop.zdb", "/db/shop.zdb", "/db/shop.dat", "/db/shop.blb", "/db/shop.ind", "/db/shop.tmp"},
        {u"/db/shop.ZDB", "/db/shop.zdb", "/db/shop.dat", "/db/shop.blb", "/db/shop.ind", "/db/shop.tmp"},
        {u"/db/shop", "/db/shop", "/db/shop.dat", "/db/shop.blb", "/db/shop.ind", "/db/shop.tmp"},
        {u"/db/shop.old", "/db/shop.old", "/db/shop.old.dat", "/db/shop.old.blb", "/db/shop.old.ind",
         "/db/shop.old.tmp"},
        {u"/p/rep.ZSP", "/p/rep.zsp", "/p/rep.dat", "/p/rep.blb", "/p/rep.ind", "/p/rep.tmp"},
    };
    for (auto& c : cases) {
        Names n = Make(c.path);
        EXPECT_EQ(U8(n.d), c.d);
        EXPECT_EQ(U8(n.m), c.m);
        EXPECT_EQ(U8(n.b), c.b);
        EXPECT_EQ(U8(n.i), c.i);
        EXPECT_EQ(U8(n.t), c.t);
    }
    EXPECT_EQ(U8(rm.get_DescriptionExt()), ".zdb");
    // Null outputs are skipped.
    String only;
    MakeDbFileNames(String(u"/x/y.zdb"), nullptr, &only, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(U8(only), "/x/y.dat");
}

TEST_F(DbFileNames, ProjectPathsLeaveTheProcessExtensionsAlone) {
    SetExtensions(u"mdb", u"mdat", u"mblb", u"mind");
    Names p = Make(u"/p/rep.zsp");
    EXPECT_EQ(U8(p.d), "/p/rep.zsp");
    EXPECT_EQ(U8(p.m), "/p/rep.dat");
    EXPECT_EQ(U8(p.i), "/p/rep.ind");
    // Extensions set before are still in force.
    EXPECT_EQ(U8(rm.get_DescriptionExt()), ".mdb");
    EXPECT_EQ(U8(rm.get_MainDataFileExt()), ".mdat");
    Names d = Make(u"/db/a.mdb");
    EXPECT_EQ(U8(d.d), "/db/a.mdb");
    EXPECT_EQ(U8(d.m), "/db/a.mdat");
    EXPECT_EQ(U8(d.b), "/db/a.mblb");
    EXPECT_EQ(U8(d.i), "/db/a.mind");
}

TEST(FileNameTexts, ExtensionsAndBaseNames) {
    EXPECT_FALSE(HasExtension(String(u".hidden")));
    EXPECT_TRUE(HasExtension(String(u"a.b")));
    EXPECT_FALSE(HasExtension(String(u"plain")));
    EXPECT_EQ(U8(ExtractFileName(String(u"a.b.c"))), "a");
    EXPECT_EQ(U8(ExtractFileName(String(u".x"))), ".x");
    EXPECT_EQ(U8(ExtractFileName(String(u"abc"))), "abc");
    EXPECT_EQ(U8(ExtractFileExt(String(u"a.b.c"))), "c");
    EXPECT_EQ(U8(ExtractFileExt(String(u".x"))), "");
    EXPECT_EQ(U8(ExtractFileExt(String(u"abc"))), "");
}

}  // namespace
}  // namespace brik
