#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Structure/Factories/LinkConversion.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Sets/BitSet.h"
#include "Structure/Database/Database.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

void RequireTables(const void* tableA, const void* tableB, const char* operation) {
    if (!tableA || !tableB)
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, operation, __LINE__, operation);
}

// "A, B": the names of the two target links in the conversion errors.
String PairName(const Link_Imp* a, const Link_Imp* b) {
    String text(a->get_LinkName());
    text.append(", ");
    text.append(b->get_LinkName());
    return text;
}

}  // namespace

RowSetPtr SelectNoneRecords(const I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    const u32 maximum = storage ? storage->get_PhysicalRecordCount() : 0;
    return MakeNewRowSet(smart_ptr<I_Set>(new BitSet(maximum)));
}

bool TableHasRecord(const I_Table* table, REC_ID record) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage && storage->get_RecordExists(record);
}

Link2Ex_Imp::Link2Ex_Imp(smart_ptr<I_Database> database, u32 id, String name, EOnDeletion onDelete,
                         EOnUpdate onUpdate, bool registeredInDatabase, bool temporary)
    : Link_Imp(std::move(database), id, std::move(name), onDelete, onUpdate, registeredInDatabase, temporary) {}

Link2Ex_Imp::~Link2Ex_Imp() = default;

bool Link2Ex_Imp::get_IsBetween(smart_ptr<const I_Table> a, smart_ptr<const I_Table> b) const {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> t1 = get_Table(1);
    smart_ptr<I_Table> t2 = get_Table(2);
    return (t1.get() == a.get() && t2.get() == b.get()) || (t1.get() == b.get() && t2.get() == a.get());
}

bool Link2Ex_Imp::get_IsRecursive() const {
    smart_ptr<I_Table> t1 = get_Table(1);
    return t1 && t1.get() == get_Table(2).get();
}

ELinkDirection Link2Ex_Imp::GetLinkDirection(const I_Table* tableA, const I_Table* tableB) const {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> t1 = get_Table(1);
    smart_ptr<I_Table> t2 = get_Table(2);
    if (t1.get() == t2.get()) return t1 && tableB == t1.get() ? kLinkDir_Recursive : kLinkDir_None;
    if (tableA == t1.get() && tableB == t2.get()) return kLinkDir_1ToMany;
    if (tableA == t2.get() && tableB == t1.get()) return kLinkDir_ManyTo1;
    return kLinkDir_None;
}

smart_ptr<I_Table> Link2Ex_Imp::get_OppositeTable(const I_Table* table) const {
    smart_ptr<I_Table> t1 = get_Table(1);
    smart_ptr<I_Table> t2 = get_Table(2);
    if (table && table == t1.get()) return t2;
    if (table && table == t2.get()) return t1;
    return nullptr;
}

u32 Link2Ex_Imp::CountLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                             ERecursionDirection direction) const {
    GlobalEngineLocker lock;
    RequireTables(tableA.get(), tableB.get(), "Link2Ex_Imp::CountLinked");
    switch (GetLinkDirection(tableA.get(), tableB.get())) {
        case kLinkDir_1ToMany:
            return CountLinkedFrom1ToMany(record);
        case kLinkDir_ManyTo1:
            return CountLinkedFromManyTo1(record);
        case kLinkDir_Recursive:
            return direction != kFromParentToChild ? CountLinkedFromManyTo1(record) : CountLinkedFrom1ToMany(record);
        default:
            mStatistics.Increment(linkstat::kCountNotJoined);
            return 0;
    }
}

RowSetPtr Link2Ex_Imp::FindLinked(REC_ID record, smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                                  ERecursionDirection direction) const {
    GlobalEngineLocker lock;
    RequireTables(tableA.get(), tableB.get(), "Link2Ex_Imp::FindLinked");
    mStatistics.Increment(linkstat::kFindLinked);
    switch (GetLinkDirection(tableA.get(), tableB.get())) {
        case kLinkDir_1ToMany:
            return FindLinkedFrom1ToMany(record);
        case kLinkDir_ManyTo1:
            return FindLinkedFromManyTo1(record);
        case kLinkDir_Recursive:
            return direction != kFromParentToChild ? FindLinkedFromManyTo1(record) : FindLinkedFrom1ToMany(record);
        default:
            return nullptr;
    }
}

RowSetPtr Link2Ex_Imp::FindExclusivelyLinked(REC_ID record, smart_ptr<const I_Table> tableA,
                                             smart_ptr<const I_Table> tableB, ERecursionDirection direction) const {
    GlobalEngineLocker lock;
    mStatistics.Increment(linkstat::kFindExclusivelyLinked);
    return FindLinked(record, tableA, tableB, direction);
}

RowSetPtr Link2Ex_Imp::FindAllLinked(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB,
                                     ERecursionDirection direction) const {
    GlobalEngineLocker lock;
    RequireTables(tableA.get(), tableB.get(), "Link2Ex_Imp::FindAllLinked");
    mStatistics.Increment(linkstat::kFindAllLinked);
    switch (GetLinkDirection(tableA.get(), tableB.get())) {
        case kLinkDir_1ToMany:
            return FindAllLinkedInManyTable();
        case kLinkDir_ManyTo1:
            return FindAllLinkedIn1Table();
        case kLinkDir_Recursive:
            return direction != kFromParentToChild ? FindAllLinkedIn1Table() : FindAllLinkedInManyTable();
        default:
            return nullptr;
    }
}

RowSetPtr Link2Ex_Imp::FindLinkedAsBitSet(RowSetPtr setA, smart_ptr<const I_Table> tableA,
                                          smart_ptr<const I_Table> tableB, ERecursionDirection direction) const {
    GlobalEngineLocker lock;
    if (!setA) return nullptr;
    RowSetPtr result = SelectNoneRecords(tableB.get());
    smart_ptr<I_SetIterator> it = setA->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) {
        RowSetPtr linked = FindLinked(r, tableA, tableB, direction);
        if (!linked) continue;
        // Add id by id: a kind's answer may be of another set kind than the bit set.
        smart_ptr<I_SetIterator> li = linked->MakeNewIterator();
        for (REC_ID x = li ? li->FirstItem() : 0; x != 0; x = li->NextItem())
            if (!result->Include(x)) result->Append(x);
    }
    return result->get_IsEmpty() ? nullptr : result;
}

void Link2Ex_Imp::LinkRecords2(REC_ID left, REC_ID right) {
    GlobalEngineLocker lock;
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    const bool checks[2] = {true, true};
    LinkRecords_Checked({left, right}, checks, true);
}

void Link2Ex_Imp::UnlinkRecords2(REC_ID left, REC_ID right) {
    GlobalEngineLocker lock;
    UnlinkRecords({left, right});
}

void Link2Ex_Imp::LinkRecords_RecToSet(REC_ID left, RowSetPtr rights) {
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    if (!rights || rights->get_IsEmpty()) return;
    const bool checks[2] = {true, true};
    LinkRecordToSet(left, rights, checks, true);
}

void Link2Ex_Imp::LinkRecordToSet(REC_ID left, RowSetPtr rights, const bool checks[2], bool checkAlreadyLinked) {
    bool local[2] = {checks[0], checks[1]};
    if (local[0]) {
        smart_ptr<I_Table> t1 = get_Table(1);
        if (!TableHasRecord(t1.get(), left))
            throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(left).c_str(),
                              t1 ? t1->get_Name().c_str() : u"");
        // The left record is verified once for the whole set.
        local[0] = false;
    }
    if (!rights) return;
    smart_ptr<I_SetIterator> it = rights->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem())
        LinkRecords_Checked({left, r}, local, checkAlreadyLinked);
}

void Link2Ex_Imp::LinkRecords_SetToRec(RowSetPtr lefts, REC_ID right) {
    if (!lefts || lefts->get_IsEmpty()) return;
    smart_ptr<I_SetIterator> it = lefts->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) LinkRecords({r, right});
}

void Link2Ex_Imp::DeleteRecordsOfSet(RowSetPtr set, I_Table* table) {
    if (!set || !table) return;
    std::vector<REC_ID> ids;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
    // The table's own delete sequence, through the seam until tables offer it.
    for (REC_ID r : ids) DeleteTableRecord(table, r);
}

void Link2Ex_Imp::CopyLinksFrom(Link2Ex_Imp* linkA, Link2Ex_Imp* linkB) {
    GlobalEngineLocker lock;
    // Only a many-to-many link takes the pairs of two: the check refuses any other.
    CheckLinkConcat(linkA, linkB, this);
    ConcatLinks(linkA, linkB, this);
}

void Link2Ex_Imp::CopyLinksFrom(Link2Ex_Imp* link) {
    // Links on values take their pairs here; the other kinds convert in their own classes.
    if (!static_cast<I_Link*>(this)->QueryInterface(iid::I_LinkOnValues)) return;
    GlobalEngineLocker lock;
    CheckLinkConversion(link, this);
    const ELinkKind kind = link->get_Kind();
    if (kind == kObjectPtr || kind == kBinaryLink) CopyLinksToValuesLink(link, this);
    else if (kind == kRdbLink) CopyValuesLinkToValuesLink(link, this);
}

void Link2Ex_Imp::CopyLinksTo(Link2Ex_Imp* linkA, Link2Ex_Imp* linkB) {
    GlobalEngineLocker lock;
    if (!linkA || !linkB || linkA == this || linkB == this || linkA == linkB) {
        const String targets = linkA && linkB ? PairName(linkA, linkB) : String();
        throw xLinkError(ERR_LINK_CONVERT, mName.c_str(), targets.c_str());
    }
    const String targets = PairName(linkA, linkB);
    smart_ptr<I_Table> t1 = get_Table(1);
    smart_ptr<I_Table> t2 = get_Table(2);
    smart_ptr<I_Table> a1 = linkA->get_Table(1);
    smart_ptr<I_Table> a2 = linkA->get_Table(2);
    smart_ptr<I_Table> b1 = linkB->get_Table(1);
    smart_ptr<I_Table> b2 = linkB->get_Table(2);
    if (a2.get() != b2.get() || !a2)
        throw xLinkError(ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED, mName.c_str(), targets.c_str());
    bool tablesFit = false;
    if (t1.get() == a1.get())
        tablesFit = t2.get() == b1.get();
    else if (a1.get() == t2.get())
        tablesFit = t1.get() == b1.get();
    if (!tablesFit) throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES, mName.c_str(), targets.c_str());
    if (linkA->FindAllLinked(a1, a2, kFromParentToChild) || linkB->FindAllLinked(b1, b2, kFromParentToChild))
        throw xLinkError(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, mName.c_str(), targets.c_str());
    I_Table* middle = a2.get();
    I_TableStorage* storage = t1->get_TableStorage();
    if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link2Ex_Imp::CopyLinksTo");
    // linkA joins the record of its own Table 1; with the tables swapped that is this link's right record.
    const bool straight = t1.get() == a1.get();
    for (REC_ID r1 = storage->FirstRecID(); r1 != 0; r1 = storage->NextRecID()) {
        RowSetPtr linked = FindLinked(r1, t1, t2, kFromParentToChild);
        if (!linked) continue;
        smart_ptr<I_SetIterator> it = linked->MakeNewIterator();
        for (REC_ID r2 = it ? it->FirstItem() : 0; r2 != 0; r2 = it->NextItem()) {
            middle->SetBlank(0);
            const REC_ID x = middle->AddRecord();
            linkA->LinkRecords({straight ? r1 : r2, x});
            linkB->LinkRecords({straight ? r2 : r1, x});
        }
    }
}

}  // namespace brik
