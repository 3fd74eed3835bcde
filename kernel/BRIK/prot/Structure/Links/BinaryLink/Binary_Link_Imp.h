// Binary links: the linked pairs of two tables stored by the link itself as record ids, one
// storage per side. A side whose records have at most one partner is a column (u32 partner id
// at (r - 1) * 4), a side whose records have many is an index keyed by its own record ids.
#pragma once

#include <functional>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_IndexIterator.h"
#include "LogicalFile/LogicalFile.h"
#include "Records/ForeignPlugin.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Values/Value_Numeric.h"

namespace brik {

// Object kind of a link in the names of its embedded files; side codes of those names.
inline constexpr u16 kLinkFileKind = 4;
inline constexpr u16 kLinkSideCode_LeftIndex = 0;
inline constexpr u16 kLinkSideCode_RightIndex = 1;
inline constexpr u16 kLinkSideCode_LeftColumn = 2;
inline constexpr u16 kLinkSideCode_RightColumn = 3;

// Schema rows the binary kinds add to the link base's.
namespace link_prop {
inline constexpr i32 kLeftType = 108;
inline constexpr i32 kRightType = 109;
inline constexpr i32 kStorageType = 110;
inline constexpr i32 kIsSystem = 114;
}  // namespace link_prop

// Counters of Link_Statistics bumped by the binary kinds.
namespace linkstat {
inline constexpr unsigned int kFlush = 4;
inline constexpr unsigned int kLinkRecords = 5;
inline constexpr unsigned int kUnlinkRecords = 6;
}  // namespace linkstat

// The ordered kinds' own face: the partners of one record set in a given order.
struct I_Link2_WithOrder : public I_Unknown {
    virtual void LinkRecordsInOrder(REC_ID record, smart_ptr<ArraySet> records) = 0;
};

// One side's storage. Exactly one of column and index is set while the storage exists.
struct BinaryLinkSide {
    smart_ptr<I_File> file;
    smart_ptr<LogicalFile_Imp> column;
    smart_ptr<I_Index> index;
    // The key holder reused by every index call.
    smart_ptr<I_Value> key{new Value_ulong()};

    bool get_Exists() const { return column || index; }
    I_Storage* get_Storage() const;
};

// The two get_Kind answers of a binary link, the link kind and the schema object kind of its consumer
// part, have one signature: each sits in its own base so that neither overrides the other.
class Binary_Link_Base : public Link2Ex_Imp {
  public:
    using Link2Ex_Imp::Link2Ex_Imp;
    ELinkKind get_Kind() const override { return kBinaryLink; }
};

class Binary_Link_Consumer : public Consumer_Imp {
  public:
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kLink; }
};

// The consumer part names the link in the "is used by" errors of what it uses; the plug-in part
// is the foreign engine's data slot.
// The link is a storage of its own too (its two sides and its key-value stores), so the database
// creates, flushes, closes and throws it out with its other storages.
class Binary_Link_Imp : public Binary_Link_Base, public Binary_Link_Consumer, public ForeignPlugin_imp, public I_Storage {
  public:
    enum Side : u32 { kLeft = 0, kRight = 1 };

    // Applies onDelete as put_OnDelete does (Cascade on two Many sides fails construction).
    Binary_Link_Imp(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right, u16 leftType,
                    u16 rightType, EOnDeletion onDelete, u32 storageType, bool temporary, u32 storageKind,
                    bool ordered);
    ~Binary_Link_Imp() override;

    // One count per object, kept by the concrete kind.
    u32 AddRef() const override = 0;
    u32 Release() const override = 0;
    u32 get_RefsCount() const override = 0;

    // An ordered link answers the binary kind but stores its order kind, so it comes back ordered.
    ELinkKind get_StoredKind() const override { return mOrdered ? kBinaryWithOrderLink : kBinaryLink; }

    // ---- storage
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override { return Link_Imp::get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override { Link_Imp::put_IsReadOnly(readOnly); }
    u64 get_Size() const override { return get_OwnDataSize(); }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    u64 get_OwnDataSize() const override;
    void FlushLink(bool withTables) override;

    // ---- link face
    using Binary_Link_Base::get_Kind;
    bool get_IsSystem() const override { return mStorageKind == kLinkStorage_System; }
    smart_ptr<I_Table> get_Table(u32 index) const override;
    smart_ptr<I_Table> get_Owner() const override;
    void put_Owner(smart_ptr<I_Table> owner) override;
    void put_OnDelete(EOnDeletion value) override;
    u32 get_Count() const override;
    bool get_IsLinked(const LinkedPair& pair) const;
    void LinkRecords(const LinkedPair& pair) override;
    void UnlinkRecords(const LinkedPair& pair) override;
    // Every pair of the record; a One-One link raises 0x81517 for a record without partner.
    void UnlinkRecords(REC_ID record, I_Table* table);
    RowSetPtr FindExclusivelyLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                                    ERecursionDirection direction) const override;
    // A trigger on the link is one of the objects it uses (through the trigger's goods part): the
    // trigger's "is used by" errors name the link. Removing unregisters both sides.
    void OnTriggerAdded(I_Trigger* trigger) override;
    void OnTriggerRemoved(I_Trigger* trigger) override;
    void ChangeName(const String& newName) override;
    void LoadFromSchema() override;
    void StoreToSchema() override;
    bool Diagnose(I_OStream* stream, EVerboseLevel level) override;
    using Link_Imp::Diagnose;

    // ---- deletion and update rules
    bool IsDeletionAllowedFor(I_Table* table, REC_ID record, ERecursionDirection direction);
    void DeleteLinkedRecords(REC_ID record, I_Table* table);
    void DeleteAllLinkedRecords(I_Table* table);
    void UpdateLinkedRecords(I_Table* table);
    bool IsUpdateAllowedFor(I_Table* table);
    // The table operations the table's write paths call (I_Link); the flag does not matter here.
    bool IsUpdateAllowedFor(I_Table* table, REC_ID, bool) override { return IsUpdateAllowedFor(table); }
    bool IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) override {
        return IsDeletionAllowedFor(table, record, kFromParentToChild);
    }
    void DeleteLinkedRecords(REC_ID record, I_Table* table, bool) override { DeleteLinkedRecords(record, table); }
    void DeleteAllLinkedRecords(I_Table* table, bool) override { DeleteAllLinkedRecords(table); }
    void UpdateLinkedRecords(REC_ID, I_Table* table, bool) override { UpdateLinkedRecords(table); }
    virtual void DeleteLinkedRecords_Left(REC_ID record) { DeleteLinkedOfSide(kLeft, record); }
    virtual void DeleteLinkedRecords_Right(REC_ID record) { DeleteLinkedOfSide(kRight, record); }
    virtual bool IsDeletionAllowedFor_Left(REC_ID record) const { return IsDeletionAllowedOfSide(kLeft, record); }
    virtual bool IsDeletionAllowedFor_Right(REC_ID record) const { return IsDeletionAllowedOfSide(kRight, record); }

    // ---- two-table primitives
    u16 get_LeftType() const override { return mLeftType; }
    u16 get_RightType() const override { return mRightType; }
    u32 CountLinkedFrom1ToMany(REC_ID record) const override { return PartnerCount(kLeft, record); }
    u32 CountLinkedFromManyTo1(REC_ID record) const override { return PartnerCount(kRight, record); }
    RowSetPtr FindLinkedFrom1ToMany(REC_ID record) const override { return Partners(kLeft, record); }
    RowSetPtr FindLinkedFromManyTo1(REC_ID record) const override { return Partners(kRight, record); }
    RowSetPtr FindAllLinkedInManyTable() const override { return ScanSide(kLeft); }
    RowSetPtr FindAllLinkedIn1Table() const override { return ScanSide(kRight); }
    void LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) override;
    // Not offered by two Many sides: refused before the link is touched.
    void LinkRecords_SetToRec(RowSetPtr lefts, REC_ID right) override;
    void CopyLinksFrom(Link2Ex_Imp* link) override;
    using Link2Ex_Imp::CopyLinksFrom;

    // ---- consumer and plug-in parts
    String get_Description() const override;
    // With one reference added.
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin();

    // ---- index iterator: the records of table, each with its partner of the other table as
    // value, in the partners' order; branch picks the side when both tables are one (1 left).
    smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, u16 branch) override;

    // ---- upgrade of an older file format, whose sides were all indexes: each side that is now a
    // column takes the pairs of the index the older format kept for it, and that index goes.
    virtual void ConvertOldStorage();

    // ---- key-values (Binary_Link_KeyValues.cpp): named stores keyed (left, right, name)
    u32 get_KeyValueCount() const override;
    // 1-based; null (and a warning when warnings are on) outside the list.
    smart_ptr<I_KeyValue> get_KeyValue(u32 index) const;
    smart_ptr<I_KeyValue> get_KeyValue(const String& name) const;
    smart_ptr<I_KeyValue> GetKeyValueByID(u32 id) const;
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, u32 attributes);
    void DropKeyValue(smart_ptr<I_KeyValue> keyValue);
    void DropAllKeyValues() override;
    // Schema children of kind 20: made from their rows, stored after the link's own row.
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override;
    void AttachChildrenToSchema() override;
    void LoadChildren() override;
    // The storage face of each key-value, in list order.
    void ForEachKeyValueStorage(const std::function<void(I_Storage*)>& action);

    // ---- own
    u32 get_StorageType() const { return mStorageType; }
    u32 get_StorageKind() const { return mStorageKind; }
    bool get_IsOrdered() const { return mOrdered; }
    // Side storages, for the self-check and tests; null before Create or Open.
    LogicalFile_Imp* get_Column(Side side) const { return mSides[side].column.get(); }
    I_Index* get_Index(Side side) const { return mSides[side].index.get(); }
    I_File* get_File(Side side) const { return mSides[side].file.get(); }
    // The partner recorded for the record in the side's column; 0 beyond its end.
    REC_ID ColumnEntry(Side side, REC_ID record) const;
    // The highest record of the side that has a partner; 0 when none.
    REC_ID get_LastLinkedLeftRecID() const { return LastLinked(kLeft); }
    REC_ID get_LastLinkedRightRecID() const { return LastLinked(kRight); }

  protected:
    bool SideIsColumn(Side side) const;
    u16 SideCode(Side side) const;
    I_Table* TableOf(Side side) const { return side == kLeft ? mLeft : mRight; }
    bool BothMany() const { return mLeftType == kLinkSide_Many && mRightType == kLinkSide_Many; }

    void MakeStorages();
    smart_ptr<I_File> MakeSideFile(Side side) { return MakeFileOfCode(SideCode(side)); }
    smart_ptr<I_File> MakeFileOfCode(u16 sideCode);
    // Moves the older format's index of a column side into the column; false when it had none.
    bool ConvertOldSide(Side side);
    void RegisterWithTables();

    void PutColumnEntry(Side side, REC_ID record, REC_ID partner);
    RowSetPtr Partners(Side side, REC_ID record) const;
    std::vector<REC_ID> PartnerList(Side side, REC_ID record) const;
    u32 PartnerCount(Side side, REC_ID record) const;
    RowSetPtr ScanSide(Side side) const;
    REC_ID LastLinked(Side side) const;
    // One side's half of a pair: a column entry or an index entry.
    virtual void StoreHalf(Side side, REC_ID record, REC_ID partner);
    virtual void RemoveHalf(Side side, REC_ID record, REC_ID partner);
    void IndexInsert(Side side, REC_ID key, REC_ID partner);
    void IndexRemove(Side side, REC_ID key, REC_ID partner);
    bool IndexHolds(Side side, REC_ID key, REC_ID partner) const;
    [[noreturn]] void ThrowPowerViolation(REC_ID record) const;
    void CheckWritable() const;

    void DeleteLinkedOfSide(Side side, REC_ID record);
    bool IsDeletionAllowedOfSide(Side side, REC_ID record) const;
    // The sides a record's deletion acts on: both tables differ, or the recursive rule.
    std::vector<Side> DeletionSides(I_Table* table, const char* operation, bool wrongTableRaises) const;
    // Removes the values of one linked pair from every key-value of the link.
    void DropKeyValuesOfPair(const LinkedPair& pair);
    // Empties every key-value of the link (the key-values stay).
    void ClearKeyValues();

    // The ordered side's list; the base of the ordered kinds' LinkRecordsInOrder.
    void SetOrderedPartners(REC_ID record, smart_ptr<ArraySet> records);
    Side OrderedSide() const { return mRightType == kLinkSide_One && mLeftType == kLinkSide_Many ? kRight : kLeft; }

    // The self-check.
    bool CheckColumnAgainstColumn(I_OStream* out, EVerboseLevel level, Side checked);
    bool CheckColumnAgainstIndex(I_OStream* out, EVerboseLevel level, Side columnSide);
    bool CheckIndexAgainstColumn(I_OStream* out, EVerboseLevel level, Side indexSide);
    bool CheckIndexAgainstIndex(I_OStream* out, EVerboseLevel level, Side checked);

    I_Table* mLeft;
    I_Table* mRight;
    I_Table* mOwner;
    u16 mLeftType;
    u16 mRightType;
    u32 mStorageType;
    u32 mStorageKind;
    bool mOrdered;
    BinaryLinkSide mSides[2];
    // In creation (or load) order; absent until the first one.
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>> mKeyValues;
};

// The concrete kinds fix the two side types; each keeps its own count.
#define BRIK_BINARY_LINK_KIND(Name, LeftT, RightT)                                                             \
    class Name : public Binary_Link_Imp {                                                                        \
        BRIK_REFCOUNTED()                                                                                        \
        BRIK_INTERFACE_TABLE_BEGIN(Name)                                                                         \
        BRIK_INTERFACE(I_Link, iid::I_Link)                                                                      \
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)                                                              \
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)                                                  \
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)                                                    \
        BRIK_INTERFACE(I_Storage, iid::I_Storage)                                                                \
        BRIK_INTERFACE_TABLE_END()                                                                               \
                                                                                                                 \
      public:                                                                                                    \
        Name(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,                 \
             EOnDeletion onDelete, u32 storageType, bool temporary, u32 storageKind, bool ordered = false)       \
            : Binary_Link_Imp(std::move(database), id, std::move(name), left, right, LeftT, RightT, onDelete,    \
                              storageType, temporary, storageKind, ordered) {}                                    \
    };

BRIK_BINARY_LINK_KIND(Binary_Link_11, kLinkSide_One, kLinkSide_One)
BRIK_BINARY_LINK_KIND(Binary_Link_1M, kLinkSide_One, kLinkSide_Many)
BRIK_BINARY_LINK_KIND(Binary_Link_M1, kLinkSide_Many, kLinkSide_One)
BRIK_BINARY_LINK_KIND(Binary_Link_MM, kLinkSide_Many, kLinkSide_Many)
#undef BRIK_BINARY_LINK_KIND

// The ordered kinds: the unordered kind with its Many side's index kept in the caller's order.
#define BRIK_ORDERED_BINARY_LINK_KIND(Name, Base)                                                              \
    class Name : public I_Link2_WithOrder, public Base {                                                         \
        BRIK_INTERFACE_TABLE_BEGIN(Name)                                                                         \
        BRIK_INTERFACE(I_Link2_WithOrder, iid::I_Link2_WithOrder)                                                \
        BRIK_INTERFACE(I_Link, iid::I_Link)                                                                      \
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)                                                              \
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)                                                  \
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)                                                    \
        BRIK_INTERFACE(I_Storage, iid::I_Storage)                                                                \
        BRIK_INTERFACE_TABLE_END()                                                                               \
                                                                                                                 \
      public:                                                                                                    \
        Name(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,                 \
             EOnDeletion onDelete, u32 storageType, bool temporary, u32 storageKind)                             \
            : Base(std::move(database), id, std::move(name), left, right, onDelete, storageType, temporary,      \
                   storageKind, true) {}                                                                         \
        u32 AddRef() const override { return Base::AddRef(); }                                                   \
        u32 Release() const override { return Base::Release(); }                                                 \
        u32 get_RefsCount() const override { return Base::get_RefsCount(); }                                     \
        void LinkRecordsInOrder(REC_ID record, smart_ptr<ArraySet> records) override {                           \
            SetOrderedPartners(record, std::move(records));                                                      \
        }                                                                                                        \
    };

BRIK_ORDERED_BINARY_LINK_KIND(Binary_Link_1M_WithOrder, Binary_Link_1M)
BRIK_ORDERED_BINARY_LINK_KIND(Binary_Link_M1_WithOrder, Binary_Link_M1)
BRIK_ORDERED_BINARY_LINK_KIND(Binary_Link_MM_WithOrder, Binary_Link_MM)
#undef BRIK_ORDERED_BINARY_LINK_KIND

}  // namespace brik
