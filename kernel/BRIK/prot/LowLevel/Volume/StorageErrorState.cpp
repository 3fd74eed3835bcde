#include "LowLevel/Volume/StorageErrorState.h"

#include "Exceptions/Exceptions.h"

namespace brik {

void StorageErrorState::Fail(const String& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFailed.load(std::memory_order_relaxed)) return;
    mPath = path;
    mFailed.store(true, std::memory_order_release);
}

void StorageErrorState::Throw() const {
    String text;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        text = mPath;
    }
    text.append(String(u" (an earlier write or flush of it failed: nothing more is written until the "
                       u"database is closed and opened again)"));
    throw xOSFileError(ERR_OS_FILE, text.c_str());
}

void StorageErrorState::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPath = String();
    mFailed.store(false, std::memory_order_release);
}

GuardedFile::GuardedFile(smart_ptr<I_File> file, std::shared_ptr<StorageErrorState> state)
    : mFile(std::move(file)), mState(std::move(state)) {}

String GuardedFile::PathText() const {
    smart_ptr<I_Location> location = mFile->get_Location();
    return location ? location->get_Path() : String(u"Unknown");
}

template <class F>
auto GuardedFile::Guard(F&& call) -> decltype(call()) {
    mState->Check();
    try {
        return call();
    } catch (...) {
        mState->Fail(PathText());
        throw;
    }
}

void GuardedFile::Flush() {
    Guard([&] { mFile->Flush(); });
}

void GuardedFile::put_Length(u64 length, bool physically) {
    Guard([&] { mFile->put_Length(length, physically); });
}

u32 GuardedFile::Write(const char* buffer, u64 position, u32 count) {
    return Guard([&] {
        const u32 done = mFile->Write(buffer, position, count);
        // A short write leaves the rest of the page unwritten: as good as a failed one.
        if (done != count) {
            mState->Fail(PathText());
            mState->Throw();
        }
        return done;
    });
}

void GuardedFile::EnsureLength(u64 length, bool physically) {
    Guard([&] { mFile->EnsureLength(length, physically); });
}

std::shared_ptr<StorageErrorState> ErrorStateOf(I_File* file) {
    if (auto* guarded = dynamic_cast<GuardedFile*>(file)) return guarded->get_State();
    return nullptr;
}

}  // namespace brik
