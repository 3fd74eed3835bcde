// Field storages of values that do not fit a record slot: BLOB-like fields keep each value as a
// record of a segment file, binary-extended fields (arrays, variants) keep an item per record in a
// var-char file and move long values into a segment file.
#pragma once

#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"

namespace brik {

// The owner name of a field's segment file: table name "." field name.
String SegmentOwnerName(I_Field* field, I_TableStorage* tableStorage);

// Puts a byte-swap aspect carrying a VarChar_ByteSwapper for file on its storage file; a swapper
// left there by an earlier object over the same storage file is replaced.
void AttachVarCharSwapper(VarCharFile* file);

// Takes valueFile over as a var-char file (swapper attached) and makes its reference file into
// refFile when the table makes one; returns the var-char file, kept by valueFile.
VarCharFile* MakeVarCharFiles(I_Field* field, I_TableStorage* tableStorage, bool temporary,
                              smart_ptr<LogicalFile_Imp>& valueFile, smart_ptr<LogicalFile_Imp>& refFile);

// Value file (kind 3): u32 per record, the first segment of the record's value, 0 for none.
// Data file (kind 7): the segment file, with the field's segment size.
class BLOBStorage : public FldStorage {
  public:
    using FldStorage::FldStorage;
    ~BLOBStorage() override = default;

    bool get_Exists() const override;
    // Frees the values of existing records past n before the value file is cut.
    void SetRecordCount(u32 n) override;
    void CreateFiles() override;
    void RenameFiles() override;

    SegmentFile* get_SegmentFile() const { return static_cast<SegmentFile*>(mDataFile.get()); }

  private:
    // The field's segment size (its I_FldBlob face).
    u32 FieldSegmentSize() const;
};

// Value file (kind 3): the var-char file of items; data file (kind 12): its reference file;
// extra file (kind 7): the segment file of long values.
class BinaryExStorage : public FldStorage {
  public:
    BinaryExStorage(smart_ptr<I_Field> field, smart_ptr<I_TableStorage> tableStorage, u16 flags, u32 segmentSize);
    ~BinaryExStorage() override = default;

    bool get_Exists() const override;
    void Close() override;
    // The long values of existing records past n are freed before their items are cut.
    void SetRecordCount(u32 n) override;
    void CreateFiles() override;
    void RenameFiles() override;

    u32 get_SegmentSize() const { return mSegmentSize; }
    VarCharFile* get_VarCharFile() const { return mVarCharFile; }
    SegmentFile* get_SegmentFile() const { return mSegmentFile; }

  private:
    u32 mSegmentSize;
    VarCharFile* mVarCharFile = nullptr;  // held by the value-file member
    SegmentFile* mSegmentFile = nullptr;  // held by the extra-file member
};

}  // namespace brik
