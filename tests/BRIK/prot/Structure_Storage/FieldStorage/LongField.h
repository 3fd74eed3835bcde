// A BLOB-like, var-char or binary-extended field as far as its storage needs one, for the tests
// of the storages of long values.
#pragma once

#include <cstring>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_FldBlob.h"
#include "Structure_Storage/FieldStorage/LongValueStorages.h"
#include "Values/I_Value.h"

namespace brik::test {

constexpr u8 kSegmentTag = 101;

class LongField : public I_Field, public I_FldBlob {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LongField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE(I_FldBlob, iid::I_FldBlob)
    BRIK_INTERFACE_TABLE_END()
  public:
    LongField(I_Table* table, u16 id, const char* name) : mTable(table), mID(id), mName(name) {}
    u32 get_Type() const override { return kTypeBLOB; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    u16 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    I_Table* get_Table() const override { return mTable; }
    void PrepareFile(I_File*) override { ++mPrepared; }
    bool get_IsEncrypted() const override { return false; }
    u32 get_SegmentSize() const override { return 512; }
    // Items of the binary-extended double: the tag and the segment record id, or the bytes.
    u32 get_ItemSegmentRecord(REC_ID r) const override {
        auto* ex = dynamic_cast<BinaryExStorage*>(mStorage.get());
        VarCharFile* file = ex ? ex->get_VarCharFile() : nullptr;
        if (!file) return 0;
        file->LoadPageFor(r);
        u8 item[5] = {};
        if (file->get_CurrentPage()->Read(r, item, 5) != 5 || item[0] != kSegmentTag) return 0;
        u32 id = 0;
        std::memcpy(&id, item + 1, 4);
        return id;
    }

    I_Table* mTable;
    u16 mID;
    String mName;
    smart_ptr<FldStorage> mStorage;
    u32 mPrepared = 0;
};

}  // namespace brik::test
