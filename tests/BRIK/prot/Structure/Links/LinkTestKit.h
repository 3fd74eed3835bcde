// A test table whose records live in a set, and a test link kind that keeps its pairs in memory,
// for the tests of the link base, the two-table operations and the walks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Properties/I_Property.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Interfaces/I_TableStorage.h"

namespace brik::linktest {

// Only what links read of a table's storage: records, their order and the read-only state.
class TestStorage : public I_TableStorage {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TestStorage)

  public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    void put_IsReadOnly(bool readOnly) override { mReadOnly = readOnly; }
    u64 get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    u32 get_RecordCount() const override { return static_cast<u32>(mRecords.size()); }
    void Truncate(u32) override {}
    u32 get_PhysicalRecordCount() const override { return mRecords.empty() ? 0 : *mRecords.rbegin(); }
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return 0; }
    u32 get_StorageType() const override { return 2; }
    I_Table* get_Table() const override { return nullptr; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeFile(u16, u16, u32, bool, bool) override { return nullptr; }
    void DeleteData() override { mRecords.clear(); }
    void MarkRecord(REC_ID r) override { mRecords.insert(r); }
    REC_ID RemoveRecord(REC_ID r) override { return mRecords.erase(r) ? r : 0; }
    REC_ID FirstRecID() override { return Go(mRecords.begin()); }
    REC_ID LastRecID() override { return mRecords.empty() ? 0 : *mRecords.rbegin(); }
    REC_ID NextRecID() override { return mCursor == 0 ? 0 : Go(mRecords.upper_bound(mCursor)); }
    REC_ID PrevRecID() override { return 0; }
    REC_ID GoToRecID(REC_ID r) override { return mCursor = r; }
    bool Diagnose(I_OStream*) override { return true; }
    bool get_RecordExists(REC_ID r) const override { return mRecords.count(r) != 0; }
    REC_ID NewRecID() override { return LastRecID() + 1; }
    REC_ID NewRecID2() override { return LastRecID() + 1; }
    void KeepRange(u32, u32) override {}
    smart_ptr<I_RowSet> get_Selection() const override { return nullptr; }
    void put_Selection(smart_ptr<I_Set>) override {}
    void put_BitSet(smart_ptr<BitSet>) override {}
    void put_ArraySet(smart_ptr<ArraySet>) override {}
    void FillAll(u32 n) override {
        for (REC_ID r = 1; r <= n; ++r) mRecords.insert(r);
    }
    void put_RecordCount(u32) override {}

  private:
    REC_ID Go(std::set<REC_ID>::const_iterator it) { return mCursor = it == mRecords.end() ? 0 : *it; }

    std::set<REC_ID> mRecords;
    REC_ID mCursor = 0;
    bool mReadOnly = false;
};

class TestTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestTable(const char* name, u32 id, u32 records) : mName(name), mID(id), mStorage(new TestStorage()) {
        mStorage->FillAll(records);
    }
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        throw xFeatureError(0xA000, "TestTable::CreateField");
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return mID; }
    I_TableStorage* get_TableStorage() const override { return mStorage.get(); }
    void SetBlank(u32) override {}
    REC_ID AddRecord() override {
        const REC_ID r = mStorage->NewRecID();
        mStorage->MarkRecord(r);
        return r;
    }
    bool get_IsTemporary() const override { return false; }
    void CheckNamesForCaseChange(bool) const override {}
    void ApplyIdentsCaseSensitive(bool) override {}

    TestStorage& Storage() { return *mStorage; }

  private:
    String mName;
    u32 mID;
    smart_ptr<TestStorage> mStorage;
};

// A many-to-many kind over two tables (one table: a hierarchy, left the parent) with its pairs in
// memory, in the order they were linked.
class TestLink : public Link2Ex_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestLink(I_Database* database, const char* name, I_Table* left, I_Table* right, bool temporary = false,
             bool registered = false)
        : Link2Ex_Imp(smart_ptr<I_Database>(database), 1, String(name), kOnDelete_SetNull, kOnUpdate_SetNull,
                      registered, temporary),
          mLeft(left),
          mRight(right),
          mKind(kBinaryLink) {}

    ELinkKind get_Kind() const override { return mKind; }
    smart_ptr<I_Table> get_Table(u32 index) const override {
        return index == 1 ? mLeft : index == 2 ? mRight : nullptr;
    }
    smart_ptr<I_Table> get_Owner() const override { return mOwner; }
    void put_Owner(smart_ptr<I_Table> owner) override { mOwner = owner; }
    void LinkRecords(const LinkedPair& pair) override {
        const bool checks[2] = {true, true};
        LinkRecords_Checked(pair, checks, true);
    }
    void UnlinkRecords(const LinkedPair& pair) override {
        auto it = std::find(mPairs.begin(), mPairs.end(), std::make_pair(pair.left, pair.right));
        if (it != mPairs.end()) mPairs.erase(it);
    }
    void OnTriggerAdded(I_Trigger* trigger) override { mAdded.push_back(trigger); }
    void OnTriggerRemoved(I_Trigger* trigger) override { mRemoved.push_back(trigger); }
    u16 get_LeftType() const override { return kLinkSide_Many; }
    u16 get_RightType() const override { return kLinkSide_Many; }
    u32 CountLinkedFrom1ToMany(REC_ID r) const override { return Count(r, true); }
    u32 CountLinkedFromManyTo1(REC_ID r) const override { return Count(r, false); }
    RowSetPtr FindLinkedFrom1ToMany(REC_ID r) const override { return Find(r, true); }
    RowSetPtr FindLinkedFromManyTo1(REC_ID r) const override { return Find(r, false); }
    RowSetPtr FindAllLinkedInManyTable() const override { return All(false); }
    RowSetPtr FindAllLinkedIn1Table() const override { return All(true); }
    void LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool) override {
        if (checks[0] && !TableHasRecord(mLeft.get(), pair.left)) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND);
        if (checks[1] && !TableHasRecord(mRight.get(), pair.right)) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND);
        mPairs.emplace_back(pair.left, pair.right);
    }

    // Test helpers.
    void Add(REC_ID left, REC_ID right) { mPairs.emplace_back(left, right); }
    std::vector<std::pair<REC_ID, REC_ID>> mPairs;
    std::vector<I_Trigger*> mAdded, mRemoved;
    mutable u32 mPrimitiveCalls = 0;

  private:
    u32 Count(REC_ID r, bool fromLeft) const {
        ++mPrimitiveCalls;
        return static_cast<u32>(std::count_if(mPairs.begin(), mPairs.end(), [&](const auto& p) {
            return (fromLeft ? p.first : p.second) == r;
        }));
    }
    RowSetPtr Find(REC_ID r, bool fromLeft) const {
        ++mPrimitiveCalls;
        smart_ptr<ArraySet> set(new ArraySet(4));
        for (const auto& p : mPairs)
            if ((fromLeft ? p.first : p.second) == r) set->Append(fromLeft ? p.second : p.first);
        return set->get_IsEmpty() ? nullptr : MakeNewRowSet(smart_ptr<I_Set>(set));
    }
    RowSetPtr All(bool left) const {
        std::set<REC_ID> ids;
        for (const auto& p : mPairs) ids.insert(left ? p.first : p.second);
        if (ids.empty()) return nullptr;
        smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
        for (REC_ID r : ids) set->Append(r);
        return MakeNewRowSet(smart_ptr<I_Set>(set));
    }

    smart_ptr<I_Table> mLeft, mRight, mOwner;
    ELinkKind mKind;
};

// The ids of a set in its order; empty for a null set.
inline std::vector<REC_ID> Ids(const RowSetPtr& set) {
    std::vector<REC_ID> out;
    if (!set) return out;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

inline std::vector<REC_ID> Sorted(std::vector<REC_ID> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline RowSetPtr SetOf(std::initializer_list<REC_ID> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size()) + 1));
    for (REC_ID r : ids) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set));
}

}  // namespace brik::linktest
