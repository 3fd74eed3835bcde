// An iterator that forwards to another and records the writes and length changes it sees.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "FileIterators/I_FileIterator.h"

namespace brik::testing_storage {

class RecordingIterator : public I_FileIterator {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RecordingIterator)
    BRIK_INTERFACE(I_FileIterator, iid::I_FileIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    struct Span {
        u64 position;
        u32 count;
        bool operator==(const Span&) const = default;
    };

    explicit RecordingIterator(smart_ptr<I_FileIterator> inner) : mInner(std::move(inner)) {}

    std::vector<Span> writes;       // every Write and typed write: position and width
    std::vector<u64> lengths;       // every put_Length
    u32 flushes = 0;
    u32 pageReleases = 0;
    std::function<void(u64)> onLength;  // runs before the length is passed on

    smart_ptr<I_FileIterator> Clone() const override { return mInner->Clone(); }
    void ReleasePage() override {
        ++pageReleases;
        mInner->ReleasePage();
    }
    smart_ptr<I_File> get_File() const override { return mInner->get_File(); }
    u64 get_Position() const override { return mInner->get_Position(); }
    void put_Position(u64 position) override { mInner->put_Position(position); }
    bool get_IsAtEnd() const override { return mInner->get_IsAtEnd(); }
    void SeekToStart() override { mInner->SeekToStart(); }
    void SeekToEnd() override { mInner->SeekToEnd(); }
    void MoveBackward(u64 n) override { mInner->MoveBackward(n); }
    void MoveForward(u64 n) override { mInner->MoveForward(n); }
    void Flush() override {
        ++flushes;
        mInner->Flush();
    }
    u32 Read(char* buffer, u32 count) override { return mInner->Read(buffer, count); }
    u32 Write(const char* buffer, u32 count) override {
        Note(count);
        return mInner->Write(buffer, count);
    }
    void Write_uchar(u8 v) override { Note(1), mInner->Write_uchar(v); }
    void Write_char(i8 v) override { Note(1), mInner->Write_char(v); }
    void Write_ushort(u16 v) override { Note(2), mInner->Write_ushort(v); }
    void Write_short(i16 v) override { Note(2), mInner->Write_short(v); }
    void Write_ulong(u32 v) override { Note(4), mInner->Write_ulong(v); }
    void Write_long(i32 v) override { Note(4), mInner->Write_long(v); }
    void Write_ullong(u64 v) override { Note(8), mInner->Write_ullong(v); }
    void Write_llong(i64 v) override { Note(8), mInner->Write_llong(v); }
    void Write_float(float v) override { Note(4), mInner->Write_float(v); }
    void Write_double(double v) override { Note(8), mInner->Write_double(v); }
    void Write24(const char* v) override { Note(24), mInner->Write24(v); }
    LockedPage LockPage(u32 direction) override { return mInner->LockPage(direction); }
    void UnlockPage() override { mInner->UnlockPage(); }
    bool get_CanRead() const override { return mInner->get_CanRead(); }
    bool get_CanWrite() const override { return mInner->get_CanWrite(); }
    void put_Length(u64 length) override {
        lengths.push_back(length);
        if (onLength) onLength(length);
        mInner->put_Length(length);
    }
    bool IsAt(const I_FileIterator& o) const override { return mInner->IsAt(o); }
    bool IsBefore(const I_FileIterator& o) const override { return mInner->IsBefore(o); }
    bool IsAtOrBefore(const I_FileIterator& o) const override { return mInner->IsAtOrBefore(o); }
    void ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) override {
        mInner->ScanForward(formula, records, values);
    }

  private:
    void Note(u32 count) { writes.push_back({mInner->get_Position(), count}); }

    smart_ptr<I_FileIterator> mInner;
};

}  // namespace brik::testing_storage
