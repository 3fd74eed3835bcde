// One record into (or out of) every affected field index and compound index. Unique violations and
// corruption of unique indexes reach the caller; any other index failure keeps the write and drops
// that index for a later rebuild, so no index lacking the record goes on serving searches.
#include <string>

#include "Exceptions/Exceptions.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {


void Warn(const char* title, const String& place, REC_ID r, xException* error) {
    if (gWarningsMode.get() == 0) return;
    String detail(".");
    detail.append(place);
    detail.append(". RecID: ");
    detail.append(std::to_string(r).c_str());
    if (error) {
        detail.append(". Msg: ");
        detail.append(error->get_ErrorString());
    }
    LogWarning(title, detail.c_str());
}

}  // namespace

void Table::AddToFieldIndex(I_Field* field, REC_ID r, u32 mode, bool remove) {
    auto* f = dynamic_cast<Field_Imp*>(field);
    if (!f) return;
    const bool indexed = get_IndexChanges() ? f->get_Indexed() : f->get_Unique();
    if (!indexed) return;
    String place = mName;
    place.append(".");
    place.append(f->get_Name());
    try {
        if (remove) f->RemoveFromIndex(r, mode == 1);
        else f->AddToIndex(r, mode == 1);
    } catch (xException& e) {
        if (e.get_ErrorCode() == ERR_INDEX_CORRUPTED) {
            if (f->get_Unique()) {
                Warn("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", place, r, &e);
                throw;
            }
            if (I_FldStorage* storage = f->get_FldStorage()) storage->DropIndex();
            Warn("ERR_INDEX_CORRUPTED caught. Throwing the index file for future rebuild.", place, r, &e);
            return;
        }
        if (e.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
            Warn("ERR_INDEX_UNIQUE_VIOLATION caught. Check the field data to be really unique.", place, r, &e);
            throw;
        }
        // The index lacks the record now: it goes, to be made again on its next use.
        if (I_FldStorage* storage = f->get_FldStorage()) storage->DropIndex();
        Warn(remove ? "Eat throw from DeleteRecordFromIndex()" : "Eat throw from AddRecordToIndex()", place, r, &e);
    } catch (...) {
        if (I_FldStorage* storage = f->get_FldStorage()) storage->DropIndex();
        Warn(remove ? "Eat unknown throw from DeleteRecordFromIndex()" : "Eat unknown throw from AddRecordToIndex()",
             place, r, nullptr);
    }
}

void Table::AddToCompoundIndex(Index_Imp* index, REC_ID r, u32 mode, bool remove) {
    // An index whose file was dropped for a rebuild takes nothing until it is rebuilt.
    if (!index || !index->get_IsOpen()) return;
    const String& place = index->get_Name();
    try {
        smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
        auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
        for (u16 i = 1; i <= index->get_FieldCount(); ++i) {
            I_FieldEx* f = index->get_Field(i);
            if (mode == 1) f->ReadValue(r, compound->get_SubValue(i));
            else compound->get_SubValue(i)->Assign(*f->get_ValuePtr());
        }
        if (remove) index->DeleteRecord(key.get(), r);
        else index->AddRecord(key.get(), r);
    } catch (xException& e) {
        if (remove && e.get_ErrorCode() == ERR_INDEX_CORRUPTED) {
            if (index->get_IsUnique()) {
                Warn("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", place, r, &e);
                throw;
            }
            DropCompoundIndexFile(index);
            Warn("ERR_INDEX_CORRUPTED caught.", place, r, &e);
            return;
        }
        if (remove && e.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
            Warn("ERR_INDEX_UNIQUE_VIOLATION caught. Check the fields data to be really unique.", place, r, &e);
            throw;
        }
        DropCompoundIndexFile(index);
        Warn(remove ? "Eat throw from DeleteRecordFromIndex()" : "Eat throw from AddRecordToIndex()", place, r, &e);
    } catch (...) {
        DropCompoundIndexFile(index);
        Warn(remove ? "Eat unknown throw from DeleteRecordFromIndex()" : "Eat unknown throw from AddRecordToIndex()",
             place, r, nullptr);
    }
}

void Table::MarkCompoundIndexesOfField(I_Field* field) {
    if (!mTouchedCompoundIndexes) return;
    auto* ex = dynamic_cast<I_FieldEx*>(field);
    for (u32 i = 0; i < mCompoundIndexes.size(); ++i)
        if (mCompoundIndexes[i]->HasField(ex)) mTouchedCompoundIndexes->Append(i + 1);
}

namespace {

template <class Fn>
void ForEachItem(const I_Set* set, Fn&& fn) {
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID i = it->FirstItem(); i != 0; i = it->NextItem()) fn(i);
}

}  // namespace

void Table::IndexRecord(REC_ID r, const I_Set* changed, u32 mode) {
    const ArrayOfFields* fields = get_Fields();
    if (!fields) return;
    if (!mCompoundIndexes.empty()) {
        if (changed) {
            ForEachItem(changed, [&](REC_ID position) {
                I_Field* f = FindFieldByIndex(static_cast<u16>(position));
                if (!f) return;
                MarkCompoundIndexesOfField(f);
                AddToFieldIndex(f, r, mode, false);
            });
        } else {
            for (u32 i = 1; i <= mCompoundIndexes.size(); ++i) mTouchedCompoundIndexes->Append(i);
            for (I_Field* f : *fields) AddToFieldIndex(f, r, mode, false);
        }
        ForEachItem(mTouchedCompoundIndexes.get(),
                    [&](REC_ID position) { AddToCompoundIndex(get_Index(position), r, mode, false); });
        return;
    }
    if (changed) {
        ForEachItem(changed, [&](REC_ID position) {
            if (I_Field* f = FindFieldByIndex(static_cast<u16>(position))) AddToFieldIndex(f, r, mode, false);
        });
    } else {
        for (I_Field* f : *fields) AddToFieldIndex(f, r, mode, false);
    }
}

void Table::UnindexRecord(REC_ID r, const I_Set* changed, u32 mode) {
    const ArrayOfFields* fields = get_Fields();
    if (!fields) return;
    if (!mCompoundIndexes.empty()) {
        mTouchedCompoundIndexes->Clear();
        if (changed) {
            ForEachItem(changed, [&](REC_ID position) {
                I_Field* f = FindFieldByIndex(static_cast<u16>(position));
                if (!f) return;
                MarkCompoundIndexesOfField(f);
                AddToFieldIndex(f, r, mode, true);
            });
        } else {
            for (u32 i = 1; i <= mCompoundIndexes.size(); ++i) mTouchedCompoundIndexes->Append(i);
            for (I_Field* f : *fields) AddToFieldIndex(f, r, mode, true);
        }
        ForEachItem(mTouchedCompoundIndexes.get(),
                    [&](REC_ID position) { AddToCompoundIndex(get_Index(position), r, mode, true); });
        return;
    }
    if (changed) {
        ForEachItem(changed, [&](REC_ID position) {
            if (I_Field* f = FindFieldByIndex(static_cast<u16>(position))) AddToFieldIndex(f, r, mode, true);
        });
    } else {
        for (I_Field* f : *fields) AddToFieldIndex(f, r, mode, true);
    }
}

void Table::UnindexRecordsInCompoundIndexes(const I_Set* records) {
    if (!mTouchedCompoundIndexes || !records) return;
    ForEachItem(mTouchedCompoundIndexes.get(), [&](REC_ID position) {
        Index_Imp* index = get_Index(position);
        if (!index || !index->get_IsOpen()) return;
        ForEachItem(records, [&](REC_ID r) {
            smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
            auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
            for (u16 i = 1; i <= index->get_FieldCount(); ++i) index->get_Field(i)->ReadValue(r, compound->get_SubValue(i));
            index->DeleteRecord(key.get(), r);
        });
    });
}

}  // namespace brik
