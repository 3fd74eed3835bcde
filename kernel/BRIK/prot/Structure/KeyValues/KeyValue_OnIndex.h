// The engine every key-value store shares: pairs of a key and a typed value kept in five files
// (bit file, unique index, var-char file with its reference file, segment file), and the
// database's default store whose key is one string.
#pragma once

#include <vector>

#include "Compression/I_Compressor.h"
#include "FileOfBits/FileOfBits.h"
#include "Files/I_Location.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Database.h"
#include "Records/ForeignPlugin.h"
#include "Structure/KeyValues/I_KeyValueEx.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"

namespace brik {

class Progress;

// Storage kinds: the object-kind code in the keys of a store's files.
inline constexpr u16 kKeyValueStorage_Database = 18;
inline constexpr u16 kKeyValueStorage_Table = 19;
inline constexpr u16 kKeyValueStorage_Link = 20;

// File parts of a store.
inline constexpr u16 kKeyValuePart_Bits = 0;
inline constexpr u16 kKeyValuePart_Index = 1;
inline constexpr u16 kKeyValuePart_VarChar = 2;
inline constexpr u16 kKeyValuePart_Reference = 3;
inline constexpr u16 kKeyValuePart_Segments = 4;

// Schema object kind of a store and its property rows.
inline constexpr i32 kKeyValueSchemaKind = 20;
namespace kv_prop {
inline constexpr i32 kID = 184;
inline constexpr i32 kName = 185;
inline constexpr i32 kKind = 186;
inline constexpr i32 kKeyStructure = 187;
inline constexpr i32 kCompressed = 188;
}  // namespace kv_prop

inline constexpr u32 kKeyValueBitHeader = 8;
inline constexpr u32 kKeyValueSegmentSize = 1024;
// Longest value kept whole in the var-char file.
inline constexpr u32 kKeyValueMaxInlineValue = 4088;
// First integer of a value record that points into the segment file.
inline constexpr u32 kKeyValueSegmentMarker = 101;
inline constexpr u32 kKeyValueMaxKeyChars = 127;
inline constexpr u32 kKeyValueIndexKeyChars = 2044;

class KeyValue_OnIndex_imp : public I_KeyValueEx,
                             public I_Storage,
                             public I_SchemaStorable_Impl,
                             public noncopyable {
  public:
    // Builds no file; the database is held uncounted.
    KeyValue_OnIndex_imp(smart_ptr<I_Database> database, u32 id, String name, bool inMemory);
    ~KeyValue_OnIndex_imp() override;

    // ---- I_Storage (engine lock)
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // ---- I_KeyValue
    smart_ptr<I_Database> get_Database() const { return smart_ptr<I_Database>(mDatabase); }
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    u32 get_Kind() const override { return kKeyValueDefault; }
    bool get_IsTemporary() const override;
    bool get_Compressed() const override { return static_cast<bool>(mCompressor); }
    void put_Compressed(bool compressed) override;
    smart_ptr<KeyStructure> get_KeyStructure() const { return mKeyStructure; }
    u64 get_PairCount() const override;
    smart_ptr<I_Value> MakeNewKeyByStructure() override;
    smart_ptr<I_Value> Get(const String& key) override;
    smart_ptr<I_Value> Get(smart_ptr<I_Value> key) override;
    void Insert(const String& key, smart_ptr<I_Value> value) override;
    void Insert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) override;
    void Update(const String& key, smart_ptr<I_Value> value) override;
    void Update(smart_ptr<I_Value> key, smart_ptr<I_Value> value) override;
    void Upsert(const String& key, smart_ptr<I_Value> value) override;
    void Upsert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) override;
    bool Delete(const String& key) override;
    bool Delete(smart_ptr<I_Value> key) override;
    // The owner's form: a null key mask empties the store; a ULong mask is a record (tables).
    void DeleteByMask(const I_Value* keyMask, const I_Value* valueMask) override;
    bool Diagnose(I_OStream* stream, u32 level) override;
    // Into a text file at the location (opened or created); with none only the answer counts.
    bool Diagnose(smart_ptr<I_Location> location, u32 level);

    // ---- I_KeyValueEx
    void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
    smart_ptr<I_Value> MakeNewIndexKey() override;
    smart_ptr<I_KeyValueIterator> CreateIterator() override;
    void InsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) override;
    void UpdateVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) override;
    void UpsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) override;
    smart_ptr<Value_Variant_null> GetVariant(smart_ptr<I_Value> key) override;
    u32 DeleteByMask(const String& mask) override;
    u32 DeleteByMask(smart_ptr<I_Value> mask) override;
    u32 DeleteByRegEx(const String& pattern) override;
    u32 DeleteAll() override;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> GetByMask(smart_ptr<I_Value> mask) override;
    KeyValuePairs GetByMask(const String& mask, u32 limit, u32 offset) override;
    u32 GetRecID(smart_ptr<I_Value> key) override;
    smart_ptr<Value_Variant_null> GetVariantByRecID(u32 id) override;
    smart_ptr<I_Value> MakeKey(const String& text) override;
    String KeyToString(smart_ptr<I_Value> key) override;
    void Compact() override;
    // The walk behind every Diagnose form (no lock of its own).
    bool DiagnoseWalk(I_OStream* stream, u32 level);

    // ---- the engine's own steps
    virtual void CheckKey(const I_Value* key);
    virtual u32 GetRecIDForInsert(const I_Value* key, bool* isNew);
    virtual void InitDefaultKeyStructure();
    virtual void CreateIndex();

    // ---- schema face
    bool get_IsPersistent() const override { return !get_IsTemporary(); }
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    // Builds the files, then opens them when the index exists, else creates them.
    void OpenStorage() override;

    // ---- for the owners, the iterator and the self-check
    u16 get_StorageKind() const { return mStorageKind; }
    bool get_InMemory() const { return mInMemory; }
    u32 get_LastRecID() const { return mLastRecID; }
    I_Index* get_Index() const { return mIndex.get(); }
    FileOfBits* get_BitFile() const { return mBits.get(); }
    SegmentFile* get_SegmentFile() const { return mSegments.get(); }
    VarCharFile* get_VarCharFile() const { return mVarChar.get(); }
    // The record's value into the variant (NULL for an empty record; nothing for id 0).
    void ReadValueRecord(u32 id, Value_Variant* variant);
    // The record's raw bytes; empty for id 0 or an empty record.
    std::vector<u8> ReadRawRecord(u32 id);
    // The first segment of a segment-pointer record, else 0.
    static u32 SegmentOf(const std::vector<u8>& record);
    // The record id the index gives the key; 0 when absent (or a null key).
    u32 FindRecID(const I_Value* key);

  protected:
    // The compressor a compressed store uses: deflate, level 9, 32,768-byte buffer.
    virtual smart_ptr<I_Compressor> MakeCompressor();
    // The file of a part: a new File_RAM in memory, else the database volume's embedded file.
    smart_ptr<I_File> MakePartFile(u16 part);
    void BuildFiles();
    void ReleaseFiles();
    // The id a new pair takes: last + 1 while none is free below it, else the lowest free one.
    u32 FreeRecID();
    void WriteCounters();
    void ReadCounters();
    // Writes the value record of id from the variant (NULL frees a chain and empties the record).
    void WriteValueRecord(u32 id, const Value_Variant* variant);
    // Frees id: bit cleared, last id lowered with the bit file cut, count - 1.
    void ReleaseRecID(u32 id);
    // A key as text for messages; empty for a null key.
    virtual String KeyText(const I_Value* key);
    [[noreturn]] void ThrowBadKey(const I_Value* key, const char* reason);
    [[noreturn]] void ThrowBadKey(const String& keyText, const String& reason);
    bool IsRegisteredPersistent() const;
    void CheckWritableForCompression() const;
    // Rewrites one long value compressed (or not); answers whether it changed.
    bool RecompressRecord(u32 id, bool compress);
    void WriteCompressedFlag(bool value);
    // The record ids of the index in key order.
    std::vector<u32> RecIDsInKeyOrder();
    void EnsureOpen() const;
    char16_t KeyDelimiter() const;

    I_Database* mDatabase;
    String mName;
    u32 mID;
    u16 mStorageKind = kKeyValueStorage_Database;
    bool mInMemory;
    smart_ptr<KeyStructure> mKeyStructure;
    u32 mPairCount = 0;
    u32 mLastRecID = 0;
    smart_ptr<FileOfBits> mBits;
    smart_ptr<I_File> mIndexFile;
    smart_ptr<I_Index> mIndex;
    smart_ptr<Value_Variant_null> mVariant;
    smart_ptr<LogicalFile_Imp> mRefFile;
    smart_ptr<VarCharFile> mVarChar;
    smart_ptr<SegmentFile> mSegments;
    smart_ptr<I_Compressor> mCompressor;
    // Room for one value record read from the var-char file.
    std::vector<u8> mRawScratch;
};

// The database's store of kind 1.
class KeyValue_OnIndex : public KeyValue_OnIndex_imp, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValue_OnIndex)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE(I_KeyValueEx, iid::I_KeyValueEx)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    using KeyValue_OnIndex_imp::KeyValue_OnIndex_imp;
};

// The store behind an I_KeyValue, or null for another object.
KeyValue_OnIndex_imp* AsKeyValueImp(I_KeyValue* keyValue);

}  // namespace brik
