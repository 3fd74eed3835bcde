#include "Structure/Fields/ZField_Boolean.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include <vector>

#include "FileOfBits/FileOfBits.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

// The boolean storage sized in bits: a record count never widens the bit file to a byte per record.
class BitFieldStorage : public FldStorage_Bool {
  public:
    using FldStorage_Bool::FldStorage_Bool;

    void SetRecordCount(u32 n) override {
        if (auto* bits = dynamic_cast<FileOfBits*>(mValueFile.get())) bits->put_BitCount(n, false);
        if (mNullsFile) mNullsFile->put_BitCount(n, true);
    }

    // The old value file goes from the volume; the new one takes the field's name.
    void ReplaceBitFile(smart_ptr<FileOfBits> file) {
        if (mValueFile && mValueFile->get_IsOpen()) {
            mValueFile->Flush();
            mValueFile->Close();
            mValueFile->ThrowOut();
        }
        mValueFile = smart_ptr<LogicalFile_Imp>(file.get());
        RenameFiles();
    }
};

// The first n bits of a bit file into a set of n bits; bits of a longer file are no records.
smart_ptr<BitSet> ReadBits(FileOfBits* file, u32 n) {
    smart_ptr<BitSet> bits(new BitSet(n));
    if (file) {
        const u64 bytes = std::min<u64>((u64(n) + 7) / 8, file->get_Length());
        if (bytes > 0) file->Read(reinterpret_cast<char*>(bits->get_ArrayPtr()), 0, static_cast<u32>(bytes));
        if (n % 8 && bytes == (u64(n) + 7) / 8)
            bits->get_ArrayPtr()[n / 8] = static_cast<u8>(bits->get_ArrayPtr()[n / 8] & ((1u << (n % 8)) - 1));
    }
    bits->RefreshCount_1();
    return bits;
}

}  // namespace

void ZBoolean::CreateFldStorage(u16 flags) { MakeFldStorage<BitFieldStorage>(flags); }


// Stored bits are read here; only a calculated field goes through a master.
void ZBoolean::CreateStorageMaster() {
    mMaster = nullptr;
    if (get_IsMethod()) Field_Imp::CreateStorageMaster();
}

// Taken from the storage at each use: the table storage makes and replaces the files on its own.
FileOfBits* ZBoolean::get_BitFile() const {
    return mStorage ? dynamic_cast<FileOfBits*>(mStorage->get_ValueFile()) : nullptr;
}

void ZBoolean::ReadBit(REC_ID r, I_Value* value) const {
    if (get_IsMethod()) {
        if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
        mMaster->Read(r, value);
        return;
    }
    if (get_Nullable()) {
        FileOfBits* nulls = mStorage ? mStorage->get_NullsFile() : nullptr;
        if (nulls && r != 0 && nulls->get_Bit(r)) {
            value->put_IsNull(true);
            return;
        }
    }
    value->put_IsNull(false);
    FileOfBits* bits = get_BitFile();
    value->put_Boolean(bits && r != 0 ? bits->get_Bit(r) : false);
}

void ZBoolean::WriteBit(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    FileOfBits* bits = get_BitFile();
    if (!bits || r == 0) return;
    const bool isNull = value->get_IsNull();
    if (get_Nullable()) {
        if (FileOfBits* nulls = mStorage->get_NullsFile()) nulls->put_Bit(r, isNull);
    }
    bits->put_Bit(r, isNull ? false : value->get_Boolean());
}

void ZBoolean::ReadValue(REC_ID r, I_Value* value) const { ReadBit(r, value); }

u32 ZBoolean::LoadValue(REC_ID r) {
    ReadBit(r, mValue.get());
    put_IsDirty(false);
    return 1;
}

void ZBoolean::WriteValue(REC_ID r, I_Value* value) { WriteBit(r, value); }

void ZBoolean::StoreValue(REC_ID r) {
    WriteBit(r, mValue.get());
    put_IsDirty(false);
}

void ZBoolean::GrowNullBits() {
    I_Table* table = get_Table();
    if (mStorage && table && table->get_TableStorage())
        mStorage->SetRecordCount(table->get_TableStorage()->get_PhysicalRecordCount());
}

void ZBoolean::PrepareForNewRecord() {
    if (get_IsMethod()) return;
    GrowNullBits();
    mChangeState = 1;
}

void ZBoolean::StoreNullValue(REC_ID r) {
    if (get_IsMethod()) return;
    GrowNullBits();
    mValue->put_IsNull(true);
    WriteBit(r, mValue.get());
}

void ZBoolean::LoadOldValue(REC_ID r) { ReadBit(r, mOldValue.get()); }

smart_ptr<I_Value> ZBoolean::get_OldValue(REC_ID r) {
    if (!mDirty && r != 0) {
        I_Table* table = get_Table();
        I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
        if (ts && ts->get_RecordExists(r)) ReadBit(r, mOldValue.get());
    }
    return mOldValue;
}

// ---- searches

smart_ptr<I_RowSet> ZBoolean::Narrow(smart_ptr<I_RowSet> rows, I_RowSet* selection) const {
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    if (ts) {
        smart_ptr<I_RowSet> live = ts->get_Selection();
        if (live) rows->IntersectionInPlace(live);
        else rows->Clear();
    }
    if (selection) rows->IntersectionInPlace(smart_ptr<I_RowSet>(selection));
    return rows;
}

smart_ptr<I_RowSet> ZBoolean::FindNulls(I_RowSet* selection) {
    GlobalEngineLocker lock;
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    const u32 n = ts ? ts->get_PhysicalRecordCount() : 0;
    if (n == 0 || !get_Nullable()) return nullptr;
    smart_ptr<BitSet> bits = ReadBits(mStorage ? mStorage->get_NullsFile() : nullptr, n);
    return Narrow(MakeNewRowSet(smart_ptr<I_Set>(bits.get())), selection);
}

smart_ptr<I_RowSet> ZBoolean::FindNotNulls(I_RowSet* selection) {
    GlobalEngineLocker lock;
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    if (!ts || ts->get_PhysicalRecordCount() == 0) return nullptr;
    smart_ptr<I_RowSet> all = ts->get_Selection();
    if (!all) return nullptr;
    smart_ptr<I_RowSet> rows = all->Clone(true);
    if (smart_ptr<I_RowSet> nulls = get_Nullable() ? FindNulls(nullptr) : nullptr) rows->DifferenceInPlace(nulls);
    if (selection) rows->IntersectionInPlace(smart_ptr<I_RowSet>(selection));
    return rows;
}

smart_ptr<I_RowSet> ZBoolean::FindValue(I_Value* value, I_RowSet* selection) {
    GlobalEngineLocker lock;
    if (!value || value->get_IsNull()) return get_Nullable() ? FindNulls(selection) : nullptr;
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    const u32 n = ts ? ts->get_PhysicalRecordCount() : 0;
    if (n == 0) return nullptr;
    // A calculated field has no bits: its values are computed and compared record by record.
    if (get_IsMethod()) {
        smart_ptr<I_RowSet> within(selection);
        if (!within) within = ts->get_Selection();
        if (!within) return nullptr;
        const bool wanted = value->get_Boolean();
        smart_ptr<ArraySet> hits(new ArraySet(0));
        smart_ptr<I_Value> scratch = mValue->Clone(false);
        smart_ptr<I_SetIterator> it = within->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
            if (!ts->get_RecordExists(r)) continue;
            ReadBit(r, scratch.get());
            if (!scratch->get_IsNull() && scratch->get_Boolean() == wanted) hits->Append(r);
        }
        return MakeNewRowSet(smart_ptr<I_Set>(hits.get()));
    }
    smart_ptr<BitSet> bits = ReadBits(get_BitFile(), n);
    if (!value->get_Boolean()) bits->Invert();
    if (get_Nullable()) {
        if (smart_ptr<I_RowSet> nulls = FindNulls(nullptr)) bits->DifferenceInPlace(nulls->get_Set());
    }
    return Narrow(MakeNewRowSet(smart_ptr<I_Set>(bits.get())), selection);
}

smart_ptr<I_RowSet> ZBoolean::FindNotValue(I_Value* value, I_RowSet* selection) {
    GlobalEngineLocker lock;
    if (!value || value->get_IsNull()) return FindNotNulls(selection);
    smart_ptr<I_Value> opposite = mValue->Clone(false);
    opposite->put_IsNull(false);
    opposite->put_Boolean(!value->get_Boolean());
    return FindValue(opposite.get(), selection);
}

smart_ptr<I_RowSet> ZBoolean::FindValueAsArraySet(I_Value* value, I_RowSet* selection, u32 count) {
    GlobalEngineLocker lock;
    smart_ptr<I_RowSet> rows = FindValue(value, selection);
    if (!rows || rows->get_Kind() == 2) return rows;
    smart_ptr<ArraySet> items(new ArraySet(std::max<u32>(count, rows->get_Count())));
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) items->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(items.get()));
}

bool ZBoolean::ValueExists(I_Value* value, I_RowSet* selection, u32* count) {
    GlobalEngineLocker lock;
    u32 n = 0;
    if (!value || value->get_IsNull()) {
        if (get_Nullable()) {
            smart_ptr<I_RowSet> nulls = FindNulls(selection);
            n = nulls ? nulls->get_Count() : 0;
        }
    } else {
        smart_ptr<I_RowSet> rows = FindValue(value, selection);
        n = rows ? rows->get_Count() : 0;
    }
    if (count) *count = n;
    return n != 0;
}

void ZBoolean::put_Indexed(bool indexed) {
    if (indexed) return;
    if (!WarningsOn()) return;
    String text;
    if (I_Table* table = get_Table()) {
        text.append(table->get_Name());
        text.append(".");
    }
    text.append(mName);
    text.append(" must be always indexed.");
    LogWarning("Drop indexed ignored", text.c_str());
}

// ---- format upgrade

void ZBoolean::ConvertToBitStorage() {
    auto* storage = dynamic_cast<BitFieldStorage*>(mStorage.get());
    I_Table* table = get_Table();
    I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
    LogicalFile_Imp* old = storage ? storage->get_ValueFile() : nullptr;
    if (!storage || !ts || !old) return;
    smart_ptr<I_File> file = ts->MakeFile(kFileKindValues, 0xFFFF, 0, false, storage->get_IsTemporary());
    if (!file) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Boolean bit file");
    smart_ptr<FileOfBits> bits(new FileOfBits(file, 0));
    bits->Create();
    const u64 length = old->get_Length();
    std::vector<char> chunk(4096);
    for (u64 at = 0; at < length; at += chunk.size()) {
        const u32 n = static_cast<u32>(std::min<u64>(chunk.size(), length - at));
        const u32 got = old->Read(chunk.data(), at, n);
        for (u32 i = 0; i < got; ++i) bits->put_Bit(static_cast<u32>(at + i + 1), chunk[i] != 0);
    }
    bits->Flush();
    storage->ReplaceBitFile(bits);
}

}  // namespace brik
