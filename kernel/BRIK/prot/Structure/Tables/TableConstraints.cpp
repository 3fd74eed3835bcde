// The table's constraints: the list sorted by kind, naming, activation against the stored records,
// drops, and the two maps between user field positions and constraint positions.
#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Schema.h"
#include "Properties/Properties.h"
#include "Services/Seams/ConstraintFactory.h"
#include "Services/Seams/FieldConstraints.h"
#include "Services/Seams/SchemaSeams.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

bool SameName(const String& a, const String& b) { return a.caseCompare(b) == 0; }

}  // namespace

smart_ptr<I_Constraint> Table::get_Constraint(const String& name) const {
    for (const smart_ptr<I_Constraint>& c : mConstraints)
        if (SameName(c->get_Name(), name)) return c;
    return nullptr;
}

smart_ptr<I_Constraint> Table::get_Constraint(u16 position) const {
    if (position == 0 || position > mConstraints.size()) return nullptr;
    return mConstraints[position - 1u];
}

smart_ptr<I_Constraint> Table::get_PrimaryKey() const {
    if (!mConstraints.empty() && mConstraints.front()->get_Kind() == 0) return mConstraints.front();
    return nullptr;
}

bool Table::get_IsConstraintNameFree(const String& name) const { return !get_Constraint(name); }

bool Table::get_FieldHasConstraints(u16 userPosition) const {
    const BitSet* set = get_FieldConstraintSet(userPosition);
    return set && !set->get_IsEmpty();
}

const BitSet* Table::get_FieldConstraintSet(u16 userPosition) const {
    if (userPosition == 0 || userPosition > mFieldConstraintSets->get_Count()) return nullptr;
    return (*mFieldConstraintSets)[userPosition - 1u];
}

const std::vector<u16>* Table::get_ConstraintFieldSet(u16 position) const {
    if (position == 0 || position > mConstraintFieldSets.size()) return nullptr;
    return &mConstraintFieldSets[position - 1u];
}

smart_ptr<I_Constraint> Table::CreateConstraint(const String& name, u32 kind, bool temporary,
                                                smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Constraint> constraint = MakeConstraint(this, name, kind, 1, temporary, std::move(properties));
    if (constraint) {
        ActivateConstraint(constraint.get());
        mStatistics.Increment(1);
    }
    return constraint;
}

void Table::AddConstraint(I_Constraint* constraint) {
    if (!constraint) return;
    smart_ptr<I_Constraint> pk = get_PrimaryKey();
    if (pk && constraint->get_Kind() == 0)
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, mName.c_str(), constraint->get_Name().c_str(), pk->get_Name().c_str());
    if (constraint->get_Name().isEmpty()) {
        // The field part: the constraint's own fields, else every user field of the table.
        String part;
        const u16 own = constraint->get_FieldCount();
        for (u16 i = 1; i <= own; ++i) {
            if (I_Field* f = constraint->get_Field(i)) {
                if (!part.isEmpty()) part.append("_");
                part.append(f->get_Name());
            }
        }
        if (own == 0) {
            for (u16 i = 1; i <= get_FieldCount(); ++i) {
                if (!part.isEmpty()) part.append("_");
                part.append(get_Field(i)->get_Name());
            }
        }
        constraint->put_Name(MakeUniqueConstraintName(this, part, constraint->get_Kind()));
    }
    if (!get_IsConstraintNameFree(constraint->get_Name()))
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, constraint->get_Name().c_str());
    // After the last constraint of a kind not greater than its own.
    size_t at = mConstraints.size();
    while (at > 0 && mConstraints[at - 1]->get_Kind() > constraint->get_Kind()) --at;
    mConstraints.insert(mConstraints.begin() + static_cast<std::ptrdiff_t>(at), smart_ptr<I_Constraint>(constraint));
    mConstraintFieldSets.insert(mConstraintFieldSets.begin() + static_cast<std::ptrdiff_t>(at), std::vector<u16>());
    if (mConstraintMapsAlways || !get_IsLoading()) RebuildConstraintMaps();
    constraint->Attach();
}

void Table::RebuildConstraintMaps() {
    const u32 count = static_cast<u32>(mConstraints.size());
    mConstraintFieldSets.resize(count);
    for (u32 i = 0; i < mFieldConstraintSets->get_Count(); ++i) {
        BitSet* set = (*mFieldConstraintSets)[i];
        if (!set || set->get_Bits().get_MaxValue() < count) {
            mFieldConstraintSets->RemoveItemAt(i);
            mFieldConstraintSets->InsertItem(i, new BitSet(count + 15u));
        }
    }
    const u16 userFields = get_FieldCount();
    if (userFields == 0) return;
    for (BitSet* set : *mFieldConstraintSets) set->Clear();
    for (std::vector<u16>& fields : mConstraintFieldSets) fields.clear();
    for (u16 i = 1; i <= userFields && i <= mFieldConstraintSets->get_Count(); ++i) {
        I_Field* field = get_Field(i).get();
        for (u32 j = 1; j <= count; ++j) {
            if (!mConstraints[j - 1]->get_IsOnField(field)) continue;
            (*mFieldConstraintSets)[i - 1u]->Append(j);
            mConstraintFieldSets[j - 1].push_back(i);
        }
    }
}

void Table::ActivateConstraint(I_Constraint* constraint) {
    if (!constraint || !mDatabase || !mDatabase->get_IsOpen()) return;
    if (!constraint->get_IsTemporary()) CheckNotReadOnly();
    if (!get_IsLoading()) {
        try {
            constraint->Apply();
        } catch (xConstraintError&) {
            auto it = std::find_if(mConstraints.begin(), mConstraints.end(),
                                   [&](const smart_ptr<I_Constraint>& c) { return c.get() == constraint; });
            if (it != mConstraints.end()) RemoveConstraintAt(static_cast<u16>(it - mConstraints.begin() + 1));
            throw;
        }
    }
    if (constraint->get_IsTemporary() || !mStoreNewConstraints) {
        CountSchemaChange();
        return;
    }
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(constraint, iid::I_SchemaStorable);
    if (!storable) return;
    if (constraint->get_Kind() != 3) storable->put_ParentStorable(this);
    storable->Store(true, false);
}

void Table::RemoveConstraintAt(u16 position) {
    mConstraints.erase(mConstraints.begin() + (position - 1));
    if (position <= mConstraintFieldSets.size()) mConstraintFieldSets.erase(mConstraintFieldSets.begin() + (position - 1));
    RebuildConstraintMaps();
}

void Table::DropConstraint(const String& name) {
    smart_ptr<I_Constraint> c = get_Constraint(name);
    if (!c) throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, mName.c_str(), name.c_str());
    DropConstraint(c.get());
}

void Table::DropConstraint(I_Constraint* constraint) {
    if (!constraint) return;
    auto it = std::find_if(mConstraints.begin(), mConstraints.end(),
                           [&](const smart_ptr<I_Constraint>& c) { return c.get() == constraint; });
    if (it == mConstraints.end()) throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, mName.c_str(), constraint->get_Name().c_str());
    CheckStorageOpen();
    if (!constraint->get_IsTemporary()) CheckNotReadOnly();
    // The list holds the last reference but one: keep the constraint alive through its own drop.
    smart_ptr<I_Constraint> keep(constraint);
    constraint->Remove();
    it = std::find_if(mConstraints.begin(), mConstraints.end(),
                      [&](const smart_ptr<I_Constraint>& c) { return c.get() == constraint; });
    if (it != mConstraints.end()) RemoveConstraintAt(static_cast<u16>(it - mConstraints.begin() + 1));
    if (I_Schema* schema = SchemaOwner()) {
        auto* storable = QueryInterfaceAs<I_SchemaStorable>(constraint, iid::I_SchemaStorable);
        if (constraint->get_IsTemporary() || constraint->get_Kind() == 3 || !storable) schema->AddChange();
        else schema->RemoveItem(storable);
    }
    if (I_Link* link = constraint->get_Link()) {
        if (mDatabase) mDatabase->DropLink(link);
    }
    mStatistics.Increment(4);
}

smart_ptr<I_Constraint> Table::LoadConstraint(u32 rowId, const String& name) {
    I_Schema* schema = SchemaOwner();
    if (!schema) return nullptr;
    bool found = false;
    const u32 kind = schema->GetIntProperty(rowId, 148, &found);
    const i32 level = static_cast<i32>(schema->GetIntProperty(rowId, 149, &found));
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (kind == kConstraintCheck) {
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(schema->GetStringProperty(rowId, 150, &found))));
    } else if (kind == kConstraintForeignKey) {
        return nullptr;
    } else if (kind < kConstraintForeignKey || kind == kConstraintIndex) {
        smart_ptr<I_Field> field(FindFieldByID(static_cast<u16>(schema->GetIntProperty(rowId, 151, &found))));
        if (!field) return nullptr;
        if (kind == kConstraintPrimaryKey) properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(field)));
        else if (kind == kConstraintUnique) properties->Add(smart_ptr<I_Property>(new Prop_Unique(field)));
        else properties->Add(smart_ptr<I_Property>(new Prop_Indexed(field)));
    }
    return MakeConstraint(this, name, kind, level, get_IsTemporary(), smart_ptr<I_PropertyContainer>(properties.get()));
}

REC_ID Table::FindConstraintConflict() {
    for (const smart_ptr<I_Constraint>& c : mConstraints)
        if (const REC_ID r = c->FindConflict()) return r;
    return 0;
}

smart_ptr<BitSet> Table::get_AffectedConstraints(const I_Set* fieldPositions) const {
    if (!fieldPositions) return nullptr;
    smart_ptr<BitSet> result(new BitSet(static_cast<u32>(mConstraints.size()) + 1u));
    smart_ptr<I_SetIterator> it = fieldPositions->MakeNewIterator();
    for (REC_ID i = it->FirstItem(); i != 0; i = it->NextItem()) {
        const BitSet* set = get_FieldConstraintSet(static_cast<u16>(i));
        if (!set) continue;
        smart_ptr<I_SetIterator> bits = set->MakeNewIterator();
        for (REC_ID j = bits->FirstItem(); j != 0; j = bits->NextItem())
            if (j <= mConstraints.size()) result->Append(j);
    }
    return result->get_IsEmpty() ? nullptr : result;
}

smart_ptr<BitSet> Table::get_ConstraintFields(const I_Set* constraintPositions) const {
    if (!constraintPositions || constraintPositions->get_IsEmpty()) return nullptr;
    smart_ptr<BitSet> result(new BitSet(static_cast<u32>(get_FieldCount()) + 1u));
    smart_ptr<I_SetIterator> it = constraintPositions->MakeNewIterator();
    for (REC_ID j = it->FirstItem(); j != 0; j = it->NextItem())
        if (const std::vector<u16>* fields = get_ConstraintFieldSet(static_cast<u16>(j)))
            for (u16 i : *fields) result->Append(i);
    return result;
}

void Table::CheckDeletion(REC_ID r) {
    for (const smart_ptr<I_Constraint>& c : mConstraints) c->CheckBeforeDelete(r);
    const REC_ID record = r != 0 ? r : get_RecID();
    // The links of the table's own link list.
    for (u16 i = 1; i <= get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = get_Link(i);
        if (link && !link->IsDeletionAllowedFor(this, record, false))
            throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());
    }
}

namespace {

smart_ptr<I_Unknown> HookAdd(I_Table* table, const String& name, u32 kind, i32, bool temporary,
                             smart_ptr<I_PropertyContainer> properties) {
    auto* t = dynamic_cast<Table*>(table);
    if (!t) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Constraint factory");
    smart_ptr<I_Constraint> c = t->CreateConstraint(name, kind, temporary, std::move(properties));
    return smart_ptr<I_Unknown>(c.get());
}

smart_ptr<I_Unknown> HookFind(I_Table* table, I_Field* field, u32 kind) {
    auto* t = dynamic_cast<Table*>(table);
    if (!t) return nullptr;
    for (u16 i = 1; i <= t->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = t->get_Constraint(i);
        if (c->get_Kind() == kind && !c->get_IsCompound() && c->get_FieldCount() == 1 && c->get_Field(1) == field)
            return smart_ptr<I_Unknown>(c.get());
    }
    return nullptr;
}

void HookRemove(I_Table* table, I_Unknown* constraint) {
    auto* t = dynamic_cast<Table*>(table);
    auto* c = QueryInterfaceAs<I_Constraint>(constraint, iid::I_Constraint);
    if (t && c) t->DropConstraint(c);
}

bool HookNameTaken(I_Table* table, const String& name) {
    auto* t = dynamic_cast<Table*>(table);
    return t && !t->get_IsConstraintNameFree(name);
}

PrimaryKeyInfo ReadTablePrimaryKey(I_Table* table) {
    PrimaryKeyInfo info;
    auto* t = dynamic_cast<Table*>(table);
    smart_ptr<I_Constraint> pk = t ? t->get_PrimaryKey() : nullptr;
    if (!pk) return info;
    info.exists = true;
    info.name = pk->get_Name();
    for (u16 i = 1; i <= pk->get_FieldCount(); ++i) info.fields.push_back(pk->get_Field(i));
    return info;
}

}  // namespace

void InstallTableConstraintHooks() {
    static const FieldConstraintHooks hooks{&HookAdd, &HookFind, &HookRemove, &HookNameTaken};
    SetFieldConstraintHooks(&hooks);
    SetPrimaryKeyReader(&ReadTablePrimaryKey);
}

}  // namespace brik
