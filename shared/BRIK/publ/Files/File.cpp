#include "Files/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Files/FileFactoryHook.h"
#include "Platform/OSErrors.h"
#include "Files/Location.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

// ---------------------------------------------------------------- File

File::File() : AspectHost_imp(3) {}

File::~File() = default;

const String& File::get_Name() const {
    return mLocation ? mLocation->get_FileName() : String::sEmpty();
}

const String& File::get_Path() const {
    return (mLocation && !mLocation->get_IsUndefined()) ? mLocation->get_Path() : String::sEmpty();
}

void File::ThrowFileException(u32 code, const char16_t* text) const { throw xOSFileError(code, text); }

void File::ThrowFileException(u32 code) const { ThrowFileException(code, get_Path().c_str()); }

bool File::get_Exists() const {
    GlobalEngineLocker lock;
    return mLocation ? mLocation->get_Exists() : false;
}

void File::put_IsReadOnly(bool readOnly) {
    GlobalEngineLocker lock;
    if (readOnly) mFlags |= kReadOnlyAsked;
    else mFlags &= static_cast<u16>(~kReadOnlyAsked);
}

u64 File::get_Size() const {
    GlobalEngineLocker lock;
    return mLength < 0 ? 0 : static_cast<u64>(mLength);
}

void File::Create() {
    GlobalEngineLocker lock;
    if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN);
    if (get_Exists()) {
        if (get_IsOpenExternally()) ThrowFileException(ERR_OS_FILE_BUSY);
        ThrowOut();
    }
    ClearDataMembers();
    DoCreate();
}

void File::Open() {
    GlobalEngineLocker lock;
    if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN);
    DoOpen();
    SetLength(DoGetLengthOfOpened());
}

void File::Close() {
    GlobalEngineLocker lock;
    if (get_IsOpen()) DoClose();
}

void File::ThrowOut() {
    GlobalEngineLocker lock;
    if (!get_Exists()) return;
    const char16_t* text = mLocation ? get_Path().c_str() : nullptr;
    if (get_IsReadOnly()) ThrowFileException(ERR_OS_FILE_READ_ONLY, text);
    if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN, text);
    DoThrowOut();
    ClearDataMembers();
}

smart_ptr<I_Location> File::get_Location() const { return smart_ptr<I_Location>(mLocation.get()); }

void File::put_Location(smart_ptr<I_Location> location) {
    mLocation = QueryInterfacePtr<I_Disk_Location>(location, iid::I_Disk_Location);
}

u64 File::get_Length() const {
    return mLength < 0 ? DoGetLengthOfClosed() : static_cast<u64>(mLength);
}

void File::put_Length(u64 length, bool physically) {
    if (physically) DoPutLength(length);
    SetLength(length);
}

void File::EnsureLength(u64 length, bool physically) {
    if (mLength < 0 || static_cast<u64>(mLength) < length) put_Length(length, physically);
}

u32 File::Read(char* buffer, u64 position, u32 count) { return DoRead(buffer, position, count); }

u32 File::Write(const char* buffer, u64 position, u32 count) {
    if ((mLength < 0 || static_cast<u64>(mLength) < position) && position != 0) put_Length(position, true);
    u32 written = DoWrite(buffer, position, count);
    if (mLength < 0 || static_cast<u64>(mLength) < position + count) SetLength(position + written);
    return written;
}

// ---------------------------------------------------------------- FileWin

namespace {

// Sharing is emulated with open-file-description locks on two bytes far beyond any data:
// every handle holds a read lock on the presence byte, a writing handle also a write lock on
// the writer byte. Writers exclude writers; the busy test asks for the presence byte.
constexpr off_t kPresenceByte = LLONG_MAX - 2;
constexpr off_t kWriterByte = LLONG_MAX - 1;

int SetOfdLock(int fd, short type, off_t start) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    return errno;
}

bool IsLockConflict(int err) { return err == EAGAIN || err == EACCES; }

std::string NativePath(const String& path) { return internal::PathToNative(path); }

}  // namespace

FileWin::FileWin() = default;

FileWin::~FileWin() {
    if (mHandle >= 0) ::close(mHandle);
}

int FileWin::TakeShareLocks(int fd, bool forWrite) const {
    if (forWrite) {
        int err = SetOfdLock(fd, F_WRLCK, kWriterByte);
        if (IsLockConflict(err)) return err;
    }
    int err = SetOfdLock(fd, F_RDLCK, kPresenceByte);
    if (IsLockConflict(err)) return err;
    // File systems without these locks cannot share-check; the handle is still usable.
    return 0;
}

void FileWin::ThrowWinException(u32 code, const char* source) const {
    std::string text = "Windows error: Source: '";
    text += source ? source : "";
    text += "' File: '";
    text += NativePath(get_Path());
    text += "' - ";
    const char* message = internal::WinErrorMessage(code);
    text += message ? message : "Unknown system error.";
    throw xOSFileError(code, text);
}

void FileWin::DoCreate() {
    mDirty = true;
    std::string path = NativePath(get_Path());
    // Create has removed an existing file; a name that reappeared meanwhile is not reused.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) ThrowWinException(internal::WinErrorFromErrno(errno), "DoCreate");
    if (int err = TakeShareLocks(fd, true)) {
        ::close(fd);
        ThrowWinException(internal::WinErrorFromErrno(err), "DoCreate");
    }
    mHandle = fd;
}

void FileWin::DoOpen() {
    std::string path = NativePath(get_Path());
    struct stat st;
    if (!(mFlags & kReadOnlyOnDisk) && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        mFlags |= kReadOnlyOnDisk;
    }

    auto tryOpen = [&](bool readOnly) -> int {
        int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd < 0) return errno;
        struct stat fst;
        if (::fstat(fd, &fst) != 0 || S_ISDIR(fst.st_mode)) {
            ::close(fd);
            return EISDIR;
        }
        if (int err = TakeShareLocks(fd, !readOnly)) {
            ::close(fd);
            return err;
        }
        mHandle = fd;
        return 0;
    };

    int err = tryOpen(mFlags != 0);
    if (err == 0) return;
    u32 code = internal::WinErrorFromErrno(err);
    if (code == internal::kWinErrorFileNotFound || code == internal::kWinErrorPathNotFound) {
        ThrowFileException(ERR_OS_FILE_NOT_FOUND);
    }
    if ((code == internal::kWinErrorAccessDenied || code == internal::kWinErrorWriteProtect ||
         code == internal::kWinErrorSharingViolation) &&
        !(mFlags & kReadOnlyOnDisk)) {
        mFlags |= kReadOnlyOnDisk;
        err = tryOpen(true);
        if (err == 0) return;
        code = internal::WinErrorFromErrno(err);
    }
    ThrowWinException(code, "DoOpen");
}

void FileWin::DoClose() {
    SendMessageToAll(1, nullptr);
    int fd = mHandle;
    mHandle = -1;
    mSyncError = 0;
    if (::close(fd) != 0) ThrowWinException(internal::WinErrorFromErrno(errno), "DoClose");
}

void FileWin::Flush() {
    // After a failed fsync the kernel may have dropped the dirty pages and marked them clean, so
    // a second fsync can succeed over lost writes: every later flush of this handle fails.
    if (mSyncError != 0) ThrowWinException(mSyncError, "Flush");
    if (mHandle < 0 || !mDirty) return;
    if (::fsync(mHandle) != 0) {
        mSyncError = internal::WinErrorFromErrno(errno);
        ThrowWinException(mSyncError, "Flush");
    }
    mDirty = false;
}

bool FileWin::get_IsOpenExternally() const {
    if (mHandle >= 0) return false;
    std::string path = NativePath(get_Path());
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        u32 code = internal::WinErrorFromErrno(errno);
        return !(code == internal::kWinErrorFileNotFound || code == internal::kWinErrorPathNotFound);
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kPresenceByte;
    fl.l_len = 1;
    bool busy = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return busy;
}

void FileWin::DoPutLength(u64 length) {
    mDirty = true;
    if (mFlags != 0) ThrowFileException(ERR_OS_FILE_READ_ONLY);
    if (length > static_cast<u64>(LLONG_MAX) ||
        ::ftruncate(mHandle, static_cast<off_t>(length)) != 0) {
        ThrowWinException(internal::WinErrorFromErrno(length > static_cast<u64>(LLONG_MAX) ? EINVAL : errno),
                          "DoPutLength");
    }
}

u64 FileWin::DoGetLengthOfOpened() const {
    struct stat st;
    if (::fstat(mHandle, &st) != 0) {
        ThrowWinException(internal::WinErrorFromErrno(errno), "DoGetLengthOfOpened");
    }
    return static_cast<u64>(st.st_size);
}

u64 FileWin::DoGetLengthOfClosed() const {
    struct stat st;
    std::string path = NativePath(get_Path());
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<u64>(st.st_size);
}

void FileWin::DoThrowOut() {
    std::string path = NativePath(get_Path());
    struct stat st;
    int rc;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) rc = ::rmdir(path.c_str());
    else rc = ::unlink(path.c_str());
    if (rc != 0) ThrowWinException(internal::WinErrorFromErrno(errno), "DoThrowOut");
}

u32 FileWin::DoRead(char* buffer, u64 position, u32 count) {
    if (count == 0) return 0;
    if (position > static_cast<u64>(LLONG_MAX)) ThrowWinException(internal::kWinErrorHandleEof, "DoRead");
    u32 done = 0;
    while (done < count) {
        ssize_t n = ::pread(mHandle, buffer + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowWinException(internal::WinErrorFromErrno(errno), "DoRead");
        }
        if (n == 0) break;
        done += static_cast<u32>(n);
    }
    // A read that starts at or past the end fails; one that crosses it returns what is there.
    if (done == 0) ThrowWinException(internal::kWinErrorHandleEof, "DoRead");
    return done;
}

u32 FileWin::DoWrite(const char* buffer, u64 position, u32 count) {
    mDirty = true;
    if (mFlags != 0) ThrowFileException(ERR_OS_FILE_READ_ONLY);
    if (position + count > static_cast<u64>(LLONG_MAX)) {
        ThrowWinException(internal::WinErrorFromErrno(EFBIG), "DoWrite");
    }
    u32 done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(mHandle, buffer + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowWinException(internal::WinErrorFromErrno(errno), "DoWrite");
        }
        if (n == 0) break;
        done += static_cast<u32>(n);
    }
    return done;
}

u64 FileWin::Seek(u64 distance, u16 method) {
    int whence = method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(mHandle, static_cast<off_t>(distance), whence);
    if (pos < 0) ThrowWinException(internal::WinErrorFromErrno(errno), "Seek");
    return static_cast<u64>(pos);
}

// ---------------------------------------------------------------- File_RAM

std::atomic<u32> File_RAM::sTotalSize{0};

File_RAM::File_RAM() { mPages.reserve(10); }

File_RAM::~File_RAM() { Deallocate(static_cast<u32>(mPages.size())); }

// Asked under a volume's file lock, which is taken after the engine lock: these take no lock.
bool File_RAM::get_Exists() const { return mPageCount.load(std::memory_order_acquire) != 0; }

bool File_RAM::get_IsOpen() const { return mOpen.load(std::memory_order_acquire); }

void File_RAM::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for RAM file");
}

u8* File_RAM::GetPageDataFromPos(u32 position) const {
    u32 page = position / kPageSize;
    return page < mPages.size() ? mPages[page]->bytes : nullptr;
}

void File_RAM::Allocate(u32 count) {
    size_t before = mPages.size();
    for (u32 i = 0; i < count; ++i) {
        if (mPages.size() == mPages.capacity()) mPages.reserve(mPages.empty() ? 10 : mPages.size() * 2);
        mPages.push_back(new Page());
    }
    mPageCount.store(mPages.size(), std::memory_order_release);
    sTotalSize.fetch_add(static_cast<u32>((mPages.size() - before) * kPageSize));
}

void File_RAM::Deallocate(u32 count) {
    size_t before = mPages.size();
    for (u32 i = 0; i < count && !mPages.empty(); ++i) {
        delete mPages.back();
        mPages.pop_back();
    }
    mPageCount.store(mPages.size(), std::memory_order_release);
    sTotalSize.fetch_sub(static_cast<u32>((before - mPages.size()) * kPageSize));
}

void File_RAM::ResizeTo(u64 pages) {
    if (pages > mPages.size()) Allocate(static_cast<u32>(pages - mPages.size()));
    else if (pages < mPages.size()) Deallocate(static_cast<u32>(mPages.size() - pages));
}

void File_RAM::DoCreate() {
    Allocate(1);
    mOpen = true;
}

namespace {
// Positions and page numbers of RAM files are 32-bit: refuse what does not fit.
void CheckRamRange(u64 end) {
    if (end > 0xFFFFFFFFull) {
        throw xOSFileError(internal::kWinErrorDiskFull, "RAM file: the position is beyond 4 GiB");
    }
}
}  // namespace

void File_RAM::DoPutLength(u64 length) {
    i64 cached = get_CachedLength();
    u64 current = cached < 0 ? DoGetLengthOfClosed() : static_cast<u64>(cached);
    if (length == current) return;
    CheckRamRange(length);
    ResizeTo((length + kPageSize - 1) / kPageSize);
}

u32 File_RAM::DoWrite(const char* buffer, u64 position, u32 count) {
    if (!buffer && count) throw xOSFileError(internal::kWinErrorInvalidParameter, "RAM file: no buffer");
    CheckRamRange(position + count);
    u64 needed = (position + count + kPageSize - 1) / kPageSize;
    if (needed > mPages.size()) ResizeTo(needed);
    u32 done = 0;
    while (done < count) {
        u64 pos = position + done;
        u32 offset = static_cast<u32>(pos % kPageSize);
        u32 n = std::min(count - done, kPageSize - offset);
        std::memcpy(mPages[pos / kPageSize]->bytes + offset, buffer + done, n);
        done += n;
    }
    return count;
}

u32 File_RAM::DoRead(char* buffer, u64 position, u32 count) {
    if (count == 0) return 0;
    if (!buffer) throw xOSFileError(internal::kWinErrorInvalidParameter, "RAM file: no buffer");
    u32 done = 0;
    while (done < count) {
        u64 pos = position + done;
        u64 page = pos / kPageSize;
        if (page >= mPages.size()) throw xOSFileError(kErrReadBeyondPages);
        u32 offset = static_cast<u32>(pos % kPageSize);
        u32 n = std::min(count - done, kPageSize - offset);
        std::memcpy(buffer + done, mPages[page]->bytes + offset, n);
        done += n;
    }
    return count;
}

// ---------------------------------------------------------------- factories

I_File* CreateFile(const char* path) {
    smart_ptr<I_Location> location(CreateDiskLocation(path));
    if (I_File* hooked = internal::MakeHookedFile(location)) return hooked;
    FileWin* file = new FileWin();
    file->put_Location(location);
    return file;
}

I_File* CreateFile(const char16_t* path) {
    smart_ptr<I_Location> location(CreateDiskLocation(path));
    if (I_File* hooked = internal::MakeHookedFile(location)) return hooked;
    FileWin* file = new FileWin();
    file->put_Location(location);
    return file;
}

I_File* CreateFile(smart_ptr<I_Location> location) {
    if (I_File* hooked = internal::MakeHookedFile(location)) return hooked;
    FileWin* file = new FileWin();
    file->put_Location(location);
    return file;
}

}  // namespace brik
