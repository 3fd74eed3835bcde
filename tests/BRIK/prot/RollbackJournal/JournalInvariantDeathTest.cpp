// Dev builds stop at a broken journal invariant (RollbackJournal/README.md, J5): emptying the journal of a
// storage whose flush failed would throw away the only way back to the flushed state, so a call that does
// it (as a bug in the flush steps would) stops at the check; the storage's own flush never makes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "Codecs/CRC32.h"
#include "Files/Location.h"
#include "RollbackJournal/RollbackJournal.h"
#include "ScratchFolder.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {
namespace {

smart_ptr<DbStorage> MakeJournalledStorage(const test::ScratchFolder& dir) {
    smart_ptr<DbStorage> s(new DbStorage(nullptr, 1));
    s->put_Mode(4);
    s->put_SegmentSize(32768);
    s->put_Location(smart_ptr<I_Location>(CreateDiskLocation((dir / "ledger.zdb").c_str())));
    s->Create();
    return s;
}

// A journal holding one page image of volume 1.
smart_ptr<RollbackJournal> JournalWithOneImage(DbStorage* storage) {
    smart_ptr<RollbackJournal> journal = CreateRollbackJournal(storage);
    journal->Create();
    std::vector<u8> image(4096, 7);
    journal->RegisterPage(JournalItem(1, CRC32(image.data(), 4096), 1, 4096, image.data()));
    return journal;
}

TEST(JournalInvariantDeathTest, AJournalIsNotEmptiedAfterAFailedFlush) {
#ifdef NDEBUG
    GTEST_SKIP() << "invariant checks are compiled out in Release";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        test::ScratchFolder dir("zjinv", test::ScratchFolder::Where::Disk);
        smart_ptr<DbStorage> storage = MakeJournalledStorage(dir);
        smart_ptr<RollbackJournal> journal = JournalWithOneImage(storage.get());
        journal->Reset();
        EXPECT_FALSE(journal->get_HasData());
        journal->ThrowOut();
        storage->Close();
    }
    EXPECT_DEATH(
        {
            test::ScratchFolder dir("zjinv", test::ScratchFolder::Where::Disk);
            smart_ptr<DbStorage> storage = MakeJournalledStorage(dir);
            smart_ptr<RollbackJournal> journal = JournalWithOneImage(storage.get());
            storage->EnterDropState();
            // The process ends in Reset: its files go first (they stay open until then).
            std::error_code ec;
            std::filesystem::remove_all(dir.path(), ec);
            journal->Reset();
        },
        "invariant broken: J5: a journal is emptied only after its storage's flush succeeded");
#endif
}

}  // namespace
}  // namespace brik
