// The logical file: an I_File plus the one iterator every access goes through.
#pragma once

#include "LogicalFile/I_LogicalFile.h"

namespace brik {

// Base of every structured file of the kernel (page, segment, var-char, bit and lock files).
// Heirs share its interface table and count; they reach the file, the iterator and the
// byte-order flag through the protected members.
class LogicalFile_Imp : public I_LogicalFile {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LogicalFile_Imp)
    BRIK_INTERFACE(I_LogicalFile, iid::I_LogicalFile)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The iterator comes from MakeFileIterator(file, iteratorKind); a null file or a kind the
    // file cannot serve is an internal error.
    LogicalFile_Imp(smart_ptr<I_File> file, u32 iteratorKind);
    // Releases the iterator, then the file; neither flushes nor closes.
    ~LogicalFile_Imp() override;

    LogicalFile_Imp(const LogicalFile_Imp&) = delete;
    LogicalFile_Imp& operator=(const LogicalFile_Imp&) = delete;

    // I_Storage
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

    // I_LogicalFile
    u64 get_Length() const override;
    void put_Length(u64 length, bool physically = true) override;
    bool get_IsEmpty() const override;
    smart_ptr<I_File> get_FileStorage() const override;
    smart_ptr<I_FileIterator> get_FileIterator() const override;
    void put_FileIterator(smart_ptr<I_FileIterator> iterator) override;
    bool get_NeedByteSwap() const override;

    u32 Read(char* buffer, u64 offset, u32 count) override;
    u32 Write(const char* buffer, u64 offset, u32 count) override;
    void FillBy(u64 offset, u64 count, u8 value) override;

    i8 Read_char(u64 offset) override;
    u8 Read_uchar(u64 offset) override;
    i16 Read_short(u64 offset) override;
    u16 Read_ushort(u64 offset) override;
    i32 Read_long(u64 offset) override;
    u32 Read_ulong(u64 offset) override;
    i64 Read_llong(u64 offset) override;
    u64 Read_ullong(u64 offset) override;
    float Read_float(u64 offset) override;
    double Read_double(u64 offset) override;

    void Write_char(u64 offset, i8 value) override;
    void Write_uchar(u64 offset, u8 value) override;
    void Write_short(u64 offset, i16 value) override;
    void Write_ushort(u64 offset, u16 value) override;
    void Write_long(u64 offset, i32 value) override;
    void Write_ulong(u64 offset, u32 value) override;
    void Write_llong(u64 offset, i64 value) override;
    void Write_ullong(u64 offset, u64 value) override;
    void Write_float(u64 offset, float value) override;
    void Write_double(u64 offset, double value) override;

  protected:
    // Reads width bytes at offset into out (zeros where the file ends) and reverses them
    // when the flag is set.
    void ReadSwapped(u64 offset, void* out, u32 width);

    template <class U>
    U ReadUnsigned(u64 offset) {
        U v = 0;
        ReadSwapped(offset, &v, sizeof v);
        return v;
    }

    // Declared before the iterator so the iterator is released first.
    smart_ptr<I_File> mFile;
    bool mNeedByteSwap = false;
    smart_ptr<I_FileIterator> mIterator;
};

// A logical file over any storage file (kind-1 iterator); null for a null file. Count 0.
LogicalFile_Imp* MakeLogicalFileOnRAM(smart_ptr<I_File> file);

}  // namespace brik
