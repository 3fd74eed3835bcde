// An embedded file: a named chain of a volume's segments, described by a table record.
#pragma once

#include <unordered_map>

#include "BlockEncryptor/I_Encryptor.h"
#include "FileIterators/I_FileIterator.h"
#include "Files/File.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_PageJournal.h"
#include "Strings/String.h"

namespace brik {

class VolumeOnFile;

class File_Embedded_OnFile : public I_File_Embedded, public I_PageJournal, public File {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(File_Embedded_OnFile)
    BRIK_INTERFACE(I_File_Embedded, iid::I_File_Embedded)
    BRIK_INTERFACE(I_PageJournal, iid::I_PageJournal)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kUnknownIndex = 0xFFFFFFFF;

    File_Embedded_OnFile(VolumeOnFile* volume, u64 name, u32 recordIndex);
    ~File_Embedded_OnFile() override;

    // I_File_Embedded
    u32 EnsureSpace(u64 offset, u32 count) override;
    I_Volume* get_Volume() const override;
    bool get_NeedByteSwap() const override { return mNeedByteSwap; }
    u64 get_InternalName() const override { return mName; }
    bool Rename(u64 newName) override;
    EmbFileRecord* get_Record() override { return &mRecord; }
    u32 get_RecordIndex() const override { return mRecordIndex; }
    void put_RecordIndex(u32 index) override { mRecordIndex = index; }
    void* get_ChainNode() const override { return mChainNode; }
    void put_ChainNode(void* node) override { mChainNode = node; }
    bool get_PagesRewritten() const override { return mPagesRewritten; }
    // Marked rewritten, the pages already match the pair: the one they were read with is forgotten.
    void put_PagesRewritten(bool value) override;
    void get_LastLookup(u32* position, u32* segment) const override;
    void put_LastLookup(u32 position, u32 segment) override;
    void put_EncryptionRequired(bool value) override { mEncryptionRequired = value; }
    bool get_EncryptionRequired() const override { return mEncryptionRequired; }
    I_Encryptor* get_Encryptor(u32 kind) const override;
    void put_Encryptor(I_Encryptor* encryptor, u32 kind) override;
    void RewriteAllPages() override;
    u32 WriteStored(const char* buffer, u64 position, u32 count) override;
    u32 ReadStored(char* buffer, u64 position, u32 count) override;
    bool ReadSlack(char* buffer, u64 position, u32 count) override;
    bool WriteSlack(const char* buffer, u64 position, u32 count) override;

    // I_PageJournal: the volume's journal
    void HandOverOldImage(u64 offset) override;
    void MakeJournalDurable() override;
    // The volume's table lock, exclusive as the writes themselves take it.
    bool LockPageWrites(bool flush) override;
    void UnlockPageWrites(bool flush, bool taken) override;

    // I_File
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    void Flush() override {}
    bool get_IsOpenExternally() const override { return false; }
    const String& get_Name() const override { return mNameText; }
    const String& get_Path() const override;

    void DetachVolume() { mVolume = nullptr; }
    // The table reads and writes its own record without passing through its iterator.
    virtual bool IsTable() const { return false; }

    // The range lies within the file and the file is open.
    void CheckReadable(u64 position, u32 count) const;

  protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoPutLength(u64 length) override;
    u64 DoGetLengthOfClosed() const override;
    u64 DoGetLengthOfOpened() const override { return mRecord.length; }
    void DoThrowOut() override;
    u32 DoRead(char* buffer, u64 position, u32 count) override;
    u32 DoWrite(const char* buffer, u64 position, u32 count) override;

    // Reads or writes count bytes at position through the segment map, piece by piece.
    void Transfer(char* buffer, u64 position, u32 count, bool write);
    void WriteOwnRecord(bool flush);
    void SetName(u64 name);

    VolumeOnFile* mVolume;
    u64 mName = 0;
    String mNameText;
    mutable String mPath;
    u32 mLastPosition = 0;
    u32 mLastSegment = 0;
    bool mNeedByteSwap = false;
    EmbFileRecord mRecord;
    u32 mRecordIndex;
    void* mChainNode = nullptr;
    smart_ptr<I_Encryptor> mEncryptors[2];
    // What the pages on disk were written with, until RewriteAllPages has rewritten them.
    smart_ptr<I_Encryptor> mPreviousEncryptors[2];
    bool mPreviousEncryptionRequired = false;
    bool mHasPrevious = false;
    bool mPagesRewritten = false;
    bool mEncryptionRequired = false;
    bool mOpen = false;
};

// The volume's table of embedded files: 24-byte records, record 0 describes the table itself.
class FilesTableEmb : public File_Embedded_OnFile {
  public:
    static constexpr u64 kTableName = 0x100000000ull;

    explicit FilesTableEmb(VolumeOnFile* volume);
    ~FilesTableEmb() override;

    bool IsTable() const override { return true; }
    void Flush() override;

    // Fresh table of a new volume, and loading the table of an existing one.
    void InitNew();
    void LoadExisting();

    EmbFileRecord FindByName(u64 name, u32* index) const;
    void ReadFileRecord(u32 index, EmbFileRecord* record);
    void WriteFileRecord(u32 index, const EmbFileRecord& record, bool flush);
    bool ReplaceFirstSegment(u32 from, u32 to);
    void LoadIndex();
    void ClearIndex() { mIndex.clear(); }
    void RemoveFromIndex(u64 name) { mIndex.erase(name); }
    u32 FindFreeRecord();
    u32 get_RecordCount() const { return static_cast<u32>(mRecord.length / 24); }
    // Cuts the table before record index (the last record).
    void CutBefore(u32 index);
    I_FileIterator* Iterator() { return mIterator.get(); }

    static void SwapRecord(EmbFileRecord& record);

    // Called by the volume when it has a table cache: reads and writes go through it.
    void UseCache();
    bool get_IsCached() const { return mCached; }

  protected:
    void DoClose() override;

  private:
    struct Entry {
        u32 index;
        EmbFileRecord record;
    };
    smart_ptr<I_FileIterator> mIterator;
    bool mCached = false;
    std::unordered_map<u64, Entry> mIndex;
};

}  // namespace brik
