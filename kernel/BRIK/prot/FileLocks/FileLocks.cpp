#include "FileLocks/FileLocks.h"

#include <algorithm>

#include "Sets/I_Set.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

u8 KindOf(u32 w) { return static_cast<u8>(w & 3u); }
u32 CountOf(u32 w) { return (w >> 2) & 0x7FFFu; }
u32 OwnerOf(u32 w) { return w >> 17; }
u32 MakeWord(u8 kind, u32 count, u32 owner) { return (owner << 17) | ((count & 0x7FFFu) << 2) | kind; }

}  // namespace

// ---------------------------------------------------------------- RecordLocks

Lock_File* RecordLocks::EnsureFile() {
    // The table's close deletes the lock file: a new one is asked for.
    if (mFile && !mFile->get_IsOpen()) mFile = nullptr;
    if (mFile) return mFile.get();
    smart_ptr<Lock_File> file = mStorage->get_LockFile(true);
    if (!file) return nullptr;
    if (!file->get_IsOpen()) {
        const u64 length = u64(mStorage->get_PhysicalRecordCount()) * 4;
        file->Create();
        file->put_Length(length);
        if (length) file->FillBy(0, length, 0);
    }
    mFile = file;
    return mFile.get();
}

Lock_File* RecordLocks::EnsureFileIfMade() {
    if (mFile && !mFile->get_IsOpen()) mFile = nullptr;
    if (!mFile) {
        smart_ptr<Lock_File> file = mStorage->get_LockFile(false);
        if (file && file->get_IsOpen()) mFile = file;
    }
    return mFile.get();
}

u32 RecordLocks::ReadWord(u32 rec) {
    Lock_File* file = EnsureFile();
    u32 w = 0;
    if (file && rec > 0) file->Read(reinterpret_cast<char*>(&w), u64(rec - 1) * 4, 4);
    return w;
}

void RecordLocks::WriteWord(u32 rec, u32 word) {
    if (Lock_File* file = EnsureFile()) file->Write_ulong(u64(rec - 1) * 4, word);
}

LockFailurePtr RecordLocks::LockRecord(u32 rec, u8 kind, u16 owner) {
    // An owner beyond the word's 15 bits would be taken for another one.
    if (owner >= kLockOwnerLimit || rec == 0) return Fail(rec);
    const u32 w = ReadWord(rec);
    if (kind == kLockShared) {
        switch (KindOf(w)) {
            case kLockNone:
                WriteWord(rec, MakeWord(kLockShared, 1, 0));
                return nullptr;
            case kLockShared:
            case kLockExclusiveWithShared:
                if (CountOf(w) == 0x7FFFu) return Fail(rec);
                WriteWord(rec, w + 4);
                return nullptr;
            default:
                if (OwnerOf(w) == owner) return nullptr;
                return Fail(rec);
        }
    }
    if (kind == kLockExclusive) {
        if (OwnerOf(w) == owner) return nullptr;
        if (w < 0x20000u && CountOf(w) == 0) {
            WriteWord(rec, MakeWord(kLockExclusive, 0, owner));
            return nullptr;
        }
        return Fail(rec);
    }
    return Fail(rec);
}

bool RecordLocks::UnlockRecord(u32 rec, u16 owner) {
    if (owner >= kLockOwnerLimit || rec == 0) return false;
    const u32 w = ReadWord(rec);
    const u32 count = CountOf(w);
    switch (KindOf(w)) {
        case kLockShared:
            if (count == 0) return true;
            WriteWord(rec, count == 1 ? 0 : w - 4);
            return true;
        case kLockExclusive:
            if (OwnerOf(w) != owner) return false;
            WriteWord(rec, MakeWord(kLockNone, count, 0));
            return true;
        case kLockExclusiveWithShared:
            if (OwnerOf(w) == owner) {
                WriteWord(rec, count ? MakeWord(kLockShared, count, 0) : 0);
                return true;
            }
            if (owner == 0 && count != 0) {
                WriteWord(rec, w - 4);
                return true;
            }
            return false;
        default:
            return false;
    }
}

LockFailurePtr RecordLocks::LockRecords(const I_Set* set, u8 kind, u16 owner) {
    if (!set || set->get_IsEmpty()) return Fail(0);
    const u32 physical = mStorage->get_PhysicalRecordCount();
    std::vector<u32> taken;
    LockFailurePtr failure;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        failure = r > physical ? Fail(r) : LockRecord(r, kind, owner);
        if (failure) break;
        taken.push_back(r);
    }
    if (!failure) return nullptr;
    for (auto i = taken.rbegin(); i != taken.rend(); ++i) UnlockRecord(*i, kind == kLockShared ? 0 : owner);
    return failure;
}

bool RecordLocks::UnlockRecords(const I_Set* set, u16 owner) {
    if (!set || set->get_IsEmpty() || !EnsureFileIfMade()) return false;
    const u32 physical = mStorage->get_PhysicalRecordCount();
    bool all = true;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        if (r > physical || !UnlockRecord(r, owner)) all = false;
    }
    return all;
}

smart_ptr<I_Set> RecordLocks::FindLockedRecords(const I_Set* set, u8 kind, u16 owner) {
    if (!set || !EnsureFileIfMade()) return nullptr;
    const u32 physical = mStorage->get_PhysicalRecordCount();
    smart_ptr<I_Set> found = set->Clone(false);
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        bool locked = r > physical;
        if (!locked) {
            const u32 w = ReadWord(r);
            if (w != 0 && OwnerOf(w) != owner) {
                if (kind == kLockShared) locked = KindOf(w) != kLockShared;
                else if (kind == kLockExclusive) locked = true;
            }
        }
        if (locked) found->Append(r);
    }
    return found->get_IsEmpty() ? nullptr : found;
}

bool RecordLocks::IsWriteAllowed(u32 rec) {
    if (mStorage->get_IsReadOnly()) return false;
    const u8 kind = KindOf(ReadWord(rec));
    return kind == kLockNone || kind == kLockExclusive;
}

bool RecordLocks::HasLocks() {
    Lock_File* file = EnsureFileIfMade();
    if (!file) return false;
    const u64 words = file->get_Length() / 4;
    for (u64 i = 0; i < words; ++i) {
        u32 w = 0;
        file->Read(reinterpret_cast<char*>(&w), i * 4, 4);
        if (KindOf(w) != kLockNone) return true;
    }
    return false;
}

void RecordLocks::TrimToStorage() {
    Lock_File* file = EnsureFileIfMade();
    if (!file) return;
    const u64 length = u64(mStorage->get_PhysicalRecordCount()) * 4;
    if (length < file->get_Length()) file->put_Length(length);
}

// ---------------------------------------------------------------- commands

void Locking_Command::AddRequest(u8 kind, RecordLocks* locks, smart_ptr<I_Set> set) {
    mRequests.push_back(std::unique_ptr<Request>(new Request{locks, std::move(set), kind}));
}

HeldCommands::~HeldCommands() {
    for (Entry& e : mEntries) e.command->Release();
}

void HeldCommands::Append(Locking_Command* command) {
    if (mEntries.size() == mCapacity) {
        // The smallest power of two above capacity + 2.
        u32 grown = 1;
        while (grown <= mCapacity + 2) grown <<= 1;
        mCapacity = grown;
        mEntries.reserve(mCapacity);
    }
    command->AddRef();
    mEntries.push_back(Entry{command, 0, 0});
}

void HeldCommands::Remove(Locking_Command* command) {
    auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.command == command; });
    if (it == mEntries.end()) return;
    mEntries.erase(it);
    command->Release();
}

LockFailurePtr AcquireCommand(HeldCommands& held, Locking_Command* command) {
    const auto& requests = command->get_Requests();
    for (size_t i = 0; i < requests.size(); ++i) {
        const Locking_Command::Request& q = *requests[i];
        // Seam: the table's lock-set step also takes what its method fields need, once tables exist.
        LockFailurePtr failure = q.locks->LockRecords(q.set.get(), q.kind, command->get_Owner());
        if (!failure) continue;
        for (size_t j = i; j-- > 0;) {
            const Locking_Command::Request& undo = *requests[j];
            undo.locks->UnlockRecords(undo.set.get(), undo.kind == kLockShared ? 0 : command->get_Owner());
        }
        return failure;
    }
    held.Append(command);
    return nullptr;
}

void ReleaseCommand(HeldCommands& held, Locking_Command* command) {
    for (const auto& q : command->get_Requests()) q->locks->UnlockRecords(q->set.get(), command->get_Owner());
    held.Remove(command);
}

}  // namespace brik
