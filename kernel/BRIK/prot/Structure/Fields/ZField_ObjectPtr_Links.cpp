// The link operations of an object-pointer field over its stored pointers: linking and unlinking,
// the referential actions the tables' delete paths call, counts and finds, and the conversions.
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Iterators/IndexIterator_RecID.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/Range.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/I_Stream.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr const char* kSource = "sources\\ZKernel\\BRIK\\prot\\Structure\\Fields\\BRIK_ZObjectPtr";
// Link_Statistics counters of links made and removed.
constexpr unsigned int kStatLinked = 5;
constexpr unsigned int kStatUnlinked = 6;

[[noreturn]] void NullTable(const char* function, const char* text, u32 line) {
    ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, kSource, function, line, text);
}

using valuelink::IdsOf;

bool IsEmpty(const smart_ptr<I_RowSet>& set) { return !set || set->get_Count() == 0; }

}  // namespace

void ZObjectPtr::Fire(I_Trigger* trigger, REC_ID left, REC_ID right) {
    mLastPair = LinkedPair{left, right};
    if (trigger) FireLinkTrigger(trigger, this, left, right);
}

// ---------------------------------------------------------------- linking

bool ZObjectPtr::get_IsLinked(const LinkedPair& pair) const {
    GlobalEngineLocker lock;
    if (pair.left == 0 || pair.right == 0 || !TableHasRecord(Owner(), pair.right)) return false;
    return StoredPointer(pair.right) == pair.left;
}

void ZObjectPtr::LinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    if (!mTarget) throw xLinkError(ERR_LINK_WRONG_OWNER, u"NULL", Link_Imp::mName.c_str());
    if (Link_Imp::get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    LinkRecordsEx(pair, true, true, true);
}

void ZObjectPtr::LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) {
    LinkRecordsEx(pair, checks[0], checks[1], checkAlreadyLinked);
}

void ZObjectPtr::LinkRecordsEx(const LinkedPair& pair, bool checkLeft, bool checkRight, bool checkLinked) {
    I_Table* owner = Owner();
    if (checkLeft && !TableHasRecord(mTarget, pair.left))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(pair.left).c_str(),
                          mTarget ? mTarget->get_Name().c_str() : u"");
    if (checkRight && !TableHasRecord(owner, pair.right))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(pair.right).c_str(),
                          owner ? owner->get_Name().c_str() : u"");
    if (checkLinked && get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, Link_Imp::mName.c_str(), DecimalText(pair.left).c_str(),
                         DecimalText(pair.right).c_str());
    if (get_Unique() && Field_Imp::ValueExists(MakeValue(pair.left), nullptr, nullptr, 0)) {
        String object(owner ? owner->get_Name() : String());
        object.append(".");
        object.append(Field_Imp::mName);
        I_Index* index = mStorage ? mStorage->get_Index() : nullptr;
        const String indexName = index ? index->get_Name() : mIndexName;
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, object.c_str(), indexName.c_str());
    }
    Fire(mBeforeLinkTrigger, pair.left, pair.right);
    WritePointer(pair.right, *MakeValue(pair.left));
    Link_Imp::mStatistics.Increment(kStatLinked);
    Fire(mAfterLinkTrigger, pair.left, pair.right);
}

void ZObjectPtr::UnlinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    if (!mTarget) throw xLinkError(ERR_LINK_WRONG_OWNER, u"NULL", Link_Imp::mName.c_str());
    if (Link_Imp::get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    if (!get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, Link_Imp::mName.c_str(), DecimalText(pair.left).c_str(),
                         DecimalText(pair.right).c_str());
    Fire(mBeforeUnlinkTrigger, pair.left, pair.right);
    WritePointer(pair.right, *MakeNullValue());
    Link_Imp::mStatistics.Increment(kStatUnlinked);
    Fire(mAfterUnlinkTrigger, pair.left, pair.right);
}

void ZObjectPtr::UnlinkRecords(REC_ID left, I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) NullTable("brik::ZObjectPtr::UnlinkRecords", "ZObjectPtr::UnlinkRecords", __LINE__);
    if (table != mTarget || !OwnerHasRecords()) return;
    smart_ptr<I_RowSet> linked = Field_Imp::FindValueAsArraySet(MakeValue(left), nullptr, 0, 0);
    if (IsEmpty(linked)) return;
    const std::vector<REC_ID> ids = IdsOf(linked);
    if (mBeforeUnlinkTrigger)
        for (REC_ID r : ids) Fire(mBeforeUnlinkTrigger, left, r);
    SetValueForRecords(linked->get_Set().get(), *MakeNullValue());
    if (mAfterUnlinkTrigger)
        for (REC_ID r : ids) Fire(mAfterUnlinkTrigger, left, r);
}

// ---------------------------------------------------------------- referential actions

void ZObjectPtr::DeleteLinkedRecords(REC_ID record, I_Table* table, bool recordIsDeleted) {
    GlobalEngineLocker lock;
    if (!table) NullTable("brik::ZObjectPtr::DeleteLinkedRecords", "ZObjectPtr::DeleteLinkedRecords", __LINE__);
    I_Table* owner = Owner();
    if (table != mTarget) {
        if (table == owner && !recordIsDeleted) WritePointer(record, *MakeValue(0));
        return;
    }
    if (!OwnerHasRecords()) return;
    smart_ptr<I_RowSet> linked = Field_Imp::FindValue(MakeValue(record), nullptr, 0);
    if (IsEmpty(linked)) return;
    ApplyOnDelete(linked, owner, *MakeNullValue());
}

void ZObjectPtr::ApplyOnDelete(const smart_ptr<I_RowSet>& linked, I_Table* owner, const I_Value& cleared) {
    switch (mOnDelete) {
        case kOnDelete_SetNull:
            SetValueForRecords(linked->get_Set().get(), cleared);
            return;
        case kOnDelete_Cascade:
            // A table pointing into itself drops the pointers first, so the deletes below do not
            // come back to the records being deleted.
            if (owner == mTarget) SetValueForRecords(linked->get_Set().get(), *MakeValue(0));
            DeleteRecordsOfSet(linked, owner);
            return;
        case kOnDelete_Restrict:
            throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, Link_Imp::mName.c_str());
        default:
            return;
    }
}

void ZObjectPtr::DeleteAllLinkedRecords(I_Table* table, bool recordsAreDeleted) {
    GlobalEngineLocker lock;
    if (!table)
        NullTable("brik::ZObjectPtr::DeleteAllLinkedRecords", "ZObjectPtr::DeleteAllLinkedRecords", __LINE__);
    I_Table* owner = Owner();
    if (table == mTarget) {
        if (!OwnerHasRecords()) return;
        smart_ptr<I_RowSet> linked = FindAllLinkedInManyTable();
        if (!IsEmpty(linked)) ApplyOnDelete(linked, owner, *MakeValue(0));
        return;
    }
    if (table == owner && !recordsAreDeleted) {
        smart_ptr<I_RowSet> linked = FindAllLinkedInManyTable();
        if (!IsEmpty(linked)) SetValueForRecords(linked->get_Set().get(), *MakeValue(0));
    }
}

void ZObjectPtr::UpdateLinkedRecords(REC_ID, I_Table* table, bool) {
    GlobalEngineLocker lock;
    if (!table) NullTable("brik::ZObjectPtr::UpdateLinkedRecords", "ZObjectPtr::UpdateLinkedRecords", __LINE__);
}

bool ZObjectPtr::IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) {
    GlobalEngineLocker lock;
    if (!table) NullTable("brik::ZObjectPtr::IsDeletionAllowedFor", "ZObjectPtr::IsDeletionAllowedFor", __LINE__);
    if (record == 0) return false;
    I_Table* owner = Owner();
    // Owner records may always go, target or not: a field without a target keeps none from going.
    if (table == owner && table != mTarget) return true;
    if (!mTarget || table != mTarget) return false;
    return CountLinkedFrom1ToMany(record) == 0 || mOnDelete != kOnDelete_Restrict;
}

bool ZObjectPtr::IsUpdateAllowedFor(I_Table* table, REC_ID, bool) {
    GlobalEngineLocker lock;
    if (!table) NullTable("brik::ZObjectPtr::IsUpdateAllowedFor", "ZObjectPtr::IsUpdateAllowedFor", __LINE__);
    if (table != Owner() || !get_IsDirty() || !mTarget) return true;
    const u32 pointer = mValue->get_IsNull() ? 0 : mValue->get_ULong();
    return pointer == 0 || TableHasRecord(mTarget, pointer);
}

// ---------------------------------------------------------------- counts and finds

u32 ZObjectPtr::get_Count() const {
    GlobalEngineLocker lock;
    smart_ptr<I_RowSet> linked = const_cast<ZObjectPtr*>(this)->FindAllLinkedInManyTable();
    return linked ? linked->get_Count() : 0;
}

u32 ZObjectPtr::CountLinkedFrom1ToMany(REC_ID target) const {
    GlobalEngineLocker lock;
    smart_ptr<I_RowSet> linked = const_cast<ZObjectPtr*>(this)->Field_Imp::FindValue(MakeValue(target), nullptr, 0);
    return linked ? linked->get_Count() : 0;
}

u32 ZObjectPtr::CountLinkedFromManyTo1(REC_ID owner) const {
    GlobalEngineLocker lock;
    return StoredPointer(owner) != 0 ? 1 : 0;
}

RowSetPtr ZObjectPtr::FindLinkedFrom1ToMany(REC_ID target) const {
    GlobalEngineLocker lock;
    if (!mTarget || !TableHasRecord(mTarget, target)) return nullptr;
    return const_cast<ZObjectPtr*>(this)->Field_Imp::FindValueAsArraySet(MakeValue(target), nullptr, 0, 0);
}

RowSetPtr ZObjectPtr::FindLinkedFromManyTo1(REC_ID owner) const {
    GlobalEngineLocker lock;
    if (!TableHasRecord(Owner(), owner)) return nullptr;
    const u32 pointer = StoredPointer(owner);
    if (pointer == 0) return nullptr;
    smart_ptr<ArraySet> one(new ArraySet(1));
    one->Append(pointer);
    return MakeNewRowSet(smart_ptr<I_Set>(one.get()));
}

RowSetPtr ZObjectPtr::FindAllLinkedInManyTable() const {
    GlobalEngineLocker lock;
    smart_ptr<Range> range(MakeNewRange(true, MakeValue(1), nullptr, false));
    return const_cast<ZObjectPtr*>(this)->Field_Imp::FindRange(range, nullptr, 0);
}

bool ZObjectPtr::Diagnose(I_OStream* stream, EVerboseLevel level) {
    GlobalEngineLocker lock;
    I_Table* owner = Owner();
    String title = get_Name();
    title.append("(");
    title.append(get_LinkName());
    title.append(") - ");
    if (owner) title.append(owner->get_Name());
    title.append("->");
    title.append(mTarget ? mTarget->get_Name() : String("NULL"));
    DiagnoseSection section(stream, static_cast<i32>(level), 2, title);
    if (!mTarget) {
        if (section.get_IsShown()) stream->put("Target table is NULL\n", -1);
        section.put_Verdict(1);
        return true;
    }
    I_TableStorage* ownerStorage = owner ? owner->get_TableStorage() : nullptr;
    I_TableStorage* targetStorage = mTarget->get_TableStorage();
    const bool report = section.get_IsShown() && level >= kVerbose_High;
    bool sound = true;
    const u32 count = ownerStorage ? ownerStorage->get_PhysicalRecordCount() : 0;
    for (REC_ID r = 1; r <= count; ++r) {
        if (!ownerStorage->get_RecordExists(r)) continue;
        const u32 pointer = StoredPointer(r);
        if (pointer == 0 || (targetStorage && targetStorage->get_RecordExists(pointer))) continue;
        sound = false;
        if (!report) break;
        String line;
        line.addULLong(r);
        line.append(" - Target table RecID: ");
        line.addULLong(pointer);
        line.append(" - does not exist\n");
        stream->put(line.c_str(), static_cast<i32>(line.length()));
    }
    section.put_Verdict(sound ? 1 : 0);
    return sound;
}

RowSetPtr ZObjectPtr::FindAllLinkedIn1Table() const {
    GlobalEngineLocker lock;
    if (!mTarget) return nullptr;
    RowSetPtr result = SelectNoneRecords(mTarget);
    I_TableStorage* storage = mTarget->get_TableStorage();
    const u32 size = storage ? storage->get_PhysicalRecordCount() : 0;
    for (REC_ID r : IdsOf(FindAllLinkedInManyTable())) {
        const u32 pointer = StoredPointer(r);
        if (pointer != 0 && pointer <= size) result->Append(pointer);
    }
    return result;
}

smart_ptr<I_IndexIterator> ZObjectPtr::get_IndexIterator(I_Table* table, u16 branch) {
    I_Table* owner = Owner();
    const bool targetSide = owner == mTarget ? branch == 1 : table == mTarget;
    if (targetSide) {
        if (!mTarget) ThrowInternalError(ERR_INTERNAL_ERROR, kSource, "brik::ZObjectPtr::get_IndexIterator", __LINE__, "");
        I_TableStorage* storage = mTarget->get_TableStorage();
        if (!storage) return nullptr;
        smart_ptr<BitSet> records(new BitSet(storage->get_PhysicalRecordCount()));
        for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) records->Append(r);
        return smart_ptr<I_IndexIterator>(new IndexIterator_RecID(smart_ptr<I_Set>(records.get())));
    }
    I_Index* index = mStorage ? mStorage->get_Index() : nullptr;
    return index ? index->CreateIterator() : nullptr;
}

u32 ZObjectPtr::get_LastLeftRecID() const {
    I_Index* index = mStorage ? mStorage->get_Index() : nullptr;
    if (!index || index->get_IsEmpty()) return 0;
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    if (!it || it->Last() == 0) return 0;
    smart_ptr<I_Value> key = mValue->Clone(false);
    it->GetValue(key.get());
    return key->get_IsNull() ? 0 : key->get_ULong();
}

u32 ZObjectPtr::get_LastRightRecID() const {
    I_Table* owner = Owner();
    I_TableStorage* storage = owner ? owner->get_TableStorage() : nullptr;
    if (!storage) return 0;
    for (REC_ID r = storage->get_PhysicalRecordCount(); r > 0; --r)
        if (storage->get_RecordExists(r) && StoredPointer(r) != 0) return r;
    return 0;
}

// ---------------------------------------------------------------- conversions

void ZObjectPtr::CopyLinksFrom(Link2Ex_Imp* source) {
    GlobalEngineLocker lock;
    if (!source || source == static_cast<Link2Ex_Imp*>(this)) throw xLinkError(ERR_LINK_CONVERT, Link_Imp::mName.c_str());
    if (source->get_LeftType() != kLinkSide_One)
        throw xLinkError(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, source->get_LinkName().c_str());
    if (source->get_Table(1).get() != mTarget || source->get_Table(2).get() != Owner())
        throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES, source->get_LinkName().c_str(), Link_Imp::mName.c_str());
    if (get_Count() != 0) throw xLinkError(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, Link_Imp::mName.c_str());
    // Each left record's id goes into every owner record the source links to it.
    I_TableStorage* storage = mTarget ? mTarget->get_TableStorage() : nullptr;
    const u32 count = storage ? storage->get_PhysicalRecordCount() : 0;
    for (REC_ID left = 1; left <= count; ++left) {
        if (!storage->get_RecordExists(left)) continue;
        RowSetPtr linked = source->FindLinkedFrom1ToMany(left);
        if (!IsEmpty(linked)) SetValueForRecords(linked->get_Set().get(), *MakeValue(left));
    }
}

void ZObjectPtr::ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> ptrField) {
    GlobalEngineLocker lock;
    auto* key = dynamic_cast<Field_Imp*>(keyField.get());
    auto* ptr = dynamic_cast<Field_Imp*>(ptrField.get());
    if (!key || !ptr) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ConvertFromRDB of fields of other kinds");
    // The pointer field is searched as it is: indexing it would add a constraint the user never asked for.
    I_Table* keyTable = key->get_Table();
    I_TableStorage* storage = keyTable ? keyTable->get_TableStorage() : nullptr;
    const u32 count = storage ? storage->get_PhysicalRecordCount() : 0;
    smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
    for (REC_ID i = 1; i <= count; ++i) {
        if (!storage->get_RecordExists(i)) continue;
        key->ReadValue(i, keyValue.get());
        RowSetPtr matching = ptr->FindValue(keyValue, nullptr, 0);
        if (!IsEmpty(matching)) SetValueForRecords(matching->get_Set().get(), *MakeValue(i));
    }
    smart_ptr<I_Value> zero = ptr->get_Value()->Clone(false);
    zero->put_ULong(0);
    RowSetPtr zeros = ptr->FindValue(zero, nullptr, 0);
    if (!IsEmpty(zeros)) SetValueForRecords(zeros->get_Set().get(), *MakeValue(0));
    if (ptr->get_Unique()) put_Unique(true);
}

}  // namespace brik
