#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "JournalStub.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "Interfaces/I_RollbackJournal.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Services/Errors/ErrorTexts.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

// The temporary folder of the process is the test's own folder, so temp files can be counted.
class TempDir : public test::ScratchFolder {
  public:
    TempDir() : ScratchFolder("zdbs", Where::Disk), mPath(path()) {
        ::mkdir((mPath + "/tmp").c_str(), 0700);
        UseAsTempFolder(mPath + "/tmp");
    }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    std::string Temp(const std::string& name) const { return mPath + "/tmp/" + name; }

    // Sorted names of the entries of a folder (without . and ..).
    std::set<std::string> List(const std::string& sub = "") const {
        std::set<std::string> names;
        DIR* d = ::opendir((mPath + "/" + sub).c_str());
        if (!d) return names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        ::closedir(d);
        return names;
    }

  private:
    std::string mPath;
};

using test::Exists;
using test::ReadAll;
using test::ErrorCodeOf;

// The segment size field of a volume file's header.
u32 SegmentSizeOf(const std::string& path) {
    const auto bytes = ReadAll(path);
    if (bytes.size() < 8) return 0;
    u32 v;
    std::memcpy(&v, bytes.data() + 4, 4);
    return v;
}

smart_ptr<I_Location> Loc(const std::string& path) { return smart_ptr<I_Location>(CreateDiskLocation(path.c_str())); }

smart_ptr<DbStorage> NewStorage(const TempDir& dir, u16 mode, u32 segment, const std::string& name = "books.zdb") {
    smart_ptr<DbStorage> s(new DbStorage(nullptr, 1));
    s->put_Mode(mode);
    s->put_SegmentSize(segment);
    s->put_Location(Loc(dir.File(name)));
    return s;
}

std::string TempFileOf(DbStorage* s) {
    smart_ptr<I_Location> l = s->get_Volume(4)->get_Location();
    return l ? std::string(l->get_Path().getBufferUtf8()) : std::string();
}

TEST(DbStorage, Mode4MakesFiveFilesWithTheirSegmentSizes) {
    TempDir dir;
    auto s = NewStorage(dir, 4, 32768);
    s->Create();
    EXPECT_EQ(dir.List(), (std::set<std::string>{"books.blb", "books.dat", "books.ind", "books.zdb", "tmp"}));
    EXPECT_EQ(SegmentSizeOf(dir.File("books.zdb")), 4096u);
    for (const char* f : {"books.dat", "books.blb", "books.ind"}) EXPECT_EQ(SegmentSizeOf(dir.File(f)), 32768u) << f;
    const std::string temp = TempFileOf(s.get());
    EXPECT_EQ(temp.rfind(dir.Temp("books.tmp_"), 0), 0u) << temp;
    EXPECT_EQ(dir.List("tmp").size(), 1u);
    s->Flush();
    EXPECT_EQ(SegmentSizeOf(temp), 32768u);
    for (u16 slot = 0; slot < 5; ++slot) EXPECT_TRUE(s->IsOwnVolume(slot)) << slot;
    EXPECT_FALSE(s->IsOwnVolume(5));
    EXPECT_EQ(s->get_Volume(5).get(), s->get_Volume(4).get());
    EXPECT_EQ(s->get_SegmentSize(), 32768u);
}

TEST(DbStorage, ModesDecideWhichPartsShareAFile) {
    struct Case {
        u16 mode;
        u16 volumeOf[4];  // the volume index serving slots 0-3
        std::set<std::string> files;
    } cases[] = {
        {1, {0, 0, 0, 0}, {"books.zdb"}},
        {2, {0, 1, 1, 1}, {"books.zdb", "books.dat"}},
        {3, {0, 1, 1, 3}, {"books.zdb", "books.dat", "books.ind"}},
        {4, {0, 1, 2, 3}, {"books.zdb", "books.dat", "books.blb", "books.ind"}},
        {5, {0, 0, 0, 3}, {"books.zdb", "books.ind"}},
        {6, {0, 0, 2, 3}, {"books.zdb", "books.blb", "books.ind"}},
        {7, {0, 0, 2, 0}, {"books.zdb", "books.blb"}},
        {8, {0, 1, 2, 1}, {"books.zdb", "books.dat", "books.blb"}},
        {0, {0, 1, 2, 3}, {"books.zdb", "books.dat", "books.blb", "books.ind"}},   // unknown: as 4
        {42, {0, 1, 2, 3}, {"books.zdb", "books.dat", "books.blb", "books.ind"}},  // unknown: as 4
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto s = NewStorage(dir, c.mode, 32768);
        s->Create();
        auto files = c.files;
        files.insert("tmp");
        EXPECT_EQ(dir.List(), files) << "mode " << c.mode;
        for (u16 slot = 0; slot < 4; ++slot) {
            ASSERT_TRUE(s->get_Volume(slot)) << "mode " << c.mode;
            EXPECT_EQ(s->get_Volume(slot)->get_VolumeIndex(), c.volumeOf[slot]) << "mode " << c.mode << " slot " << slot;
            EXPECT_EQ(s->IsOwnVolume(slot), c.volumeOf[slot] == slot) << "mode " << c.mode << " slot " << slot;
        }
        EXPECT_EQ(s->get_Mode(), (c.mode >= 1 && c.mode <= 8) ? c.mode : 4);
        EXPECT_EQ(dir.List("tmp").size(), 1u);
        s->Close();
        EXPECT_EQ(dir.List("tmp").size(), 0u) << "mode " << c.mode;
    }
}

TEST(DbStorage, SegmentSizesAreRoundedAndTheDescriptionFollowsTheMode) {
    struct Case {
        u16 mode;
        u32 given;
        u32 description;
        u32 others;
    } cases[] = {
        {4, 5000, 4096, 8192}, {4, 32768, 4096, 32768}, {1, 5000, 8192, 8192},
        {1, 1024, 4096, 4096}, {2, 65536, 4096, 65536}, {7, 16384, 16384, 16384},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto s = NewStorage(dir, c.mode, c.given);
        s->Create();
        EXPECT_EQ(SegmentSizeOf(dir.File("books.zdb")), c.description) << c.mode << "/" << c.given;
        for (u16 slot = 1; slot < 5; ++slot) {
            if (!s->IsOwnVolume(slot)) continue;
            EXPECT_EQ(s->get_Volume(slot)->get_SegmentSize(), c.others) << c.mode << "/" << c.given << " " << slot;
        }
    }
}

TEST(DbStorage, WrongLocationIsRefused) {
    TempDir dir;
    smart_ptr<DbStorage> s(new DbStorage(nullptr, 0));
    EXPECT_EQ(s->get_StorageType(), 1u);
    for (auto action : {+[](DbStorage* x) { x->Create(); }, +[](DbStorage* x) { x->Open(); },
                        +[](DbStorage* x) { x->ThrowOut(); }})
        EXPECT_EQ(ErrorCodeOf([&] { action(s.get()); }), 0x51501u);
    try {
        s->put_Location(Loc(dir.File("")));
        FAIL() << "no error";
    } catch (xDBError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x51501u);
        // The text is the error's own; no parameter is passed.
        EXPECT_TRUE(x.get_Param(1).isEmpty());
        ErrorFormatter saved = gpFormatErrorMessage;
        gpFormatErrorMessage = &FormatErrorMessageU;
        String text = x.get_ErrorString();
        gpFormatErrorMessage = saved;
        EXPECT_EQ(text, String(u"DB location is wrong."));
    }
    EXPECT_EQ(ErrorCodeOf([&] { s->put_Location(smart_ptr<I_Location>()); }), 0x51501u);
    EXPECT_EQ(ErrorCodeOf([&] { s->Create(); }), 0x51501u);  // the location was cleared
}

TEST(DbStorage, OpenCreatesAMissingDataFileAndANewTemporaryFile) {
    TempDir dir;
    std::string firstTemp;
    {
        auto s = NewStorage(dir, 2, 32768);
        s->Create();
        firstTemp = TempFileOf(s.get());
        s->Close();
        EXPECT_FALSE(Exists(firstTemp));
    }
    ASSERT_EQ(::unlink(dir.File("books.dat").c_str()), 0);
    auto s = NewStorage(dir, 4, 4096);  // mode and size come from the file
    s->Open();
    EXPECT_TRUE(s->get_IsOpen());
    EXPECT_EQ(s->get_Mode(), 2u);
    EXPECT_TRUE(Exists(dir.File("books.dat")));
    EXPECT_EQ(SegmentSizeOf(dir.File("books.dat")), 32768u);
    const std::string temp = TempFileOf(s.get());
    EXPECT_TRUE(Exists(temp));
    EXPECT_NE(temp, firstTemp);
    s->put_Mode(7);  // no effect on an open database
    EXPECT_EQ(s->get_Mode(), 2u);
    s->Close();
    EXPECT_FALSE(Exists(temp));
    EXPECT_FALSE(s->get_IsOpen());
}

// A file that happens to carry the temporary file's usual name is somebody else's.
TEST(DbStorage, ForeignFilesInTheTempFolderAreLeftAlone) {
    TempDir dir;
    {
        std::ofstream other(dir.Temp("books.tmp"));
        other << "not ours";
    }
    auto s = NewStorage(dir, 4, 32768);
    s->Create();
    s->Close();
    s->Open();
    s->Close();
    EXPECT_EQ(dir.List("tmp"), (std::set<std::string>{"books.tmp"}));
    EXPECT_EQ(ReadAll(dir.Temp("books.tmp")).size(), 8u);
}

TEST(DbStorage, ThrowOutOfAnOpenDatabaseFailsAndDeletesNothing) {
    TempDir dir;
    auto s = NewStorage(dir, 4, 32768);
    s->Create();
    const auto before = dir.List();
    EXPECT_EQ(ErrorCodeOf([&] { s->ThrowOut(); }), 0x99516u);
    EXPECT_EQ(dir.List(), before);
    s->Close();
    s->ThrowOut();
    EXPECT_EQ(dir.List(), (std::set<std::string>{"tmp"}));
    EXPECT_TRUE(dir.List("tmp").empty());
}

// An open that fails closes everything again and writes nothing.
TEST(DbStorage, FailedOpenLeavesTheStorageClosedAndTheFilesAsTheyWere) {
    struct Case {
        const char* what;
        const char* file;
        bool truncate;  // else the volume header is zeroed
    } cases[] = {{"short index file", "books.ind", true},
                 {"damaged data volume header", "books.dat", false},
                 {"damaged description volume header", "books.zdb", false}};
    for (const Case& c : cases) {
        TempDir dir;
        {
            auto s = NewStorage(dir, 3, 32768);
            s->Create();
            s->Close();
        }
        if (c.truncate) {
            std::ofstream broken(dir.File(c.file), std::ios::trunc);
            broken << "x";
        } else {
            std::fstream broken(dir.File(c.file), std::ios::in | std::ios::out | std::ios::binary);
            const char zeros[20] = {};
            broken.write(zeros, sizeof zeros);
        }
        std::map<std::string, std::vector<u8>> before;
        for (const std::string& f : dir.List())
            if (f != "tmp") before[f] = ReadAll(dir.File(f));
        auto s = NewStorage(dir, 3, 32768);
        EXPECT_NE(ErrorCodeOf([&] { s->Open(); }), 0u) << c.what;
        EXPECT_FALSE(s->get_IsOpen()) << c.what;
        EXPECT_TRUE(dir.List("tmp").empty()) << c.what;
        for (u16 slot = 0; slot < 4; ++slot) {
            smart_ptr<I_Volume> v = s->get_Volume(slot);
            EXPECT_FALSE(v && v->get_IsOpen()) << c.what << " " << slot;
        }
        for (const auto& [f, bytes] : before) EXPECT_EQ(ReadAll(dir.File(f)), bytes) << c.what << ": " << f;
    }
}

TEST(DbStorage, ReadOnlyDatabaseBuildsIndexesInTheTemporaryFile) {
    TempDir dir;
    {
        auto s = NewStorage(dir, 4, 32768);
        s->Create();
        s->Close();
    }
    auto s = NewStorage(dir, 4, 32768);
    s->get_Volume(0)->put_IsReadOnly(true);
    s->Open();
    EXPECT_TRUE(s->get_IsReadOnly());
    EXPECT_TRUE(s->get_Volume(1)->get_IsReadOnly());
    EXPECT_EQ(s->get_Volume(3, true).get(), s->get_Volume(4).get());
    EXPECT_EQ(s->get_Volume(3, false)->get_VolumeIndex(), 3u);
    s->Close();
}

TEST(DbStorage, ForeignByteOrderReachesEveryVolume) {
    TempDir dir;
    auto s = NewStorage(dir, 4, 32768);
    s->put_IsForeignByteOrder(true);
    s->Create();
    for (u16 slot = 0; slot < 5; ++slot) EXPECT_TRUE(s->get_Volume(slot)->get_NeedByteSwap()) << slot;
    s->Close();
    auto t = NewStorage(dir, 4, 32768);
    t->Open();
    EXPECT_TRUE(t->get_Volume(4)->get_IsForeignByteOrder());
    t->Close();
}

TEST(DbStorage, InMemoryStorageTouchesNoDisk) {
    TempDir dir;
    smart_ptr<DbStorage> s(new DbStorage(nullptr, 2));
    s->put_Mode(4);
    s->put_Location(Loc(dir.File("mem.zdb")));
    s->Create();
    EXPECT_TRUE(s->get_IsOpen());
    s->Flush();
    s->Close();
    EXPECT_EQ(dir.List(), (std::set<std::string>{"tmp"}));
    EXPECT_TRUE(dir.List("tmp").empty());
}

TEST(DbStorage, DiagnoseVisitsThePermanentVolumes) {
    TempDir dir;
    auto s = NewStorage(dir, 4, 32768);
    s->Create();
    EXPECT_TRUE(s->Diagnose(nullptr, 0));
    s->CompactAll();
    EXPECT_TRUE(s->Diagnose(nullptr, 0));
    s->Close();
}

// ---------------------------------------------------------------- flush order

// Records the calls of a flush in the order they come.
std::vector<std::string> gCalls;

class RecordingFile : public File_RAM {
  public:
    void Flush() override { gCalls.push_back("fsync"); }
};

class RecordingJournal : public test::JournalStub {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RecordingJournal)
    BRIK_INTERFACE(I_RollbackJournal, iid::I_RollbackJournal)
    BRIK_INTERFACE_TABLE_END()
  public:
    bool get_HasData() const override { return true; }
    void Reset() override { gCalls.push_back("reset"); }
    void Flush() override { gCalls.push_back("journal"); }
    bool Diagnose() override { return true; }
};

// A storage seen only through its interface, over one volume.
class OneVolumeStorage : public I_DatabaseStorage {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(OneVolumeStorage)
    BRIK_INTERFACE(I_DatabaseStorage, iid::I_DatabaseStorage)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit OneVolumeStorage(smart_ptr<I_Volume> v) : mVolume(std::move(v)) {}
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    u64 get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {
        gCalls.push_back("pages");
        mVolume->Flush();
    }
    void ThrowOut() override {}
    smart_ptr<I_Database> get_Database() const override { return smart_ptr<I_Database>(); }
    smart_ptr<I_Volume> get_Volume(u16 slot, bool) const override {
        return slot < 4 ? mVolume : smart_ptr<I_Volume>();
    }
    u32 get_SegmentSize() const override { return 4096; }
    void put_SegmentSize(u32) override {}
    u16 get_Mode() const override { return 1; }
    void put_Mode(u16) override {}
    bool get_IsForeignByteOrder() const override { return false; }
    void put_IsForeignByteOrder(bool) override {}
    smart_ptr<I_Location> get_Location() const override { return smart_ptr<I_Location>(); }
    void put_Location(smart_ptr<I_Location>) override {}
    u32 get_StorageType() const override { return 1; }
    void CompactAll() override {}
    void ForwardToVolumes() override {}
    bool Diagnose(I_OStream*, u32) override { return true; }
    void put_StorageOptions(u32, u32, u32, u32) override {}
    void CloseVolumes() override {}

  private:
    smart_ptr<I_Volume> mVolume;
};

TEST(DbStorage, DatabaseFlushMakesVolumesDurableBeforeTheJournalIsEmptied) {
    smart_ptr<VolumeOnFile> v(new VolumeOnFile(1, smart_ptr<I_File>(new RecordingFile())));
    v->put_SegmentSize(4096);
    v->Create();
    smart_ptr<OneVolumeStorage> storage(new OneVolumeStorage(smart_ptr<I_Volume>(v.get())));
    smart_ptr<RecordingJournal> journal(new RecordingJournal());
    gCalls.clear();
    FlushDatabaseStorage(storage.get(), journal.get());
    ASSERT_GE(gCalls.size(), 4u);
    EXPECT_EQ(gCalls.front(), "journal");
    EXPECT_EQ(gCalls.back(), "reset");
    auto pages = std::find(gCalls.begin(), gCalls.end(), "pages");
    ASSERT_NE(pages, gCalls.end());
    EXPECT_NE(std::find(pages, gCalls.end(), "fsync"), gCalls.end())
        << "volume files are not made durable before the reset";
}

}  // namespace
}  // namespace brik
