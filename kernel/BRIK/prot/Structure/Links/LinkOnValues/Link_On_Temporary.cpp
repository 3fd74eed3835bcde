#include "Structure/Links/LinkOnValues/Link_On_Temporary.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Sets/BitSet.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {

u32 PhysicalCount(const I_Table* table) {
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage ? storage->get_PhysicalRecordCount() : 0;
}

String LinkText(const char* head, const String& name) {
    String text(head);
    text.append(name);
    text.append(String("'"));
    return text;
}

}  // namespace

Link_On_Temporary_Base::Link_On_Temporary_Base(smart_ptr<I_Database> database, u32 id, String name, I_Table* left,
                                               I_Table* right)
    : Link2Ex_Imp(std::move(database), id, std::move(name), kOnDelete_Restrict, kOnUpdate_Restrict, false, true),
      mLeftTable(left),
      mRightTable(right) {}

smart_ptr<I_Table> Link_On_Temporary_Base::get_Table(u32 index) const {
    return index == 1 ? mLeftTable : index == 2 ? mRightTable : nullptr;
}

// ---------------------------------------------------------------- on the values of n fields

Link_On_Values_2::Link_On_Values_2(smart_ptr<I_Database> database, u32 id, String name, I_Table* left, I_Table* right,
                                   std::vector<I_Field*> leftFields, std::vector<I_Field*> rightFields)
    : Link_On_Temporary_Base(std::move(database), id, std::move(name), left, right) {
    for (I_Field* f : leftFields) mLeftFields.emplace_back(f);
    for (I_Field* f : rightFields) mRightFields.emplace_back(f);
}

Link_On_Values_2::~Link_On_Values_2() {
    IgnoreErrors("closing a link on values", [&] { Close(); });
    RemoveAllGoods();
}

String Link_On_Values_2::get_Description() const { return LinkText("RDB link '", mName); }

void Link_On_Values_2::BuildSideIndexes() {
    if (mLeftFields.empty() || mLeftFields.size() != mRightFields.size())
        throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, mName.c_str());
    std::vector<I_Field*> lefts, rights;
    for (size_t i = 0; i < mLeftFields.size(); ++i) {
        if (!mLeftFields[i] || !mRightFields[i] || mLeftFields[i]->get_Table() != mLeftTable.get() ||
            mRightFields[i]->get_Table() != mRightTable.get())
            throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
        lefts.push_back(mLeftFields[i].get());
        rights.push_back(mRightFields[i].get());
    }
    auto* left = dynamic_cast<Table*>(mLeftTable.get());
    auto* right = dynamic_cast<Table*>(mRightTable.get());
    if (!left || !right) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link_On_Values_2 over these tables");
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    auto indexName = [&](const char* head) {
        String text(head);
        text.addLLong(static_cast<i64>(ex ? ex->GetNextFileID(true) : mID));
        return text;
    };
    mLeftIndex = left->CreateIndex(indexName("link_values_left_"), lefts, false);
    try {
        mRightIndex = right->CreateIndex(indexName("link_values_right_"), rights, false);
    } catch (...) {
        left->DropIndex(mLeftIndex);
        mLeftIndex = nullptr;
        throw;
    }
}

void Link_On_Values_2::Create() {
    GlobalEngineLocker lock;
    if (!mLeftIndex) BuildSideIndexes();
}

void Link_On_Values_2::Open() { Create(); }

void Link_On_Values_2::Close() {
    GlobalEngineLocker lock;
    if (mLeftIndex) {
        if (auto* left = dynamic_cast<Table*>(mLeftTable.get())) left->DropIndex(mLeftIndex);
        mLeftIndex = nullptr;
    }
    if (mRightIndex) {
        if (auto* right = dynamic_cast<Table*>(mRightTable.get())) right->DropIndex(mRightIndex);
        mRightIndex = nullptr;
    }
}

RowSetPtr Link_On_Values_2::FindByCompoundIndex(REC_ID record, Index_Imp* fromIndex, Index_Imp* toIndex,
                                                I_Table* fromTable, I_Table* toTable) const {
    (void)fromTable;
    if (record == 0 || !fromIndex || !toIndex) return nullptr;
    smart_ptr<I_Value> key = fromIndex->get_ValueTemplate()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    ZINVARIANT(compound, "12: a compound index keeps compound values");
    // The record's stored values: the from-table's record buffer is left as it is.
    for (u16 i = 1; i <= fromIndex->get_FieldCount(); ++i) fromIndex->get_Field(i)->ReadValue(record, compound->get_SubValue(i));
    RowSetPtr found = toIndex->FindAsBitSet(key.get(), PhysicalCount(toTable));
    return found && !found->get_IsEmpty() ? found : nullptr;
}

RowSetPtr Link_On_Values_2::FindLinkedFrom1ToMany(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByCompoundIndex(record, mLeftIndex, mRightIndex, mLeftTable.get(), mRightTable.get());
}

RowSetPtr Link_On_Values_2::FindLinkedFromManyTo1(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByCompoundIndex(record, mRightIndex, mLeftIndex, mRightTable.get(), mLeftTable.get());
}

smart_ptr<I_IndexIterator> Link_On_Values_2::get_IndexIterator(I_Table* table, u16) {
    GlobalEngineLocker lock;
    if (table == mLeftTable.get() && mLeftIndex) return mLeftIndex->CreateIterator();
    if (table == mRightTable.get() && mRightIndex) return mRightIndex->CreateIterator();
    return nullptr;
}

void Link_On_Values_2::OnTriggerAdded(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Link_On_Values_2::OnTriggerRemoved(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

// ---------------------------------------------------------------- on a predicate

Link_On_Predicate::Link_On_Predicate(smart_ptr<I_Database> database, u32 id, String name, I_Table* left,
                                     I_Table* right, smart_ptr<I_ENode> predicate)
    : Link_On_Temporary_Base(std::move(database), id, std::move(name), left, right), mPredicate(std::move(predicate)) {}

Link_On_Predicate::~Link_On_Predicate() { RemoveAllGoods(); }

String Link_On_Predicate::get_Description() const { return LinkText("link on predicate '", mName); }

RowSetPtr Link_On_Predicate::FindByPredicate(REC_ID record, I_Table* otherTable, u32 otherSide) const {
    if (record == 0 || !mPredicate) return nullptr;
    auto* other = dynamic_cast<Table*>(otherTable);
    smart_ptr<I_Set> all = other ? other->SelectAllRecords() : nullptr;
    if (!all || all->get_Count() == 0) return nullptr;
    REC_ID pair[2] = {0, 0};
    pair[otherSide == 1 ? 0 : 1] = record;
    smart_ptr<I_SetIterator> it = all->MakeNewIterator();
    smart_ptr<I_Set> result;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        pair[otherSide] = r;
        mPredicate->put_CurrentRecords(pair);
        const i32 truth = mPredicate->get_Long(0);
        // Only TRUE links: an unknown result would link every record of a NULL comparison.
        if (mPredicate->get_IsNull() || truth == 0) continue;
        if (!result) result = smart_ptr<I_Set>(new BitSet(PhysicalCount(otherTable)));
        result->Append(r);
    }
    return result ? MakeNewRowSet(result) : nullptr;
}

RowSetPtr Link_On_Predicate::FindLinkedFrom1ToMany(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByPredicate(record, mRightTable.get(), 1);
}

RowSetPtr Link_On_Predicate::FindLinkedFromManyTo1(REC_ID record) const {
    GlobalEngineLocker lock;
    return FindByPredicate(record, mLeftTable.get(), 0);
}

void Link_On_Predicate::OnTriggerAdded(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Link_On_Predicate::OnTriggerRemoved(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

}  // namespace brik
