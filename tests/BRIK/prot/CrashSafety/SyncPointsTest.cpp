// A journaled database makes its volume files durable at its flush, not while a transaction grows
// or shrinks them: new and freed segments are covered by the journal until then, so syncing them
// early only wrote the same pages again and again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultDisk.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

struct SyncCase {
    const char* what;
    u16 mode;
    u32 segmentSize;
};

const SyncCase kSyncCases[] = {
    {"one file, 4 KiB segments", 1, 4096},
    {"one file, 32 KiB segments", 1, 32768},
    {"a file per kind, 8 KiB segments", 4, 8192},
};

TEST(SyncPoints, GrowingAndShrinkingFilesSyncsNoVolumeBeforeTheFlush) {
    for (const SyncCase& c : kSyncCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("zsyncpoints");
        FaultDisk disk(folder.path() + "/", 1);
        disk.Install();
        const std::string path = folder.path() + "/sp.zdb";
        std::vector<std::vector<u8>> written;
        {
            StorageDriver db(path);
            db.Create(StorageConfig{c.mode, c.segmentSize, false});
            ASSERT_TRUE(db.HasJournal());
            db.Flush();
            // The volume file that holds the data slot (the only one, or the data file).
            auto* volume = dynamic_cast<VolumeOnFile*>(db.Storage()->get_Volume(kSlotData).get());
            ASSERT_NE(volume, nullptr);
            const std::string volumePath = volume->get_StoragePath().getBufferUtf8();
            const std::string volumeFile = volumePath.substr(volumePath.find_last_of('/'));
            disk.CountCallsOn(DiskOp::Sync, volumeFile);
            // Three files of 40 segments or more each, in one transaction.
            for (u16 id = 1; id <= 3; ++id) {
                std::vector<u8> bytes(size_t{40} * c.segmentSize + 100u * id);
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 7 + id);
                db.Write(kSlotData, EmbeddedName(5, 1, id), 0, bytes);
                written.push_back(std::move(bytes));
            }
            auto expectSyncsOnlyAtTheFlush = [&](const char* transaction) {
                const u64 before = disk.get_CallCountOn(DiskOp::Sync, volumeFile);
                EXPECT_EQ(before, 0u) << transaction << ": a volume was synced inside the transaction";
                db.Flush();
                const u64 atFlush = disk.get_CallCountOn(DiskOp::Sync, volumeFile) - before;
                EXPECT_GE(atFlush, 1u) << transaction << ": the flush made nothing durable";
                EXPECT_LE(atFlush, 2u * 3u) << transaction << ": a flush costs a few syncs a volume file";
                disk.CountCallsOn(DiskOp::Sync, volumeFile);
            };
            expectSyncsOnlyAtTheFlush("growing");
            // Freeing segments: one file cut to a quarter, one deleted, the third grown further.
            db.Truncate(kSlotData, EmbeddedName(5, 1, 1), written[0].size() / 4);
            written[0].resize(written[0].size() / 4);
            db.Delete(kSlotData, EmbeddedName(5, 1, 2));
            std::vector<u8> more(size_t{10} * c.segmentSize, 0x5A);
            db.Write(kSlotData, EmbeddedName(5, 1, 3), written[2].size(), more);
            written[2].insert(written[2].end(), more.begin(), more.end());
            expectSyncsOnlyAtTheFlush("shrinking");
            db.Close();
        }
        StorageDriver again(path);
        again.Open();
        for (u16 id : {u16{1}, u16{3}})
            EXPECT_EQ(again.ReadAll(kSlotData, EmbeddedName(5, 1, id)), written[id - 1u]) << "file " << id;
        EXPECT_FALSE(again.Exists(kSlotData, EmbeddedName(5, 1, 2)));
        again.Close();
    }
}

}  // namespace
}  // namespace brik::test
