#include "Nodes/Joins/RecursiveResults.h"

#include <vector>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Structure/Fields/FieldFactory.h"

namespace brik {

namespace {

using PairSearch = void (Link2Ex_Imp::*)(RowSetPtr&, REC_ID, u32, bool, bool, smart_ptr<ArraySet>);

smart_ptr<I_TableEx> Collect(PairSearch search, const RowSetPtr& startSet, Link2Ex_Imp* link, u32 depth,
                             bool exactLevel, bool withRoot, const smart_ptr<ArraySet>& levels) {
    RowSetPtr pairs;
    if (startSet) {
        smart_ptr<I_SetIterator> it = startSet->MakeNewIterator();
        // The search appends the rows of each start record after those of the one before.
        if (it)
            for (REC_ID s = it->FirstItem(); s != 0; s = it->NextItem())
                (link->*search)(pairs, s, depth, exactLevel, withRoot, levels);
    }
    return BuildRecursiveResultTable(link, pairs);
}

}  // namespace

smart_ptr<I_TableEx> CollectDescendants(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                        bool withRoot, smart_ptr<ArraySet> levels) {
    return Collect(&Link2Ex_Imp::FindDescendantPairs, startSet, link, depth, exactLevel, withRoot, levels);
}

smart_ptr<I_TableEx> CollectAncestors(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                      bool withRoot, smart_ptr<ArraySet> levels) {
    return Collect(&Link2Ex_Imp::FindAncestorPairs, startSet, link, depth, exactLevel, withRoot, levels);
}

smart_ptr<I_TableEx> CollectBrothers(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                     bool withRoot, smart_ptr<ArraySet> levels) {
    return Collect(&Link2Ex_Imp::FindBrotherPairs, startSet, link, depth, exactLevel, withRoot, levels);
}

smart_ptr<I_TableEx> BuildRecursiveResultTable(Link2Ex_Imp* link, RowSetPtr pairs) {
    smart_ptr<I_Table> table = link->get_Table(1);
    smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, 2));
    storage->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(table)));
    storage->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(table)));
    if (pairs) {
        smart_ptr<I_SetIterator> it = pairs->MakeNewIterator();
        if (it) {
            // Positions in list order: the items of a pair list are not sorted.
            const u32 count = pairs->get_Count();
            for (u32 p = 1; p + 1 <= count; p += 2) {
                it->GoTo(p);
                const REC_ID a = **it;
                it->GoTo(p + 1);
                storage->AppendPair(a, **it);
            }
        }
        storage->FirstRecID();
    }
    smart_ptr<I_Database> db = link->get_Database();
    if (!QueryInterfaceAs<I_DatabaseEx>(db.get(), iid::I_DatabaseEx)) return nullptr;
    smart_ptr<I_TableEx> result = MakeJoinResultTable(db.get(), storage);
    auto* source = QueryInterfaceAs<I_TableEx>(table.get(), iid::I_TableEx);
    I_Record* record = source ? source->get_RecordPtr() : nullptr;
    if (record) {
        const ArrayOfFields& fields = record->get_Fields();
        for (u32 i = 0; i < fields.get_Count(); ++i) {
            smart_ptr<I_FieldEx> copy = NewFieldLike(fields[i], result.get());
            copy->put_JoinColumnIndex(2);
        }
    }
    return result;
}

}  // namespace brik
