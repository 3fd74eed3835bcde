#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/Location.h"
#include "TempFolder.h"

namespace brik {
namespace {

using test::TempFolder;
using test::Utf8;

smart_ptr<I_Disk_Location> Loc(const std::string& path) {
    return smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str()));
}

smart_ptr<I_Disk_Location> AsDisk(const smart_ptr<I_Location>& l) {
    return QueryInterfacePtr<I_Disk_Location>(l, iid::I_Disk_Location);
}

TEST(Location, FileNameAndParentOfAFilePath) {
    auto loc = Loc("/data/db.zdb");
    EXPECT_EQ(Utf8(loc->get_Path()), "/data/db.zdb");
    EXPECT_EQ(Utf8(loc->get_FileName()), "db.zdb");
    auto parent = AsDisk(loc->get_ParentDirectory());
    ASSERT_TRUE(parent);
    EXPECT_EQ(Utf8(parent->get_Path()), "/data/");
    EXPECT_TRUE(parent->get_IsDirectory());
    EXPECT_EQ(Utf8(parent->get_FileName()), "");
}

TEST(Location, ParentChainEndsInTheEmptyPath) {
    struct Case {
        const char* path;
        const char* parent;
    } cases[] = {
        {"/data/sub/file.txt", "/data/sub/"},
        {"/data/sub/", "/data/"},
        {"/data/", "/"},
        {"/", ""},
        {"name", ""},
    };
    for (const auto& c : cases) {
        auto parent = Loc(c.path)->get_ParentDirectory();
        ASSERT_TRUE(parent) << c.path;
        EXPECT_EQ(Utf8(parent->get_Path()), c.parent) << c.path;
    }
}

TEST(Location, BackslashesBecomeTheDelimiter) {
    auto loc = Loc("\\data\\db.zdb");
    EXPECT_EQ(Utf8(loc->get_Path()), "/data/db.zdb");
    EXPECT_EQ(Utf8(loc->get_FileName()), "db.zdb");
    auto wide = smart_ptr<I_Disk_Location>(CreateDiskLocation(u"a\\b"));
    EXPECT_EQ(Utf8(wide->get_Path()), "a/b");
}

TEST(Location, ExistingFolderGetsTheDelimiterAndChildrenAreJoined) {
    TempFolder tmp;
    ::mkdir((tmp / "data").c_str(), 0777);
    auto folder = Loc(tmp / "data");
    EXPECT_EQ(Utf8(folder->get_Path()), tmp / "data/");
    EXPECT_TRUE(folder->get_IsDirectory());
    EXPECT_TRUE(folder->get_Exists());

    auto child = AsDisk(folder->get_ChildLocation("x"));
    EXPECT_EQ(Utf8(child->get_Path()), tmp / "data/x");
    EXPECT_FALSE(child->get_Exists());
    EXPECT_FALSE(child->get_IsDirectory());

    // A path without the delimiter gets one before the child name.
    auto plain = Loc("/nowhere/data");
    EXPECT_EQ(Utf8(plain->get_ChildLocation(u"x")->get_Path()), "/nowhere/data/x");
    EXPECT_EQ(Utf8(plain->get_ChildLocation(String(u"y"))->get_Path()), "/nowhere/data/y");
}

TEST(Location, PutIsDirectoryAddsOrRemovesTheDelimiter) {
    auto loc = Loc("/data/");
    loc->put_IsDirectory(false);
    EXPECT_EQ(Utf8(loc->get_Path()), "/data");
    EXPECT_FALSE(loc->get_IsDirectory());
    EXPECT_EQ(Utf8(loc->get_FileName()), "data");
    loc->put_IsDirectory(true);
    EXPECT_EQ(Utf8(loc->get_Path()), "/data/");
    EXPECT_TRUE(loc->get_IsDirectory());
}

TEST(Location, TextsHandedOutStayValidAcrossChanges) {
    auto loc = Loc("/a/b.txt");
    const String& path = loc->get_Path();
    const String& name = loc->get_FileName();
    loc->put_Path(u"/c/d.bin");
    EXPECT_EQ(Utf8(path), "/c/d.bin");
    EXPECT_EQ(Utf8(loc->get_FileName()), "d.bin");
    EXPECT_EQ(Utf8(name), "d.bin");
    loc->put_Path(loc->get_Path());  // its own text
    EXPECT_EQ(Utf8(loc->get_Path()), "/c/d.bin");
}

TEST(Location, UndefinedLocation) {
    smart_ptr<I_Disk_Location> loc(CreateDiskLocation(static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(loc->get_IsUndefined());
    EXPECT_FALSE(loc->get_ChildLocation("x"));
    EXPECT_FALSE(loc->get_ParentDirectory());
    EXPECT_FALSE(loc->get_Exists());
    EXPECT_FALSE(loc->get_IsDirectory());
    EXPECT_TRUE(loc->get_FileName().isEmpty());
}

TEST(Location, CloneCopiesThePathAndAsksTheFileSystemAgain) {
    auto loc = Loc("/data/x");
    loc->put_IsDirectory(true);
    auto clone = AsDisk(loc->Clone());
    EXPECT_EQ(Utf8(clone->get_Path()), "/data/x/");
    EXPECT_FALSE(clone->get_IsDirectory());  // flag 0: /data/x/ does not exist
    EXPECT_EQ(loc->get_RefsCount(), 1u);
    EXPECT_EQ(clone->get_RefsCount(), 1u);
}

TEST(Location, InterfaceTable) {
    auto loc = Loc("/a");
    EXPECT_NE(loc->QueryInterface(iid::I_Disk_Location), nullptr);
    EXPECT_NE(loc->QueryInterface(iid::I_Location), nullptr);
    EXPECT_EQ(loc->QueryInterface(iid::I_File), nullptr);
}

TEST(Location, CheckLocationExists) {
    TempFolder tmp;
    EXPECT_NO_THROW(CheckLocationExists(Loc(tmp.path())));
    try {
        CheckLocationExists(Loc(tmp / "missing.zdb"));
        FAIL() << "no exception";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        EXPECT_EQ(Utf8(e.get_Param(1)), tmp / "missing.zdb");
    }
}

TEST(Directory, ListsEntriesSortedAndStartsOverAfterTheEnd) {
    TempFolder tmp;
    Directory empty(Loc(tmp.path()));
    std::vector<std::string> names;
    for (int round = 0; round < 2; ++round) {
        names.clear();
        while (auto item = empty.NextItem()) names.push_back(Utf8(item->get_Path()));
        // Folder entries carry the delimiter, "." and ".." included.
        EXPECT_EQ(names, (std::vector<std::string>{tmp / "./", tmp / "../"}));
    }

    std::ofstream(tmp / "b.txt") << "b";
    std::ofstream(tmp / "a.txt") << "a";
    ::mkdir((tmp / "c").c_str(), 0777);
    Directory dir(Loc(tmp.path()));
    std::vector<std::string> paths;
    while (auto item = dir.NextItem()) paths.push_back(Utf8(item->get_Path()));
    EXPECT_EQ(paths, (std::vector<std::string>{tmp / "./", tmp / "../", tmp / "a.txt", tmp / "b.txt",
                                                tmp / "c/"}));
}

TEST(Directory, MissingFolderIsEmptyAndStopIterationRestarts) {
    TempFolder tmp;
    Directory missing(Loc(tmp / "nope"));
    EXPECT_FALSE(missing.NextItem());
    EXPECT_FALSE(missing.NextItem());

    std::ofstream(tmp / "only") << "x";
    Directory dir(Loc(tmp.path()));
    EXPECT_EQ(Utf8(dir.NextItem()->get_Path()), tmp / "./");
    EXPECT_EQ(Utf8(dir.NextItem()->get_Path()), tmp / "../");
    dir.StopIteration();
    EXPECT_EQ(Utf8(dir.NextItem()->get_Path()), tmp / "./");
}

TEST(Folders, CreateAndPrepareFolder) {
    TempFolder tmp;
    smart_ptr<I_Location> base(CreateDiskLocation(tmp.path().c_str()));
    auto made = AsDisk(CreateFolder(base, "logs"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->get_Exists());
    EXPECT_TRUE(made->get_IsDirectory());
    EXPECT_EQ(Utf8(made->get_Path()), tmp / "logs/");
    // Already there: not reported.
    EXPECT_TRUE(AsDisk(CreateFolder(base, u"logs"))->get_Exists());
    auto prepared = AsDisk(PrepareFolder(base, "more"));
    EXPECT_TRUE(prepared->get_Exists());
    EXPECT_EQ(Utf8(prepared->get_Path()), tmp / "more/");
    // A folder that cannot be made: the location simply does not exist.
    smart_ptr<I_Location> missing(CreateDiskLocation((tmp / "no/such").c_str()));
    EXPECT_FALSE(AsDisk(CreateFolder(missing, "x"))->get_Exists());
}

TEST(Folders, PrepareAppRelativeFolderLocation) {
    TempFolder tmp;
    auto saved = I_Disk_Location::GetAppLocation();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->get_IsDirectory());

    EXPECT_FALSE(PrepareAppRelativeFolderLocation(nullptr));
    auto existing = Loc(tmp.path());
    EXPECT_EQ(PrepareAppRelativeFolderLocation(existing).get(), existing.get());

    I_Disk_Location::SetAppLocation(Loc(tmp.path()));
    auto made = PrepareAppRelativeFolderLocation(Loc("zlogs_not_here_xyz"));
    I_Disk_Location::SetAppLocation(saved);
    ASSERT_TRUE(made);
    EXPECT_EQ(Utf8(made->get_Path()), tmp / "zlogs_not_here_xyz/");
    EXPECT_TRUE(made->get_Exists());
}

TEST(TempFiles, TempDirEndsInTheDelimiter) {
    auto dir = I_Disk_Location::GetTempDir();
    std::string path = Utf8(dir->get_Path());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_TRUE(dir->get_Exists());
}

TEST(TempFiles, NamesAreUniqueAndTheFilesAreCreatedPrivately) {
    std::set<std::string> seen;
    std::string dir = Utf8(I_Disk_Location::GetTempDir()->get_Path());
    for (int i = 0; i < 20; ++i) {
        auto loc = I_Disk_Location::GetTempFile("ztest");
        std::string path = Utf8(loc->get_Path());
        EXPECT_EQ(path.rfind(dir + "ztest", 0), 0u) << path;
        EXPECT_TRUE(seen.insert(path).second) << path;
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ::unlink(path.c_str());
    }
}

TEST(PathTexts, NarrowForms) {
    EXPECT_STREQ(ExtractNameFromFullPath("/a/b/c.txt"), "c.txt");
    EXPECT_STREQ(ExtractNameFromFullPath("c.txt"), "c.txt");
    EXPECT_STREQ(ExtractNameFromFullPath("a\\b", '\\'), "b");
    EXPECT_EQ(ExtractNameFromFullPath(static_cast<const char*>(nullptr)), nullptr);
    char out[64];
    ExtractDirectoryFromPath("/a/b/c.txt", out);
    EXPECT_STREQ(out, "/a/b/");
    ExtractDirectoryFromPath("c.txt", out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(ExtractExtFromFileName("a.b.c"), "b.c");
    EXPECT_STREQ(ExtractExtFromFileName("abc"), "abc");
    EXPECT_EQ(ExtractBaseFromFileName("abc", out), nullptr);
    EXPECT_EQ(ExtractBaseFromFileName("a.b.c", out), out);
    EXPECT_STREQ(out, "a");
    ExtractBaseNameFromFullPath("/x/y/shop.tar.gz", out);
    EXPECT_STREQ(out, "shop");
    ExtractBaseNameFromFullPath("/x/y/shop", out);
    EXPECT_STREQ(out, "shop");
}

TEST(PathTexts, WideAndStringForms) {
    const char16_t* path = u"/a/b/c.txt";
    EXPECT_EQ(ExtractNameFromFullPath(path), path + 5);
    EXPECT_EQ(Utf8(ExtractExtFromFileName(String(u"a.b.c"))), "b.c");
    EXPECT_EQ(Utf8(ExtractExtFromFileName(String(u".hidden"))), "");
    EXPECT_EQ(Utf8(ExtractExtFromFileName(String(u"plain"))), "");
    EXPECT_EQ(Utf8(ExtractBaseFromFileName(String(u"a.b.c"))), "a");
    EXPECT_EQ(Utf8(ExtractBaseFromFileName(String(u".hidden"))), ".hidden");
    EXPECT_EQ(Utf8(ExtractBaseFromFileName(String(u"plain"))), "plain");
}

}  // namespace
}  // namespace brik
