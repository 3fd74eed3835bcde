#include "FileIterators/FileIterators.h"
#include "FileIterators/FileIterator_Cached.h"
#include "FileIterators/ScanSupport.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/Formula.h"
#include "Platform/OSErrors.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"

namespace brik {

// ---------------------------------------------------------------- scans

namespace scan {

ScanStart PrepareScan(ConstFormula* formula, I_SetIterator* records, I_Value* values) {
    if (!formula || !values) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "ScanForward without formula or value");
    ScanStart s;
    s.width = values->get_ByteLength();
    // A zero width would never move the scan forward.
    if (s.width == 0) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "ScanForward over values of width 0");
    if (records) {
        s.set = records->get_Set();
        s.first = records->FirstItem();
    }
    return s;
}

bool InSet(const I_Set* set, u32 id) { return !set || set->Include(id); }

// The value's own bytes, which the scan reads each value into.
char* ValueBuffer(I_Value* values, u32 width) {
    if (values->get_Allocated() < width || !values->begin())
        BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "ScanForward value buffer smaller than its width");
    return const_cast<char*>(values->begin());
}

}  // namespace scan

using scan::InSet;
using scan::PrepareScan;
using scan::ScanStart;
using scan::ValueBuffer;

// ---------------------------------------------------------------- direct

smart_ptr<I_FileIterator> FileIterator_imp::Clone() const {
    auto* copy = new FileIterator_imp(smart_ptr<I_File>(mFile));
    copy->mPosition = mPosition;
    return smart_ptr<I_FileIterator>(copy);
}

u32 FileIterator_imp::Read(char* buffer, u32 count) {
    // The file may call back into this iterator (the table of embedded files writes its own
    // record), so the position is taken before the call.
    const u64 at = mPosition;
    const u32 done = mFile->Read(buffer, at, count);
    mPosition = at + done;
    return done;
}

u32 FileIterator_imp::Write(const char* buffer, u32 count) {
    const u64 at = mPosition;
    const u32 done = mFile->Write(buffer, at, count);
    mPosition = at + done;
    return done;
}

void FileIterator_imp::ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) {
    const ScanStart s = PrepareScan(formula, records, values);
    if (s.first == 0) return;
    char* buffer = ValueBuffer(values, s.width);
    const u64 w = s.width;
    const u64 length = mFile->get_Length();
    put_Position(w * (s.first - 1));
    // Only whole values: fewer than w bytes at the end are no record's value (and a file
    // shorter than one value has none).
    for (u32 id = s.first; get_Position() + w <= length; ++id) {
        if (Read(buffer, s.width) != s.width) break;
        if (InSet(s.set, id) && formula->Match(*values)) formula->AcceptRecord(id);
        if (id == std::numeric_limits<u32>::max()) break;
    }
}

LockedPage FileIterator_imp::LockPage(u32) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LockPage of a file without page cache");
}

// ---------------------------------------------------------------- not cached

FileIterator_NotCached::FileIterator_NotCached(smart_ptr<I_File> file, I_Encryptor* encryptor,
                                               I_Encryptor* decryptor)
    : FileIterator_imp(std::move(file)), mEncryptor(encryptor), mDecryptor(decryptor) {}

FileIterator_NotCached::~FileIterator_NotCached() {
    // A buffered write must not be lost with the iterator.
    IgnoreErrors("writing back an iterator's buffer", [&] { WriteBack(); });
}

void FileIterator_NotCached::Clip() { FileIterator_NotCached::put_Length(mFile->get_Length()); }

void FileIterator_NotCached::WriteBack() {
    if (!mDirty) return;
    Clip();
    if (mDirty && mValid > 0) mFile->Write(reinterpret_cast<const char*>(mBuffer), mStart, mValid);
    mDirty = false;
}

void FileIterator_NotCached::LoadPageAt(u64 position) {
    mStart = position - position % kPage;
    const u64 length = mFile->get_Length();
    mEnd = std::min<u64>(mStart + kPage, std::max<u64>(length, mStart));
    mValid = static_cast<u32>(mEnd - mStart);
    std::memset(mBuffer, 0, sizeof mBuffer);
    if (mValid > 0) mFile->Read(reinterpret_cast<char*>(mBuffer), mStart, mValid);
    mLoaded = true;
    mDirty = false;
}

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone() const {
    auto* self = const_cast<FileIterator_NotCached*>(this);
    self->WriteBack();
    auto* copy = new FileIterator_NotCached(smart_ptr<I_File>(mFile), mEncryptor, mDecryptor);
    copy->mPosition = mPosition;
    std::memcpy(copy->mBuffer, mBuffer, mValid);
    copy->mStart = mStart;
    copy->mEnd = mEnd;
    copy->mValid = mValid;
    return smart_ptr<I_FileIterator>(copy);
}

void FileIterator_NotCached::Flush() {
    WriteBack();
    mFile->Flush();
}

u32 FileIterator_NotCached::Read(char* buffer, u32 count) {
    if (count == 0) return 0;
    if (mLoaded && mPosition >= mStart && mPosition + count <= mStart + mValid) {
        std::memcpy(buffer, mBuffer + (mPosition - mStart), count);
        mPosition += count;
        return count;
    }
    WriteBack();
    const u64 at = mPosition;
    mFile->Read(buffer, at, count);
    mPosition = at + count;
    LoadPageAt(mPosition);
    return count;
}

u32 FileIterator_NotCached::Write(const char* buffer, u32 count) {
    if (count == 0) return 0;
    if (!mLoaded) LoadPageAt(mPosition);
    if (mPosition >= mStart && mPosition <= mStart + mValid && mPosition + count <= mStart + kPage) {
        std::memcpy(mBuffer + (mPosition - mStart), buffer, count);
        mDirty = true;
        if (mPosition + count > mEnd) {
            mEnd = mPosition + count;
            mValid = static_cast<u32>(mEnd - mStart);
        }
        if (mFile->get_Length() < mEnd) mFile->put_Length(mEnd, false);
        mPosition += count;
        return count;
    }
    WriteBack();
    mLoaded = false;
    mValid = 0;
    mEnd = mStart;
    const u64 at = mPosition;
    const u32 done = mFile->Write(buffer, at, count);
    mPosition = at + done;
    return done;
}

LockedPage FileIterator_NotCached::LockPage(u32 direction) {
    // The buffer must hold the page under the position; the page it held before goes back
    // to the file first.
    const u64 start = mPosition - mPosition % kPage;
    if (!mLoaded || mStart != start) {
        WriteBack();
        LoadPageAt(mPosition);
    }
    // A write lock hands out the bytes to change: they go back with the buffer.
    if (direction == 0) mDirty = true;
    return LockedPage{nullptr, reinterpret_cast<char*>(mBuffer), PageHeader_Ptr()};
}

void FileIterator_NotCached::put_Length(u64 length) {
    if (length <= mStart) {
        mValid = 0;
        mEnd = mStart;
        mDirty = false;
    } else if (length < mEnd) {
        mEnd = length;
        mValid = static_cast<u32>(mEnd - mStart);
    }
}

// ---------------------------------------------------------------- RAM

smart_ptr<I_FileIterator> FileIterator_RAM::Clone() const {
    auto* copy = new FileIterator_RAM(mFile.get());
    copy->mPosition = mPosition;
    return smart_ptr<I_FileIterator>(copy);
}

u32 FileIterator_RAM::Read(char* buffer, u32 count) {
    const u32 done = mFile->Read(buffer, mPosition, count);
    mPosition += done;
    return done;
}

u32 FileIterator_RAM::Write(const char* buffer, u32 count) {
    const u32 done = mFile->Write(buffer, mPosition, count);
    mPosition += done;
    return done;
}

void FileIterator_RAM::ScanForward(ConstFormula* formula, I_SetIterator* records, I_Value* values) {
    const ScanStart s = PrepareScan(formula, records, values);
    if (s.first == 0) return;
    Predicate_Field* predicate = nullptr;
    if (auto* withPredicate = dynamic_cast<FormulaWithPredicate*>(formula)) predicate = withPredicate->get_Predicate();
    // Without a predicate the formula itself judges the value.
    char* valueBuffer = predicate ? nullptr : ValueBuffer(values, s.width);
    std::vector<char> buffer(s.width);
    const u64 length = mFile->get_Length();
    mPosition = u64(s.width) * (s.first - 1);
    for (u32 id = s.first; mPosition < length; ++id) {
        // A short last value is tested padded with zeros, never with the previous value's bytes.
        std::fill(buffer.begin(), buffer.end(), char(0));
        if (Read(buffer.data(), s.width) == 0) break;
        if (InSet(s.set, id)) {
            bool accepted;
            if (predicate) {
                accepted = predicate->MatchRaw(buffer.data());
            } else {
                std::memcpy(valueBuffer, buffer.data(), s.width);
                accepted = formula->Match(*values);
            }
            if (accepted) formula->AcceptRecord(id);
        }
        if (id == std::numeric_limits<u32>::max()) break;
    }
}

LockedPage FileIterator_RAM::LockPage(u32) {
    if (mPosition > 0xFFFFFFFFull) throw xOSFileError(internal::kWinErrorDiskFull, "position beyond 4 GiB");
    return LockedPage{nullptr, reinterpret_cast<char*>(mFile->GetPageDataFromPos(static_cast<u32>(mPosition))),
                      PageHeader_Ptr()};
}

// ---------------------------------------------------------------- factory

smart_ptr<I_FileIterator> MakeFileIterator(smart_ptr<I_File> file, u32 kind) {
    if (!file) return nullptr;
    // A cached aspect whose cache is gone leaves the file to direct access.
    if (File_Aspect_Cached* aspect = File_Aspect_Cached::Of(file.get()); aspect && aspect->get_Cache()) {
        switch (kind) {
            case 1: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind1(file));
            case 2: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind2(file));
            case 3: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind3(file));
            case 4: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind4(file));
            case 5: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind5(file));
            case 6: return smart_ptr<I_FileIterator>(new FileIterator_Cached_Kind6(file));
            default: return nullptr;
        }
    }
    if (auto* ram = dynamic_cast<File_RAM*>(file.get())) return smart_ptr<I_FileIterator>(new FileIterator_RAM(ram));
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(file, nullptr, nullptr));
}

}  // namespace brik
