#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Aspects/Aspects.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace {

const std::string kRoot = "/fault-disk-root/";

smart_ptr<I_File> MakeFile(const std::string& name) { return smart_ptr<I_File>(CreateFile((kRoot + name).c_str())); }

std::vector<u8> Bytes(size_t n, u8 value) { return std::vector<u8>(n, value); }

void Put(I_File* f, u64 position, const std::vector<u8>& bytes) {
    f->Write(reinterpret_cast<const char*>(bytes.data()), position, static_cast<u32>(bytes.size()));
}

struct Installed {
    FaultDisk disk;
    explicit Installed(u64 seed) : disk(kRoot, seed) { disk.Install(); }
};

TEST(FaultDisk, MakesFilesOnlyUnderItsRootAndOnlyWhileInstalled) {
    Installed d(1);
    smart_ptr<I_File> inside = MakeFile("a.bin");
    smart_ptr<I_File> outside(CreateFile("/elsewhere/a.bin"));
    EXPECT_NE(dynamic_cast<FaultFile*>(inside.get()), nullptr);
    EXPECT_NE(dynamic_cast<FileWin*>(outside.get()), nullptr);
    d.disk.Uninstall();
    smart_ptr<I_File> after = MakeFile("b.bin");
    EXPECT_NE(dynamic_cast<FileWin*>(after.get()), nullptr);
}

// Volumes make their file first and name it later: such a file is the disk's unless its name
// lies elsewhere, and then it is an ordinary file on the real disk.
TEST(FaultDisk, FilesNamedLaterFollowTheirName) {
    Installed d(1);
    ScratchFolder real;
    smart_ptr<I_File> simulated(CreateFile(smart_ptr<I_Location>()));
    smart_ptr<I_File> passed(CreateFile(smart_ptr<I_Location>()));
    auto* asFault = dynamic_cast<FaultFile*>(passed.get());
    ASSERT_NE(asFault, nullptr);
    simulated->put_Location(smart_ptr<I_Location>(CreateDiskLocation((kRoot + "v.bin").c_str())));
    passed->put_Location(smart_ptr<I_Location>(CreateDiskLocation((real / "t.bin").c_str())));
    EXPECT_FALSE(asFault->get_IsSimulated());
    for (I_File* f : {simulated.get(), passed.get()}) {
        f->Create();
        Put(f, 0, Bytes(100, 3));
        f->Flush();
        f->Close();
        EXPECT_EQ(f->get_Length(), 100u);
    }
    EXPECT_TRUE(d.disk.FileExists(kRoot + "v.bin"));
    EXPECT_FALSE(d.disk.FileExists(real / "t.bin"));
    EXPECT_TRUE(std::filesystem::exists(real / "t.bin"));
    EXPECT_FALSE(std::filesystem::exists(kRoot + "v.bin"));
    passed->ThrowOut();
    EXPECT_FALSE(std::filesystem::exists(real / "t.bin"));
}

TEST(FaultDisk, BehavesLikeTheOperatingSystemFile) {
    Installed d(2);
    smart_ptr<I_File> f = MakeFile("a.bin");
    EXPECT_FALSE(f->get_Exists());
    f->Create();
    EXPECT_TRUE(f->get_Exists());
    Put(f.get(), 10, Bytes(5, 7));  // past the end: extended with zeros first
    EXPECT_EQ(f->get_Length(), 15u);
    std::vector<u8> expect(15, 0);
    for (std::size_t i = 10; i < 15; ++i) expect[i] = 7;
    EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin"), expect);

    char buf[8];
    EXPECT_EQ(f->Read(buf, 12, 8), 3u);  // crossing the end answers what is there
    try {
        f->Read(buf, 15, 1);
        ADD_FAILURE() << "read at the end succeeded";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 38u);
    }
    // A second handle cannot write while the first one does.
    smart_ptr<I_File> second = MakeFile("a.bin");
    EXPECT_TRUE(second->get_IsOpenExternally());
    second->Open();
    EXPECT_TRUE(second->get_IsReadOnly());
    EXPECT_EQ(second->get_Length(), 15u);
    second->Close();
    f->Close();
    EXPECT_FALSE(second->get_IsOpenExternally());
    smart_ptr<I_File> third = MakeFile("a.bin");
    third->Open();
    EXPECT_FALSE(third->get_IsReadOnly());
    third->Close();
    // A handle asked to be read-only refuses writes and length changes, as the real file does.
    f->put_IsReadOnly(true);
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0) Put(f.get(), 0, Bytes(1, 1));
            else f->put_Length(1);
            ADD_FAILURE() << "a read-only handle changed the file";
        } catch (const xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_READ_ONLY);
        }
    }
    EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin"), expect);
    f->put_IsReadOnly(false);
    // Create replaces a closed file; ThrowOut deletes it.
    f->Create();
    EXPECT_EQ(f->get_Length(), 0u);
    f->Close();
    f->ThrowOut();
    EXPECT_FALSE(d.disk.FileExists(kRoot + "a.bin"));
    try {
        f->Open();
        ADD_FAILURE() << "opened a deleted file";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
    }
}

class CloseCounter : public I_Aspect {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(CloseCounter)
    BRIK_INTERFACE(I_Aspect, iid::I_Aspect)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit CloseCounter(int* count) : mCount(count) {}
    u16 get_ID() const override { return 0; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    int OnMessage(int message, void*) override {
        if (message == 1) ++*mCount;
        return 0;
    }

  private:
    int* mCount;
};

TEST(FaultDisk, AspectsHearTheCloseMessage) {
    Installed d(3);
    smart_ptr<I_File> f = MakeFile("a.bin");
    int closes = 0;
    QueryInterfacePtr<I_AspectHost>(f, iid::I_AspectHost)->AddAspect(smart_ptr<I_Aspect>(new CloseCounter(&closes)));
    f->Create();
    f->Close();
    EXPECT_EQ(closes, 1);
}

TEST(FaultDisk, SyncedBytesSurviveEveryCrash) {
    for (u64 seed = 0; seed < 50; ++seed) {
        Installed d(seed);
        smart_ptr<I_File> f = MakeFile("a.bin");
        f->Create();
        Put(f.get(), 0, Bytes(4096, 1));
        f->Flush();
        d.disk.Restart();
        EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin"), Bytes(4096, 1)) << "seed " << seed;
    }
}

// Over many seeds an unsynced overwrite ends old, new or torn at a sector boundary, never
// anything else, and every one of these happens.
TEST(FaultDisk, UnsyncedWritesAreDroppedKeptOrTornAtSectors) {
    std::set<size_t> seen;  // number of new leading bytes
    for (u64 seed = 0; seed < 200; ++seed) {
        Installed d(seed);
        smart_ptr<I_File> f = MakeFile("a.bin");
        f->Create();
        Put(f.get(), 0, Bytes(4096, 1));
        f->Flush();
        Put(f.get(), 0, Bytes(4096, 2));
        d.disk.CrashNow();
        // The running code still sees its own write after the crash.
        EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin"), Bytes(4096, 2));
        f = nullptr;
        d.disk.Restart();
        std::vector<u8> after = d.disk.CurrentBytes(kRoot + "a.bin");
        ASSERT_EQ(after.size(), 4096u) << "seed " << seed;
        size_t k = 0;
        while (k < after.size() && after[k] == 2) ++k;
        for (size_t i = k; i < after.size(); ++i) ASSERT_EQ(after[i], 1) << "seed " << seed << " at " << i;
        EXPECT_EQ(k % FaultDisk::kSectorSize, 0u) << "seed " << seed;
        seen.insert(k);
    }
    EXPECT_TRUE(seen.count(0));
    EXPECT_TRUE(seen.count(4096));
    EXPECT_GE(seen.size(), 4u) << "torn writes never happened";
}

TEST(FaultDisk, CrashStylesDropOrKeepEverythingUnsynced) {
    struct Case {
        FaultDisk::CrashStyle style;
        u8 expected;
    };
    for (const Case& c : {Case{FaultDisk::CrashStyle::DropAll, 1}, Case{FaultDisk::CrashStyle::KeepAll, 2}}) {
        for (u64 seed = 0; seed < 20; ++seed) {
            Installed d(seed);
            d.disk.put_CrashStyle(c.style);
            smart_ptr<I_File> f = MakeFile("a.bin");
            f->Create();
            Put(f.get(), 0, Bytes(4096, 1));
            f->Flush();
            Put(f.get(), 0, Bytes(4096, 2));
            d.disk.Restart();
            EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin"), Bytes(4096, c.expected)) << "seed " << seed;
        }
    }
}

TEST(FaultDisk, UnsyncedLengthChangesAndAppendsMayBeLost) {
    std::set<size_t> lengths;
    for (u64 seed = 0; seed < 100; ++seed) {
        Installed d(seed);
        smart_ptr<I_File> f = MakeFile("a.bin");
        f->Create();
        Put(f.get(), 0, Bytes(1024, 1));
        f->Flush();
        f->put_Length(512);
        d.disk.Restart();
        size_t n = d.disk.CurrentBytes(kRoot + "a.bin").size();
        EXPECT_TRUE(n == 512 || n == 1024) << "seed " << seed;
        lengths.insert(n);
    }
    EXPECT_EQ(lengths.size(), 2u);
}

TEST(FaultDisk, CrashAtTheNthChangeInterruptsThatCall) {
    Installed d(7);
    smart_ptr<I_File> f = MakeFile("a.bin");
    f->Create();  // change 1
    Put(f.get(), 0, Bytes(512, 1));  // 2
    f->Flush();  // 3
    d.disk.CrashAtOperation(2);
    Put(f.get(), 0, Bytes(512, 2));  // 4: change 1 from now
    EXPECT_FALSE(d.disk.get_Crashed());
    Put(f.get(), 512, Bytes(512, 3));  // 5: the crash
    EXPECT_TRUE(d.disk.get_Crashed());
    EXPECT_EQ(d.disk.get_MutationCount(), 5u);
    // After the crash nothing fails and nothing lasts: not even a synced new file.
    f->Flush();
    smart_ptr<I_File> late = MakeFile("late.bin");
    late->Create();
    Put(late.get(), 0, Bytes(10, 9));
    late->Flush();
    late->Close();
    f->Close();
    d.disk.Restart();
    EXPECT_FALSE(d.disk.FileExists(kRoot + "late.bin"));
    std::vector<u8> after = d.disk.CurrentBytes(kRoot + "a.bin");
    ASSERT_TRUE(after.size() == 512 || after.size() == 1024);
    EXPECT_TRUE(after[0] == 1 || after[0] == 2);
    // The disk works normally after the restart.
    smart_ptr<I_File> again = MakeFile("a.bin");
    again->Open();
    Put(again.get(), 0, Bytes(512, 4));
    again->Flush();
    again->Close();
    d.disk.Restart();
    EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin")[0], 4);
}

struct FaultCase {
    DiskOp op;
    u32 error;
    const char* source;
    const char* message;
};

TEST(FaultDisk, InjectedFailuresThrowWhatTheRealFileThrows) {
    const FaultCase cases[] = {
        {DiskOp::Write, kWinErrorDiskFull, "DoWrite", "There is not enough space on the disk."},
        {DiskOp::Sync, kWinErrorIo, "Flush", nullptr},
        {DiskOp::Length, kWinErrorDiskFull, "DoPutLength", "There is not enough space on the disk."},
        {DiskOp::Read, kWinErrorIo, "DoRead", nullptr},
        {DiskOp::Create, 5, "DoCreate", "Access is denied."},
        {DiskOp::Delete, 5, "DoThrowOut", "Access is denied."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.source);
        Installed d(11);
        smart_ptr<I_File> f = MakeFile("a.bin");
        smart_ptr<I_File> g = MakeFile("b.bin");
        g->Create();
        Put(g.get(), 0, Bytes(100, 1));
        g->Close();
        f->Create();
        Put(f.get(), 0, Bytes(100, 1));
        d.disk.FailOperation(c.op, 2, c.error);
        auto call = [&]() {
            switch (c.op) {
                case DiskOp::Write: Put(f.get(), 0, Bytes(2048, 5)); break;
                case DiskOp::Sync: Put(f.get(), 0, Bytes(1, 5)); f->Flush(); break;
                case DiskOp::Length: f->put_Length(50); break;
                case DiskOp::Read: { char b[4]; f->Read(b, 0, 4); } break;
                case DiskOp::Create: { smart_ptr<I_File> n = MakeFile("n.bin"); n->Create(); n->Close(); n->ThrowOut(); } break;
                case DiskOp::Delete: { smart_ptr<I_File> n = MakeFile("n.bin"); n->Create(); n->Close(); n->ThrowOut(); } break;
            }
        };
        call();  // the first call goes through
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
            String text = e.get_ErrorString();
            std::string utf8 = text.getBufferUtf8() ? text.getBufferUtf8() : "";
            EXPECT_NE(utf8.find(std::string("Source: '") + c.source + "'"), std::string::npos) << utf8;
            EXPECT_NE(utf8.find(kRoot), std::string::npos) << utf8;
            if (c.message) {
                EXPECT_NE(utf8.find(c.message), std::string::npos) << utf8;
            }
        }
        EXPECT_EQ(d.disk.get_FailureCount(), 1u);
        if (c.op == DiskOp::Sync) {
            // As the real file: after a failed fsync every later one of the handle fails too.
            EXPECT_THROW(call(), xOSFileError);
            f->Close();
            f->Open();
        }
        // One failure only: the next call works.
        if (c.op != DiskOp::Create && c.op != DiskOp::Delete) {
            EXPECT_NO_THROW(call());
        }
    }
}

// "a.bin": 512 bytes of 1 made durable, then overwritten with 2 and an fsync that fails.
smart_ptr<I_File> OverwriteWithAFailedFsync(Installed& d) {
    smart_ptr<I_File> f = MakeFile("a.bin");
    f->Create();
    Put(f.get(), 0, Bytes(512, 1));
    f->Flush();
    Put(f.get(), 0, Bytes(512, 2));
    d.disk.FailOperation(DiskOp::Sync, 1, kWinErrorIo);
    EXPECT_THROW(f->Flush(), xOSFileError);
    return f;
}

TEST(FaultDisk, AFailedFsyncLeavesTheWritesUnsafe) {
    std::set<u8> outcomes;
    for (u64 seed = 0; seed < 40; ++seed) {
        Installed d(seed);
        smart_ptr<I_File> f = OverwriteWithAFailedFsync(d);
        d.disk.Restart();
        outcomes.insert(d.disk.CurrentBytes(kRoot + "a.bin")[0]);
    }
    EXPECT_EQ(outcomes, (std::set<u8>{1, 2}));
}

// Linux gives up on the writes of a failed fsync: a later fsync succeeds and they are still lost
// at the next crash (for some seeds), though readers saw them all along.
TEST(FaultDisk, LinuxModeLosesTheWritesOfAFailedFsync) {
    std::set<u8> outcomes;
    for (u64 seed = 0; seed < 40; ++seed) {
        Installed d(seed);
        d.disk.put_SyncFailure(FaultDisk::SyncFailure::Linux);
        smart_ptr<I_File> f = OverwriteWithAFailedFsync(d);
        EXPECT_THROW(f->Flush(), xOSFileError) << "a retried fsync of the handle succeeded";
        EXPECT_EQ(d.disk.CurrentBytes(kRoot + "a.bin")[0], 2);
        f->Close();
        f->Open();
        Put(f.get(), 512, Bytes(512, 3));
        EXPECT_NO_THROW(f->Flush());
        EXPECT_EQ(d.disk.DurableBytes(kRoot + "a.bin")[512], 3);
        d.disk.put_CrashStyle(FaultDisk::CrashStyle::KeepAll);
        d.disk.Restart();
        outcomes.insert(d.disk.CurrentBytes(kRoot + "a.bin")[0]);
    }
    EXPECT_EQ(outcomes, (std::set<u8>{1, 2}));
}

// A short write answers fewer bytes than asked, and only those reach the file.
TEST(FaultDisk, ShortWritesAnswerThePrefixWritten) {
    Installed d(5);
    d.disk.put_ShortWrites(true);
    smart_ptr<I_File> f = MakeFile("a.bin");
    f->Create();
    bool shortSeen = false;
    for (u32 i = 0; i < 8 && !shortSeen; ++i) {
        d.disk.FailOperation(DiskOp::Write, 1, kWinErrorIo);
        const u32 n = f->Write(reinterpret_cast<const char*>(Bytes(4096, 7).data()), 0, 4096);
        EXPECT_LT(n, 4096u);
        EXPECT_EQ(n % FaultDisk::kSectorSize, 0u);
        shortSeen = n > 0;
    }
    EXPECT_TRUE(shortSeen);
}

TEST(FaultDisk, SameSeedSameCrash) {
    auto run = [](u64 seed) {
        Installed d(seed);
        smart_ptr<I_File> f = MakeFile("a.bin");
        f->Create();
        for (u32 i = 0; i < 16; ++i) Put(f.get(), i * 1000, Bytes(1500, static_cast<u8>(i + 1)));
        d.disk.Restart();
        return d.disk.CurrentBytes(kRoot + "a.bin");
    };
    for (u64 seed : {3u, 99u}) EXPECT_EQ(run(seed), run(seed));
    EXPECT_NE(run(3), run(99));
}

}  // namespace
}  // namespace brik::test
