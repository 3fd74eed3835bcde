#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Services/Seams/LinkTables.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Services/Seams/SearchCondition.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

using valuelink::Decimal;
using valuelink::IdsOf;
using valuelink::NameOf;

namespace {

// The stored value of the field in record r, or for record 0 a copy of its current value.
smart_ptr<I_Value> ValueAt(Field_Imp* field, REC_ID r) {
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    if (r != 0) {
        field->ReadValue(r, value.get());
    } else if (field->get_IsNull()) {
        value->put_IsNull(true);
    } else {
        value->Assign(*field->get_Value());
    }
    return value;
}

smart_ptr<I_ENode> AndOf(std::vector<smart_ptr<I_ENode>>& terms) {
    if (terms.size() == 1) return terms[0];
    smart_ptr<FuncArgs> args(new FuncArgs(static_cast<u32>(terms.size())));
    for (smart_ptr<I_ENode>& t : terms) args->AddItem(t.get());
    return smart_ptr<I_ENode>(new ENode_Pred_And(args));
}

RowSetPtr Resolve(I_Table* table, const smart_ptr<I_ENode>& predicate) {
    if (!predicate) return nullptr;
    smart_ptr<I_Set> set = ResolveSearchCondition(table, predicate.get(), nullptr);
    return set ? MakeNewRowSet(set) : nullptr;
}

std::vector<Field_Imp*> Imps(const std::vector<I_Field*>& fields) {
    std::vector<Field_Imp*> out;
    for (I_Field* f : fields) out.push_back(valuelink::FieldImpOf(f));
    return out;
}

}  // namespace

Link_On_Values_N::Link_On_Values_N(smart_ptr<I_Database> database, u32 id, String name,
                                   const std::vector<I_Field*>& keyFields, const std::vector<I_Field*>& ptrFields,
                                   EOnDeletion onDelete, EOnUpdate onUpdate, bool registered, bool temporary)
    : Link_On_Values_N_Base(std::move(database), id, std::move(name), onDelete, onUpdate, registered, temporary),
      mKeys(Imps(keyFields)),
      mPtrs(Imps(ptrFields)) {
    bool sound = mKeys.size() > 1 && mKeys.size() == mPtrs.size();
    for (size_t i = 0; sound && i < mKeys.size(); ++i) sound = mKeys[i] && mPtrs[i];
    if (!sound) throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, mName.c_str());
    for (size_t i = 0; i < mKeys.size(); ++i) {
        mKeyFields.emplace_back(keyFields[i]);
        mPtrFields.emplace_back(ptrFields[i]);
    }
    mLeft = mKeys[0]->get_Table();
    mRight = mPtrs[0]->get_Table();
    for (size_t i = 0; i < mKeys.size(); ++i)
        if (mKeys[i]->get_Table() != mLeft || mPtrs[i]->get_Table() != mRight)
            throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
    if (registered) {
        AddLinkToTable(mLeft, this);
        if (mRight != mLeft) AddLinkToTable(mRight, this);
    }
}

Link_On_Values_N::~Link_On_Values_N() { RemoveAllGoods(); }

String Link_On_Values_N::get_Description() const {
    String text("RDB_N link '");
    text.append(mName);
    text.append(String("'"));
    return text;
}

void Link_On_Values_N::CheckWritable() const {
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Link_On_Values_N::ThrowOut() {
    GlobalEngineLocker lock;
    RemoveLinkFromTable(mLeft, this);
    if (mRight != mLeft) RemoveLinkFromTable(mRight, this);
}

smart_ptr<I_Table> Link_On_Values_N::get_Table(u32 index) const {
    return smart_ptr<I_Table>(index == 1 ? mLeft : index == 2 ? mRight : nullptr);
}

void Link_On_Values_N::put_Owner(smart_ptr<I_Table> owner) {
    if (owner.get() != mLeft) throw xLinkError(ERR_LINK_WRONG_OWNER, NameOf(owner.get()), mName.c_str());
}

bool Link_On_Values_N::get_IsBetween(const I_Table* a, const I_Table* b) const {
    return (a == mLeft && b == mRight) || (a == mRight && b == mLeft);
}

smart_ptr<I_Field> Link_On_Values_N::get_PrimaryKeyField(u16 index) const {
    return index >= 1 && index <= mKeyFields.size() ? mKeyFields[index - 1u] : nullptr;
}

smart_ptr<I_Field> Link_On_Values_N::get_ForeignKeyField(u16 index) const {
    return index >= 1 && index <= mPtrFields.size() ? mPtrFields[index - 1u] : nullptr;
}

void Link_On_Values_N::OnTriggerAdded(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) AddGoods(goods);
}

void Link_On_Values_N::OnTriggerRemoved(I_Trigger* trigger) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(trigger, iid::I_Goods)) RemoveGoods(goods);
}

void Link_On_Values_N::ChangeName(const String& newName) {
    if (mRegisteredInDatabase) {
        TellTableOfLinkRename(mLeft, this, newName);
        if (mRight != mLeft) TellTableOfLinkRename(mRight, this, newName);
    }
    Link_Imp::ChangeName(newName);
}

// ---------------------------------------------------------------- linking

bool Link_On_Values_N::get_IsLinked(const LinkedPair& pair) const {
    GlobalEngineLocker lock;
    if (!TableHasRecord(mLeft, pair.left) || !TableHasRecord(mRight, pair.right)) return false;
    for (size_t i = 0; i < mKeys.size(); ++i) {
        smart_ptr<I_Value> pointer = ValueAt(mPtrs[i], pair.right);
        smart_ptr<I_Value> key = ValueAt(mKeys[i], pair.left);
        if (SmartCompare(smart_ptr<const I_Value>(pointer.get()), smart_ptr<const I_Value>(key.get())) != 0)
            return false;
    }
    return true;
}

void Link_On_Values_N::LinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (pair.left != 0 && !TableHasRecord(mLeft, pair.left))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(pair.left).c_str(), NameOf(mLeft));
    if (!TableHasRecord(mRight, pair.right))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(pair.right).c_str(), NameOf(mRight));
    // Every key part is read and checked before the first pointer is written.
    std::vector<smart_ptr<I_Value>> values;
    for (Field_Imp* key : mKeys) {
        values.push_back(ValueAt(key, pair.left));
        if (values.back()->get_IsNull())
            throw xLinkError(ERR_LINK_TO_NULL, mName.c_str(), Decimal(pair.right).c_str(), Decimal(pair.left).c_str());
    }
    mLastPair = pair;
    FireLinkTrigger(mBeforeLinkTrigger, this, pair.left, pair.right);
    WritePointers({pair.right}, values);
    FireLinkTrigger(mAfterLinkTrigger, this, pair.left, pair.right);
}

void Link_On_Values_N::CheckPointersTakeNull() const {
    for (Field_Imp* ptr : mPtrs)
        if (!ptr->get_Nullable()) valuelink::ThrowNotNullable(ptr);
}

std::vector<smart_ptr<I_Value>> Link_On_Values_N::NullPointers() const {
    std::vector<smart_ptr<I_Value>> values;
    for (Field_Imp* ptr : mPtrs) {
        values.push_back(ptr->get_Value()->Clone(false));
        values.back()->put_IsNull(true);
    }
    return values;
}

void Link_On_Values_N::WritePointers(const std::vector<REC_ID>& records, const std::vector<smart_ptr<I_Value>>& values) {
    ZINVARIANT(values.size() == mPtrs.size(), "12: one value per pointer field");
    std::vector<smart_ptr<I_Value>> typed;
    for (size_t i = 0; i < mPtrs.size(); ++i) {
        smart_ptr<I_Value> v = mPtrs[i]->get_Value()->Clone(false);
        if (values[i]->get_IsNull()) v->put_IsNull(true);
        else v->Assign(*values[i]);
        if (v->get_IsNull() && !mPtrs[i]->get_Nullable()) valuelink::ThrowNotNullable(mPtrs[i]);
        typed.push_back(v);
    }
    for (REC_ID r : records)
        for (size_t i = 0; i < mPtrs.size(); ++i) valuelink::WriteStoredValue(mPtrs[i], r, typed[i].get());
}

void Link_On_Values_N::UnlinkRecords(const LinkedPair& pair) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (!get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mName.c_str(), Decimal(pair.left).c_str(),
                         Decimal(pair.right).c_str());
    CheckPointersTakeNull();
    mLastPair = pair;
    FireLinkTrigger(mBeforeUnlinkTrigger, this, pair.left, pair.right);
    WritePointers({pair.right}, NullPointers());
    FireLinkTrigger(mAfterUnlinkTrigger, this, pair.left, pair.right);
}

void Link_On_Values_N::UnlinkRecords(REC_ID record, I_Table* table) {
    GlobalEngineLocker lock;
    if (!table || table != mLeft) return;
    const std::vector<REC_ID> linked = IdsOf(FindByStoredValues(record, mKeys, mPtrs));
    if (linked.empty()) return;
    CheckPointersTakeNull();
    const std::vector<smart_ptr<I_Value>> nulls = NullPointers();
    for (REC_ID r : linked) {
        mLastPair = {record, r};
        FireLinkTrigger(mBeforeUnlinkTrigger, this, record, r);
        WritePointers({r}, nulls);
        FireLinkTrigger(mAfterUnlinkTrigger, this, record, r);
    }
}

// ---------------------------------------------------------------- searches

smart_ptr<I_ENode> Link_On_Values_N::MakeMatchPredicate(REC_ID record, const std::vector<Field_Imp*>& from,
                                                        const std::vector<Field_Imp*>& to) const {
    std::vector<smart_ptr<I_ENode>> terms;
    bool firstNull = false;
    for (size_t i = 0; i < from.size(); ++i) {
        smart_ptr<I_Value> value = ValueAt(from[i], record);
        // All parts NULL or none: a mixture names no key and links nothing.
        if (i == 0) firstNull = value->get_IsNull();
        else if (value->get_IsNull() != firstNull) return nullptr;
        smart_ptr<I_ENode> constant;
        try {
            constant = MakeConstENodeFromValue(value);
        } catch (xFeatureError&) {
            throw xFieldError(ERR_FIELD_WRONG_TYPE, to[i]->get_Name().c_str(),
                              to[i]->get_TypeString("en_US").c_str());
        }
        smart_ptr<ENode_Field> field = CreateFieldNode(nullptr, to[i], 0);
        terms.push_back(smart_ptr<I_ENode>(CreateComparisonPredicate(smart_ptr<I_ENode>(field.get()), constant,
                                                                     kPred_Equal, false)
                                               .get()));
    }
    return terms.empty() ? nullptr : AndOf(terms);
}

RowSetPtr Link_On_Values_N::FindByStoredValues(REC_ID record, const std::vector<Field_Imp*>& from,
                                               const std::vector<Field_Imp*>& to) const {
    return Resolve(to[0]->get_Table(), MakeMatchPredicate(record, from, to));
}

RowSetPtr Link_On_Values_N::FindAllWithValues(const std::vector<Field_Imp*>& fields) const {
    std::vector<smart_ptr<I_ENode>> terms;
    for (Field_Imp* f : fields) {
        smart_ptr<ENode_Field> node = CreateFieldNode(nullptr, f, 0);
        terms.push_back(smart_ptr<I_ENode>(new ENode_Pred_IsNull(smart_ptr<I_ENode>(node.get()), true)));
    }
    return Resolve(fields[0]->get_Table(), AndOf(terms));
}

u32 Link_On_Values_N::CountLinked(REC_ID record, const I_Table* tableFrom, const I_Table* tableTo) const {
    RowSetPtr set = FindLinked(record, tableFrom, tableTo);
    return set ? set->get_Count() : 0;
}

RowSetPtr Link_On_Values_N::FindLinked(REC_ID record, const I_Table* tableFrom, const I_Table* tableTo) const {
    GlobalEngineLocker lock;
    if (tableFrom == mLeft) return FindByStoredValues(record, mKeys, mPtrs);
    if (tableTo == mRight || tableFrom == mRight) return FindByStoredValues(record, mPtrs, mKeys);
    return nullptr;
}

RowSetPtr Link_On_Values_N::FindAllLinked(const I_Table* tableFrom, const I_Table* tableTo) const {
    GlobalEngineLocker lock;
    if (tableFrom == mLeft) {
        RowSetPtr result = SelectNoneRecords(mLeft);
        for (REC_ID r : IdsOf(FindAllWithValues(mKeys)))
            if (CountLinked(r, mLeft, mRight) != 0) result->Append(r);
        return result;
    }
    if (tableFrom == mRight || tableTo == mRight) return FindAllWithValues(mPtrs);
    return nullptr;
}

// ---------------------------------------------------------------- referential actions

bool Link_On_Values_N::IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) {
    GlobalEngineLocker lock;
    if (!mIntegrity) return true;
    if (table == mLeft) return mOnDelete != kOnDelete_Restrict || CountLinked(record, mLeft, mRight) == 0;
    return table == mRight;
}

bool Link_On_Values_N::IsUpdateAllowedFor(I_Table* table, REC_ID record, bool) {
    GlobalEngineLocker lock;
    if (!mIntegrity) return true;
    if (table == mLeft) return mOnUpdate != kOnUpdate_Restrict || CountLinked(record, mLeft, mRight) == 0;
    if (table != mRight) return false;
    for (Field_Imp* ptr : mPtrs)
        if (ptr->get_IsNull()) return true;
    // New pointer values must name a key record: no set and an empty set are both refused.
    RowSetPtr keys = FindByStoredValues(0, mPtrs, mKeys);
    return keys && !keys->get_IsEmpty();
}

void Link_On_Values_N::UpdateLinkedRecords(REC_ID record, I_Table* table, bool checkDone) {
    GlobalEngineLocker lock;
    bool dirty = false;
    for (Field_Imp* key : mKeys) dirty = dirty || key->get_IsDirty();
    if (!dirty) return;
    if (!checkDone && !IsUpdateAllowedFor(table, record, false)) return;
    if (table != mLeft) return;
    if (record == 0) {
        auto* owner = dynamic_cast<Table*>(table);
        record = owner ? owner->get_RecID() : 0;
        if (record == 0) return;
    } else if (!TableHasRecord(mLeft, record)) {
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, Decimal(record).c_str(), NameOf(mLeft));
    }
    // A key without children needs no action, whatever OnUpdate.
    const std::vector<REC_ID> linked = IdsOf(FindByStoredValues(record, mKeys, mPtrs));
    if (linked.empty()) return;
    std::vector<smart_ptr<I_Value>> values;
    switch (mOnUpdate) {
        case kOnUpdate_SetNull:
            values = NullPointers();
            break;
        case kOnUpdate_Cascade: {
            bool anyNull = false;
            for (Field_Imp* key : mKeys) {
                values.push_back(ValueAt(key, 0));
                anyNull = anyNull || values.back()->get_IsNull();
            }
            // A key with a NULL part names no key record: the children point nowhere.
            if (anyNull) values = NullPointers();
            break;
        }
        case kOnUpdate_Default:
            for (Field_Imp* ptr : mPtrs) values.push_back(valuelink::DefaultOf(ptr, false));
            break;
        default:
            throw xConstraintError(ERR_CONSTRAINT_DEFAULT_NOT_FOUND);
    }
    WritePointers(linked, values);
}

void Link_On_Values_N::DeleteLinkedRecords(REC_ID record, I_Table* table, bool) {
    GlobalEngineLocker lock;
    if (table != mLeft) return;
    switch (mOnDelete) {
        case kOnDelete_Cascade:
            // Record by record: a set holding every record would make the table's delete-all ask
            // this link again.
            Link2Ex_Imp::DeleteRecordsOfSet(FindByStoredValues(record, mKeys, mPtrs), mRight);
            return;
        case kOnDelete_SetNull:
        case kOnDelete_Default: {
            // The children of a deleted key keep no pointer to it.
            const std::vector<REC_ID> linked = IdsOf(FindByStoredValues(record, mKeys, mPtrs));
            if (linked.empty()) return;
            std::vector<smart_ptr<I_Value>> values;
            if (mOnDelete == kOnDelete_SetNull) values = NullPointers();
            else
                for (Field_Imp* ptr : mPtrs) values.push_back(valuelink::DefaultOf(ptr, false));
            WritePointers(linked, values);
            return;
        }
        default:
            return;
    }
}

void Link_On_Values_N::DeleteAllLinkedRecords(I_Table* table, bool) {
    GlobalEngineLocker lock;
    if (table == mLeft) {
        if (mOnDelete == kOnDelete_Restrict) return;
        for (REC_ID r : IdsOf(FindAllLinked(mLeft, mRight))) DeleteLinkedRecords(r, mLeft, false);
        return;
    }
    if (table != mRight) return;
    // The table is deleting all its records: each one pointing somewhere goes through its delete.
    Link2Ex_Imp::DeleteRecordsOfSet(FindAllLinked(mRight, mLeft), mRight);
}

}  // namespace brik
