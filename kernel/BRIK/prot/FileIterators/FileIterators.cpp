#include "FileIterators/FileIterators.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"

namespace brik {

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

LockedPage FileIterator_imp::LockPage(u32) {
    throw xFeatureError(0xA000, "LockPage of a file without page cache");
}

// ---------------------------------------------------------------- not cached

FileIterator_NotCached::FileIterator_NotCached(smart_ptr<I_File> file, I_Encryptor* encryptor,
                                               I_Encryptor* decryptor)
    : FileIterator_imp(std::move(file)), mEncryptor(encryptor), mDecryptor(decryptor) {}

FileIterator_NotCached::~FileIterator_NotCached() {
    // A buffered write must not be lost with the iterator.
    try {
        WriteBack();
    } catch (...) {
    }
}

void FileIterator_NotCached::Clip() {
    const u64 length = mFile->get_Length();
    if (length <= mStart) {
        mValid = 0;
        mEnd = mStart;
        mDirty = false;
    } else if (length < mEnd) {
        mEnd = length;
        mValid = static_cast<u32>(mEnd - mStart);
    }
}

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

LockedPage FileIterator_NotCached::LockPage(u32) {
    if (!mLoaded) LoadPageAt(mPosition);
    return LockedPage{nullptr, mBuffer, nullptr};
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

LockedPage FileIterator_RAM::LockPage(u32) {
    if (mPosition > 0xFFFFFFFFull) throw xOSFileError(112u, "position beyond 4 GiB");
    return LockedPage{nullptr, mFile->GetPageDataFromPos(static_cast<u32>(mPosition)), nullptr};
}

// ---------------------------------------------------------------- factory

smart_ptr<I_FileIterator> MakeFileIterator(smart_ptr<I_File> file, u32 kind) {
    (void)kind;  // only cached files choose their class by kind
    if (!file) return nullptr;
    if (auto* host = QueryInterfaceAs<I_AspectHost>(file.get(), iid::I_AspectHost)) {
        // Slot 0 is the page-cache aspect; cached iterators come with the page cache.
        if (host->get_KnownAspectCount() > 0 && host->get_Aspect(0))
            throw xFeatureError(0xA000, "Cached file iterators are not available");
    }
    if (auto* ram = dynamic_cast<File_RAM*>(file.get())) return smart_ptr<I_FileIterator>(new FileIterator_RAM(ram));
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(file, nullptr, nullptr));
}

}  // namespace brik
