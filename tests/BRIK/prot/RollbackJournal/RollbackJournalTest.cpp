#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Codecs/CRC32.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

// The test's folder is the process's temp folder while it lives.
class TempDir : public test::ScratchFolder {
  public:
    TempDir() : ScratchFolder("zjrn", Where::Disk) { UseAsTempFolder(); }
    std::string File(const std::string& name) const { return *this / name; }
    const std::string& Path() const { return path(); }
};

using test::Exists;
using test::ReadAll;
using test::WriteAll;
using test::At;
using test::Put;
using test::ErrorCodeOf;

std::vector<u8> Page(u8 fill) { return std::vector<u8>(4096, fill); }

smart_ptr<DbStorage> MakeDb(const TempDir& dir, const std::string& name = "books.zdb", bool foreign = false) {
    smart_ptr<DbStorage> s(new DbStorage(nullptr, 1));
    s->put_Mode(4);
    s->put_SegmentSize(32768);
    s->put_IsForeignByteOrder(foreign);
    s->put_Location(smart_ptr<I_Location>(CreateDiskLocation(dir.File(name).c_str())));
    s->Create();
    return s;
}

VolumeOnFile* Vol(DbStorage* s, u16 slot) { return dynamic_cast<VolumeOnFile*>(s->get_Volume(slot).get()); }

// A journal left behind as by a crash: the object goes without Reset or ThrowOut.
void Abandon(smart_ptr<RollbackJournal>& j) {
    if (I_DatabaseStorage* s = j->get_Storage())
        for (u16 slot = 0; slot <= journal::kMaxJournalledVolume; ++slot) s->get_Volume(slot)->put_Journal(nullptr);
    j = nullptr;
}

JournalItem DataItem(u16 volume, u64 offset, const std::vector<u8>& image) {
    return JournalItem(1, CRC32(image.data(), 4096), volume, offset, image.data());
}

// Images of data pages 0..count-1 of volume 1, page i filled with i + 1.
void RegisterPages(RollbackJournal* j, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        auto image = Page(static_cast<u8>(i + 1));
        j->RegisterPage(DataItem(1, u64(i) * 4096, image));
    }
}

// ---------------------------------------------------------------- names and header

TEST(RollbackJournal, NameFollowsTheDatabaseFileName) {
    struct Case {
        const char* db;
        const char* journal;
    } cases[] = {{"books.zdb", "books.zdb_journal"}, {"books", "books.journal"}, {"a.b.c", "a.b.c_journal"}};
    for (const Case& c : cases) EXPECT_EQ(MakeJournalName(String(c.db)), String(c.journal)) << c.db;

    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    EXPECT_EQ(j->get_File()->get_Location()->get_Path(), String(dir.File("books.zdb_journal").c_str()));

    ::mkdir(dir.File("jf").c_str(), 0700);
    auto inFolder = CreateRollbackJournal(s.get(), nullptr, smart_ptr<I_Location>(CreateDiskLocation(dir.File("jf").c_str())));
    EXPECT_EQ(inFolder->get_File()->get_Location()->get_Path(), String(dir.File("jf/books.zdb_journal").c_str()));
    auto missingFolder =
        CreateRollbackJournal(s.get(), nullptr, smart_ptr<I_Location>(CreateDiskLocation(dir.File("nope").c_str())));
    EXPECT_EQ(missingFolder->get_File()->get_Location()->get_Path(), String(dir.File("books.zdb_journal").c_str()));
}

TEST(RollbackJournal, CreateWritesAFreshHeaderPage) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    const auto bytes = ReadAll(dir.File("books.zdb_journal"));
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "journal");
    EXPECT_EQ(At<u64>(bytes, 7), 4096u);
    EXPECT_EQ(At<u64>(bytes, 15), 0u);
    EXPECT_EQ(bytes[23], 1);
    EXPECT_EQ(At<u64>(bytes, 24), 0u);
    const std::u16string name = u"books.zdb_journal";
    EXPECT_EQ(std::memcmp(bytes.data() + 32, name.data(), name.size() * 2), 0);
    EXPECT_EQ(At<u64>(bytes, 4088), u64(CRC32(bytes.data(), 4088)));
    EXPECT_TRUE(j->get_HasData());
    EXPECT_EQ(j->get_PageCount(), 0u);
}

TEST(RollbackJournal, CreateCutsWhatAnOlderJournalLeft) {
    TempDir dir;
    auto s = MakeDb(dir);
    WriteAll(dir.File("books.zdb_journal"), std::vector<u8>(5 * 4096, 0x77));
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    EXPECT_EQ(ReadAll(dir.File("books.zdb_journal")).size(), 4096u);
}

TEST(RollbackJournal, ReadOnlyJournalFileIsRefusedAtCreate) {
    TempDir dir;
    auto s = MakeDb(dir);
    WriteAll(dir.File("books.zdb_journal"), Page(0));
    auto j = CreateRollbackJournal(s.get());
    j->get_File()->put_IsReadOnly(true);
    try {
        j->Create();
        FAIL() << "no error";
    } catch (const xDBError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x51509u);
        EXPECT_EQ(x.get_Param(1), String(u"books.zdb_journal"));
    }
    EXPECT_FALSE(j->get_File()->get_IsOpen());
}

// ---------------------------------------------------------------- registration

TEST(RollbackJournal, FirstRegistrationWritesServicePageThenImage) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    const auto image = Page(0x5A);
    JournalItem item = DataItem(1, 3 * 4096 + 4096, image);
    j->RegisterPage(nullptr, item);
    EXPECT_EQ(item.journalOffset, 8192u);
    j->Flush();
    const auto bytes = ReadAll(dir.File("books.zdb_journal"));
    ASSERT_EQ(bytes.size(), 12288u);
    EXPECT_EQ(At<u64>(bytes, 7), 12288u);  // used length
    EXPECT_EQ(At<u64>(bytes, 15), 1u);     // service pages
    EXPECT_EQ(bytes[23], 1);
    EXPECT_EQ(At<u64>(bytes, 24), 4096u);  // mark
    EXPECT_EQ(At<u64>(bytes, 4088), u64(CRC32(bytes.data(), 4088)));
    const u8* sp = bytes.data() + 4096;
    EXPECT_EQ(sp[0], 's');
    EXPECT_EQ(At<u64>(bytes, 4096 + 1), 0u);
    EXPECT_EQ(At<u64>(bytes, 4096 + 9), 0u);
    EXPECT_EQ(At<u32>(bytes, 4096 + 32), CRC32(sp + 36, 4096 - 36));
    EXPECT_EQ(sp[36], 0);
    EXPECT_EQ(sp[37], 1);
    EXPECT_EQ(At<u32>(bytes, 4096 + 38), CRC32(image.data(), 4096));
    EXPECT_EQ(At<u16>(bytes, 4096 + 42), 1u);
    EXPECT_EQ(At<u64>(bytes, 4096 + 44), 16384u);
    EXPECT_EQ(At<u64>(bytes, 4096 + 52), 8192u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8192, image.data(), 4096), 0);
    EXPECT_EQ(j->get_PageCount(), 2u);
}

TEST(RollbackJournal, ItemAfter169StartsANewServicePageLinkedBothWays) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    RegisterPages(j.get(), 170);
    j->Flush();
    const auto bytes = ReadAll(dir.File("books.zdb_journal"));
    const u64 second = 8192 + 170 * 4096;  // after the 170th image
    ASSERT_EQ(bytes.size(), second + 4096);
    EXPECT_EQ(At<u64>(bytes, 4096 + 1), second);  // next of the first page
    EXPECT_EQ(bytes[second], 's');
    EXPECT_EQ(At<u64>(bytes, second + 9), 4096u);  // previous of the second page
    EXPECT_EQ(At<u64>(bytes, second + 1), 0u);
    EXPECT_EQ(At<u64>(bytes, 15), 2u);
    EXPECT_EQ(At<u64>(bytes, 7), 4096u * 173);
    EXPECT_EQ(At<u64>(bytes, 24), second + 4096);
    EXPECT_EQ(bytes[second + 37], 1);                              // the 170th item
    EXPECT_EQ(At<u64>(bytes, second + 52), 8192u + 169 * 4096);   // its image
    EXPECT_EQ(At<u32>(bytes, 4096 + 32), CRC32(bytes.data() + 4096 + 36, 4060));
    EXPECT_EQ(At<u32>(bytes, second + 32), CRC32(bytes.data() + second + 36, 4060));

    // Both pages are walked in order after a crash.
    Abandon(j);
    auto r = CreateRollbackJournal(s.get());
    ASSERT_TRUE(r->Open());
    EXPECT_TRUE(r->Diagnose());
    u32 n = 0;
    while (auto item = r->NextRestoreItem()) {
        EXPECT_EQ(item->offset, u64(n) * 4096);
        EXPECT_EQ(item->page[0], static_cast<u8>(n + 1));
        ++n;
    }
    EXPECT_EQ(n, 170u);
}

TEST(RollbackJournal, IsPageNeededFollowsRegistrations) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    EXPECT_TRUE(j->IsPageNeeded(2, 0, 0));
    j->RegisterPage(JournalItem(2, 0, 0, 8192, nullptr));
    struct Case {
        u8 kind;
        u16 volume;
        u64 offset;
        bool needed;
    } cases[] = {
        {1, 0, 8192, false},  // did not exist at the last flush
        {1, 0, 65536, false},
        {1, 0, 4096, true},
        {1, 1, 8192, true},   // another volume
        {1, 3, 0, true},      // the index volume is journalled too
        {1, 4, 0, false},     // the temporary volume is not
        {2, 0, 0, false},     // length already noted
        {2, 2, 0, true},
        {2, 3, 0, true},
        {2, 4, 0, false},
        {0, 0, 4096, false},
        {3, 0, 4096, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(j->IsPageNeeded(c.kind, c.volume, c.offset), c.needed)
            << int(c.kind) << " " << c.volume << " " << c.offset;
    auto image = Page(1);
    j->RegisterPage(DataItem(0, 4096, image));
    EXPECT_FALSE(j->IsPageNeeded(1, 0, 4096));
    j->Reset();
    EXPECT_TRUE(j->IsPageNeeded(1, 0, 4096));
    EXPECT_TRUE(j->IsPageNeeded(2, 0, 0));
}

TEST(RollbackJournal, ResetEmptiesTheFileAndStartsOver) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    for (u8 i = 1; i <= 3; ++i) {
        auto image = Page(i);
        j->RegisterPage(DataItem(1, u64(i) * 4096, image));
    }
    j->Reset();
    auto bytes = ReadAll(dir.File("books.zdb_journal"));
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(At<u64>(bytes, 7), 4096u);
    EXPECT_EQ(At<u64>(bytes, 15), 0u);
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(At<u64>(bytes, 24), 0u);
    EXPECT_EQ(At<u64>(bytes, 4088), u64(CRC32(bytes.data(), 4088)));
    EXPECT_FALSE(j->get_HasData());
    auto image = Page(9);
    JournalItem item = DataItem(1, 0, image);
    j->RegisterPage(nullptr, item);
    EXPECT_EQ(item.journalOffset, 8192u);
    EXPECT_EQ(ReadAll(dir.File("books.zdb_journal")).size(), 12288u);
}

TEST(RollbackJournal, RegistrationWithoutAnOpenJournalFails) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    auto image = Page(1);
    EXPECT_EQ(ErrorCodeOf([&] { j->RegisterPage(DataItem(1, 0, image)); }), 0x59505u);
}

TEST(RollbackJournal, MalformedItemsAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    auto image = Page(1);
    const JournalItem bad[] = {
        JournalItem(1, 0, 1, 4096, nullptr),        // page without its image
        JournalItem(1, 7, 1, 4097, image.data()),   // not on a page boundary
        JournalItem(0, 0, 1, 4096, image.data()),   // no kind
        JournalItem(3, 0, 1, 4096, nullptr),
    };
    for (const JournalItem& item : bad) EXPECT_EQ(ErrorCodeOf([&] { j->RegisterPage(item); }), 0x99000u);
    EXPECT_EQ(ReadAll(dir.File("books.zdb_journal")).size(), 4096u);
    EXPECT_TRUE(j->IsPageNeeded(1, 1, 4096));
}

TEST(RollbackJournal, ForeignByteOrderReversesEveryNumber) {
    TempDir dir;
    auto s = MakeDb(dir, "books.zdb", true);
    ASSERT_TRUE(s->get_Volume(0)->get_NeedByteSwap());
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    auto image = Page(3);
    j->RegisterPage(DataItem(1, 4096, image));
    const auto bytes = ReadAll(dir.File("books.zdb_journal"));
    EXPECT_EQ(At<u64>(bytes, 7), __builtin_bswap64(12288));
    EXPECT_EQ(At<u16>(bytes, 4096 + 42), __builtin_bswap16(1));
    EXPECT_EQ(At<u64>(bytes, 4096 + 52), __builtin_bswap64(8192));
    Abandon(j);
    auto r = CreateRollbackJournal(s.get());
    ASSERT_TRUE(r->Open());
    auto item = r->NextRestoreItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->offset, 4096u);
    EXPECT_EQ(item->volumeIndex, 1u);
    EXPECT_EQ(item->page[0], 3);
}

// ---------------------------------------------------------------- reading back

TEST(RollbackJournal, HeaderChecksumZeroIsNotChecked) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    auto image = Page(1);
    j->RegisterPage(DataItem(1, 4096, image));
    Abandon(j);
    const std::string path = dir.File("books.zdb_journal");
    auto bytes = ReadAll(path);
    Put<u64>(bytes, 4088, 0);
    Put<u64>(bytes, 24, 123456);  // readers ignore the mark
    WriteAll(path, bytes);
    auto r = CreateRollbackJournal(s.get());
    EXPECT_TRUE(r->Open());
    EXPECT_TRUE(r->get_HeaderChecksumOk());
    EXPECT_TRUE(r->get_HasData());
}

TEST(RollbackJournal, WrongSignMakesOpenFalse) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto bytes = Page(0);
    std::memcpy(bytes.data(), "jurnal!", 7);
    WriteAll(dir.File("books.zdb_journal"), bytes);
    auto r = CreateRollbackJournal(s.get());
    EXPECT_FALSE(r->Open());
    EXPECT_FALSE(r->get_File()->get_IsOpen());
    EXPECT_EQ(r->get_State(), RollbackJournal::kClosed);
}

// ---------------------------------------------------------------- playback

struct Crash {
    TempDir dir;
    smart_ptr<DbStorage> s;
    std::string dataPath;
    std::vector<u8> before;
};

// Volume 1 at its flushed state is journalled, then changed and grown; the process "dies".
void ChangeAfterJournalling(Crash& c) {
    c.s = MakeDb(c.dir);
    c.dataPath = c.dir.File("books.dat");
    VolumeOnFile* v = Vol(c.s.get(), 1);
    I_File* f = v->get_StorageFile();
    f->Flush();
    c.before = ReadAll(c.dataPath);
    ASSERT_GE(c.before.size(), 3 * 4096u);
    auto j = StartJournal(CreateRollbackJournal(c.s.get()));
    ASSERT_TRUE(j);
    EXPECT_EQ(v->get_Journal(), j.get());
    // What the volume does before it changes a page or grows.
    std::vector<u8> old(c.before.begin() + 4096, c.before.begin() + 8192);
    j->RegisterPage(DataItem(1, 4096, old));
    j->RegisterPage(JournalItem(2, 0, 1, c.before.size(), nullptr));
    j->Flush();
    auto changed = Page(0xEE);
    f->Write(reinterpret_cast<const char*>(changed.data()), 4096, 4096);
    f->Write(reinterpret_cast<const char*>(changed.data()), c.before.size() + 8192, 4096);
    Abandon(j);
}

TEST(RollbackJournal, PlaybackRestoresImagesAndLengths) {
    Crash c;
    ChangeAfterJournalling(c);
    ASSERT_NE(ReadAll(c.dataPath), c.before);
    auto r = CreateRollbackJournal(c.s.get());
    EXPECT_TRUE(RestoreFromJournal(r.get()));
    EXPECT_EQ(r->get_State(), RollbackJournal::kClosed);
    EXPECT_EQ(Vol(c.s.get(), 1)->get_StorageFile()->get_Length(), c.before.size());
    EXPECT_EQ(ReadAll(c.dataPath), c.before);
    // Playing back twice is harmless: the journal is still there until it is replaced.
    auto again = CreateRollbackJournal(c.s.get());
    EXPECT_TRUE(RestoreFromJournal(again.get()));
    EXPECT_EQ(ReadAll(c.dataPath), c.before);
    // Starting a journal replaces the played one with an empty journal.
    auto next = StartJournal(CreateRollbackJournal(c.s.get()));
    ASSERT_TRUE(next);
    EXPECT_EQ(ReadAll(c.dir.File("books.zdb_journal")).size(), 4096u);
    StopJournal(next.get());
    EXPECT_FALSE(Exists(c.dir.File("books.zdb_journal")));
}

std::vector<std::string> Texts(const smart_ptr<ArrayOfClasses<String>>& list) {
    std::vector<std::string> out;
    for (u32 i = 0; i < list->get_Count(); ++i) out.push_back((*list)[i].getBufferUtf8());
    return out;
}

TEST(RollbackJournal, PlaybackAndDamageAreLoggedWithTheJournalsName) {
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    InitQueryOptions(warnings, nullptr, nullptr);
    {
        Crash c;
        ChangeAfterJournalling(c);
        auto r = CreateRollbackJournal(c.s.get());
        EXPECT_TRUE(RestoreFromJournal(r.get()));
    }
    EXPECT_EQ(Texts(warnings), (std::vector<std::string>{
                                   "Rollback from journal is started.  : books.zdb_journal",
                                   "Rollback from journal is finished.  : books.zdb_journal",
                               }));
    warnings->Clear();
    {
        TempDir dir;
        auto s = MakeDb(dir);
        auto bytes = Page(0);
        std::memcpy(bytes.data(), "jurnal!", 7);
        WriteAll(dir.File("books.zdb_journal"), bytes);
        auto r = CreateRollbackJournal(s.get());
        EXPECT_FALSE(RestoreFromJournal(r.get()));  // one page only: nothing it could hold
    }
    EXPECT_EQ(Texts(warnings),
              (std::vector<std::string>{"Header of the rollback journal is invalid.  : books.zdb_journal"}));
    InitQueryOptions(nullptr, nullptr, nullptr);
}

TEST(RollbackJournal, NoJournalOrEmptyJournalMeansNoPlayback) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto r = CreateRollbackJournal(s.get());
    EXPECT_FALSE(RestoreFromJournal(r.get()));  // no file
    auto j = CreateRollbackJournal(s.get());
    j->Create();  // 4096 bytes, has-data set, no service page
    Abandon(j);
    auto k = CreateRollbackJournal(s.get());
    ASSERT_TRUE(k->Open());
    EXPECT_FALSE(k->Diagnose());
    k->Close();
    const auto journalBytes = ReadAll(dir.File("books.zdb_journal"));
    EXPECT_FALSE(RestoreFromJournal(k.get()));
    EXPECT_EQ(ReadAll(dir.File("books.zdb_journal")), journalBytes);
}

// A journal holding old images that cannot be played back stops the open and stays as it is.
TEST(RollbackJournal, HotJournalThatCannotBePlayedStopsTheOpen) {
    struct Case {
        const char* what;
        size_t at;
        u8 value;
        bool twoPages;
    } cases[] = {
        {"header sign", 0, 'X', false},
        {"service page sign of a full page", 4096, 'q', true},
        {"item of a full page", 4096 + 36 + 24 * 5 + 10, 0x55, true},
        {"image of a full page", 8192 + 100, 0x55, true},
    };
    for (const Case& k : cases) {
        TempDir dir;
        auto s = MakeDb(dir);
        auto j = CreateRollbackJournal(s.get());
        j->Create();
        const u32 count = k.twoPages ? 171 : 2;
        RegisterPages(j.get(), count);
        j->Flush();
        Abandon(j);
        const std::string path = dir.File("books.zdb_journal");
        auto bytes = ReadAll(path);
        bytes[k.at] = static_cast<u8>(bytes[k.at] ^ k.value);
        WriteAll(path, bytes);
        const auto dataBefore = ReadAll(dir.File("books.dat"));
        auto r = CreateRollbackJournal(s.get());
        try {
            RestoreFromJournal(r.get());
            ADD_FAILURE() << k.what << ": no error";
        } catch (const xOSFileError& x) {
            EXPECT_EQ(x.get_ErrorCode(), 0x59509u) << k.what;
            EXPECT_EQ(x.get_Param(1), String(u"books.zdb_journal")) << k.what;
        }
        EXPECT_EQ(ReadAll(path), bytes) << k.what;
        EXPECT_EQ(ReadAll(dir.File("books.dat")), dataBefore) << k.what;
        EXPECT_FALSE(r->get_File()->get_IsOpen()) << k.what;
    }
}

// The last service page may be cut short by a crash while an item was added: the good items
// before the damage are played, nothing after it.
TEST(RollbackJournal, TornTailOfTheLastPageEndsThePlaybackThere) {
    struct Case {
        const char* what;
        int damage;  // 0 image of the third item, 1 item area without its checksum, 2 header checksum
        u32 played;
    } cases[] = {{"image", 0, 2}, {"item area", 1, 2}, {"header checksum", 2, 3}};
    for (const Case& k : cases) {
        TempDir dir;
        auto s = MakeDb(dir);
        VolumeOnFile* v = Vol(s.get(), 1);
        auto j = CreateRollbackJournal(s.get());
        j->Create();
        for (u32 i = 0; i < 3; ++i) {
            auto image = Page(static_cast<u8>(0xA0 + i));
            j->RegisterPage(DataItem(1, 4096 + u64(i) * 4096, image));
        }
        Abandon(j);
        const std::string path = dir.File("books.zdb_journal");
        auto bytes = ReadAll(path);
        if (k.damage == 0) bytes[8192 + 2 * 4096 + 7] ^= 1;
        if (k.damage == 1) {
            // The third item as a torn write leaves it: only its first half arrived.
            std::memset(bytes.data() + 4096 + 36 + 2 * 24 + 8, 0, 16);
        }
        if (k.damage == 2) bytes[4088] ^= 1;
        WriteAll(path, bytes);
        auto r = CreateRollbackJournal(s.get());
        EXPECT_TRUE(RestoreFromJournal(r.get())) << k.what;
        const auto data = ReadAll(dir.File("books.dat"));
        for (u32 i = 0; i < 3; ++i) {
            const bool played = i < k.played;
            EXPECT_EQ(data[4096 + i * 4096] == 0xA0 + i, played) << k.what << " page " << i;
        }
        (void)v;
    }
}

// The journal's flush never came: its only service page did not reach the disk.
TEST(RollbackJournal, UnwrittenLastServicePageMeansNothingToPlay) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    auto image = Page(0xA0);
    j->RegisterPage(DataItem(1, 4096, image));
    Abandon(j);
    const std::string path = dir.File("books.zdb_journal");
    auto bytes = ReadAll(path);
    std::memset(bytes.data() + 4096, 0, 4096);
    WriteAll(path, bytes);
    const auto data = ReadAll(dir.File("books.dat"));
    auto r = CreateRollbackJournal(s.get());
    EXPECT_FALSE(RestoreFromJournal(r.get()));
    EXPECT_EQ(ReadAll(dir.File("books.dat")), data);
}

TEST(RollbackJournal, DiagnoseReportsDamageOfAFullPage) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    RegisterPages(j.get(), 170);
    Abandon(j);
    const std::string path = dir.File("books.zdb_journal");
    auto bytes = ReadAll(path);
    bytes[4096 + 36 + 1] = 0;  // kind 0 in the first, full page
    WriteAll(path, bytes);
    auto r = CreateRollbackJournal(s.get());
    ASSERT_TRUE(r->Open());
    EXPECT_FALSE(r->Diagnose());
    EXPECT_EQ(r->get_State(), RollbackJournal::kOpenedForPlayback);
}

TEST(RollbackJournal, ItemsOfAVolumeTheStorageLacksEndTheWalk) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = CreateRollbackJournal(s.get());
    j->Create();
    auto image = Page(1);
    j->RegisterPage(DataItem(1, 4096, image));
    j->RegisterPage(JournalItem(2, 0, 2, 4096, nullptr));
    j->RegisterPage(DataItem(1, 8192, image));
    Abandon(j);
    {
        // A third item whose volume offset is off a page boundary, as damage leaves it.
        const std::string path = dir.File("books.zdb_journal");
        auto bytes = ReadAll(path);
        Put<u64>(bytes, 4096 + 36 + 2 * 24 + 8, 8193);
        Put<u32>(bytes, 4096 + 32, CRC32(bytes.data() + 4096 + 36, 4060));
        WriteAll(path, bytes);
    }
    auto r = CreateRollbackJournal(s.get());
    ASSERT_TRUE(r->Open());
    auto a = r->NextRestoreItem();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, 1);
    auto b = r->NextRestoreItem();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, 2);
    EXPECT_EQ(b->offset, 4096u);
    EXPECT_FALSE(r->NextRestoreItem());  // unaligned volume offset
}

// ---------------------------------------------------------------- lifecycle

TEST(RollbackJournal, StopJournalFlushesDetachesAndDeletes) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = StartJournal(CreateRollbackJournal(s.get()));
    ASSERT_TRUE(j);
    for (u16 slot = 0; slot <= journal::kMaxJournalledVolume; ++slot)
        EXPECT_EQ(Vol(s.get(), slot)->get_Journal(), j.get());
    // The temporary volume holds nothing to bring back.
    EXPECT_EQ(Vol(s.get(), 4)->get_Journal(), nullptr);
    auto image = Page(1);
    j->RegisterPage(DataItem(0, 4096, image));
    StopJournal(j.get());
    for (u16 slot = 0; slot <= journal::kMaxJournalledVolume; ++slot)
        EXPECT_EQ(Vol(s.get(), slot)->get_Journal(), nullptr);
    EXPECT_FALSE(Exists(dir.File("books.zdb_journal")));
    EXPECT_EQ(j->get_State(), RollbackJournal::kClosed);
}

// A database must not change its files unguarded: a journal that cannot be made stops it.
TEST(RollbackJournal, JournalThatCannotBeMadeStopsTheCaller) {
    struct Case {
        const char* what;
        bool readOnly;
        u32 code;  // 0: any error
    } cases[] = {{"read-only journal file", true, 0x51509u}, {"a folder in the journal's place", false, 0}};
    for (const Case& c : cases) {
        TempDir dir;
        auto s = MakeDb(dir);
        if (c.readOnly) {
            WriteAll(dir.File("books.zdb_journal"), Page(0));
        } else {
            ::mkdir(dir.File("books.zdb_journal").c_str(), 0700);
            WriteAll(dir.File("books.zdb_journal/keep"), Page(1));
        }
        auto j = CreateRollbackJournal(s.get());
        if (c.readOnly) j->get_File()->put_IsReadOnly(true);
        const u32 code = ErrorCodeOf([&] { StartJournal(j); });
        if (c.code) EXPECT_EQ(code, c.code) << c.what;
        else EXPECT_NE(code, 0u) << c.what;
        for (u16 slot = 0; slot <= journal::kMaxJournalledVolume; ++slot)
            EXPECT_EQ(Vol(s.get(), slot)->get_Journal(), nullptr) << c.what;
        if (!c.readOnly) {
            EXPECT_EQ(ErrorCodeOf([&] { OpenJournalled(s.get()); }), code) << c.what;
            for (u16 slot = 0; slot <= journal::kMaxJournalledVolume; ++slot)
                EXPECT_EQ(Vol(s.get(), slot)->get_Journal(), nullptr) << c.what;
        }
    }
}

TEST(RollbackJournal, DatabaseFlushEmptiesTheJournal) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = StartJournal(CreateRollbackJournal(s.get()));
    ASSERT_TRUE(j);
    auto image = Page(1);
    j->RegisterPage(DataItem(1, 4096, image));
    FlushDatabaseStorage(s.get(), j.get());
    EXPECT_FALSE(j->get_HasData());
    EXPECT_EQ(ReadAll(dir.File("books.zdb_journal")).size(), 4096u);
    EXPECT_TRUE(j->IsPageNeeded(1, 1, 4096));
    StopJournal(j.get());
}

// Freeing the last segments shrinks the volume; a rollback must bring them back.
TEST(RollbackJournal, CuttingTheFreeTailIsJournalledFirst) {
    TempDir dir;
    auto s = MakeDb(dir);
    VolumeOnFile* v = Vol(s.get(), 1);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x42);
    f->Create();
    f->put_Length(5 * 32768);
    std::vector<char> text(32768, 'q');
    f->Write(text.data(), 4 * 32768, 32768);
    f->Flush();
    v->Flush();
    v->get_StorageFile()->Flush();
    const auto flushed = ReadAll(dir.File("books.dat"));

    auto j = StartJournal(CreateRollbackJournal(s.get()));
    ASSERT_TRUE(j);
    f->put_Length(32768);  // frees the tail segments and cuts the file
    v->Flush();
    const u64 cut = ReadAll(dir.File("books.dat")).size();
    ASSERT_LT(cut, flushed.size());
    f->put_Length(5 * 32768);  // and grows again before the crash
    v->Flush();
    Abandon(j);

    auto r = CreateRollbackJournal(s.get());
    EXPECT_TRUE(RestoreFromJournal(r.get()));
    const auto restored = ReadAll(dir.File("books.dat"));
    ASSERT_EQ(restored.size(), flushed.size());
    // The segments cut away are back with their bytes (pages inside the kept part are the
    // page cache's to journal).
    EXPECT_TRUE(std::equal(restored.begin() + static_cast<long>(cut), restored.end(),
                           flushed.begin() + static_cast<long>(cut)));
}

TEST(RollbackJournal, JournalledOpenAndCloseLeaveNoJournal) {
    TempDir dir;
    auto s = MakeDb(dir);
    auto j = OpenJournalled(s.get());
    ASSERT_TRUE(j);
    EXPECT_TRUE(Exists(dir.File("books.zdb_journal")));
    {
        smart_ptr<I_File> f = Vol(s.get(), 1)->CreateEmbeddedFile(0x77);
        f->Create();
        std::vector<char> text(10000, 'z');
        f->Write(text.data(), 0, static_cast<u32>(text.size()));
        f->Close();
    }
    CloseJournalled(s.get(), j.get());
    EXPECT_FALSE(s->get_IsOpen());
    EXPECT_FALSE(Exists(dir.File("books.zdb_journal")));

    smart_ptr<DbStorage> again(new DbStorage(nullptr, 1));
    again->put_Location(smart_ptr<I_Location>(CreateDiskLocation(dir.File("books.zdb").c_str())));
    again->Open();
    auto k = OpenJournalled(again.get());
    ASSERT_TRUE(k);
    smart_ptr<I_File> f = Vol(again.get(), 1)->CreateEmbeddedFile(0x77);
    f->Open();
    ASSERT_EQ(f->get_Length(), 10000u);
    char c = 0;
    f->Read(&c, 9999, 1);
    EXPECT_EQ(c, 'z');
    f->Close();
    CloseJournalled(again.get(), k.get());
    EXPECT_FALSE(Exists(dir.File("books.zdb_journal")));
}

// The cache may hand over a page holding only the file's valid bytes, or one that already
// carries the change: the journal gets the page as it stands in the volume file.
TEST(RollbackJournal, HandedPagesAreJournalledAsTheyStandOnDisk) {
    TempDir dir;
    auto s = MakeDb(dir);
    VolumeOnFile* v = Vol(s.get(), 1);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x51);
    f->Create();
    std::vector<char> text(6000, 'A');
    f->Write(text.data(), 0, static_cast<u32>(text.size()));
    f->Flush();
    auto j = StartJournal(CreateRollbackJournal(s.get()));
    ASSERT_TRUE(j);
    auto* emb = static_cast<File_Embedded_OnFile*>(
        QueryInterfaceAs<I_File_Embedded>(f.get(), iid::I_File_Embedded));
    ASSERT_TRUE(emb);
    std::vector<u8> handed(4096, 0);
    std::memset(handed.data(), 'A', 10);  // only ten valid bytes, the rest cleared
    v->RegisterPageInJournal(handed.data(), emb, 4096);
    Abandon(j);
    auto r = CreateRollbackJournal(s.get());
    ASSERT_TRUE(r->Open());
    auto item = r->NextRestoreItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->volumeIndex, 1u);
    const std::vector<u8> disk = ReadAll(dir.File("books.dat"));
    ASSERT_LE(item->offset + 4096, disk.size());
    EXPECT_TRUE(std::equal(item->page, item->page + 4096, disk.begin() + static_cast<long>(item->offset)));
    EXPECT_EQ(item->page[1000], 'A');
    r->Close();
    f->Close();
}

TEST(RollbackJournal, ReadOnlyAndInMemoryDatabasesHaveNoJournal) {
    TempDir dir;
    {
        auto s = MakeDb(dir);
        s->Close();
    }
    smart_ptr<DbStorage> readOnly(new DbStorage(nullptr, 1));
    readOnly->put_Location(smart_ptr<I_Location>(CreateDiskLocation(dir.File("books.zdb").c_str())));
    readOnly->get_Volume(0)->put_IsReadOnly(true);
    readOnly->Open();
    EXPECT_FALSE(OpenJournalled(readOnly.get()));
    readOnly->Close();

    smart_ptr<DbStorage> memory(new DbStorage(nullptr, 2));
    memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation(dir.File("mem.zdb").c_str())));
    memory->Create();
    EXPECT_FALSE(OpenJournalled(memory.get()));
    memory->Close();
    EXPECT_FALSE(Exists(dir.File("books.zdb_journal")));
    EXPECT_FALSE(Exists(dir.File("mem.zdb_journal")));
}

}  // namespace
}  // namespace brik
