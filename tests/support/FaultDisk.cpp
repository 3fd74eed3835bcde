#include "FaultDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Files/FileFactoryHook.h"
#include "Files/Location.h"
#include "Platform/OSErrors.h"

namespace brik::test {

struct FaultDisk::Pending {
    bool isWrite = true;
    u64 position = 0;  // write: first byte; length change: the new length
    std::vector<u8> data;
};

struct FaultDisk::Node {
    std::string path;
    std::vector<u8> durable;
    std::vector<u8> current;
    std::vector<Pending> pending;
    u32 handles = 0;
    u32 writers = 0;
};

namespace {
// Crash styles: everything unsynced lost, everything kept, or each write on its own.
enum CrashStyle : u32 { kDropAll = 0, kKeepAll = 1, kMixed = 2 };
}  // namespace

FaultDisk::FaultDisk(std::string root, u64 seed)
    : mRoot(std::move(root)), mRng(seed), mTrace(std::getenv("ZELORA_FAULTDISK_TRACE") != nullptr) {}

FaultDisk::~FaultDisk() { Uninstall(); }

void FaultDisk::Install() {
    SetFileFactoryHook(&FaultDisk::Hook, this);
    mInstalled = true;
}

void FaultDisk::Uninstall() {
    if (!mInstalled) return;
    SetFileFactoryHook(nullptr, nullptr);
    mInstalled = false;
}

bool FaultDisk::Owns(const std::string& nativePath) const {
    return !mRoot.empty() && nativePath.compare(0, mRoot.size(), mRoot) == 0;
}

I_File* FaultDisk::Hook(void* context, const smart_ptr<I_Location>& location) {
    auto* disk = static_cast<FaultDisk*>(context);
    // Files made before their location is known are claimed; they pass through later if needed.
    if (location && !location->get_IsUndefined() && !disk->Owns(internal::PathToNative(location->get_Path())))
        return nullptr;
    return new FaultFile(disk, location);
}

// ---------------------------------------------------------------- crashes and faults

void FaultDisk::CrashAtOperation(u64 n) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCrashAt = n == 0 ? 0 : mMutations + n;
}

void FaultDisk::CrashNow() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mCrashed) CrashLocked(nullptr, nullptr);
}

bool FaultDisk::get_Crashed() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCrashed;
}

u64 FaultDisk::get_MutationCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMutations;
}

void FaultDisk::Restart() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mCrashed) CrashLocked(nullptr, nullptr);
    // Files still held by the old run keep their old nodes; nothing of theirs reaches the new disk.
    mFiles.clear();
    for (auto& [path, bytes] : mAfterCrash) {
        auto node = std::make_shared<Node>();
        node->path = path;
        node->durable = bytes;
        node->current = std::move(bytes);
        mFiles.emplace(path, std::move(node));
    }
    mAfterCrash.clear();
    mCrashed = false;
    mCrashAt = 0;
    for (Fault& f : mFaults) f = Fault{};
}

void FaultDisk::FailOperation(DiskOp op, u64 nth, u32 winError) {
    std::lock_guard<std::mutex> lock(mMutex);
    Fault& f = mFaults[static_cast<size_t>(op)];
    f.at = nth == 0 ? 0 : mCalls[static_cast<size_t>(op)] + nth;
    f.error = winError;
}

void FaultDisk::put_SyncFailure(SyncFailure mode) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSyncFailure = mode;
}

void FaultDisk::put_ShortWrites(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mShortWrites = on;
}

void FaultDisk::FailOperationOn(DiskOp op, u64 nth, u32 winError, const std::string& pathEnd) {
    std::lock_guard<std::mutex> lock(mMutex);
    Fault& f = mFaults[static_cast<size_t>(op)];
    f = Fault{};
    if (nth == 0) return;
    f.at = pathEnd.empty() ? mCalls[static_cast<size_t>(op)] + nth : nth;
    f.error = winError;
    f.pathEnd = pathEnd;
}

void FaultDisk::CountCallsOn(DiskOp op, const std::string& pathEnd) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCallsOn[std::make_pair(static_cast<size_t>(op), pathEnd)] = 0;  // a second call starts the count again
}

u64 FaultDisk::get_CallCountOn(DiskOp op, const std::string& pathEnd) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mCallsOn.find({static_cast<size_t>(op), pathEnd});
    return it == mCallsOn.end() ? 0 : it->second;
}

void FaultDisk::ClearFaults() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (Fault& f : mFaults) f = Fault{};
}

u64 FaultDisk::get_FailureCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFailures;
}

u64 FaultDisk::get_CallCount(DiskOp op) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls[static_cast<size_t>(op)];
}

namespace {
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

u32 FaultDisk::TakeFault(DiskOp op, const Node* node) {
    size_t i = static_cast<size_t>(op);
    ++mCalls[i];
    if (node) {
        for (auto& [key, count] : mCallsOn)
            if (key.first == i && EndsWith(node->path, key.second)) ++count;
    }
    Fault& f = mFaults[i];
    if (f.at == 0) return 0;
    if (!f.pathEnd.empty()) {
        if (!node || !EndsWith(node->path, f.pathEnd) || ++f.seen != f.at) return 0;
    } else if (mCalls[i] != f.at) {
        return 0;
    }
    u32 error = f.error;
    f = Fault{};
    ++mFailures;
    if (mTrace) std::fprintf(stderr, "disk: the call above fails with %u\n", error);
    return error;
}

u32 FaultDisk::BeginMutation(DiskOp op, Node* node, const Pending* inFlight) {
    if (mCrashed) return 0;  // the crashed run: nothing fails, nothing counts
    if (mTrace) {
        static const char* const kNames[] = {"read", "write", "length", "sync", "create", "delete"};
        std::fprintf(stderr, "disk %llu: %s %s", static_cast<unsigned long long>(mMutations + 1),
                     kNames[static_cast<size_t>(op)], node ? node->path.c_str() : "");
        if (inFlight) {
            std::fprintf(stderr, " at %llu", static_cast<unsigned long long>(inFlight->position));
            if (inFlight->isWrite) std::fprintf(stderr, " +%zu", inFlight->data.size());
        }
        std::fprintf(stderr, "\n");
    }
    if (u32 error = TakeFault(op, node)) return error;
    ++mMutations;
    if (mCrashAt != 0 && mMutations >= mCrashAt) CrashLocked(node, inFlight);
    return 0;
}

void FaultDisk::Apply(std::vector<u8>& bytes, const Pending& op, u64 keepBytes) {
    if (!op.isWrite) {
        bytes.resize(op.position, 0);
        return;
    }
    if (keepBytes == 0) return;
    u64 end = op.position + keepBytes;
    if (bytes.size() < end) bytes.resize(end, 0);
    std::memcpy(bytes.data() + op.position, op.data.data(), keepBytes);
}

void FaultDisk::put_CrashStyle(CrashStyle style) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStyle = style;
}

std::vector<u8> FaultDisk::Survivor(const Node& node, const Pending* inFlight) {
    u32 style = static_cast<u32>(mRng() % 4);
    if (style > kMixed) style = kMixed;
    if (mStyle == CrashStyle::DropAll) style = kDropAll;
    if (mStyle == CrashStyle::KeepAll) style = kKeepAll;
    std::vector<u8> bytes = node.durable;
    auto fate = [&](const Pending& op) {
        u64 size = op.isWrite ? op.data.size() : 0;
        if (style == kDropAll) return;
        if (style == kKeepAll || !op.isWrite) {
            if (style == kKeepAll || mRng() % 2 == 0) Apply(bytes, op, size);
            return;
        }
        switch (mRng() % 3) {
            case 0: return;  // lost
            case 1: Apply(bytes, op, size); return;
            default: {
                // Torn: the sectors before a random sector boundary inside the write made it.
                u64 first = op.position / kSectorSize + 1;
                u64 last = (op.position + size - 1) / kSectorSize;
                if (size == 0 || first > last) {
                    if (mRng() % 2) Apply(bytes, op, size);
                    return;
                }
                u64 boundary = (first + mRng() % (last - first + 1)) * kSectorSize;
                Apply(bytes, op, boundary - op.position);
            }
        }
    };
    for (const Pending& op : node.pending) fate(op);
    if (inFlight) fate(*inFlight);
    return bytes;
}

void FaultDisk::CrashLocked(Node* inFlightNode, const Pending* inFlight) {
    mAfterCrash.clear();
    for (auto& [path, node] : mFiles) {
        mAfterCrash.emplace(path, Survivor(*node, node.get() == inFlightNode ? inFlight : nullptr));
    }
    mCrashed = true;
}

// ---------------------------------------------------------------- calls of the files

std::shared_ptr<FaultDisk::Node> FaultDisk::Find(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFiles.find(path);
    return it == mFiles.end() ? nullptr : it->second;
}

u32 FaultDisk::DoCreate(const std::string& path, std::shared_ptr<Node>* node) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (u32 error = BeginMutation(DiskOp::Create, nullptr, nullptr)) return error;
    if (mFiles.count(path)) return internal::WinErrorFromErrno(EEXIST);
    // Names are durable at once (a journalling file system commits them with the next fsync of
    // the file); only the contents wait for fsync.
    *node = std::make_shared<Node>();
    (*node)->path = path;
    mFiles.emplace(path, *node);
    return 0;
}

u32 FaultDisk::DoDelete(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (u32 error = BeginMutation(DiskOp::Delete, nullptr, nullptr)) return error;
    if (!mFiles.erase(path)) return internal::kWinErrorFileNotFound;
    return 0;
}

u32 FaultDisk::DoWrite(Node& node, const char* buffer, u64 position, u32 count, u32* written) {
    std::lock_guard<std::mutex> lock(mMutex);
    Pending op;
    op.position = position;
    op.data.assign(reinterpret_cast<const u8*>(buffer), reinterpret_cast<const u8*>(buffer) + count);
    *written = 0;
    if (u32 error = BeginMutation(DiskOp::Write, &node, &op)) {
        // A write that fails part-way may have put some of its sectors down.
        u64 sectors = (count + kSectorSize - 1) / kSectorSize;
        u64 keep = sectors > 1 ? (mRng() % sectors) * kSectorSize : 0;
        if (keep > 0) {
            op.data.resize(keep);
            Apply(node.current, op, keep);
            node.pending.push_back(std::move(op));
        }
        if (!mShortWrites) return error;
        *written = static_cast<u32>(keep);
        return 0;
    }
    Apply(node.current, op, count);
    node.pending.push_back(std::move(op));
    *written = count;
    return 0;
}

u32 FaultDisk::DoSetLength(Node& node, u64 length) {
    std::lock_guard<std::mutex> lock(mMutex);
    Pending op;
    op.isWrite = false;
    op.position = length;
    if (u32 error = BeginMutation(DiskOp::Length, &node, &op)) return error;
    Apply(node.current, op, 0);
    node.pending.push_back(std::move(op));
    return 0;
}

u32 FaultDisk::DoSync(Node& node) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (u32 error = BeginMutation(DiskOp::Sync, &node, nullptr)) {
        // Kept: the writes stay pending and may or may not reach the disk. Linux: the kernel
        // may have given up on them; they never become durable, though readers still see them.
        if (mSyncFailure == SyncFailure::Linux && mRng() % 2 == 0) node.pending.clear();
        return error;
    }
    // Replaying the pending changes costs what was written, not the file's size.
    for (const Pending& op : node.pending) Apply(node.durable, op, op.data.size());
    node.pending.clear();
    return 0;
}

u32 FaultDisk::DoRead(Node& node, char* buffer, u64 position, u32 count, u32* done) {
    std::lock_guard<std::mutex> lock(mMutex);
    *done = 0;
    if (!mCrashed) {
        if (mTrace)
            std::fprintf(stderr, "disk read %s at %llu +%u\n", node.path.c_str(),
                         static_cast<unsigned long long>(position), count);
        if (u32 error = TakeFault(DiskOp::Read, &node)) return error;
    }
    if (position >= node.current.size()) return 0;
    u64 n = std::min<u64>(count, node.current.size() - position);
    std::memcpy(buffer, node.current.data() + position, n);
    *done = static_cast<u32>(n);
    return 0;
}

u64 FaultDisk::LengthOf(const Node& node) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return node.current.size();
}

// ---------------------------------------------------------------- inspection

bool FaultDisk::FileExists(const std::string& nativePath) const { return Find(nativePath) != nullptr; }

std::vector<u8> FaultDisk::CurrentBytes(const std::string& nativePath) const {
    auto node = Find(nativePath);
    std::lock_guard<std::mutex> lock(mMutex);
    return node ? node->current : std::vector<u8>();
}

std::vector<u8> FaultDisk::DurableBytes(const std::string& nativePath) const {
    auto node = Find(nativePath);
    std::lock_guard<std::mutex> lock(mMutex);
    return node ? node->durable : std::vector<u8>();
}

std::vector<std::string> FaultDisk::ListFiles() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    for (const auto& entry : mFiles) names.push_back(entry.first);
    return names;
}

void FaultDisk::PutFile(const std::string& nativePath, const std::vector<u8>& bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto node = std::make_shared<Node>();
    node->path = nativePath;
    node->durable = bytes;
    node->current = bytes;
    mFiles[nativePath] = std::move(node);
}

// ---------------------------------------------------------------- FaultFile

FaultFile::FaultFile(FaultDisk* disk, const smart_ptr<I_Location>& location) : mDisk(disk) {
    if (location) put_Location(location);
}

void FaultFile::put_Location(smart_ptr<I_Location> location) {
    File::put_Location(location);
    if (!location || location->get_IsUndefined() || mDisk->Owns(NativePath())) {
        mReal = nullptr;
        return;
    }
    if (!mReal) mReal = smart_ptr<I_File>(static_cast<I_File*>(new FileWin()));
    mReal->put_Location(location);
}

bool FaultFile::get_IsOpen() const { return mReal ? mReal->get_IsOpen() : mNode != nullptr; }
bool FaultFile::get_IsReadOnly() const { return mReal ? mReal->get_IsReadOnly() : File::get_IsReadOnly(); }
void FaultFile::put_IsReadOnly(bool readOnly) {
    if (mReal) mReal->put_IsReadOnly(readOnly);
    else File::put_IsReadOnly(readOnly);
}
u64 FaultFile::get_Size() const { return mReal ? mReal->get_Size() : File::get_Size(); }
void FaultFile::Create() {
    if (mReal) mReal->Create();
    else File::Create();
}
void FaultFile::Open() {
    if (mReal) mReal->Open();
    else File::Open();
}
void FaultFile::Close() {
    if (mReal) mReal->Close();
    else File::Close();
}
void FaultFile::ThrowOut() {
    if (mReal) mReal->ThrowOut();
    else File::ThrowOut();
}
u64 FaultFile::get_Length() const { return mReal ? mReal->get_Length() : File::get_Length(); }
void FaultFile::put_Length(u64 length, bool physically) {
    if (mReal) mReal->put_Length(length, physically);
    else File::put_Length(length, physically);
}
bool FaultFile::get_IsEmpty() const { return mReal ? mReal->get_IsEmpty() : File::get_IsEmpty(); }
u32 FaultFile::Read(char* buffer, u64 position, u32 count) {
    return mReal ? mReal->Read(buffer, position, count) : File::Read(buffer, position, count);
}
u32 FaultFile::Write(const char* buffer, u64 position, u32 count) {
    return mReal ? mReal->Write(buffer, position, count) : File::Write(buffer, position, count);
}
void FaultFile::EnsureLength(u64 length, bool physically) {
    if (mReal) mReal->EnsureLength(length, physically);
    else File::EnsureLength(length, physically);
}

FaultFile::~FaultFile() { Detach(); }

std::string FaultFile::NativePath() const { return internal::PathToNative(get_Path()); }

void FaultFile::ThrowWinException(u32 code, const char* source) const {
    std::string text = "Windows error: Source: '";
    text += source;
    text += "' File: '";
    text += NativePath();
    text += "' - ";
    const char* message = internal::WinErrorMessage(code);
    text += message ? message : "Unknown system error.";
    throw xOSFileError(code, text);
}

void FaultFile::Detach() {
    if (!mNode) return;
    {
        std::lock_guard<std::mutex> lock(mDisk->Mutex());
        --mNode->handles;
        if (mWriter) --mNode->writers;
    }
    mNode.reset();
    mWriter = false;
}

bool FaultFile::get_Exists() const { return mReal ? mReal->get_Exists() : mDisk->FileExists(NativePath()); }

bool FaultFile::get_IsOpenExternally() const {
    if (mReal) return mReal->get_IsOpenExternally();
    if (mNode) return false;
    auto node = mDisk->Find(NativePath());
    if (!node) return false;
    std::lock_guard<std::mutex> lock(mDisk->Mutex());
    return node->handles > 0;
}

void FaultFile::DoCreate() {
    mDirty = true;
    std::shared_ptr<FaultDisk::Node> node;
    if (u32 error = mDisk->DoCreate(NativePath(), &node)) ThrowWinException(error, "DoCreate");
    {
        std::lock_guard<std::mutex> lock(mDisk->Mutex());
        ++node->handles;
        ++node->writers;
    }
    mNode = std::move(node);
    mWriter = true;
}

void FaultFile::DoOpen() {
    auto node = mDisk->Find(NativePath());
    if (!node) ThrowFileException(ERR_OS_FILE_NOT_FOUND);
    std::lock_guard<std::mutex> lock(mDisk->Mutex());
    // A second writer falls back to reading, as the sharing locks of the real file make it.
    bool write = mFlags == 0 && node->writers == 0;
    if (mFlags == 0 && !write) mFlags |= kReadOnlyOnDisk;
    ++node->handles;
    if (write) ++node->writers;
    mWriter = write;
    mNode = std::move(node);
}

void FaultFile::DoClose() {
    SendMessageToAll(1, nullptr);
    Detach();
    mSyncError = 0;
}

void FaultFile::Flush() {
    if (mReal) return mReal->Flush();
    if (mSyncError != 0) ThrowWinException(mSyncError, "Flush");
    if (!mNode || !mDirty) return;
    if (u32 error = mDisk->DoSync(*mNode)) {
        mSyncError = error;
        ThrowWinException(error, "Flush");
    }
    mDirty = false;
}

void FaultFile::DoPutLength(u64 length) {
    mDirty = true;
    if (mFlags != 0) ThrowFileException(ERR_OS_FILE_READ_ONLY);
    if (!mNode) ThrowWinException(6, "DoPutLength");
    if (u32 error = mDisk->DoSetLength(*mNode, length)) ThrowWinException(error, "DoPutLength");
}

u64 FaultFile::DoGetLengthOfOpened() const {
    if (!mNode) ThrowWinException(6, "DoGetLengthOfOpened");
    return mDisk->LengthOf(*mNode);
}

u64 FaultFile::DoGetLengthOfClosed() const {
    auto node = mDisk->Find(NativePath());
    return node ? mDisk->LengthOf(*node) : 0;
}

void FaultFile::DoThrowOut() {
    if (u32 error = mDisk->DoDelete(NativePath())) ThrowWinException(error, "DoThrowOut");
}

u32 FaultFile::DoRead(char* buffer, u64 position, u32 count) {
    if (count == 0) return 0;
    if (!mNode) ThrowWinException(6, "DoRead");
    u32 done = 0;
    if (u32 error = mDisk->DoRead(*mNode, buffer, position, count, &done)) ThrowWinException(error, "DoRead");
    if (done == 0) ThrowWinException(internal::kWinErrorHandleEof, "DoRead");
    return done;
}

u32 FaultFile::DoWrite(const char* buffer, u64 position, u32 count) {
    mDirty = true;
    if (mFlags != 0) ThrowFileException(ERR_OS_FILE_READ_ONLY);
    if (!mNode) ThrowWinException(6, "DoWrite");
    u32 written = 0;
    if (u32 error = mDisk->DoWrite(*mNode, buffer, position, count, &written)) ThrowWinException(error, "DoWrite");
    return written;
}

}  // namespace brik::test
