// The base of every link that joins exactly two tables: the generic counts, finds and set links
// reduced to a direction and six primitives of the kind, the conversion of a link into two links
// over a middle table, and the walks over a link that joins a table with itself.
#pragma once

#include "Interfaces/I_IndexIterator.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"

namespace brik {

enum ELinkDirection : u32 {
    kLinkDir_1ToMany = 1,
    kLinkDir_ManyTo1 = 2,
    kLinkDir_Recursive = 4,
    kLinkDir_None = 5
};

// Side types: One 1, Many 0.
inline constexpr u16 kLinkSide_Many = 0;
inline constexpr u16 kLinkSide_One = 1;

// Counters of Link_Statistics that the generic operations bump.
namespace linkstat {
inline constexpr unsigned int kCountNotJoined = 0;
inline constexpr unsigned int kFindAllLinked = 1;
inline constexpr unsigned int kFindExclusivelyLinked = 2;
inline constexpr unsigned int kFindLinked = 3;
}  // namespace linkstat

using RowSetPtr = smart_ptr<I_RowSet>;

class Link2Ex_Imp : public Link_Imp, public I_LinkTraversal {
  public:
    Link2Ex_Imp(smart_ptr<I_Database> database, u32 id, String name, EOnDeletion onDelete, EOnUpdate onUpdate,
                bool registeredInDatabase, bool temporary);
    ~Link2Ex_Imp() override;

    // ---- the kind's primitives
    virtual u16 get_LeftType() const = 0;
    virtual u16 get_RightType() const = 0;
    virtual u32 CountLinkedFrom1ToMany(REC_ID record) const = 0;
    virtual u32 CountLinkedFromManyTo1(REC_ID record) const = 0;
    // Null when none.
    virtual RowSetPtr FindLinkedFrom1ToMany(REC_ID record) const = 0;
    virtual RowSetPtr FindLinkedFromManyTo1(REC_ID record) const = 0;
    virtual RowSetPtr FindAllLinkedInManyTable() const = 0;
    virtual RowSetPtr FindAllLinkedIn1Table() const = 0;
    // An iterator to order or join the table's records by the link; branch tells the side when both
    // tables are one. Null here.
    virtual smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, u16 branch) {
        (void)table, (void)branch;
        return nullptr;
    }
    // checks[0]: the Table-1 record must exist; checks[1]: the Table-2 record.
    virtual void LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) = 0;

    // ---- answered here
    u32 get_BranchCount() const override { return 2; }
    bool get_IsBetween(smart_ptr<const I_Table> a, smart_ptr<const I_Table> b) const;
    bool get_IsRecursive() const;
    ELinkDirection GetLinkDirection(const I_Table* tableA, const I_Table* tableB) const;
    // Table 2 for Table 1, Table 1 for Table 2, null for another table.
    smart_ptr<I_Table> get_OppositeTable(const I_Table* table) const;

    u32 CountLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                    ERecursionDirection direction) const override;
    RowSetPtr FindLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                         ERecursionDirection direction) const override;
    virtual RowSetPtr FindExclusivelyLinked(REC_ID record, smart_ptr<const I_Table> tableA,
                                            smart_ptr<const I_Table> tableB, ERecursionDirection direction) const;
    RowSetPtr FindAllLinked(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                            ERecursionDirection direction) const;
    // Every record of tableB linked to some record of setA, once; null when none.
    RowSetPtr FindLinkedAsBitSet(RowSetPtr setA, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                                 ERecursionDirection direction) const;

    void LinkRecords2(REC_ID left, REC_ID right);
    void UnlinkRecords2(REC_ID left, REC_ID right);
    // The caller holds the engine lock.
    void LinkRecords_RecToSet(REC_ID left, RowSetPtr rights);
    virtual void LinkRecords_SetToRec(RowSetPtr lefts, REC_ID right);
    virtual void LinkRecordToSet(REC_ID left, RowSetPtr rights, const bool checks[2], bool checkAlreadyLinked);
    // Deletes every record of the set from the table, in the set's order.
    static void DeleteRecordsOfSet(RowSetPtr set, I_Table* table);

    virtual void CopyLinksFrom(Link2Ex_Imp* linkA, Link2Ex_Imp* linkB);
    virtual void CopyLinksFrom(Link2Ex_Imp* link);
    // Moves this many-to-many link's pairs into linkA and linkB over their common Table 2.
    void CopyLinksTo(Link2Ex_Imp* linkA, Link2Ex_Imp* linkB);

    // ---- walks over a link of a table with itself. The table argument must be Table 1.
    RowSetPtr FindAncestors(REC_ID record, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    RowSetPtr FindBrothers(REC_ID record, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    RowSetPtr FindDescendants(REC_ID record, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    RowSetPtr FindAncestors(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    RowSetPtr FindBrothers(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    RowSetPtr FindDescendants(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel, bool withRoot) override;
    // The same without a table argument; the link's tables must be one table.
    RowSetPtr FindAncestors(REC_ID record, u32 level, bool exactLevel, bool withRoot);
    RowSetPtr FindBrothers(REC_ID record, u32 level, bool exactLevel, bool withRoot);
    RowSetPtr FindDescendants(REC_ID record, u32 level, bool exactLevel, bool withRoot);
    RowSetPtr FindAncestors(RowSetPtr records, u32 level, bool exactLevel, bool withRoot);
    RowSetPtr FindBrothers(RowSetPtr records, u32 level, bool exactLevel, bool withRoot);
    RowSetPtr FindDescendants(RowSetPtr records, u32 level, bool exactLevel, bool withRoot);

    // Pair answers for recursive queries: (root, found) pairs and, when levels is given, one
    // generation number per pair. The caller holds the engine lock.
    void FindAncestorPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                           smart_ptr<ArraySet> levels);
    void FindBrotherPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                          smart_ptr<ArraySet> levels);
    void FindDescendantPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                             smart_ptr<ArraySet> levels);

  private:
    void CheckRecursive(const I_Table* table) const;
    void CheckRecursive() const;
    // Children (up) or parents of every record of the set; union or concatenation.
    RowSetPtr StepOfSet(const RowSetPtr& set, bool up, bool concatenate) const;
    RowSetPtr WalkLine(REC_ID record, bool up, u32 level, bool exactLevel, bool withRoot) const;
    RowSetPtr Brothers(REC_ID record, u32 level, bool exactLevel, bool withRoot) const;
    RowSetPtr CousinStep(const RowSetPtr& parents, u32 level, bool exactLevel) const;
    void LinePairs(RowSetPtr& pairs, REC_ID root, bool up, u32 level, bool exactLevel, bool withRoot,
                   const smart_ptr<ArraySet>& levels) const;
    using RecordWalk = RowSetPtr (Link2Ex_Imp::*)(REC_ID, u32, bool, bool) const;
    RowSetPtr WalkSet(const RowSetPtr& records, RecordWalk walk, u32 level, bool exactLevel, bool withRoot) const;
    RowSetPtr AncestorsOf(REC_ID r, u32 level, bool exactLevel, bool withRoot) const;
    RowSetPtr DescendantsOf(REC_ID r, u32 level, bool exactLevel, bool withRoot) const;
};

// An empty bit set sized to the table's records.
RowSetPtr SelectNoneRecords(const I_Table* table);
// Whether the table holds the record.
bool TableHasRecord(const I_Table* table, REC_ID record);

}  // namespace brik
