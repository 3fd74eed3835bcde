// The error state shared by a storage's files: one failed write, short write, length change or
// fsync refuses every later change of every file sharing it, naming the file that failed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "LowLevel/Volume/StorageErrorState.h"

namespace brik {
namespace {

using test::DiskOp;
using test::ErrorCodeOf;
using test::FaultDisk;

constexpr u32 ERR_OS_FILE = 0x59000;
const std::string kRoot = "/guarded-root/";

std::string TextOf(const std::function<void()>& call) {
    try {
        call();
    } catch (xException& e) {
        const String message = e.get_ErrorString();
        return message.getBufferUtf8() ? message.getBufferUtf8() : "";
    }
    return std::string();
}

struct Case {
    const char* what;
    DiskOp op;
    bool shortWrite;
};

TEST(StorageErrorState, OneLostChangeStopsEveryFileOfTheStorage) {
    const Case cases[] = {
        {"failed write", DiskOp::Write, false},
        {"short write", DiskOp::Write, true},
        {"failed length change", DiskOp::Length, false},
        {"failed fsync", DiskOp::Sync, false},
    };
    const std::vector<char> page(4096, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultDisk disk(kRoot, 3);
        disk.Install();
        disk.put_ShortWrites(c.shortWrite);
        auto state = std::make_shared<StorageErrorState>();
        smart_ptr<I_File> volume(new GuardedFile(smart_ptr<I_File>(CreateFile((kRoot + "db.dat").c_str())), state));
        smart_ptr<I_File> journal(
            new GuardedFile(smart_ptr<I_File>(CreateFile((kRoot + "db.zdb_journal").c_str())), state));
        volume->Create();
        journal->Create();
        volume->Write(page.data(), 0, 4096);
        volume->Flush();
        journal->Write(page.data(), 0, 4096);

        disk.FailOperationOn(c.op, 1, test::kWinErrorIo, "db.dat");
        auto fail = [&] {
            switch (c.op) {
                case DiskOp::Write: volume->Write(page.data(), 0, 4096); break;
                case DiskOp::Length: volume->put_Length(100000); break;
                default: volume->Write(page.data(), 4096, 10); volume->Flush(); break;
            }
        };
        EXPECT_NE(ErrorCodeOf(fail), 0u) << "the failure was swallowed";
        ASSERT_TRUE(state->get_Failed());

        // Every later change of either file is refused, naming the file that failed.
        const std::vector<std::function<void()>> changes = {
            [&] { volume->Write(page.data(), 0, 4096); },   [&] { volume->put_Length(8192); },
            [&] { volume->EnsureLength(1 << 20); },          [&] { volume->Flush(); },
            [&] { journal->Write(page.data(), 4096, 4096); }, [&] { journal->Flush(); },
        };
        auto changingCalls = [&] {
            return disk.get_CallCount(DiskOp::Write) + disk.get_CallCount(DiskOp::Sync) + disk.get_CallCount(DiskOp::Length);
        };
        const u64 callsBefore = changingCalls();
        for (const auto& change : changes) {
            EXPECT_EQ(ErrorCodeOf(change), ERR_OS_FILE);
            EXPECT_NE(TextOf(change).find(kRoot + "db.dat"), std::string::npos) << TextOf(change);
        }
        EXPECT_EQ(changingCalls(), callsBefore)
            << "a refused change reached the disk";
        // Reading and closing still work, so the storage can be closed and opened again.
        char back[4];
        EXPECT_EQ(volume->Read(back, 0, 4), 4u);
        EXPECT_NO_THROW(volume->Close());
        EXPECT_NO_THROW(journal->Close());

        // A new open leaves the state.
        state->Clear();
        volume->Open();
        EXPECT_NO_THROW(volume->Write(page.data(), 0, 4096));
        EXPECT_NO_THROW(volume->Flush());
        volume->Close();
    }
}

}  // namespace
}  // namespace brik
