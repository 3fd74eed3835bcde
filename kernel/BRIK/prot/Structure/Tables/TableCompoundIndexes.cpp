// The table's compound indexes: each made together with a unique or index constraint of its name,
// kept in a list whose positions are also the numbers of their files (kind 17).
#include "Exceptions/Exceptions.h"
#include "Files/I_File.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Schema.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/SchemaStorable_Index.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Compound/Value_Compound.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Interfaces/I_File_Embedded.h"

namespace brik {

namespace {

SchemaStorable_Index* IndexStorableOf(Index_Imp* index) {
    return index ? dynamic_cast<SchemaStorable_Index*>(index->get_Attachment().get()) : nullptr;
}

}  // namespace

u32 Table::get_CompoundIndexCount() const { return static_cast<u32>(mCompoundIndexes.size()); }

I_Storage* Table::get_CompoundIndex(u32 index) const { return static_cast<I_Index*>(get_Index(index)); }

void Table::CloseCompoundIndexes() {
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes)
        if (index->get_IsOpen()) index->Close();
}

Index_Imp* Table::get_Index(u32 position) const {
    if (position == 0 || position > mCompoundIndexes.size()) return nullptr;
    return mCompoundIndexes[position - 1u].get();
}

void Table::CheckConstraintName(const String& name) const {
    if (name.isEmpty() || !get_IsConstraintNameFree(name))
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

smart_ptr<Index_Imp> Table::MakeCompoundIndex(const String& name, const std::vector<I_Field*>& fields, bool unique,
                                                   u32 number, bool temporary) {
    smart_ptr<I_File> file = mStorage->MakeFile(kFileKindCompoundIndex, static_cast<u16>(number), kTableStorage_Default,
                                                true, temporary);
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Compound index file");
    smart_ptr<ValueParts> parts(new ValueParts());
    std::vector<I_FieldEx*> keyFields;
    for (I_Field* f : fields) {
        auto* ex = dynamic_cast<I_FieldEx*>(f);
        if (!ex || !f->get_Value()) throw xInternalError(ERR_INTERNAL_ERROR);
        smart_ptr<I_Value> part = f->get_Value()->Clone(false);
        parts->AddItem(part.get());
        keyFields.push_back(ex);
    }
    smart_ptr<I_Value> key(CreateValueCompound(parts));
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    // Keys of fixed length go to the plain kinds; variable ones to the compound pages.
    if (compound && compound->get_IsVariableLength())
        return smart_ptr<Index_Imp>(new Index_Compound(key.get(), keyFields, file, number, name, unique));
    if (unique) return smart_ptr<Index_Imp>(new Index_Unique(key.get(), keyFields, file, number, name));
    return smart_ptr<Index_Imp>(new Index_NotUnique(key.get(), keyFields, file, number, name));
}

void Table::AppendCompoundIndex(smart_ptr<Index_Imp> index) {
    mCompoundIndexes.push_back(std::move(index));
    RemakeTouchedSet();
}

void Table::RemakeTouchedSet() {
    if (mCompoundIndexes.empty()) mTouchedCompoundIndexes = nullptr;
    else mTouchedCompoundIndexes = smart_ptr<BitSet>(new BitSet(static_cast<u32>(mCompoundIndexes.size())));
}

void Table::ClearTouchedCompoundIndexes() {
    if (mTouchedCompoundIndexes) mTouchedCompoundIndexes->Clear();
}

Index_Imp* Table::CreateIndex(const String& name, const std::vector<I_Field*>& fields, bool unique) {
    if (!mStorage || !mStorage->get_IsOpen()) {
        const String db = mDatabase ? mDatabase->get_Name() : String();
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, db.c_str());
    }
    if (!name.isEmpty()) CheckConstraintName(name);
    const u32 number = static_cast<u32>(mCompoundIndexes.size()) + 1u;
    smart_ptr<Index_Imp> index = MakeCompoundIndex(name, fields, unique, number, get_IsTemporary());
    index->Create();
    smart_ptr<SchemaStorable_Index> storable(new SchemaStorable_Index(this, index.get()));
    index->put_Attachment(smart_ptr<I_Unknown>(static_cast<I_SchemaStorable*>(storable.get())));
    if (mDatabase) mDatabase->RegisterIndex(static_cast<I_Index*>(index.get()));
    AppendCompoundIndex(index);
    // The constraint of the same name over this index; its activation fills the index.
    smart_ptr<I_Constraint> constraint(
        unique ? static_cast<Constraint_Compound*>(new Constraint_Unique_Compound(name, get_IsTemporary(), this, index.get()))
               : static_cast<Constraint_Compound*>(new Constraint_Index_Compound(name, get_IsTemporary(), this, index.get())));
    try {
        AddConstraint(constraint.get());
    } catch (...) {
        RemoveIndex(index.get());
        throw;
    }
    ActivateConstraint(constraint.get());
    mStatistics.Increment(1);
    if (SchemaOwner() && !get_IsLoading()) {
        if (get_IsTemporary()) CountSchemaChange();
        else storable->Store(true, false);
    }
    return index.get();
}

void Table::DropIndex(Index_Imp* index) {
    for (const smart_ptr<Index_Imp>& i : mCompoundIndexes)
        if (i.get() == index) {
            smart_ptr<I_Constraint> c = get_Constraint(index->get_Name());
            if (c) DropConstraint(c.get());
            else RemoveIndex(index);
            return;
        }
}

void Table::RenumberCompoundIndexFiles(u32 from) {
    for (u32 position = from; position <= mCompoundIndexes.size(); ++position) {
        Index_Imp* index = mCompoundIndexes[position - 1u].get();
        smart_ptr<I_File> file = index->get_FileStorage();
        auto* embedded = QueryInterfaceAs<I_File_Embedded>(file.get(), iid::I_File_Embedded);
        if (!embedded) continue;
        const bool wasOpen = index->get_IsOpen();
        if (wasOpen) index->Close();
        embedded->Rename(MakeStorageFileName(mID, kFileKindCompoundIndex, static_cast<u16>(position)));
        if (wasOpen) index->Open();
        if (SchemaStorable_Index* storable = IndexStorableOf(index); storable && !get_IsTemporary()) storable->StorePosition();
    }
}

void Table::RemoveIndex(Index_Imp* index) {
    for (size_t i = 0; i < mCompoundIndexes.size(); ++i) {
        if (mCompoundIndexes[i].get() != index) continue;
        smart_ptr<Index_Imp> keep = mCompoundIndexes[i];
        if (keep->get_IsOpen()) keep->Close();
        keep->ThrowOut();
        SchemaStorable_Index* storable = IndexStorableOf(keep.get());
        I_Schema* schema = SchemaOwner();
        if (storable) {
            if (schema && storable->get_ItemID() != 0 && !get_IsTemporary()) schema->RemoveItem(storable);
            else if (schema && get_IsTemporary()) CountSchemaChange();
            storable->Detach();
        }
        if (mDatabase) mDatabase->UnregisterIndex(static_cast<I_Index*>(keep.get()));
        mCompoundIndexes.erase(mCompoundIndexes.begin() + static_cast<std::ptrdiff_t>(i));
        RemakeTouchedSet();
        // The later indexes move up one position: their files follow, so numbers never collide.
        RenumberCompoundIndexFiles(static_cast<u32>(i) + 1u);
        return;
    }
}

void Table::DropAllCompoundIndexes() {
    while (!mCompoundIndexes.empty()) {
        smart_ptr<Index_Imp> index = mCompoundIndexes.front();
        if (index->get_IsOpen()) index->Close();
        for (size_t j = 0; j < mConstraints.size(); ++j)
            if (mConstraints[j]->get_Index() == index.get()) {
                RemoveConstraintAt(static_cast<u16>(j + 1));
                break;
            }
        if (SchemaStorable_Index* storable = IndexStorableOf(index.get())) storable->Detach();
        if (mDatabase) mDatabase->UnregisterIndex(static_cast<I_Index*>(index.get()));
        mCompoundIndexes.erase(mCompoundIndexes.begin());
    }
    RemakeTouchedSet();
}

void Table::ReindexCompoundIndexes() {
    const size_t n = mCompoundIndexes.size();
    for (size_t i = 0; i < n && !mCompoundIndexes.empty(); ++i) ReindexCompoundIndex(mCompoundIndexes.front().get());
}

void Table::ReindexCompoundIndex(Index_Imp* index) {
    bool listed = false;
    for (const smart_ptr<Index_Imp>& i : mCompoundIndexes) listed = listed || i.get() == index;
    if (!listed) return;
    const String name = index->get_Name();
    const bool unique = index->get_IsUnique();
    std::vector<I_Field*> fields;
    for (u16 i = 1; i <= index->get_FieldCount(); ++i) fields.push_back(index->get_Field(i));
    for (I_Field* f : fields) {
        auto* imp = dynamic_cast<Field_Imp*>(f);
        if (imp && !imp->get_IsKeyReady()) {
            DropCompoundIndexFiles();
            if (gWarningsMode.get() != 0) {
                String detail = mName;
                detail.append(".");
                detail.append(name);
                LogWarning("Can not reindex compound index - no valid key provided for some root-encrypted object(s).",
                           detail.c_str());
            }
            return;
        }
    }
    DropIndex(index);
    CreateIndex(name, fields, unique);
}

void Table::DropCompoundIndexFiles() {
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes) DropCompoundIndexFile(index.get());
}

void Table::DropCompoundIndexFile(Index_Imp* index) {
    if (!index) return;
    if (index->get_IsOpen()) index->Close();
    index->ThrowOut();
    SchemaStorable_Index* storable = IndexStorableOf(index);
    if (I_Schema* schema = SchemaOwner(); storable && schema && storable->get_ItemID() != 0) {
        schema->RemoveItem(storable);
        storable->put_ItemID(0);
    }
}

Index_Imp* Table::FindIndexForFields(I_Field* field) const {
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes)
        if (index->get_FieldCount() > 0 && static_cast<I_Field*>(index->get_Field(1)) == field) return index.get();
    return nullptr;
}

Index_Imp* Table::LoadCompoundIndex(const String& name, bool unique, const String& fieldNames) {
    if (!mStorage || !mStorage->get_IsOpen()) {
        const String db = mDatabase ? mDatabase->get_Name() : String();
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, db.c_str());
    }
    // "a,b," as stored: the empty piece after the last "," is no field.
    std::vector<I_Field*> fields;
    const char16_t* text = fieldNames.c_str();
    const i32 length = fieldNames.length();
    i32 start = 0;
    for (i32 i = 0; i <= length; ++i) {
        if (i < length && text[i] != u',') continue;
        if (i > start) {
            I_Field* f = FindFieldByName(String(text + start, text + i));
            if (!f) throw xInternalError(ERR_INTERNAL_ERROR);
            fields.push_back(f);
        }
        start = i + 1;
    }
    const u32 number = static_cast<u32>(mCompoundIndexes.size()) + 1u;
    smart_ptr<Index_Imp> index = MakeCompoundIndex(name, fields, unique, number, false);
    try {
        index->Open();
    } catch (xException&) {
        index->Create();
    }
    smart_ptr<SchemaStorable_Index> storable(new SchemaStorable_Index(this, index.get()));
    index->put_Attachment(smart_ptr<I_Unknown>(static_cast<I_SchemaStorable*>(storable.get())));
    if (mDatabase) mDatabase->RegisterIndex(static_cast<I_Index*>(index.get()));
    AppendCompoundIndex(index);
    smart_ptr<I_Constraint> constraint(
        unique ? static_cast<Constraint_Compound*>(new Constraint_Unique_Compound(name, false, this, index.get()))
               : static_cast<Constraint_Compound*>(new Constraint_Index_Compound(name, false, this, index.get())));
    AddConstraint(constraint.get());
    ActivateConstraint(constraint.get());
    mStatistics.Increment(1);
    return index.get();
}

}  // namespace brik
