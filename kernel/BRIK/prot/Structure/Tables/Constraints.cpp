#include "Structure/Tables/Constraints.h"

#include <algorithm>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Method.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/WideStrings/WideStrings.h"
#include "Interfaces/I_ENode.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {

constexpr i32 kConstraintPropName = 147;
constexpr i32 kPropKind = 148;
constexpr i32 kPropLevel = 149;
constexpr i32 kPropExpression = 150;
constexpr i32 kPropFieldID = 151;
// Storage flag bits: nullable, indexed, unique.
constexpr u16 kStorageNullable = 0x01;
constexpr u16 kStorageIndexedUnique = 0x06;

const char16_t* Text(const String& s) { return s.c_str() ? s.c_str() : u""; }

String TableNameOf(const I_Table* table) { return table ? table->get_Name() : String(); }

Table* ConstraintTableOf(I_Table* table) { return dynamic_cast<Table*>(table); }

// Every live record of the table, in order.
std::vector<REC_ID> AllRecords(I_Table* table) {
    std::vector<REC_ID> ids;
    Table* t = ConstraintTableOf(table);
    smart_ptr<I_Set> all = t ? t->SelectAllRecords() : nullptr;
    if (!all) return ids;
    smart_ptr<I_SetIterator> it = all->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    return ids;
}

// A calculated key field gets its value from the fields now in the buffer before a check reads it,
// so a key is never checked with the value of an earlier record. For record r, the fields its
// formula reads that the caller did not change are loaded from r first (RecID and OID included).
void RecomputeCalculated(I_Field* field, REC_ID r) {
    auto* f = dynamic_cast<Field_Imp*>(field);
    I_Method* method = f && f->get_IsMethod() ? f->get_Method() : nullptr;
    if (!method) return;
    if (r != 0) {
        Table* t = ConstraintTableOf(f->get_Table());
        std::vector<smart_ptr<I_Field>> read;
        if (t) {
            for (const char* system : {"RecID", "OID"})
                if (smart_ptr<I_Field> g = t->get_Field(String(system))) read.push_back(g);
            for (u16 i = 1; i <= t->get_FieldCount(); ++i) read.push_back(t->get_Field(i));
        }
        for (const smart_ptr<I_Field>& g : read) {
            auto* other = dynamic_cast<Field_Imp*>(g.get());
            if (!other || other == f || other->get_IsDirty() || !method->UsesField(g)) continue;
            other->ReadValue(r, other->get_ValuePtr());
        }
    }
    method->CalcValue(0, f->get_ValuePtr());
}

}  // namespace

// ---------------------------------------------------------------- base

Constraint_Imp::Constraint_Imp(String name, i32 level, bool temporary)
    : I_SchemaStorable_Impl(nullptr, schema_kind::kConstraint),
      mName(std::move(name)),
      mTemporary(temporary),
      mLevel(level) {}

Constraint_Imp::~Constraint_Imp() = default;

void Constraint_Imp::put_Name(const String& name) {
    const SchemaStorageState state = get_StorageState();
    if (state.CanWrite && !mTemporary && state.schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    mName = name;
    if (!state.CanWrite) return;
    if (mTemporary) state.schema->AddChange();
    else state.schema->PutStringProperty(this, kConstraintPropName, mName, true);
}

void Constraint_Imp::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (mTemporary) {
        schema->AddChange();
        return;
    }
    schema->PutStringProperty(this, kConstraintPropName, mName, true);
    schema->PutIntProperty(this, kPropLevel, mLevel, true);
    schema->PutIntProperty(this, kPropKind, static_cast<i32>(get_Kind()), true);
}

bool Constraint_Imp::Diagnose(I_OStream* stream, i32 level, Node_Explain* explain) {
    if (level != 4 || !stream) return true;
    smart_ptr<Node_Explain> step = StartStep(explain, String("Conatraint"), mName);
    {
        String title("Constraint: ");
        title.append(mName);
        DiagnoseSection section(stream, 4, 3, title);
        for (u16 i = 1; i <= get_FieldCount(); ++i) {
            String node;
            const String sentence = NonDeterministicFieldSentence(get_Field(i), mName, &node);
            if (sentence.isEmpty()) continue;
            String text("\t WARNING: ");
            text.append(sentence);
            if (!node.isEmpty()) {
                text.append("\t See node: ");
                text.append(node);
                text.append("\n");
            }
            stream->put(text.c_str(), -1);
        }
    }
    if (step) {
        step->mEndTime = ExplainNow();
        step->mAction = String("Diagnose");
    }
    return true;
}

String Constraint_Imp::KeyTableName() const { return TableNameOf(get_KeyTable()); }

// ---------------------------------------------------------------- one field, several fields

Constraint_Imp_1::Constraint_Imp_1(String name, i32 level, bool temporary, I_Field* field)
    : Constraint_Imp(std::move(name), level, temporary), mField(field) {}

I_Field* Constraint_Imp_1::get_Field(u16 position) const { return position == 1 ? mField.get() : nullptr; }

void Constraint_Imp_1::put_Field(u16 position, I_Field* field) {
    if (position == 1) mField = smart_ptr<I_Field>(field);
}

I_Index* Constraint_Imp_1::get_Index() const {
    auto* storage = mField ? dynamic_cast<FldStorage*>(mField->get_FldStorage()) : nullptr;
    return storage ? storage->get_Index() : nullptr;
}

I_Table* Constraint_Imp_1::get_KeyTable() const { return mField ? mField->get_Table() : nullptr; }

Field_Imp* Constraint_Imp_1::FieldImp() const { return dynamic_cast<Field_Imp*>(mField.get()); }

void Constraint_Imp_1::SaveSchemaItem() {
    Constraint_Imp::SaveSchemaItem();
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mTemporary || !mField) return;
    schema->PutIntProperty(this, kPropFieldID, static_cast<i32>(mField->get_ID()), true);
}

Constraint_Imp_N::Constraint_Imp_N(String name, i32 level, bool temporary, std::vector<I_Field*> fields)
    : Constraint_Imp(std::move(name), level, temporary) {
    for (I_Field* f : fields) {
        mFields.emplace_back(f);
        WarnNonDeterministicField(f, mName);
    }
}

I_Field* Constraint_Imp_N::get_Field(u16 position) const {
    return position >= 1 && position <= mFields.size() ? mFields[position - 1u].get() : nullptr;
}

void Constraint_Imp_N::put_Field(u16 position, I_Field* field) {
    if (position >= 1 && position <= mFields.size()) mFields[position - 1u] = smart_ptr<I_Field>(field);
}

bool Constraint_Imp_N::get_IsOnField(const I_Field* field) const {
    return field && std::any_of(mFields.begin(), mFields.end(), [&](const smart_ptr<I_Field>& f) { return f.get() == field; });
}

I_Table* Constraint_Imp_N::get_KeyTable() const { return mFields.empty() ? nullptr : mFields[0]->get_Table(); }

// ---------------------------------------------------------------- dependent links

void DependableFromLink::AddDependentLink(I_Link* link) {
    if (link) mLinks.emplace_back(link);
}

void DependableFromLink::RemoveDependentLink(I_Link* link) {
    auto it = std::find_if(mLinks.begin(), mLinks.end(), [&](const smart_ptr<I_Link>& l) { return l.get() == link; });
    if (it != mLinks.end()) mLinks.erase(it);
    if (mLinks.empty()) mLinks.shrink_to_fit();
}

REC_ID DependableFromLink::RecordOrCurrent(REC_ID r) const {
    if (r != 0) return r;
    Table* t = ConstraintTableOf(mKeyTable);
    return t ? t->get_RecID() : 0;
}

void DependableFromLink::CheckDependentsAllowUpdate(REC_ID r) const {
    for (const smart_ptr<I_Link>& link : mLinks)
        if (!link->IsUpdateAllowedFor(mKeyTable, r, false))
            throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Text(TableNameOf(mKeyTable)),
                                   Text(link->get_LinkName()));
}

void DependableFromLink::CheckDependentsAllowDeletion(REC_ID r) const {
    const REC_ID record = RecordOrCurrent(r);
    for (const smart_ptr<I_Link>& link : mLinks)
        if (!link->IsDeletionAllowedFor(mKeyTable, record, false))
            throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Text(TableNameOf(mKeyTable)),
                                   Text(link->get_LinkName()));
}

void DependableFromLink::CheckNoDependents(const String& constraintName) const {
    if (mLinks.empty()) return;
    String names;
    for (size_t i = 0; i < mLinks.size(); ++i) {
        if (i > 0) names.append(", ");
        names.append(mLinks[i]->get_LinkName());
    }
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, Text(constraintName),
                           Text(TableNameOf(mKeyTable)), Text(names));
}

void DependableFromLink::UpdateDependents(REC_ID r) const {
    for (const smart_ptr<I_Link>& link : mLinks) link->UpdateLinkedRecords(r, mKeyTable, true);
}

void DependableFromLink::DeleteDependents(REC_ID r) const {
    const REC_ID record = RecordOrCurrent(r);
    for (const smart_ptr<I_Link>& link : mLinks) link->DeleteLinkedRecords(record, mKeyTable, true);
}

// ---------------------------------------------------------------- primary key and unique

Constraint_Key_1::Constraint_Key_1(String name, i32 level, bool temporary, I_Field* field, bool primary)
    : Constraint_Imp_1(std::move(name), level, temporary, field),
      DependableFromLink(field ? field->get_Table() : nullptr),
      mPrimary(primary) {}

void Constraint_Key_1::ThrowViolation() const {
    if (mPrimary)
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, Text(KeyTableName()), Text(mName));
    String object = KeyTableName();
    object.append(".");
    object.append(mField->get_Name());
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, Text(object), Text(mName));
}

void Constraint_Key_1::CheckBeforeInsert() {
    Field_Imp* f = FieldImp();
    if (!mEnabled || !f || f->get_Identity()) return;
    RecomputeCalculated(f, 0);
    smart_ptr<I_Value> value = f->get_Value();
    const bool isNull = !value || value->get_IsNull();
    if (isNull) {
        if (mPrimary) ThrowViolation();
        return;
    }
    if (f->ValueExists(value, nullptr, nullptr, 0)) ThrowViolation();
}

void Constraint_Key_1::CheckBeforeUpdate(REC_ID r) {
    Field_Imp* f = FieldImp();
    if (!f) return;
    RecomputeCalculated(f, r);
    smart_ptr<I_Value> value = f->get_Value();
    const bool isNull = !value || value->get_IsNull();
    if (!mPrimary && isNull) {
        CheckDependentsAllowUpdate(r);
        return;
    }
    smart_ptr<I_RowSet> holders = f->FindValueAsArraySet(value, nullptr, 0, 0);
    if (holders && !holders->get_IsEmpty()) {
        smart_ptr<I_SetIterator> it = holders->MakeNewIterator();
        if (it->FirstItem() != r) ThrowViolation();
        return;
    }
    CheckDependentsAllowUpdate(r);
}

void Constraint_Key_1::CheckBeforeBulkUpdate(I_Set* records) {
    if (!records || records->get_IsEmpty()) return;
    Field_Imp* f = FieldImp();
    if (!mPrimary && f && !f->get_IsMethod()) {
        smart_ptr<I_Value> value = f->get_Value();
        if (!value || value->get_IsNull()) return;
    }
    if (records->get_Count() == 1) {
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        CheckBeforeUpdate(it->FirstItem());
        return;
    }
    ThrowViolation();
}

REC_ID Constraint_Key_1::FindConflict() {
    Field_Imp* f = FieldImp();
    if (!mEnabled || !f || f->get_Identity()) return 0;
    RecomputeCalculated(f, 0);
    smart_ptr<I_Value> value = f->get_Value();
    const bool isNull = !value || value->get_IsNull();
    if (isNull && !mPrimary) return 0;
    if (!isNull && !f->ValueExists(value, nullptr, nullptr, 0)) return 0;
    return f->FindSingleValue(value, nullptr, 0);
}

void Constraint_Key_1::put_IsEnabled(bool enabled) {
    Field_Imp* f = FieldImp();
    if (f) {
        if (enabled) f->Reindex();
        else if (I_FldStorage* storage = f->get_FldStorage()) storage->DropIndex();
    }
    mEnabled = enabled;
}

bool Constraint_Key_1::OtherKeyOnField() const {
    Table* t = ConstraintTableOf(get_KeyTable());
    if (!t) return false;
    const u32 otherKind = mPrimary ? 1u : 0u;
    for (u16 i = 1; i <= t->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = t->get_Constraint(i);
        if (c.get() != this && c->get_Kind() == otherKind && !c->get_IsCompound() && c->get_IsOnField(mField.get()))
            return true;
    }
    return false;
}

void Constraint_Key_1::Remove() {
    CheckNoDependents(mName);
    Field_Imp* f = FieldImp();
    if (f && !OtherKeyOnField()) f->SetUniqueFlag(false);
}

void Constraint_PrimaryKey_1::Apply() {
    Field_Imp* f = FieldImp();
    if (!f) return;
    // Sorted copies of the stored values: a NULL or two equal neighbours refuse.
    std::vector<smart_ptr<I_Value>> values;
    for (REC_ID r : AllRecords(get_KeyTable())) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        f->ReadValue(r, v.get());
        if (v->get_IsNull()) ThrowViolation();
        values.push_back(v);
    }
    std::sort(values.begin(), values.end(),
              [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) { return a->Compare(*b) < 0; });
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i - 1]->Compare(*values[i]) == 0) ThrowViolation();
    f->put_Nullable(false);
    f->SetUniqueFlag(true);
}

void Constraint_PrimaryKey_1::Attach() {
    Field_Imp* f = FieldImp();
    if (!f || f->get_Identity()) return;
    I_FldStorage* storage = f->get_FldStorage();
    if (f->get_IsLoading()) {
        if (storage) storage->ClearFlags(kStorageNullable);
    } else if (f->get_Nullable()) {
        f->put_Nullable(false);
    }
    if (storage) storage->SetFlags(kStorageIndexedUnique);
}

void Constraint_Unique::Apply() {
    Field_Imp* f = FieldImp();
    if (!f) return;
    try {
        f->SetUniqueFlag(true);
    } catch (...) {
        if (auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage())) {
            if (storage->get_Index()) storage->DropIndex();
            storage->ClearFlags(0x04);
        }
        ThrowViolation();
    }
}

void Constraint_Unique::Attach() {
    Field_Imp* f = FieldImp();
    if (!f || f->get_Identity()) return;
    if (I_FldStorage* storage = f->get_FldStorage()) storage->SetFlags(kStorageIndexedUnique);
}

// ---------------------------------------------------------------- index

void Constraint_Index::Apply() {
    if (mField) FieldImp()->SetIndexedFlag(true);
}

void Constraint_Index::Remove() {
    if (mField) FieldImp()->SetIndexedFlag(false);
}

// ---------------------------------------------------------------- check

u32 CheckConsumer::AddRef() const { return mOwner->AddRef(); }

u32 CheckConsumer::Release() const { return mOwner->Release(); }

void* CheckConsumer::QueryInterface(u32 id) const {
    if (id == iid::I_Consumer) return const_cast<I_Consumer*>(static_cast<const I_Consumer*>(this));
    return mOwner->QueryInterface(id);
}

String CheckConsumer::get_Description() const {
    String text("constraint '");
    text.append(mOwner->get_Name());
    text.append("'");
    return text;
}

Constraint_Check_Imp::Constraint_Check_Imp(Constraint_Imp* owner, smart_ptr<I_ENode> expression, String text)
    : mExpression(std::move(expression)), mText(std::move(text)), mConsumer(owner) {}

void Constraint_Check_Imp::UseFieldGoods(I_Field* field) {
    if (auto* goods = QueryInterfaceAs<I_Goods>(field, iid::I_Goods)) mConsumer.AddGoods(goods);
}

void Constraint_Check_Imp::Check(I_Table* table, const String& name, REC_ID r) const {
    if (!mExpression) return;
    const i32 result = mExpression->get_Long(r);
    if (result == 0 && !mExpression->get_IsNull())
        throw xConstraintError(ERR_CONSTRAINT_CHECK_VIOLATION, Text(TableNameOf(table)), Text(name));
}

void Constraint_Check_Imp::CheckAll(I_Table* table, const String& name) const {
    for (REC_ID r : AllRecords(table)) Check(table, name, r);
}

Constraint_Check::Constraint_Check(String name, i32 level, bool temporary, I_Field* field,
                                   smart_ptr<I_ENode> expression, String text)
    : Constraint_Imp_1(std::move(name), level, temporary, field),
      Constraint_Check_Imp(this, std::move(expression), std::move(text)) {
    UseFieldGoods(field);
}

void* Constraint_Check::QueryInterface(u32 id) const {
    if (id == iid::I_Consumer) return const_cast<I_Consumer*>(static_cast<const I_Consumer*>(&mConsumer));
    return Constraint_Imp::QueryInterface(id);
}

void Constraint_Check::SaveSchemaItem() {
    Constraint_Imp_1::SaveSchemaItem();
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && !mTemporary) schema->PutStringProperty(this, kPropExpression, mText, true);
}

Constraint_Check_N::Constraint_Check_N(String name, i32 level, bool temporary, std::vector<I_Field*> fields,
                                       smart_ptr<I_ENode> expression, String text)
    : Constraint_Imp_N(std::move(name), level, temporary, std::move(fields)),
      Constraint_Check_Imp(this, std::move(expression), std::move(text)) {
    for (const smart_ptr<I_Field>& f : mFields) UseFieldGoods(f.get());
}

void* Constraint_Check_N::QueryInterface(u32 id) const {
    if (id == iid::I_Consumer) return const_cast<I_Consumer*>(static_cast<const I_Consumer*>(&mConsumer));
    return Constraint_Imp::QueryInterface(id);
}

void Constraint_Check_N::Apply() {
    if (mFields.empty()) Check(get_KeyTable(), mName, 0);
    else CheckAll(get_KeyTable(), mName);
}

void Constraint_Check_N::SaveSchemaItem() {
    Constraint_Imp::SaveSchemaItem();
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && !mTemporary) schema->PutStringProperty(this, kPropExpression, mText, true);
}

// ---------------------------------------------------------------- foreign key

Constraint_ForeignKey::Constraint_ForeignKey(String name, i32 level, bool temporary, I_Field* field, I_Link* link,
                                             Constraint_Key_1* referencedKey)
    : Constraint_Imp_1(std::move(name), level, temporary, field),
      mLink(link),
      mReferencedKey(referencedKey),
      mKey(referencedKey) {
    I_Field* keyField = referencedKey ? referencedKey->get_Field(1) : nullptr;
    mSelfReference = keyField && field && keyField->get_Table() == field->get_Table();
}

void Constraint_ForeignKey::CheckLinkAllows() const {
    if (mLink && !mLink->IsUpdateAllowedFor(get_KeyTable(), 0, false))
        throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Text(KeyTableName()), Text(mName));
}

void Constraint_ForeignKey::Attach() {
    if (mKey) mKey->AddDependentLink(mLink.get());
}

void Constraint_ForeignKey::Remove() {
    if (mKey) mKey->RemoveDependentLink(mLink.get());
}

void Constraint_ForeignKey::SaveSchemaItem() {}

void Constraint_ForeignKey::Store(bool, bool) {
    if (!mLink) return;
    if (mLink->get_IsTemporary()) {
        if (smart_ptr<I_Schema> schema = get_Schema()) schema->AddChange();
        return;
    }
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(mLink.get(), iid::I_SchemaStorable);
    I_Table* table = get_KeyTable();
    auto* dbStorable = table ? QueryInterfaceAs<I_SchemaStorable>(table->get_Database(), iid::I_SchemaStorable) : nullptr;
    if (!storable) return;
    if (dbStorable) storable->put_ParentStorable(dbStorable);
    storable->Store(true, false);
}

// ---------------------------------------------------------------- over a compound index

Constraint_Compound::Constraint_Compound(String name, bool temporary, Table* table, Index_Imp* index,
                                         bool unique)
    : Constraint_Imp(std::move(name), 1, temporary), mTable(table), mIndex(index), mUnique(unique) {}

Constraint_Compound::~Constraint_Compound() = default;

I_Field* Constraint_Compound::get_Field(u16 position) const {
    return mIndex && position >= 1 && position <= mIndex->get_FieldCount() ? mIndex->get_Field(position) : nullptr;
}

u16 Constraint_Compound::get_FieldCount() const { return mIndex ? mIndex->get_FieldCount() : 0; }

bool Constraint_Compound::get_IsOnField(const I_Field* field) const {
    if (!mIndex || !field) return false;
    for (u16 i = 1; i <= mIndex->get_FieldCount(); ++i)
        if (static_cast<I_Field*>(mIndex->get_Field(i)) == field) return true;
    return false;
}

I_Index* Constraint_Compound::get_Index() const { return mIndex.get(); }

I_Table* Constraint_Compound::get_KeyTable() const { return mTable; }

smart_ptr<I_Value> Constraint_Compound::KeyOf(REC_ID r, bool stored) const {
    smart_ptr<I_Value> key = mIndex->get_ValueTemplate()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    for (u16 i = 1; i <= mIndex->get_FieldCount(); ++i) {
        I_FieldEx* f = mIndex->get_Field(i);
        I_Value* part = compound->get_SubValue(i);
        // A changed field gives its new value; the others keep the record's stored one. A calculated
        // field is computed again from what the record will hold.
        if (!stored && f->get_IsMethod()) {
            RecomputeCalculated(f, r);
            part->Assign(*f->get_ValuePtr());
        } else if (r == 0 || (!stored && f->get_IsDirty())) {
            part->Assign(*f->get_ValuePtr());
        } else {
            f->ReadValue(r, part);
        }
    }
    return key;
}

void Constraint_Compound::ThrowDuplicate() const {
    String object = mTable ? mTable->get_Name() : String();
    object.append(".");
    object.append(mIndex->get_Name());
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, Text(object), Text(mName));
}

namespace {

// The records whose whole key equals key.
std::vector<REC_ID> Holders(Index_Imp* index, const I_Value* key) {
    std::vector<REC_ID> ids;
    smart_ptr<I_RowSet> rows = index->FindAsArraySet(key, 0xFFFFFFFFu);
    if (!rows) return ids;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    return ids;
}

bool AnyPartNull(const I_Value* key) {
    auto* compound = static_cast<const I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    for (u32 i = 1; i <= compound->get_SubValueCount(); ++i)
        if (compound->get_SubValue(static_cast<u16>(i))->get_IsNull()) return true;
    return false;
}

}  // namespace

void Constraint_Compound::CheckBeforeInsert() {
    // An index whose file was dropped for a rebuild answers nothing until it is rebuilt.
    if (!mIndex || !mUnique || !mIndex->get_IsOpen()) return;
    (void)mIndex->get_RecordCount();
    if (!mEnabled) return;
    smart_ptr<I_Value> key = KeyOf(0, false);
    // A key with a NULL part is never a duplicate: prefix searches stop at it.
    if (AnyPartNull(key.get())) return;
    if (!Holders(mIndex.get(), key.get()).empty()) ThrowDuplicate();
}

void Constraint_Compound::CheckBeforeUpdate(REC_ID r) {
    if (!mIndex || !mUnique || !mEnabled || !mIndex->get_IsOpen()) return;
    smart_ptr<I_Value> key = KeyOf(r, false);
    if (AnyPartNull(key.get())) return;
    std::vector<REC_ID> holders = Holders(mIndex.get(), key.get());
    if (!holders.empty() && holders.front() != r) ThrowDuplicate();
}

// Each record's resulting key against the index (records outside the set) and the rest of the set.
void Constraint_Compound::CheckBeforeBulkUpdate(I_Set* records) {
    if (!mIndex || !mUnique || !mEnabled || !mIndex->get_IsOpen() || !records || records->get_IsEmpty()) return;
    std::vector<REC_ID> ids;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    std::vector<smart_ptr<I_Value>> keys;
    for (REC_ID r : ids) {
        smart_ptr<I_Value> key = KeyOf(r, false);
        if (AnyPartNull(key.get())) continue;
        for (REC_ID holder : Holders(mIndex.get(), key.get()))
            if (!records->Include(holder)) ThrowDuplicate();
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(),
              [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b) { return a->Compare(*b) < 0; });
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i - 1]->Compare(*keys[i]) == 0) ThrowDuplicate();
}

REC_ID Constraint_Compound::FindConflict() {
    if (!mIndex || !mUnique || !mEnabled || !mIndex->get_IsOpen()) return 0;
    smart_ptr<I_Value> key = KeyOf(0, false);
    if (AnyPartNull(key.get())) return 0;
    std::vector<REC_ID> holders = Holders(mIndex.get(), key.get());
    return holders.empty() ? 0 : holders.front();
}

void Constraint_Compound::Apply() {
    if (!mIndex) return;
    try {
        for (REC_ID r : AllRecords(mTable)) {
            smart_ptr<I_Value> key = KeyOf(r, true);
            mIndex->AddRecord(key.get(), r);
        }
    } catch (...) {
        if (!mUnique) throw;
        Table* table = mTable;
        smart_ptr<Index_Imp> index = mIndex;
        String object = table ? table->get_Name() : String();
        object.append(".");
        object.append(index->get_Name());
        const String name = mName;
        if (table) table->RemoveIndex(index.get());
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, Text(object), Text(name));
    }
}

void Constraint_Compound::Remove() {
    if (mTable && mIndex) mTable->RemoveIndex(mIndex.get());
}

// ---------------------------------------------------------------- determinism

String NonDeterministicFieldSentence(I_Field* field, const String& constraintName, String* node) {
    auto* f = dynamic_cast<Field_Imp*>(field);
    I_Method* method = f && f->get_IsMethod() ? f->get_Method() : nullptr;
    if (!method) return String();
    const i32 level = method->get_Level();
    if (level >= I_Method::kImmutable) return String();
    String text("Calculated field ");
    text.append(TableNameOf(f->get_Table()));
    text.append(".");
    text.append(f->get_Name());
    text.append(" should not be part of constraint ");
    text.append(constraintName);
    text.append(" because its deterministic level '");
    const char* name = GetDeterminismName(level);
    text.append(name ? name : "");
    text.append("' less than 'Immutable'\n");
    if (node) *node = method->get_Description(3);
    return text;
}

void WarnNonDeterministicField(I_Field* field, const String& constraintName) {
    if (gWarningsMode.get() == 0) return;
    String node;
    String text = NonDeterministicFieldSentence(field, constraintName, &node);
    if (text.isEmpty()) return;
    if (!node.isEmpty()) {
        text.append(". See node: ");
        text.append(node);
        text.append("\n");
    }
    LogWarning("Constraint warning", text.c_str());
}

// ---------------------------------------------------------------- naming

String MakeUniqueConstraintName(I_Table* table, const String& base, u32 kind) {
    static const char* const kPrefixes[] = {"PK_", "U_", "CK_", "FK_", "I_"};
    if (kind == 5)
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "MakeUniqueConstraintName", "inConstraint");
    String first(kind < 5 ? kPrefixes[kind] : "");
    first.append(TableNameOf(table));
    first.append("_");
    first.append(base);
    Table* t = ConstraintTableOf(table);
    if (!t) return first;
    String candidate = first;
    for (u16 n = 1; !t->get_IsConstraintNameFree(candidate) && n != 0; ++n) {
        candidate = first;
        candidate.append(std::to_string(n).c_str());
    }
    return candidate;
}

}  // namespace brik
