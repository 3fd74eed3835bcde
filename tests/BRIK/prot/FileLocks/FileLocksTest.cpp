// Record lock words, set locks that take all or nothing, and cursors' lock commands.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "FileLocks/FileLocks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "StoredTableKit.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

class LockedTable {
  public:
    explicit LockedTable(u32 records = 10)
        : mDb(new FakeDatabase()), mTable(new FakeTable(mDb.get(), 4, "t", 1, kTableStorage_RAM)),
          mLocks(mTable.get(), mTable->get_TableStorage()) {
        mTable->Storage().Create();
        mTable->Storage().FillAll(records);
    }
    ~LockedTable() { mTable->Storage().Close(); }

    RecordLocks& Locks() { return mLocks; }
    I_Table* Table() const { return mTable.get(); }

  private:
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
    RecordLocks mLocks;
};

smart_ptr<I_Set> Records(std::initializer_list<u32> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (u32 id : ids) set->Append(id);
    return smart_ptr<I_Set>(set.get());
}

constexpr u32 Word(u32 kind, u32 count, u32 owner) { return (owner << 17) | (count << 2) | kind; }

// One step on record 1: lock (kind 1 or 2) or unlock (kind 0), its answer and the word after it.
struct Step {
    u8 kind;
    u16 owner;
    bool ok;
    u32 word;
};

TEST(RecordLocks, LockWordSequences) {
    const std::vector<std::vector<Step>> sequences = {
        // Two shared locks and one unlock leave one holder; the last unlock frees the word.
        {{1, 5, true, Word(1, 1, 0)}, {1, 6, true, Word(1, 2, 0)}, {0, 6, true, Word(1, 1, 0)}, {0, 6, true, 0}},
        // An exclusive lock of owner 5; its own shared lock changes nothing, another owner's fails.
        {{2, 5, true, 655362}, {1, 5, true, 655362}, {1, 6, false, 655362}, {2, 6, false, 655362},
         {2, 5, true, 655362}, {0, 6, false, 655362}, {0, 5, true, 0}},
        // No exclusive lock over shared holders.
        {{1, 5, true, Word(1, 1, 0)}, {2, 5, false, Word(1, 1, 0)}},
        // Owner 0 is a cursor that does not lock: its exclusive lock holds nothing.
        {{2, 0, true, 0}, {2, 7, true, Word(2, 0, 7)}},
        // Owners beyond the word's 15 bits are refused, not taken for another owner.
        {{2, 0x8001, false, 0}, {2, 1, true, Word(2, 0, 1)}, {1, 0x8001, false, Word(2, 0, 1)},
         {0, 0x8001, false, Word(2, 0, 1)}, {2, 0xFFFF, false, Word(2, 0, 1)}},
        // Unknown kinds and unlocking a free record fail.
        {{3, 5, false, 0}, {0, 5, false, 0}},
    };
    for (size_t s = 0; s < sequences.size(); ++s) {
        LockedTable t;
        for (size_t i = 0; i < sequences[s].size(); ++i) {
            const Step& step = sequences[s][i];
            SCOPED_TRACE("sequence " + std::to_string(s) + " step " + std::to_string(i));
            if (step.kind == 0) {
                EXPECT_EQ(t.Locks().UnlockRecord(1, step.owner), step.ok);
            } else {
                LockFailurePtr failure = t.Locks().LockRecord(1, step.kind, step.owner);
                EXPECT_EQ(failure == nullptr, step.ok);
                if (failure) {
                    EXPECT_EQ(failure->table, t.Table());
                    EXPECT_EQ(failure->rec, 1u);
                }
            }
            EXPECT_EQ(t.Locks().ReadWord(1), step.word);
        }
    }
}

TEST(RecordLocks, KindThreeUnlocks) {
    LockedTable t;
    // A word of kind 3 (exclusive by 3 with two shared holders), as the word format allows.
    t.Locks().LockRecord(1, 1, 0);
    t.Locks().get_File()->Write_ulong(0, Word(3, 2, 3));
    EXPECT_FALSE(t.Locks().UnlockRecord(1, 4));
    EXPECT_TRUE(t.Locks().UnlockRecord(1, 0));
    EXPECT_EQ(t.Locks().ReadWord(1), Word(3, 1, 3));
    EXPECT_TRUE(t.Locks().UnlockRecord(1, 3));
    EXPECT_EQ(t.Locks().ReadWord(1), Word(1, 1, 0));
}

TEST(RecordLocks, SetLocksTakeAllOrNothing) {
    LockedTable t;
    ASSERT_EQ(t.Locks().LockRecord(3, 2, 9), nullptr);
    LockFailurePtr failure = t.Locks().LockRecords(Records({1, 2, 3, 4}).get(), 2, 5);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->table, t.Table());
    EXPECT_EQ(failure->rec, 3u);
    for (u32 r : {1u, 2u, 4u}) EXPECT_EQ(t.Locks().ReadWord(r), 0u) << r;
    // Shared set locks are undone as shared ones.
    failure = t.Locks().LockRecords(Records({5, 6, 3}).get(), 1, 5);
    ASSERT_TRUE(failure);
    EXPECT_EQ(t.Locks().ReadWord(5), 0u);
    // Records above the physical count stop the walk.
    failure = t.Locks().LockRecords(Records({7, 11}).get(), 2, 5);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->rec, 11u);
    EXPECT_EQ(t.Locks().ReadWord(7), 0u);
    failure = t.Locks().LockRecords(Records({}).get(), 2, 5);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->rec, 0u);
    EXPECT_FALSE(t.Locks().UnlockRecords(Records({}).get(), 5));

    EXPECT_EQ(t.Locks().LockRecords(Records({1, 2}).get(), 2, 5), nullptr);
    EXPECT_TRUE(t.Locks().HasLocks());
    // Not every record unlocks: false, and the walk goes on.
    EXPECT_FALSE(t.Locks().UnlockRecords(Records({1, 8, 2}).get(), 5));
    EXPECT_EQ(t.Locks().ReadWord(2), 0u);
    EXPECT_EQ(t.Locks().UnlockRecords(Records({3}).get(), 9), true);
    EXPECT_FALSE(t.Locks().HasLocks());
}

TEST(RecordLocks, FindLockedRecordsAndWrites) {
    LockedTable t;
    t.Locks().LockRecord(2, 1, 0);
    t.Locks().LockRecord(3, 2, 6);
    t.Locks().LockRecord(4, 2, 5);
    smart_ptr<I_Set> all = Records({1, 2, 3, 4, 12});
    smart_ptr<I_Set> forShared = t.Locks().FindLockedRecords(all.get(), 1, 5);
    ASSERT_TRUE(forShared);
    EXPECT_EQ(forShared->get_Count(), 2u);  // 3 (another's exclusive) and 12 (no such record)
    EXPECT_TRUE(forShared->Include(3));
    EXPECT_TRUE(forShared->Include(12));
    smart_ptr<I_Set> forExclusive = t.Locks().FindLockedRecords(all.get(), 2, 5);
    ASSERT_TRUE(forExclusive);
    EXPECT_EQ(forExclusive->get_Count(), 3u);
    EXPECT_EQ(t.Locks().FindLockedRecords(Records({1}).get(), 2, 5), nullptr);
    EXPECT_FALSE(t.Locks().IsWriteAllowed(2));
    EXPECT_TRUE(t.Locks().IsWriteAllowed(3));
    EXPECT_TRUE(t.Locks().IsWriteAllowed(1));
}

TEST(RecordLocks, LockFileFollowsThePhysicalCount) {
    LockedTable t(10);
    t.Locks().LockRecord(1, 1, 0);
    EXPECT_EQ(t.Locks().get_File()->get_Length(), 40u);
    dynamic_cast<FakeTable*>(t.Table())->Storage().RemoveRecord(10);
    dynamic_cast<FakeTable*>(t.Table())->Storage().RemoveRecord(9);
    t.Locks().TrimToStorage();
    EXPECT_EQ(t.Locks().get_File()->get_Length(), 32u);
}

TEST(LockingCommand, AcquireTakesEveryRequestOrNone) {
    LockedTable a;
    LockedTable b;
    HeldCommands held;
    b.Locks().LockRecord(2, 2, 9);
    smart_ptr<Locking_Command> blocked(new Locking_Command(5));
    blocked->AddRequest(2, &a.Locks(), Records({1, 2}));
    blocked->AddRequest(1, &b.Locks(), Records({1, 2}));
    LockFailurePtr failure = AcquireCommand(held, blocked.get());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->table, b.Table());
    EXPECT_EQ(failure->rec, 2u);
    EXPECT_EQ(a.Locks().ReadWord(1), 0u);
    EXPECT_EQ(held.get_Count(), 0u);

    smart_ptr<Locking_Command> command(new Locking_Command(5));
    command->AddRequest(2, &a.Locks(), Records({1, 2}));
    command->AddRequest(1, &b.Locks(), Records({3}));
    EXPECT_EQ(AcquireCommand(held, command.get()), nullptr);
    EXPECT_EQ(held.get_Count(), 1u);
    EXPECT_EQ(command->get_RefsCount(), 2u);
    EXPECT_EQ(a.Locks().ReadWord(2), Word(2, 0, 5));
    ReleaseCommand(held, command.get());
    EXPECT_EQ(held.get_Count(), 0u);
    EXPECT_EQ(command->get_RefsCount(), 1u);
    EXPECT_EQ(a.Locks().ReadWord(2), 0u);
}

TEST(LockingCommand, HeldListGrowsByPowersOfTwo) {
    HeldCommands held;
    std::vector<u32> capacities;
    std::vector<smart_ptr<Locking_Command>> commands;
    for (u16 i = 0; i < 10; ++i) {
        commands.push_back(smart_ptr<Locking_Command>(new Locking_Command(i)));
        held.Append(commands.back().get());
        capacities.push_back(held.get_Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<u32>{1, 4, 4, 4, 8, 8, 8, 8, 16, 16}));
    held.Remove(commands[3].get());
    EXPECT_EQ(held.get_Entry(3).command, commands[4].get());
}

}  // namespace
}  // namespace brik::test
