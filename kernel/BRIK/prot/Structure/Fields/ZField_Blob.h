// The BLOB family (BLOB 23, JSONB 41; Text, JSON and Picture build on it): each record keeps the
// first segment of a chain in the field's segment file, 0 for NULL; the bytes live in that chain,
// deflated when the field is compressed. Also the two routines that move a value between a
// buffer and a chain through a compressor.
#pragma once

#include <vector>

#include "Compression/Compressor.h"
#include "Interfaces/I_FldBlob.h"
#include "Structure/Fields/TypedFieldClass.h"

namespace brik {

class BitSet;
class SegmentFile;
struct I_OStream;
struct I_TableStorage;

inline constexpr i32 kFieldAttrSegment = 82;
inline constexpr i32 kFieldAttrCompressed = 78;

// Values at or above this many uncompressed bytes are streamed through the compressor's buffer.
inline constexpr u32 kStreamingThreshold = 0x2000000;

// Inflates the chain at first into buffer, which holds exactly uncompressedLength bytes.
void ReadCompressedData(SegmentFile& file, I_Compressor& compressor, u32 first, char* buffer, u32 uncompressedLength);
// Deflates length bytes into the chain named by first (0: a new chain) and answers the stored
// byte count; first receives the chain's first segment. Length 0 writes nothing and answers 0.
u32 WriteCompressedData(SegmentFile& file, I_Compressor& compressor, const char* buffer, u32 length, u32& first);

// The kernel's own BLOB face (656): stored bytes as they are, for copies between databases.
struct I_FldBlobEx : public I_FldBlob {
    virtual void put_RawCopyMode(bool raw) = 0;
    virtual bool get_RawCopyMode() const = 0;
    virtual u32 LoadFirstSegment(REC_ID r) = 0;
    virtual u32 get_StoredDataSize() const = 0;
    virtual u32 ReadStoredData(char* buffer, u32 length) const = 0;
    virtual void WriteStoredData(const char* buffer, u32 length, u32 uncompressedLength) = 0;
};

class ZBlob : public Field_Imp, public I_FldBlobEx {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ZBlob)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_FldBlob, ::brik::iid::I_FldBlob)
    BRIK_INTERFACE(I_FldBlobEx, ::brik::iid::I_FldBlobEx)
    BRIK_INTERFACE_TABLE_END()
  public:
    static constexpr u32 kDefaultSegmentSize = 1024;
    static constexpr u32 kSmallestSegmentSize = 128;

    explicit ZBlob(String name, u32 type = 23) : Field_Imp(std::move(name)), mType(type) {}
    ~ZBlob() override;

    // ---- I_Field / Field_Imp
    u32 get_Type() const override { return mType; }
    String get_TypeString(const char* locale = nullptr) const;
    u16 get_FlagsAlwaysON() const override { return 0x0001; }
    u16 get_FlagsAlwaysOFF() const override { return 0x036E; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // The field made for a converted column: as at creation, but no pass over the records (the
    // data arrive later); the compressor is made when the flags ask for it, for every class.
    virtual void FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties);
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    void CreateFldStorage(u16 flags) override;
    void CreateStorageMaster() override;
    // The base's; then the source's segment size, compressor (shared) and raw-copy mode. The segment
    // file comes with the shared storage.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    // A new nullable BLOB value and its copy.
    void InitClonedValues(Field_Imp* source, I_Table* table) override;
    // The references carry no null bits: NULL records are found by reading them.
    smart_ptr<I_RowSet> DoFindNulls(smart_ptr<I_RowSet> selection, u32 preference) override;
    smart_ptr<I_RowSet> DoFindNotNulls(smart_ptr<I_RowSet> selection, u32 preference) override;
    void put_DefaultValue(smart_ptr<I_Value>) override {}
    void put_DefaultExpression(const String&) override {}
    void put_IsNull(bool isNull, EValueAccess access) override;
    void CopyValueFrom(I_Field* other) override;
    // A value's bytes become the data (NULL for none): a chain number is never taken from a caller.
    void put_Value(smart_ptr<I_Value> value) override;
    void AssignDefault() override;
    void SetBlank(EValueAccess access) override { put_IsNull(true, access == kForAdd ? kForAdd : kForUpdate); }
    void OnRecordRemoved(REC_ID r) override;
    // The old value follows the current one only through the old/new data rules.
    I_Value* PrepareValueForChange(EValueAccess access) override;

    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void PrepareForNewRecord() override;
    void StoreOldValue(REC_ID) override {}
    void StoreNullValue(REC_ID r) override;
    void LoadOldValue(REC_ID r) override;

    // ---- I_FldBlob
    bool get_Compressed() const override { return HasFlags(kFldCompressed); }
    void put_Compressed(bool compressed) override;
    u32 get_DataSize() const override;
    void put_DataSize(u32 size) override;
    u32 get_FirstSegment() const override;
    u32 get_SegmentSize() const override { return mSegmentSize; }
    void put_SegmentSize(u32 size) override;
    void DeleteData() override;
    u32 ReadData(char* buffer, u32 length) const override;
    void WriteData(const char* buffer, u32 length) override;
    void FromFile(I_Location* location) override;
    void ToFile(I_Location* location) const override;
    bool Compact(u32 unused) override;
    void Defragment() override;
    // The field's own compaction of its segment file (a clean field only), then the base's.
    void Compact() override;

    // ---- I_FldBlobEx
    void put_RawCopyMode(bool raw) override { mRawCopyMode = raw ? 1 : 0; }
    bool get_RawCopyMode() const override { return mRawCopyMode != 0; }
    u32 LoadFirstSegment(REC_ID r) override;
    u32 get_StoredDataSize() const override;
    u32 ReadStoredData(char* buffer, u32 length) const override;
    void WriteStoredData(const char* buffer, u32 length, u32 uncompressedLength) override;

    // ---- maintenance
    // Gives unreferenced chains back and shortens the file (a dirty field keeps its orphans).
    void CompactData();
    // Clears references past the file's end, when forced or when the database asks for a repair.
    void RepairData(bool forced) override;
    // The chains are stored under the pair, the references plain: the segment file and an index.
    void PrepareFile(I_File* file) override;
    void CollectEncryptedFiles(std::vector<smart_ptr<I_File>>& files, bool makeIndex) override;
    bool DiagnoseToStream(I_OStream* stream, u32 level);
    // The first segments named by the table's records (null without segments).
    smart_ptr<BitSet> CollectUsedFirstSegments();
    // The format upgrade of an encrypted database: the references go plain, the chains encrypted.
    void ReencryptSegmentFile();

    // ---- compression passes (no lock)
    void CompressAll();
    void DecompressAll();
    void CompressRecord(REC_ID r);
    void DecompressRecord(REC_ID r);

    // Schema: the stored segment size and compressed flag after a load.
    void LoadBlobSchema();
    // The base's store and load with "Segment" and "Compressed".
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

    SegmentFile* get_SegmentFile() const;
    I_Compressor* get_Compressor() const { return mCompressor.get(); }
    // Test hook: the compression pass fails at this record (0: never).
    void put_FailCompressionAt(REC_ID r) { mFailAt = r; }

  protected:
    // The bytes of the current value (inflated when compressed); empty without a chain.
    std::vector<char> ReadAll() const;
    // A chain's bytes as the value holds them (inflated when the chain is compressed).
    std::vector<char> ReadChain(u32 chain) const;
    u32 ChainNumber(const I_Value* value) const;
    void SetChain(I_Value* value, u32 chain) const;
    void RememberOldData();
    void FreeNewData();
    // storedAtKept: the reference stored for the kept record before this store.
    u32 FreeOldData(u32 storedAtKept);
    void NewDataRule();
    void WarnOrphanData();
    // The bytes into a new chain, compressed when the field is; word 6 set to match.
    u32 WriteChain(const char* data, u32 length);
    void TakeNewChain(u32 chain);
    u32 StoredReference(REC_ID r) const;
    smart_ptr<I_RowSet> ScanReferences(const smart_ptr<I_RowSet>& selection, bool nulls);
    void WriteReference(REC_ID r, u32 chain);
    void MakeCompressor();
    void WriteCompressedAttribute(bool on);
    void ReloadCurrent();
    I_TableStorage* TableStorage() const;

    u32 mType;
    u32 mSegmentSize = kDefaultSegmentSize;
    smart_ptr<ZipCompressor> mCompressor;
    u8 mRawCopyMode = 0;
    REC_ID mKeptRecID = 0;
    REC_ID mFailAt = 0;
    // The current value names a chain this field wrote that no record names yet.
    u8 mOwnsCurrent = 0;
};

// JSONB (41): a BLOB with its own type code and name.
class ZJSONB : public ZBlob {
  public:
    explicit ZJSONB(String name) : ZBlob(std::move(name), 41) {}
};

}  // namespace brik
