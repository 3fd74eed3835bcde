#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

#include <algorithm>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Structure/Database/Database.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Sets/BitSet.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

const char16_t* NameText(const I_Table* table) { return table ? table->get_Name().c_str() : u""; }

u32 PhysicalCount(const I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage ? storage->get_PhysicalRecordCount() : 0;
}

using valuelink::IdsOf;

RowSetPtr ArrayRowSet(const std::vector<REC_ID>& ids) {
    if (ids.empty()) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set));
}

}  // namespace

I_Storage* BinaryLinkSide::get_Storage() const {
    if (column) return column.get();
    return index.get();
}

Binary_Link_Imp::Binary_Link_Imp(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,
                                 u16 leftType, u16 rightType, EOnDeletion onDelete, u32 storageType, bool temporary,
                                 u32 storageKind, bool ordered)
    : Binary_Link_Base(std::move(database), id, std::move(name), kOnDelete_Restrict, kOnUpdate_SetNull, true, temporary),
      mLeft(left),
      mRight(right),
      mOwner(left),
      mLeftType(leftType),
      mRightType(rightType),
      mStorageType(storageType),
      mStorageKind(storageKind),
      mOrdered(ordered) {
    if (onDelete == kOnDelete_Cascade && BothMany()) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
    if (onDelete >= kOnDelete_SetNull && onDelete <= kOnDelete_Default) mOnDelete = onDelete;
}

Binary_Link_Imp::~Binary_Link_Imp() { RemoveAllGoods(); }

String Binary_Link_Imp::get_Description() const {
    String text("Binary link '");
    text.append(mName);
    text.append(String("'"));
    return text;
}

void Binary_Link_Imp::OnTriggerAdded(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Binary_Link_Imp::OnTriggerRemoved(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

smart_ptr<I_ForeignPlugin> Binary_Link_Imp::get_ForeignPlugin() {
    GlobalEngineLocker lock;
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

// ---------------------------------------------------------------- storages

bool Binary_Link_Imp::SideIsColumn(Side side) const {
    // A side's records have one partner at most when the other side is One.
    return (side == kLeft ? mRightType : mLeftType) == kLinkSide_One;
}

u16 Binary_Link_Imp::SideCode(Side side) const {
    if (SideIsColumn(side)) return side == kLeft ? kLinkSideCode_LeftColumn : kLinkSideCode_RightColumn;
    return side == kLeft ? kLinkSideCode_LeftIndex : kLinkSideCode_RightIndex;
}

smart_ptr<I_File> Binary_Link_Imp::MakeFileOfCode(u16 sideCode) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr;
    u32 type = mStorageType;
    if (type == kStorage_Default) type = !storage || storage->get_StorageType() == kStorage_RAM ? kStorage_RAM : kStorage_Disk;
    if (type == kStorage_RAM) return smart_ptr<I_File>(new File_RAM());
    if (type != kStorage_Disk || !storage) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    const u16 slot = get_IsSystem() ? kSlotDescription : mIsTemporary ? kSlotTemporary : kSlotData;
    smart_ptr<I_Volume> volume = storage->get_Volume(slot);
    if (!volume) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    return volume->CreateEmbeddedFile(MakeStorageFileName(mID, kLinkFileKind, sideCode));
}

void Binary_Link_Imp::MakeStorages() {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    for (Side side : {kLeft, kRight}) {
        BinaryLinkSide& s = mSides[side];
        s.file = MakeSideFile(side);
        if (SideIsColumn(side)) {
            s.column = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(s.file, 1));
            continue;
        }
        const u32 number = ex ? ex->GetNextFileID(mIsTemporary) : 0;
        String indexName(side == kLeft ? "binary_link_left_" : "binary_link_right_");
        indexName.append(DecimalText(number));
        const u32 kind = mOrdered && side == OrderedSide() ? kIndexKind_WithOrder : kIndexKind_NotUnique;
        smart_ptr<I_Value> prototype(new Value_ulong());
        s.index = smart_ptr<I_Index>(
            CreateIndex(kind, nullptr, prototype, s.file, number, indexName, nullptr, nullptr));
        ZINVARIANT(s.index, "8: the index factory makes the link's index kinds");
    }
}

void Binary_Link_Imp::RegisterWithTables() {
    // No reference of its own around the calls: a link not yet held by anyone would free itself.
    AddLinkToTable(mLeft, this);
    AddLinkToTable(mRight, this);
}

bool Binary_Link_Imp::get_Exists() const { return mSides[kLeft].get_Exists() || mSides[kRight].get_Exists(); }

bool Binary_Link_Imp::get_IsOpen() const {
    for (const BinaryLinkSide& s : mSides)
        if (s.get_Exists() && s.get_Storage()->get_IsOpen()) return true;
    return false;
}

void Binary_Link_Imp::Create() {
    GlobalEngineLocker lock;
    MakeStorages();
    RegisterWithTables();
    for (BinaryLinkSide& s : mSides) s.get_Storage()->Create();
}

void Binary_Link_Imp::Open() {
    GlobalEngineLocker lock;
    if (!mSides[kLeft].get_Exists() && !mSides[kRight].get_Exists()) {
        MakeStorages();
        RegisterWithTables();
    }
    for (BinaryLinkSide& s : mSides) {
        if (s.get_Storage()->get_IsOpen()) continue;
        if (s.file->get_Exists())
            s.get_Storage()->Open();
        else
            s.get_Storage()->Create();
    }
    ForEachKeyValueStorage([](I_Storage* kv) {
        if (!kv->get_IsOpen()) kv->Open();
    });
}

void Binary_Link_Imp::Close() {
    GlobalEngineLocker lock;
    for (BinaryLinkSide& s : mSides)
        if (s.get_Exists() && s.get_Storage()->get_IsOpen()) s.get_Storage()->Close();
    ForEachKeyValueStorage([](I_Storage* kv) {
        if (kv->get_IsOpen()) kv->Close();
    });
}

void Binary_Link_Imp::Flush() {
    GlobalEngineLocker lock;
    for (BinaryLinkSide& s : mSides)
        if (s.get_Exists() && s.get_Storage()->get_IsOpen()) s.get_Storage()->Flush();
    ForEachKeyValueStorage([](I_Storage* kv) {
        if (kv->get_IsOpen()) kv->Flush();
    });
}

void Binary_Link_Imp::ThrowOut() {
    GlobalEngineLocker lock;
    // The sides only: the key-values have their own life (emptied or dropped by their callers).
    for (BinaryLinkSide& s : mSides)
        if (s.get_Exists() && s.get_Storage()->get_IsOpen()) s.get_Storage()->Close();
    for (BinaryLinkSide& s : mSides) {
        if (s.get_Exists()) s.get_Storage()->ThrowOut();
        s.column = nullptr;
        s.index = nullptr;
        s.file = nullptr;
    }
    RemoveLinkFromTable(mLeft, this);
    if (mRight != mLeft) RemoveLinkFromTable(mRight, this);
}

u64 Binary_Link_Imp::get_OwnDataSize() const {
    u64 size = 0;
    for (const BinaryLinkSide& s : mSides)
        if (s.get_Exists()) size += s.get_Storage()->get_Size();
    const_cast<Binary_Link_Imp*>(this)->ForEachKeyValueStorage([&size](I_Storage* kv) { size += kv->get_Size(); });
    return size;
}

void Binary_Link_Imp::FlushLink(bool withTables) {
    GlobalEngineLocker lock;
    if (withTables) {
        for (I_Table* t : {mLeft, mRight})
            if (I_TableStorage* storage = t ? t->get_TableStorage() : nullptr) storage->Flush();
    }
    Flush();
    mStatistics.Increment(linkstat::kFlush);
}

// ---------------------------------------------------------------- side primitives

REC_ID Binary_Link_Imp::ColumnEntry(Side side, REC_ID record) const {
    LogicalFile_Imp* column = mSides[side].column.get();
    if (!column || record == 0) return 0;
    const u64 offset = u64(record - 1) * 4;
    if (offset + 4 > column->get_Length()) return 0;
    return column->Read_ulong(offset);
}

void Binary_Link_Imp::PutColumnEntry(Side side, REC_ID record, REC_ID partner) {
    LogicalFile_Imp* column = mSides[side].column.get();
    ZINVARIANT(column && record != 0, "9: a column entry of a record of a column side");
    const u64 offset = u64(record - 1) * 4;
    const u64 length = column->get_Length();
    if (offset + 4 > length) {
        if (partner == 0) return;
        // Grows with zeros to exactly this record's entry.
        column->FillBy(length, offset + 4 - length, 0);
    }
    column->Write_ulong(offset, partner);
}

void Binary_Link_Imp::IndexInsert(Side side, REC_ID key, REC_ID partner) {
    BinaryLinkSide& s = mSides[side];
    s.key->put_ULong(key);
    s.index->AddRecord(s.key.get(), partner);
}

void Binary_Link_Imp::IndexRemove(Side side, REC_ID key, REC_ID partner) {
    BinaryLinkSide& s = mSides[side];
    s.key->put_ULong(key);
    s.index->DeleteRecord(s.key.get(), partner);
}

bool Binary_Link_Imp::IndexHolds(Side side, REC_ID key, REC_ID partner) const {
    const std::vector<REC_ID> ids = PartnerList(side, key);
    return std::find(ids.begin(), ids.end(), partner) != ids.end();
}

std::vector<REC_ID> Binary_Link_Imp::PartnerList(Side side, REC_ID record) const {
    std::vector<REC_ID> ids;
    const BinaryLinkSide& s = mSides[side];
    if (!s.get_Exists() || record == 0) return ids;
    if (s.column) {
        const REC_ID partner = ColumnEntry(side, record);
        if (partner) ids.push_back(partner);
        return ids;
    }
    I_Value* key = s.key.get();
    key->put_ULong(record);
    ids = IdsOf(s.index->FindAsArraySet(key, 0xFFFFFFFFu));
    return ids;
}

RowSetPtr Binary_Link_Imp::Partners(Side side, REC_ID record) const { return ArrayRowSet(PartnerList(side, record)); }

u32 Binary_Link_Imp::PartnerCount(Side side, REC_ID record) const {
    const BinaryLinkSide& s = mSides[side];
    if (!s.get_Exists() || record == 0) return 0;
    if (s.column) return ColumnEntry(side, record) != 0 ? 1 : 0;
    I_Value* key = s.key.get();
    key->put_ULong(record);
    u32 count = 0;
    s.index->FindCount(key, &count);
    return count;
}

RowSetPtr Binary_Link_Imp::ScanSide(Side side) const {
    const BinaryLinkSide& s = mSides[side];
    if (!s.get_Exists()) return nullptr;
    std::vector<REC_ID> found;
    REC_ID highest = 0;
    if (s.column) {
        const u32 n = static_cast<u32>(s.column->get_Length() / 4);
        for (REC_ID r = 1; r <= n; ++r)
            if (const REC_ID partner = ColumnEntry(side, r)) found.push_back(partner);
    } else {
        smart_ptr<I_IndexIterator> it = s.index->CreateIterator();
        for (REC_ID r = it ? it->First() : 0; r != 0; r = it->Next(nullptr)) found.push_back(r);
    }
    if (found.empty()) return nullptr;
    for (REC_ID r : found) highest = std::max(highest, r);
    const u32 size = std::max(PhysicalCount(TableOf(side == kLeft ? kRight : kLeft)), highest);
    smart_ptr<BitSet> set(new BitSet(size));
    for (REC_ID r : found) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set));
}

REC_ID Binary_Link_Imp::LastLinked(Side side) const {
    GlobalEngineLocker lock;
    const BinaryLinkSide& s = mSides[side];
    if (s.column) {
        for (REC_ID r = static_cast<REC_ID>(s.column->get_Length() / 4); r != 0; --r)
            if (ColumnEntry(side, r) != 0) return r;
        return 0;
    }
    if (!s.index) return 0;
    smart_ptr<I_IndexIterator> it = s.index->CreateIterator();
    if (!it || it->Last() == 0) return 0;
    smart_ptr<I_Value> key = s.index->get_ValueTemplate()->Clone(false);
    it->GetValue(key.get());
    return key->get_ULong();
}

void Binary_Link_Imp::StoreHalf(Side side, REC_ID record, REC_ID partner) {
    if (mSides[side].column)
        PutColumnEntry(side, record, partner);
    else
        IndexInsert(side, record, partner);
}

void Binary_Link_Imp::RemoveHalf(Side side, REC_ID record, REC_ID partner) {
    if (mSides[side].column)
        PutColumnEntry(side, record, 0);
    else
        IndexRemove(side, record, partner);
}

void Binary_Link_Imp::ThrowPowerViolation(REC_ID record) const {
    throw xLinkError(ERR_LINK_POWER_VIOLATION, mName.c_str(), DecimalText(record).c_str());
}

void Binary_Link_Imp::CheckWritable() const {
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

// ---------------------------------------------------------------- link face

smart_ptr<I_Table> Binary_Link_Imp::get_Table(u32 index) const {
    return smart_ptr<I_Table>(index == 1 ? mLeft : index == 2 ? mRight : nullptr);
}

smart_ptr<I_Table> Binary_Link_Imp::get_Owner() const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Table>(mOwner);
}

void Binary_Link_Imp::put_Owner(smart_ptr<I_Table> owner) {
    GlobalEngineLocker lock;
    const SchemaStorageState state = CheckSchemaWritable();
    if (owner && owner.get() != mLeft && owner.get() != mRight)
        throw xLinkError(ERR_LINK_WRONG_OWNER, owner->get_Name().c_str(), mName.c_str());
    mOwner = owner.get();
    if (state.CanWrite && state.IsPersistent)
        state.schema->PutIntProperty(this, link_prop::kLinkOwner, static_cast<i32>(mOwner ? mOwner->get_ID() : 0),
                                     true);
}

void Binary_Link_Imp::put_OnDelete(EOnDeletion value) {
    GlobalEngineLocker lock;
    if (value == kOnDelete_Cascade && BothMany()) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
    if (value < kOnDelete_SetNull || value > kOnDelete_Default) return;
    Link_Imp::put_OnDelete(value);
}

u32 Binary_Link_Imp::get_Count() const {
    GlobalEngineLocker lock;
    if (SideIsColumn(kLeft) && SideIsColumn(kRight)) {
        RowSetPtr all = mRight ? ScanSide(kLeft) : nullptr;
        return all ? all->get_Count() : 0;
    }
    const Side indexed = SideIsColumn(kLeft) ? kRight : kLeft;
    I_Index* index = mSides[indexed].index.get();
    return index && index->get_IsOpen() ? index->get_RecordCount() : 0;
}

bool Binary_Link_Imp::get_IsLinked(const LinkedPair& pair) const {
    GlobalEngineLocker lock;
    if (pair.left == 0 || pair.right == 0) return false;
    if (SideIsColumn(kRight))
        return ColumnEntry(kRight, pair.right) == pair.left &&
               (!SideIsColumn(kLeft) || ColumnEntry(kLeft, pair.left) == pair.right);
    if (SideIsColumn(kLeft)) return ColumnEntry(kLeft, pair.left) == pair.right;
    return IndexHolds(kRight, pair.right, pair.left);
}

void Binary_Link_Imp::LinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    const bool checks[2] = {true, true};
    LinkRecords_Checked(pair, checks, true);
}

void Binary_Link_Imp::LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) {
    GlobalEngineLocker lock;
    if (checks[0] && !TableHasRecord(mLeft, pair.left))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(pair.left).c_str(), NameText(mLeft));
    if (checks[1] && !TableHasRecord(mRight, pair.right))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(pair.right).c_str(), NameText(mRight));
    if (checkAlreadyLinked && get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, mName.c_str(), DecimalText(pair.left).c_str(),
                         DecimalText(pair.right).c_str());
    mLastPair = pair;
    FireLinkTrigger(mBeforeLinkTrigger, this, pair.left, pair.right);
    // Power checks before any write.
    if (SideIsColumn(kLeft) && ColumnEntry(kLeft, pair.left) != 0) ThrowPowerViolation(pair.left);
    if (SideIsColumn(kRight) && ColumnEntry(kRight, pair.right) != 0) ThrowPowerViolation(pair.right);
    // The record a unique refusal names: the One side's record, the left one for two Many sides.
    const REC_ID named = SideIsColumn(kRight) && !SideIsColumn(kLeft) ? pair.right : pair.left;
    try {
        StoreHalf(kLeft, pair.left, pair.right);
    } catch (xException& e) {
        if (e.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) ThrowPowerViolation(named);
        throw;
    }
    try {
        StoreHalf(kRight, pair.right, pair.left);
    } catch (xException& e) {
        // Whatever refused the second half, the first one goes: no pair is recorded on one side.
        RemoveHalf(kLeft, pair.left, pair.right);
        if (e.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) ThrowPowerViolation(named);
        throw;
    }
    FireLinkTrigger(mAfterLinkTrigger, this, pair.left, pair.right);
    mStatistics.Increment(linkstat::kLinkRecords);
}

void Binary_Link_Imp::UnlinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (!get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mName.c_str(), DecimalText(pair.left).c_str(),
                         DecimalText(pair.right).c_str());
    mLastPair = pair;
    FireLinkTrigger(mBeforeUnlinkTrigger, this, pair.left, pair.right);
    RemoveHalf(kLeft, pair.left, pair.right);
    try {
        RemoveHalf(kRight, pair.right, pair.left);
    } catch (...) {
        StoreHalf(kLeft, pair.left, pair.right);
        throw;
    }
    DropKeyValuesOfPair(pair);
    FireLinkTrigger(mAfterUnlinkTrigger, this, pair.left, pair.right);
    mStatistics.Increment(linkstat::kUnlinkRecords);
}

void Binary_Link_Imp::UnlinkRecords(REC_ID record, I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "Binary_Link::UnlinkRecords", __LINE__,
                                   "Binary_Link::UnlinkRecords");
    if (table != mLeft && table != mRight) throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), mName.c_str());
    const Side side = table == mLeft ? kLeft : kRight;
    auto pairOf = [&](REC_ID partner) {
        return side == kLeft ? LinkedPair{record, partner} : LinkedPair{partner, record};
    };
    if (SideIsColumn(kLeft) && SideIsColumn(kRight)) {
        UnlinkRecords(pairOf(ColumnEntry(side, record)));
        return;
    }
    for (REC_ID partner : PartnerList(side, record)) UnlinkRecords(pairOf(partner));
    mStatistics.Increment(linkstat::kUnlinkRecords);
}

RowSetPtr Binary_Link_Imp::FindExclusivelyLinked(REC_ID record, smart_ptr<const I_Table> tableA,
                                                 smart_ptr<const I_Table> tableB, ERecursionDirection) const {
    GlobalEngineLocker lock;
    if (!tableA || !tableB)
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "Binary_Link::FindExclusivelyLinked", __LINE__,
                           "Binary_Link::FindExclusivelyLinked");
    if (!BothMany()) return Link2Ex_Imp::FindExclusivelyLinked(record, tableA, tableB, kFromParentToChild);
    mStatistics.Increment(linkstat::kFindExclusivelyLinked);
    const ELinkDirection direction = GetLinkDirection(tableA.get(), tableB.get());
    if (direction != kLinkDir_1ToMany && direction != kLinkDir_ManyTo1)
        throw xLinkError(ERR_LINK_WRONG_TABLE, tableA->get_Name().c_str(), mName.c_str());
    const Side first = direction == kLinkDir_1ToMany ? kLeft : kRight;
    const Side second = first == kLeft ? kRight : kLeft;
    std::vector<REC_ID> result;
    for (REC_ID partner : PartnerList(first, record))
        if (PartnerCount(second, partner) == 1) result.push_back(partner);
    return ArrayRowSet(result);
}

void Binary_Link_Imp::ChangeName(const String& newName) {
    TellTableOfLinkRename(mLeft, this, newName);
    if (mRight != mLeft) TellTableOfLinkRename(mRight, this, newName);
    Link_Imp::ChangeName(newName);
}

void Binary_Link_Imp::StoreToSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    Link_Imp::StoreToSchema();
    if (mIsTemporary) return;
    auto put = [&](i32 row, u32 value) { schema->PutIntProperty(this, row, static_cast<i32>(value), true); };
    put(link_prop::kLeftTable, mLeft ? mLeft->get_ID() : 0);
    put(link_prop::kRightTable, mRight ? mRight->get_ID() : 0);
    put(link_prop::kLeftType, mLeftType);
    put(link_prop::kRightType, mRightType);
    put(link_prop::kStorageType, mStorageType);
    put(link_prop::kLinkOwner, mOwner ? mOwner->get_ID() : 0);
    put(link_prop::kIsSystem, get_IsSystem() ? 1u : 0u);
}

void Binary_Link_Imp::LoadFromSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    Link_Imp::LoadFromSchema();
    const u32 ownerID = schema->GetIntProperty(this, link_prop::kLinkOwner, nullptr);
    mOwner = nullptr;
    if (ownerID != 0 && mDatabase) {
        if (mLeft && mLeft->get_ID() == ownerID)
            mOwner = mLeft;
        else if (mRight && mRight->get_ID() == ownerID)
            mOwner = mRight;
    }
    if (get_InheritedState()) CheckStoredDescription();
    ChangeName(mName);
    Open();
}

void Binary_Link_Imp::LinkRecords_SetToRec(RowSetPtr lefts, REC_ID right) {
    GlobalEngineLocker lock;
    if (BothMany()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Binary_Link_MM::LinkRecords_SetToRec");
    Link2Ex_Imp::LinkRecords_SetToRec(std::move(lefts), right);
}

// ---------------------------------------------------------------- copying

void Binary_Link_Imp::CopyLinksFrom(Link2Ex_Imp* link) {
    GlobalEngineLocker lock;
    if (!link || link == this) throw xLinkError(ERR_LINK_CONVERT, mName.c_str(), mName.c_str());
    if (link->get_LeftType() != kLinkSide_One)
        throw xLinkError(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, link->get_LinkName().c_str(), mName.c_str());
    if (link->get_Table(1).get() != mLeft || link->get_Table(2).get() != mRight)
        throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES, link->get_LinkName().c_str(), mName.c_str());
    if (get_Count() != 0) throw xLinkError(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, mName.c_str());
    I_TableStorage* storage = mLeft ? mLeft->get_TableStorage() : nullptr;
    if (!storage) return;
    std::vector<REC_ID> lefts;
    for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) lefts.push_back(r);
    for (REC_ID left : lefts)
        for (REC_ID right : IdsOf(link->FindLinkedFrom1ToMany(left))) LinkRecords({left, right});
}

// ---------------------------------------------------------------- ordered kinds

void Binary_Link_Imp::SetOrderedPartners(REC_ID record, smart_ptr<ArraySet> records) {
    GlobalEngineLocker lock;
    ZINVARIANT(mOrdered, "9: only the ordered kinds set partners in order");
    CheckWritable();
    const Side side = OrderedSide();
    const Side other = side == kLeft ? kRight : kLeft;
    // A record listed twice is linked once, at its first place.
    std::vector<REC_ID> wanted;
    if (records) {
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem())
            if (std::find(wanted.begin(), wanted.end(), r) == wanted.end()) wanted.push_back(r);
    }
    if (SideIsColumn(other)) {
        for (REC_ID r : wanted) {
            const REC_ID current = ColumnEntry(other, r);
            if (current != 0 && current != record) ThrowPowerViolation(r);
        }
    }
    std::vector<REC_ID> former = PartnerList(side, record);
    smart_ptr<ArraySet> list(new ArraySet(static_cast<u32>(wanted.size()) + 1));
    for (REC_ID r : wanted) list->Append(r);
    BinaryLinkSide& s = mSides[side];
    s.key->put_ULong(record);
    s.index->SetRecIDsOrdered(s.key.get(), smart_ptr<I_Set>(list));
    auto kept = [&](REC_ID r) { return std::find(wanted.begin(), wanted.end(), r) != wanted.end(); };
    auto known = [&](REC_ID r) { return std::find(former.begin(), former.end(), r) != former.end(); };
    if (SideIsColumn(other)) {
        for (REC_ID e : former)
            if (!kept(e)) PutColumnEntry(other, e, 0);
        for (REC_ID d : wanted)
            if (ColumnEntry(other, d) != record) PutColumnEntry(other, d, record);
    } else {
        for (REC_ID d : wanted)
            if (!known(d)) IndexInsert(other, d, record);
        for (REC_ID e : former)
            if (!kept(e)) IndexRemove(other, e, record);
    }
    for (REC_ID e : former)
        if (!kept(e)) DropKeyValuesOfPair(side == kLeft ? LinkedPair{record, e} : LinkedPair{e, record});
}

}  // namespace brik
