// The part every link shares, whatever its kind: identity, referential actions, flags, usage
// counters, trigger slots and the link's rows in the schema store. Counting, finding, linking
// and the tables are the kinds'.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_LinkEx.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/SharedEnums.h"
#include "Files/I_Location.h"
#include "Sets/RowSet.h"
#include "Services/Statistics/Statistics.h"
#include "Streams/I_Stream.h"
#include "Strings/String.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

// Property rows of a link in the schema store.
namespace link_prop {
inline constexpr i32 kName = 101;
inline constexpr i32 kLinkID = 102;
inline constexpr i32 kLinkType = 103;
inline constexpr i32 kLeftTable = 106;
inline constexpr i32 kRightTable = 107;
inline constexpr i32 kLinkOwner = 111;
inline constexpr i32 kDeletionControl = 112;
inline constexpr i32 kUpdateControl = 113;
}  // namespace link_prop

enum EVerboseLevel : u32 { kVerbose_None = 0, kVerbose_Low = 1, kVerbose_Normal = 2, kVerbose_High = 3, kVerbose_VeryHigh = 4 };

// A linked pair: Table-1 record first.
struct LinkedPair {
    REC_ID left = 0;
    REC_ID right = 0;
};

class Link_Imp : public I_Link, public I_LinkLastPair, public I_SchemaStorable_Impl, public noncopyable {
  public:
    // Validates nothing: the creators check names and actions. The database is held uncounted.
    Link_Imp(smart_ptr<I_Database> database, u32 id, String name, EOnDeletion onDelete, EOnUpdate onUpdate,
             bool registeredInDatabase, bool temporary);
    ~Link_Imp() override;

    // ---- storage face: links without files of their own
    bool get_Exists() const { return true; }
    bool get_IsOpen() const { return true; }
    // The read-only state of Table 1's storage.
    virtual bool get_IsReadOnly() const;
    void put_IsReadOnly(bool readOnly);
    u64 get_Size() const;
    virtual void Create() {}
    virtual void Open() {}
    virtual void Close() {}
    virtual void Flush() {}
    virtual void ThrowOut() {}

    // ---- link face
    virtual u32 get_BranchCount() const = 0;
    u32 get_ID() const;
    smart_ptr<I_Database> get_Database() const;
    bool get_IsStatic() const;
    virtual bool get_IsSystem() const { return false; }
    bool get_IsTemporary() const;
    virtual ELinkKind get_Kind() const = 0;
    // The kind the schema item keeps ("LinkType"): the kind, unless a kind stores a finer one.
    virtual ELinkKind get_StoredKind() const { return get_Kind(); }
    const String& get_LinkName() const override;
    void put_LinkName(const String& newName);
    EOnDeletion get_OnDelete() const;
    virtual void put_OnDelete(EOnDeletion value);
    EOnUpdate get_OnUpdate() const;
    void put_OnUpdate(EOnUpdate value);
    virtual u32 get_KeyValueCount() const { return 0; }
    // 1 is Table 1 (left), 2 is Table 2 (right).
    virtual smart_ptr<I_Table> get_Table(u32 index) const = 0;
    virtual smart_ptr<I_Table> get_Owner() const = 0;
    virtual void put_Owner(smart_ptr<I_Table> owner) = 0;
    virtual u32 get_Count() const { return 0; }
    void CreateKeyValue(const String& name, u32 attributes);
    void DropKeyValue(smart_ptr<I_Unknown> keyValue);

    // ---- the kind's link maintenance
    virtual void LinkRecords(const LinkedPair& pair) = 0;
    virtual void UnlinkRecords(const LinkedPair& pair) = 0;

    // Walks over a link of one table with itself; links that are not two-table links find nothing.
    virtual smart_ptr<I_RowSet> FindAncestors(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                              bool withRoot);
    virtual smart_ptr<I_RowSet> FindBrothers(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                             bool withRoot);
    virtual smart_ptr<I_RowSet> FindDescendants(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                                bool withRoot);
    virtual smart_ptr<I_RowSet> FindAncestors(smart_ptr<I_RowSet> records, const I_Table* table, u32 level,
                                              bool exactLevel, bool withRoot);
    virtual smart_ptr<I_RowSet> FindBrothers(smart_ptr<I_RowSet> records, const I_Table* table, u32 level,
                                             bool exactLevel, bool withRoot);
    virtual smart_ptr<I_RowSet> FindDescendants(smart_ptr<I_RowSet> records, const I_Table* table, u32 level,
                                                bool exactLevel, bool withRoot);

    virtual void FlushLink(bool withTables);
    virtual void Compact() {}
    virtual void Defragment() {}
    // Without a stream nothing is written; the answer is whether the link is sound.
    virtual bool Diagnose(I_OStream* stream, EVerboseLevel level);
    // The same report into a text file at the location (opened or created); none without one.
    bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level);
    void Repair();

    // ---- own operations
    virtual u64 get_OwnDataSize() const { return 0; }
    Link_Statistics& get_Statistics() { return mStatistics; }
    const Link_Statistics& get_Statistics() const { return mStatistics; }
    virtual void DropAllKeyValues() {}
    virtual void OnTriggerAdded(I_Trigger* trigger) = 0;
    virtual void OnTriggerRemoved(I_Trigger* trigger) = 0;
    // Tells the database first when it keeps the link by name.
    virtual void ChangeName(const String& newName);
    virtual void LoadFromSchema();
    virtual void StoreToSchema();

    // ---- schema mixin
    bool get_IsPersistent() const override { return !mIsTemporary; }
    void Store(bool asNew, bool flush) override;
    void SaveSchemaItem() override { StoreToSchema(); }
    void LoadSchemaItem() override { LoadFromSchema(); }

    // Compares the stored owner, tables and actions with the live link (after a load).
    void CheckStoredDescription();
    // Puts the trigger in the slots its time and events name.
    void RegisterTrigger(I_Trigger* trigger);
    // Clears every slot holding the trigger.
    void RemoveTrigger(I_Trigger* trigger);
    I_Trigger* get_BeforeLinkTrigger() const { return mBeforeLinkTrigger; }
    I_Trigger* get_BeforeUnlinkTrigger() const { return mBeforeUnlinkTrigger; }
    I_Trigger* get_AfterLinkTrigger() const { return mAfterLinkTrigger; }
    I_Trigger* get_AfterUnlinkTrigger() const { return mAfterUnlinkTrigger; }
    const LinkedPair& get_LastPair() const { return mLastPair; }
    REC_ID get_LastLinkedLeft() const override { return mLastPair.left; }
    REC_ID get_LastLinkedRight() const override { return mLastPair.right; }
    bool CheckDatabaseIsOpen() const;

  protected:
    // xDBError 0x51503 when a stored, persistent link sits on a read-only store.
    SchemaStorageState CheckSchemaWritable() const;
    // Writes the row (persistent) or counts a change (temporary) when the link is stored.
    void WriteIntRow(const SchemaStorageState& state, i32 row, i32 value);

    I_Database* mDatabase;
    u32 mID;
    EOnDeletion mOnDelete;
    EOnUpdate mOnUpdate;
    bool mIsTemporary;
    bool mRegisteredInDatabase;
    // Bumped by const finds too; the counters are atomic.
    mutable Link_Statistics mStatistics;
    I_Trigger* mBeforeLinkTrigger = nullptr;
    I_Trigger* mBeforeUnlinkTrigger = nullptr;
    I_Trigger* mAfterLinkTrigger = nullptr;
    I_Trigger* mAfterUnlinkTrigger = nullptr;
    // Set by the kinds just before they fire a link trigger.
    LinkedPair mLastPair;
    String mName;
};

// 1 to 128 UTF-16 units, first a letter, a digit or "_".
bool IsGoodLinkName(const String& name);

}  // namespace brik
