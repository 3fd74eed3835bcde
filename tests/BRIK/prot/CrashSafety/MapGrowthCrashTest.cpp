// A crash while a volume's segment map grows. The growth moves the segment after the map (the files
// table's first one) and rewrites the volume's header, which the volume opens from before its journal
// can be played back: whatever the crash keeps of the writes not yet synced, the database reopens to
// its last flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

TEST(MapGrowthCrash, ACrashWhileTheMapGrowsReopensToTheLastFlush) {
    constexpr u32 kSegment = 4096;  // a map segment holds 512 entries
    const std::vector<u8> kept(size_t{3} * kSegment, 0x33);
    const std::vector<u8> big(size_t{600} * kSegment, 0x77);
    ScratchFolder folder("zmapgrowth");
    const std::string path = folder.path() + "/mg.zdb";
    // The calls the growing transaction makes, counted once without a crash.
    u64 calls = 0;
    {
        FaultDisk disk(folder.path() + "/", 7);
        disk.Install();
        StorageDriver db(path);
        db.Create(StorageConfig{1, kSegment, false});
        db.Write(kSlotData, EmbeddedName(5, 1, 1), 0, kept);
        db.Flush();
        const u64 before = disk.get_MutationCount();
        db.Write(kSlotData, EmbeddedName(5, 1, 2), 0, big);
        calls = disk.get_MutationCount() - before;
        auto* volume = dynamic_cast<VolumeOnFile*>(db.Storage()->get_Volume(kSlotData).get());
        ASSERT_NE(volume, nullptr);
        ASSERT_GT(volume->Header().mapSegments, 1u) << "the transaction no longer grows the map";
        db.Close();
    }
    ASSERT_GT(calls, 0u);
    for (u64 seed = 1; seed <= 24; ++seed) {
        const u64 crashAt = 1 + (seed * 7919) % calls;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at call " + std::to_string(crashAt) + " of " +
                     std::to_string(calls));
        FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        {
            StorageDriver db(path);
            db.Create(StorageConfig{1, kSegment, false});
            db.Write(kSlotData, EmbeddedName(5, 1, 1), 0, kept);
            db.Flush();
            disk.CrashAtOperation(crashAt);
            db.Write(kSlotData, EmbeddedName(5, 1, 2), 0, big);
            if (!disk.get_Crashed()) disk.CrashNow();
            db.Abandon();
        }
        disk.Restart();
        StorageDriver again(path);
        try {
            again.Open();
        } catch (xException& e) {
            const String text = e.get_ErrorString();
            FAIL() << "the reopen failed: " << std::hex << e.get_ErrorCode() << " " << text.getBufferUtf8();
        }
        EXPECT_EQ(again.ReadAll(kSlotData, EmbeddedName(5, 1, 1)), kept);
        EXPECT_FALSE(again.Exists(kSlotData, EmbeddedName(5, 1, 2)));
        again.Close();
    }
}

}  // namespace
}  // namespace brik::test
