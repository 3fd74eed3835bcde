#include "Files/Location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Platform/OSErrors.h"

namespace brik {

smart_ptr<I_Disk_Location> I_Disk_Location::spAppLocation;
const char I_Disk_Location::sPathDelimiterA = '/';
const char16_t I_Disk_Location::sPathDelimiterU = u'/';

namespace {

constexpr char16_t kDelim = u'/';

bool EndsWithDelimiter(const String& s) {
    i32 n = s.length();
    return n > 0 && (s.charAt(n - 1) == u'/' || s.charAt(n - 1) == u'\\');
}

bool StatPath(const String& path, struct stat& st) {
    if (path.isEmpty()) return false;
    return ::stat(internal::PathToNative(path).c_str(), &st) == 0;
}

std::atomic<u32> gTempCounter{0};

}  // namespace

namespace internal {
std::string PathToNative(const String& path) {
    if (path.isEmpty()) return std::string();
    String copy(path);
    const char* utf8 = copy.getBufferUtf8();
    return utf8 ? std::string(utf8) : std::string();
}
}  // namespace internal

// ---------------------------------------------------------------- Location

Location::Location(const String* path) {
    if (path) put_Path(*path);
}

Location::Location(const char16_t* path) {
    if (path) put_Path(path);
}

Location::Location(const Location& other)
    : I_Disk_Location(), mPath(other.mPath), mDefined(other.mDefined), mFileName(other.mFileName) {}

Location& Location::operator=(const Location& other) {
    if (this != &other) {
        mPath = other.mPath;
        mDefined = other.mDefined;
        mFileName = other.mFileName;
    }
    return *this;
}

Location::~Location() = default;

smart_ptr<I_Location> Location::Clone() const { return smart_ptr<I_Location>(new Location(*this)); }

const String& Location::get_Path() const { return mPath; }

void Location::put_Path(const String& path) {
    mFileName.clear();
    if (&path != &mPath) mPath = path;
    mDefined = true;
    i32 n = mPath.length();
    if (n > 1) {
        for (i32 i = 0; i < n; ++i) {
            if (mPath.charAt(i) == u'\\') mPath.setCharAt(i, kDelim);
        }
    }
    if (get_IsDirectory() && !EndsWithDelimiter(mPath)) mPath.append(kDelim);
}

void Location::put_Path(const char16_t* path) {
    if (!path) {
        mFileName.clear();
        mPath.clear();
        mDefined = false;
        return;
    }
    put_Path(String(path));
}

smart_ptr<I_Location> Location::get_ChildLocation(const String& name) const {
    return get_ChildLocation(name.c_str());
}

smart_ptr<I_Location> Location::get_ChildLocation(const char16_t* name) const {
    if (!mDefined) return nullptr;
    smart_ptr<I_Location> child = Clone();
    String path(mPath);
    if (!path.isEmpty() && !EndsWithDelimiter(path)) path.append(kDelim);
    if (name) path.append(name);
    child->put_Path(path);
    return child;
}

smart_ptr<I_Location> Location::get_ChildLocation(const char* name) const {
    return get_ChildLocation(String(name ? name : ""));
}

smart_ptr<I_Location> Location::get_ParentDirectory() const {
    if (!mDefined) return nullptr;
    smart_ptr<I_Location> parent = Clone();
    String path(mPath);
    if (EndsWithDelimiter(path)) path.truncate(path.length() - 1);
    i32 last = path.reverseFind(kDelim);
    if (last < 0) path.clear();
    else path.truncate(last + 1);
    parent->put_Path(path);
    if (auto disk = QueryInterfacePtr<I_Disk_Location>(parent, iid::I_Disk_Location)) disk->put_IsDirectory(true);
    return parent;
}

const String& Location::get_FileName() const {
    if (mDefined && mFileName.isEmpty()) {
        i32 last = mPath.reverseFind(kDelim);
        mFileName = last < 0 ? mPath : mPath.mid(last + 1);
    }
    return mFileName;
}

bool Location::get_IsDirectory() const {
    if (mIsDirectory == 1) return true;
    if (mIsDirectory == 2 || !mDefined) return false;
    struct stat st;
    return StatPath(mPath, st) && S_ISDIR(st.st_mode);
}

void Location::put_IsDirectory(bool isDirectory) {
    mIsDirectory = isDirectory ? 1 : 2;
    if (!mDefined || mPath.isEmpty()) return;
    if (isDirectory) {
        if (!EndsWithDelimiter(mPath)) mPath.append(kDelim);
    } else if (EndsWithDelimiter(mPath) && mPath.length() > 1) {
        // The root folder keeps its only delimiter.
        mPath.truncate(mPath.length() - 1);
    }
    mFileName.clear();
}

bool Location::get_Exists() const {
    if (!mDefined) return false;
    struct stat st;
    return StatPath(mPath, st);
}

void Location::MakeNewAppLocation() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string exe = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string("./");
    exe.erase(exe.rfind('/') + 1);
    I_Disk_Location::spAppLocation = CreateDiskLocation(exe.c_str());
}

// ---------------------------------------------------------------- statics of I_Disk_Location

smart_ptr<I_Disk_Location> I_Disk_Location::GetAppLocation() {
    if (!spAppLocation) Location::MakeNewAppLocation();
    return spAppLocation;
}

void I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location> location) {
    spAppLocation = location;
}

namespace {
std::string TempDirText() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env && *env) ? env : "/tmp/";
    if (dir.back() != '/') dir += '/';
    return dir;
}
}  // namespace

smart_ptr<I_Disk_Location> I_Disk_Location::GetTempDir() {
    return smart_ptr<I_Disk_Location>(CreateDiskLocation(TempDirText().c_str()));
}

// The name keeps the prefix, the milliseconds and the counter, and adds random letters so it
// cannot be guessed; the file is created exclusively so no existing file or link is reused.
smart_ptr<I_Disk_Location> I_Disk_Location::GetTempFile(const char* prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string dir = TempDirText();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::string name = dir + (prefix ? prefix : "");
        name += std::to_string(static_cast<u32>(ms.count()));
        name += std::to_string(++gTempCounter);
        unsigned char rnd[8];
        if (::getrandom(rnd, sizeof rnd, 0) != static_cast<ssize_t>(sizeof rnd)) {
            for (auto& b : rnd) b = static_cast<unsigned char>(std::rand());
        }
        name += '_';
        for (unsigned char b : rnd) name += kLetters[b % (sizeof kLetters - 1)];
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return smart_ptr<I_Disk_Location>(CreateDiskLocation(name.c_str()));
        }
        if (errno != EEXIST) break;
    }
    const u32 code = internal::WinErrorFromErrno(errno);  // before the message can touch errno
    throw xOSFileError(code, "Cannot create a temporary file in '" + dir + "'");
}

// ---------------------------------------------------------------- factories and folders

I_Disk_Location* CreateDiskLocation(const char16_t* path) {
    Location* loc = new Location();
    if (path) loc->put_Path(path);
    return loc;
}

I_Disk_Location* CreateDiskLocation(const char* path) {
    Location* loc = new Location();
    if (path) loc->put_Path(String(path));
    return loc;
}

I_Disk_Location* CreateRawLocation(const char16_t* path) { return CreateDiskLocation(path); }
I_Disk_Location* CreateRawLocation(const char* path) { return CreateDiskLocation(path); }

void CheckLocationExists(smart_ptr<I_Disk_Location> location) {
    if (location && location->get_Exists()) return;
    const char16_t* path = (location && !location->get_IsUndefined()) ? location->get_Path().c_str() : u"";
    throw xOSFileError(ERR_OS_FILE_NOT_FOUND, path);
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char16_t* name) {
    if (!parent) return nullptr;
    smart_ptr<I_Location> child = parent->get_ChildLocation(name);
    if (child && !child->get_IsUndefined()) {
        ::mkdir(internal::PathToNative(child->get_Path()).c_str(), 0777);
        if (auto disk = QueryInterfacePtr<I_Disk_Location>(child, iid::I_Disk_Location)) {
            if (disk->get_Exists() && !disk->get_IsDirectory()) return child;
            if (disk->get_Exists()) disk->put_IsDirectory(true);
        }
    }
    return child;
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name) {
    return CreateFolder(parent, String(name ? name : "").c_str());
}

smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char16_t* name) {
    if (!parent) return nullptr;
    smart_ptr<I_Location> child = parent->get_ChildLocation(name);
    auto disk = QueryInterfacePtr<I_Disk_Location>(child, iid::I_Disk_Location);
    if (disk && disk->get_Exists()) return child;
    return CreateFolder(parent, name);
}

smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char* name) {
    return PrepareFolder(parent, String(name ? name : "").c_str());
}

smart_ptr<I_Disk_Location> PrepareAppRelativeFolderLocation(smart_ptr<I_Disk_Location> folder) {
    if (!folder) return nullptr;
    if (folder->get_Exists()) return folder;
    String name(folder->get_FileName());
    if (name.isEmpty()) {
        // A folder path ending in the delimiter: its last component is before it.
        String path(folder->get_Path());
        if (EndsWithDelimiter(path)) path.truncate(path.length() - 1);
        i32 last = path.reverseFind(kDelim);
        name = last < 0 ? path : path.mid(last + 1);
    }
    smart_ptr<I_Location> created = CreateFolder(I_Disk_Location::GetAppLocation(), name.c_str());
    return QueryInterfacePtr<I_Disk_Location>(created, iid::I_Disk_Location);
}

// ---------------------------------------------------------------- Directory

struct Directory::Listing {
    std::vector<std::string> names;
    size_t next = 0;
};

Directory::Directory(smart_ptr<I_Disk_Location> folder) : mFolder(folder) {}

Directory::~Directory() = default;

void Directory::StopIteration() { mListing.reset(); }

smart_ptr<I_Disk_Location> Directory::NextItem() {
    if (!mFolder || mFolder->get_IsUndefined()) return nullptr;
    String folderPath(mFolder->get_Path());
    if (!folderPath.isEmpty() && !EndsWithDelimiter(folderPath)) folderPath.append(kDelim);
    if (!mListing) {
        std::string native = internal::PathToNative(folderPath);
        DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
        if (!dir) return nullptr;
        auto listing = std::make_unique<Listing>();
        while (dirent* e = ::readdir(dir)) listing->names.emplace_back(e->d_name);
        ::closedir(dir);
        std::sort(listing->names.begin(), listing->names.end());
        if (listing->names.empty()) return nullptr;
        mListing = std::move(listing);
    }
    if (mListing->next >= mListing->names.size()) {
        mListing.reset();
        return nullptr;
    }
    String full(folderPath);
    full.append(mListing->names[mListing->next++].c_str(), -1);
    return smart_ptr<I_Disk_Location>(CreateDiskLocation(full.c_str()));
}

// ---------------------------------------------------------------- path texts

const char16_t* ExtractNameFromFullPath(const char16_t* path, char16_t delimiter) {
    if (!path) return nullptr;
    if (delimiter == 0) delimiter = kDelim;
    const char16_t* result = path;
    for (const char16_t* p = path; *p; ++p) {
        if (*p == delimiter) result = p + 1;
    }
    return result;
}

const char* ExtractNameFromFullPath(const char* path, char delimiter) {
    if (!path) return nullptr;
    if (delimiter == 0) delimiter = '/';
    const char* last = std::strrchr(path, delimiter);
    return last ? last + 1 : path;
}

void ExtractDirectoryFromPath(const char* path, char* out) {
    if (!out) return;
    out[0] = 0;
    if (!path) return;
    const char* last = std::strrchr(path, '/');
    if (!last) return;
    size_t n = static_cast<size_t>(last - path) + 1;
    std::memcpy(out, path, n);
    out[n] = 0;
}

const char* ExtractExtFromFileName(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strchr(name, '.');
    return dot ? dot + 1 : name;
}

char* ExtractBaseFromFileName(const char* name, char* out) {
    if (!name || !out) return nullptr;
    const char* dot = std::strchr(name, '.');
    if (!dot) return nullptr;
    size_t n = static_cast<size_t>(dot - name);
    std::memcpy(out, name, n);
    out[n] = 0;
    return out;
}

void ExtractBaseNameFromFullPath(const char* path, char* out) {
    if (!out) return;
    out[0] = 0;
    if (!path) return;
    const char* name = ExtractNameFromFullPath(path, '/');
    const char* dot = std::strchr(name, '.');
    size_t n = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    std::memcpy(out, name, n);
    out[n] = 0;
}

String ExtractExtFromFileName(const String& name) {
    i32 dot = name.find(u'.');
    if (dot <= 0) return String();
    return name.mid(dot + 1);
}

String ExtractBaseFromFileName(const String& name) {
    i32 dot = name.find(u'.');
    if (dot <= 0) return String(name);
    return name.left(dot);
}

}  // namespace brik
