#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "DbHeader/DatabaseHeader.h"
#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/Location.h"
#include "Locks/GlobalEngineLocker.h"
#include "ScratchFolder.h"
#include "Structure_Storage/Probes/DatabaseProbes.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {
namespace {

using test::ReadAll;
using test::WriteAll;

smart_ptr<I_Location> Loc(const std::string& path) { return smart_ptr<I_Location>(CreateDiskLocation(path.c_str())); }

std::string Utf8(const String& s) { return s.c_str() ? std::string(s.getBufferUtf8()) : std::string(); }

struct Caught {
    u32 code = 0;
    std::string p1, p2;
};

template <class Action>
Caught Catch(Action&& action) {
    Caught c;
    try {
        action();
    } catch (const xException& e) {
        c.code = e.get_ErrorCode();
        c.p1 = Utf8(e.get_Param(1));
        c.p2 = Utf8(e.get_Param(2));
    }
    return c;
}

// The first 8 bytes and, when asked, an 80-byte header at 1024; fields little-endian unless
// big is set (bytes 0-1 are then 0xFF 0xFF).
std::vector<u8> CurrentFile(u16 version, u16 schema, u16 mode, u16 flag, u16 check, bool big = false) {
    std::vector<u8> b(1024 + 80 + 4096, 0);
    if (big) b[0] = b[1] = 0xFF;
    b[1024] = 'Z', b[1025] = 'E', b[1026] = 'L', b[1027] = 'O';
    const u16 fields[] = {32, version, schema, mode, flag, check};
    for (size_t i = 0; i < 6; ++i) {
        const size_t at = 1028 + 2 * i;
        b[big ? at + 1 : at] = static_cast<u8>(fields[i] & 0xFF);
        b[big ? at : at + 1] = static_cast<u8>(fields[i] >> 8);
    }
    return b;
}

// A legacy file: the version at bytes 4-5 with byte 1 = 2, or reversed in bytes 4-7 with
// another byte 1.
std::vector<u8> LegacyFile(u16 version, bool reversed) {
    std::vector<u8> b(64, 0);
    b[1] = reversed ? 7 : 2;
    const u8 word[4] = {static_cast<u8>(version & 0xFF), static_cast<u8>(version >> 8), 0x5A, 0xA5};
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(reversed ? 7 - i : 4 + i)] = word[i];
    return b;
}

class DatabaseProbes : public ::testing::Test {
  protected:
    smart_ptr<I_Location> File(const std::string& name, const std::vector<u8>& bytes) {
        const std::string path = mFolder / name;
        WriteAll(path, bytes);
        mLastPath = path;
        return Loc(path);
    }
    test::ScratchFolder mFolder{"zprobe"};
    std::string mLastPath;
};

TEST_F(DatabaseProbes, CurrentVersionNeedsNoFile) { EXPECT_EQ(GetCurrentVersion(), 800); }

TEST_F(DatabaseProbes, LegacyFilesAnswerTheirVersionOnly) {
    for (u16 version : std::vector<u16>{1, 18, 289, 292, 384, 390, 393, 400}) {
        for (bool reversed : {false, true}) {
            smart_ptr<I_Location> at = File("old.zdb", LegacyFile(version, reversed));
            EXPECT_EQ(GetDatabaseVersion(at), version) << version << reversed;
            for (auto probe : {+[](smart_ptr<I_Location> l) { GetSchemaVersion(l); },
                               +[](smart_ptr<I_Location> l) { GetDatabaseMode(l); },
                               +[](smart_ptr<I_Location> l) { GetIsStructureEncrypted(l); }}) {
                const Caught c = Catch([&] { probe(at); });
                EXPECT_EQ(c.code, 0x51502u);
                EXPECT_EQ(c.p1, std::to_string(version));
                EXPECT_EQ(c.p2, "800");
            }
        }
    }
    // The same word without the mark's promise is not a legacy version: the header is read.
    std::vector<u8> unmarked = LegacyFile(289, false);
    unmarked[1] = 0;
    EXPECT_EQ(Catch([&] { GetDatabaseVersion(File("x.zdb", unmarked)); }).code, 0x59509u);
}

TEST_F(DatabaseProbes, HeaderFieldsInEitherByteOrder) {
    for (bool big : {false, true}) {
        smart_ptr<I_Location> at = File("cur.zdb", CurrentFile(800, 3, 2, 1, 5, big));
        EXPECT_EQ(GetDatabaseVersion(at), 800u) << big;
        EXPECT_EQ(GetSchemaVersion(at), 3) << big;
        EXPECT_EQ(GetDatabaseMode(at), kDsc_DatBlbInd) << big;
        EXPECT_TRUE(GetIsStructureEncrypted(at)) << big;
        // A flag without its validity word reads false.
        at = File("cur.zdb", CurrentFile(800, 3, 2, 1, 0, big));
        EXPECT_FALSE(GetIsStructureEncrypted(at)) << big;
    }
    // Byte-swapped fields read without the mark give other numbers: the mark decides.
    std::vector<u8> unmarked = CurrentFile(800, 3, 2, 1, 5, true);
    unmarked[0] = unmarked[1] = 0;
    EXPECT_EQ(GetDatabaseVersion(File("sw.zdb", unmarked)), 0x2003u);
}

TEST_F(DatabaseProbes, NotADatabase) {
    std::vector<u8> noMagic = CurrentFile(800, 1, 4, 0, 0);
    noMagic[1024] = 'X';
    const std::vector<u8> cases[] = {
        std::vector<u8>(100, 0),       // too short for a header
        std::vector<u8>(3, 0),         // shorter than the probe area
        std::vector<u8>(),             // empty
        noMagic,                       // no "ZELO" at 1024
        CurrentFile(0, 1, 4, 0, 0),    // version 0
    };
    int n = 0;
    for (const auto& bytes : cases) {
        smart_ptr<I_Location> at = File("bad" + std::to_string(n++) + ".zdb", bytes);
        for (auto probe : {+[](smart_ptr<I_Location> l) { GetDatabaseVersion(l); },
                           +[](smart_ptr<I_Location> l) { GetSchemaVersion(l); },
                           +[](smart_ptr<I_Location> l) { GetDatabaseMode(l); },
                           +[](smart_ptr<I_Location> l) { GetIsStructureEncrypted(l); }}) {
            const Caught c = Catch([&] { probe(at); });
            EXPECT_EQ(c.code, 0x59509u) << n;
            EXPECT_EQ(c.p1, mLastPath) << n;
        }
    }
}

TEST_F(DatabaseProbes, OldHeaderVersionPassesOnlyTheVersionProbe) {
    smart_ptr<I_Location> at = File("v300.zdb", CurrentFile(300, 1, 4, 0, 0));
    EXPECT_EQ(GetDatabaseVersion(at), 300u);
    const Caught c = Catch([&] { GetDatabaseMode(at); });
    EXPECT_EQ(c.code, 0x51502u);
    EXPECT_EQ(c.p1, "300");
    EXPECT_EQ(c.p2, "800");
    EXPECT_EQ(Catch([&] { GetSchemaVersion(at); }).code, 0x51502u);
    EXPECT_EQ(Catch([&] { GetIsStructureEncrypted(at); }).code, 0x51502u);
    // 512 is the first version with header fields.
    at = File("v512.zdb", CurrentFile(512, 9, 4, 0, 0));
    EXPECT_EQ(GetSchemaVersion(at), 9);
}

TEST_F(DatabaseProbes, MissingFileReleasesTheLock) {
    const Caught c = Catch([&] { GetDatabaseVersion(Loc(mFolder / "none.zdb")); });
    EXPECT_EQ(c.code, 0x59502u);
    EXPECT_EQ(Catch([&] { GetSchemaVersion(Loc(mFolder / "none.zdb")); }).code, 0x59502u);
    bool free = false;
    std::thread other([&] {
        free = GetGlobalEngineLock().try_lock();
        if (free) GetGlobalEngineLock().unlock();
    });
    other.join();
    EXPECT_TRUE(free);
    EXPECT_FALSE(gIsGlobalLockTaken.get());
}

TEST_F(DatabaseProbes, RunsUnderAnEngineLockTheCallerHolds) {
    smart_ptr<I_Location> at = File("cur.zdb", CurrentFile(800, 3, 2, 0, 0));
    GlobalEngineLocker held;
    EXPECT_EQ(GetDatabaseMode(at), kDsc_DatBlbInd);
    EXPECT_TRUE(gIsGlobalLockTaken.get());
}

// Files made by the storage layer, every mode and both byte orders.
TEST_F(DatabaseProbes, FilesOfTheStorageLayer) {
    test::ScratchFolder folder("zprobedb", test::ScratchFolder::Where::Disk);
    folder.UseAsTempFolder();
    for (u16 mode = 1; mode <= 8; ++mode) {
        for (bool foreign : {false, true}) {
            const std::string path = folder / ("m" + std::to_string(mode) + (foreign ? "f" : "n") + ".zdb");
            {
                smart_ptr<DbStorage> storage(new DbStorage(nullptr, 1));
                storage->put_Mode(mode);
                storage->put_IsForeignByteOrder(foreign);
                storage->put_Location(Loc(path));
                storage->Create();
                storage->Header().put_SchemaVersion(static_cast<u16>(10 + mode));
                storage->Close();
            }
            const std::vector<u8> bytes = ReadAll(path);
            ASSERT_GE(bytes.size(), 8u);
            EXPECT_EQ(bytes[0] == 0xFF && bytes[1] == 0xFF, foreign);
            smart_ptr<I_Location> at = Loc(path);
            EXPECT_EQ(GetDatabaseVersion(at), 800u) << mode << foreign;
            EXPECT_EQ(GetDatabaseMode(at), static_cast<DbMode>(mode)) << foreign;
            EXPECT_EQ(GetSchemaVersion(at), 10 + mode) << foreign;
            EXPECT_FALSE(GetIsStructureEncrypted(at));
        }
    }
}

}  // namespace
}  // namespace brik
