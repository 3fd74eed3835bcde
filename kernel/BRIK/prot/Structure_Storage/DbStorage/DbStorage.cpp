#include "Structure_Storage/DbStorage/DbStorage.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Resources/DbFileNames.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Cache/ProcessCaches.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

namespace {

// Own volumes of each database mode (1-8) and the slot each shared slot of 1-3 refers to.
struct ModeLayout {
    bool own[4];
    u16 refersTo[4];
};

constexpr ModeLayout kLayouts[9] = {
    {{true, true, true, true}, {0, 1, 2, 3}},     // unused
    {{true, false, false, false}, {0, 0, 0, 0}},  // 1 kDscDatBlbInd
    {{true, true, false, false}, {0, 1, 1, 1}},   // 2 kDsc_DatBlbInd
    {{true, true, false, true}, {0, 1, 1, 3}},    // 3 kDsc_DatBlb_Ind
    {{true, true, true, true}, {0, 1, 2, 3}},     // 4 kDsc_Dat_Blb_Ind
    {{true, false, false, true}, {0, 0, 0, 3}},   // 5 kDscDatBlb_Ind
    {{true, false, true, true}, {0, 0, 2, 3}},    // 6 kDscDat_Blb_Ind
    {{true, false, true, false}, {0, 0, 2, 0}},   // 7 kDscDatInd_Blb
    {{true, true, true, false}, {0, 1, 2, 1}},    // 8 kDsc_DatInd_Blb
};

u32 RoundUpToPage(u32 size) {
    const u64 r = (u64(size) + 4095) / 4096 * 4096;
    return static_cast<u32>(std::min<u64>(r, 0xFFFFF000u));
}

VolumeOnFile* AsVolumeOnFile(I_Volume* volume) { return dynamic_cast<VolumeOnFile*>(volume); }

// Where the storage goes through the database object: the storages of its tables, its links
// and its key-value stores.
I_Storage* StorageOf(I_Unknown* object) { return QueryInterfaceAs<I_Storage>(object, iid::I_Storage); }

template <class T, class F>
void ForEachListed(ArrayOfSmartPtrs<smart_ptr<T>>* list, F&& f) {
    if (!list) return;
    // A copy: closing may let an object leave the list.
    std::vector<smart_ptr<T>> items;
    for (T* item : *list)
        if (item) items.emplace_back(item);
    for (auto& item : items) f(item.get());
}

// A database that keeps no such list (one that only stands in for the database) has nothing to visit.
template <class G>
auto ListOf(G&& getter) -> decltype(getter()) {
    try {
        return getter();
    } catch (const xFeatureError&) {
        return nullptr;
    }
}

template <class F>
void Visit(I_Database* database, F&& f) {
    ForEachListed(ListOf([&] { return database->get_Tables(); }), [&](I_Table* table) {
        if (I_Storage* storage = table->get_TableStorage()) f(static_cast<I_Unknown*>(table), storage);
    });
    ForEachListed(ListOf([&] { return database->get_Links(); }), [&](I_Link* link) {
        if (I_Storage* storage = StorageOf(link)) f(static_cast<I_Unknown*>(link), storage);
    });
    ForEachListed(ListOf([&] { return database->get_KeyValues(); }), [&](I_KeyValue* kv) {
        if (I_Storage* storage = StorageOf(kv)) f(static_cast<I_Unknown*>(kv), storage);
    });
}

bool IsTemporaryTable(I_Unknown* object) {
    auto* table = QueryInterfaceAs<I_Table>(object, iid::I_Table);
    return table && table->get_IsTemporary();
}

// Tables that are not temporary, then links and key-value stores.
void FlushDatabaseObjects(I_Database* database) {
    if (!database) return;
    Visit(database, [](I_Unknown* object, I_Storage* storage) {
        if (storage->get_IsOpen() && !IsTemporaryTable(object)) storage->Flush();
    });
}

// Every object is closed even when one fails; the first failure goes on afterwards (in the
// error state none does: the volumes still have to close).
void CloseDatabaseObjects(I_Database* database, bool failed) {
    if (!database) return;
    std::exception_ptr first;
    Visit(database, [&](I_Unknown*, I_Storage* storage) {
        try {
            if (storage->get_IsOpen()) storage->Close();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    });
    if (first && !failed) std::rethrow_exception(first);
}

void SyncVolume(I_Volume* volume) {
    VolumeOnFile* v = AsVolumeOnFile(volume);
    if (!v || !v->get_IsOpen() || v->get_IsReadOnly()) return;
    ExclusiveGuard lock(v->FileLock());
    v->get_StorageFile()->Flush();
}

}  // namespace

// A database made with caches of its own hands them to its volumes; any other volume takes the
// process-wide ones (none while the kernel is stopped).
void GetVolumeCaches(I_Database* database, u16 slot, Cache** data, Cache** table, Cache** map) {
    *data = slot == kSlotTemporary ? gCache4 : gMainCache;
    *table = gCache2;
    *map = gCache3;
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    if (!ex) return;
    if (Cache* own = slot == kSlotTemporary ? ex->get_Cache4() : ex->get_MainCache()) *data = own;
    if (Cache* own = ex->get_Cache2()) *table = own;
    if (Cache* own = ex->get_Cache3()) *map = own;
}

std::shared_ptr<StorageErrorState> ErrorStateOf(I_DatabaseStorage* storage) {
    auto* db = dynamic_cast<DbStorage*>(storage);
    return db ? db->get_ErrorState() : nullptr;
}

void SyncStorageFiles(I_DatabaseStorage* storage) {
    if (!storage) return;
    if (auto* db = dynamic_cast<DbStorage*>(storage)) {
        db->SyncVolumeFiles();
        return;
    }
    I_Volume* seen[kSlotTemporary] = {};
    for (u16 s = 0; s < kSlotTemporary; ++s) {
        smart_ptr<I_Volume> v = storage->get_Volume(s);
        if (!v || std::find(seen, seen + s, v.get()) != seen + s) continue;
        seen[s] = v.get();
        SyncVolume(v.get());
    }
}

DbStorage::DbStorage(I_Database* database, u32 storageType)
    : mHeader(new DatabaseHeader()),
      mDatabase(database),
      mStorageType(storageType == kStorage_Default ? u32(kStorage_Disk) : storageType) {
    MakeVolume(kSlotDescription);
}

DbStorage::~DbStorage() {
    IgnoreErrors("closing a database storage in its destructor", [&] { CloseAll(true); });
    for (u16 s = 0; s < kSlotCount; ++s) {
        if (mVolumes[s]) mVolumes[s]->put_CustomHeader(nullptr);
        mVolumes[s] = nullptr;
        mShared[s] = true;
    }
    mDatabase = nullptr;
    mLocation = nullptr;
}

// ---------------------------------------------------------------- volumes

void DbStorage::MakeVolume(u16 slot) {
    if (slot >= kSlotCount || mVolumes[slot]) return;
    smart_ptr<I_Volume> volume;
    // The temporary volume holds nothing that must survive: its failures stop only their caller.
    auto guard = [&](smart_ptr<I_File> file) {
        if (slot == kSlotTemporary) return file;
        return smart_ptr<I_File>(new GuardedFile(std::move(file), mErrorState));
    };
    if (mStorageType == kStorage_RAM) {
        volume = smart_ptr<I_Volume>(new VolumeOnFile(slot, guard(smart_ptr<I_File>(new File_RAM()))));
    } else {
        Cache *data = nullptr, *table = nullptr, *map = nullptr;
        GetVolumeCaches(mDatabase, slot, &data, &table, &map);
        // Through the factory, so every file of the stack is made the same way.
        smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>()));
        volume = smart_ptr<I_Volume>(new VolumeOnFile(slot, guard(file), data, table, map));
    }
    mVolumes[slot] = volume;
    mShared[slot] = false;
    // A new volume is writable; it only needs telling when the database is read-only
    // (memory files refuse the call altogether).
    if (slot != kSlotDescription && slot != kSlotTemporary && mVolumes[kSlotDescription] &&
        mVolumes[kSlotDescription]->get_IsReadOnly())
        volume->put_IsReadOnly(true);
}

u16 DbStorage::EffectiveMode() {
    u16 mode = mHeader->get_Mode();
    if (mode >= 1 && mode <= 8) return mode;
    if (!DescriptionIsOpen()) {
        mHeader->put_Mode(DatabaseHeader::kDefaultMode);
        mHeader->MarkDirty();
    }
    return DatabaseHeader::kDefaultMode;
}

void DbStorage::BuildVolumes() {
    const ModeLayout& layout = kLayouts[EffectiveMode()];
    for (u16 s = 0; s < 4; ++s)
        if (layout.own[s]) MakeVolume(s);
    for (u16 s = 1; s < 4; ++s)
        if (!layout.own[s] && mShared[s]) mVolumes[s] = mVolumes[layout.refersTo[s]];
    MakeVolume(kSlotTemporary);
    mVolumes[kSlotTemporaryAlias] = mVolumes[kSlotTemporary];
}

void DbStorage::AssignLocations() {
    auto* disk = QueryInterfaceAs<I_Disk_Location>(mLocation.get(), iid::I_Disk_Location);
    if (!disk) throw xDBError(ERR_DB_LOCATION);
    String dataName, blobsName, indexName, tmpName;
    MakeDbFileNames(disk->get_FileName(), nullptr, &dataName, &blobsName, &indexName, &tmpName);
    smart_ptr<I_Location> parent = mLocation->get_ParentDirectory();
    const String* names[4] = {nullptr, &dataName, &blobsName, &indexName};
    for (u16 s = 1; s < 4; ++s) {
        if (mShared[s] || !mVolumes[s] || mVolumes[s]->get_Location()) continue;
        mVolumes[s]->put_Location(parent->get_ChildLocation(*names[s]));
    }
    I_Volume* temp = mVolumes[kSlotTemporary].get();
    if (temp && !temp->get_Location()) {
        if (mStorageType == kStorage_RAM) {
            temp->put_Location(parent->get_ChildLocation(tmpName));
        } else {
            // A fresh file of an unpredictable name, made exclusively, in the shared temp folder.
            const std::string prefix = std::string(tmpName.getBufferUtf8()) + "_";
            mTempLocation = smart_ptr<I_Location>(I_Disk_Location::GetTempFile(prefix.c_str()).get());
            temp->put_Location(mTempLocation);
        }
    }
}

smart_ptr<I_Volume> DbStorage::get_Volume(u16 slot, bool forIndexWrite) const {
    if (slot >= kSlotCount) return smart_ptr<I_Volume>();
    if (slot == kSlotIndexes && forIndexWrite && mVolumes[kSlotDescription] &&
        mVolumes[kSlotDescription]->get_IsReadOnly())
        return mVolumes[kSlotTemporary];
    return mVolumes[slot];
}

// ---------------------------------------------------------------- simple properties

bool DbStorage::get_Exists() const {
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_Exists() : false;
}

bool DbStorage::get_IsOpen() const {
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_IsOpen() : false;
}

bool DbStorage::get_IsReadOnly() const {
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_IsReadOnly() : false;
}

void DbStorage::put_IsReadOnly(bool readOnly) {
    ForEachOwnPermanent([&](u16, I_Volume* v) { v->put_IsReadOnly(readOnly); });
}

u64 DbStorage::get_Size() const {
    if (!mDatabase) return 0;
    u64 size = 0;
    for (u16 s = 0; s < kSlotCount; ++s)
        if (!mShared[s] && mVolumes[s]) size += mVolumes[s]->get_Size();
    return size;
}

bool DbStorage::DescriptionIsOpen() const {
    const I_Volume* v0 = mVolumes[kSlotDescription].get();
    return v0 && v0->get_Exists() && v0->get_IsOpen();
}

u32 DbStorage::get_SegmentSize() const {
    if (mVolumes[kSlotData]) return mVolumes[kSlotData]->get_SegmentSize();
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_SegmentSize() : mSegmentSize;
}

void DbStorage::put_Mode(u16 mode) {
    if (DescriptionIsOpen()) return;
    mHeader->put_Mode(mode);
    mHeader->MarkDirty();
}

smart_ptr<I_Location> DbStorage::get_Location() const {
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_Location() : smart_ptr<I_Location>();
}

void DbStorage::put_Location(smart_ptr<I_Location> location) {
    auto* disk = QueryInterfaceAs<I_Disk_Location>(location.get(), iid::I_Disk_Location);
    if (!disk || disk->get_IsUndefined() || disk->get_FileName().isEmpty()) {
        mLocation = nullptr;
        throw xDBError(ERR_DB_LOCATION);
    }
    mLocation = smart_ptr<I_Location>(static_cast<I_Location*>(disk));
    String description;
    MakeDbFileNames(disk->get_FileName(), &description, nullptr, nullptr, nullptr, nullptr);
    smart_ptr<I_Location> parent = mLocation->get_ParentDirectory();
    smart_ptr<I_Location> child = parent ? parent->get_ChildLocation(description) : smart_ptr<I_Location>();
    I_Volume* v0 = mVolumes[kSlotDescription].get();
    if (child && !child->get_IsUndefined()) v0->put_Location(child);
    v0->put_CustomHeader(mHeader.get());
}

void DbStorage::put_StorageOptions(u32 a, u32 b, u32 c, u32 d) {
    mOptions[0] = a;
    mOptions[1] = b;
    mOptions[2] = c;
    mOptions[3] = d;
}

// ---------------------------------------------------------------- lifecycle

void DbStorage::Create() {
    if (!mLocation) throw xDBError(ERR_DB_LOCATION);
    mErrorState->Clear();
    BuildVolumes();
    AssignLocations();
    const u16 mode = EffectiveMode();
    const u32 s = mSegmentSize;
    u32 first = s;
    if (mode == 1 || mode == 5 || mode == 6 || mode == 7) first = std::max<u32>(s, 4096);
    else if (mode == 2 || mode == 3 || mode == 4 || mode == 8) first = std::min<u32>(s, 4096);
    for (u16 slot = 0; slot <= kSlotTemporary; ++slot) {
        if (mShared[slot] || !mVolumes[slot]) continue;
        I_Volume* v = mVolumes[slot].get();
        v->put_SegmentSize(RoundUpToPage(slot == kSlotDescription ? first : s));
        v->put_IsForeignByteOrder(mForeignByteOrder);
        v->Create();
    }
}

void DbStorage::Open() {
    if (!mLocation) throw xDBError(ERR_DB_LOCATION);
    // A new open leaves the error state: the journal's playback brings back the flushed state.
    if (!DescriptionIsOpen()) mErrorState->Clear();
    try {
        I_Volume* v0 = mVolumes[kSlotDescription].get();
        v0->Open();
        BuildVolumes();
        AssignLocations();
        const bool foreign = v0->get_IsForeignByteOrder();
        for (u16 slot = 1; slot < kSlotTemporary; ++slot) {
            if (mShared[slot] || !mVolumes[slot]) continue;
            I_Volume* v = mVolumes[slot].get();
            if (v->get_IsOpen()) continue;
            if (v->get_Exists()) {
                v->Open();
            } else {
                v->put_SegmentSize(kDefaultSegmentSize);
                v->put_IsForeignByteOrder(foreign);
                v->Create();
            }
        }
        I_Volume* temp = mVolumes[kSlotTemporary].get();
        temp->put_SegmentSize(kDefaultSegmentSize);
        temp->put_IsForeignByteOrder(foreign);
        temp->Create();
    } catch (...) {
        // A failed open writes nothing: a volume whose header could not be read must not get
        // a fresh one written over it on the way out.
        bool wasReadOnly[kSlotCount] = {};
        for (u16 slot = 0; slot < kSlotTemporary; ++slot) {
            if (mShared[slot] || !mVolumes[slot]) continue;
            wasReadOnly[slot] = mVolumes[slot]->get_IsReadOnly();
            IgnoreErrors("making a volume read-only after a failed open", [&] {
                if (mVolumes[slot]->get_IsOpen() && !wasReadOnly[slot]) mVolumes[slot]->put_IsReadOnly(true);
            });
        }
        IgnoreErrors("closing a storage after a failed open", [&] { Close(); });
        for (u16 slot = 0; slot < kSlotTemporary; ++slot) {
            if (mShared[slot] || !mVolumes[slot] || wasReadOnly[slot]) continue;
            try {
                if (mVolumes[slot]->get_IsOpen()) mVolumes[slot]->Close();
                mVolumes[slot]->put_IsReadOnly(false);
            } catch (...) {
                LogIgnored("closing a volume after a failed open");
            }
        }
        throw;
    }
}

void DbStorage::EnterDropState() {
    if (mErrorState->get_Failed()) return;
    smart_ptr<I_Location> location = get_Location();
    mErrorState->Fail(location ? location->get_Path() : String(u"database"));
}

void DbStorage::CloseUnwritten() {
    EnterDropState();
    IgnoreErrors("closing a storage unwritten", [&] { CloseAll(true); });
}

void DbStorage::SyncVolumeFiles() {
    ForEachOwnPermanent([&](u16, I_Volume* v) { SyncVolume(v); });
}

void DbStorage::Flush() {
    if (!DescriptionIsOpen()) return;
    mErrorState->Check();
    FlushDatabaseObjects(mDatabase);
    ForEachOwnPermanent([&](u16, I_Volume* v) {
        if (v->get_IsOpen()) v->Flush();
    });
    // A flushed database is on disk: the journal may be emptied right after this.
    SyncVolumeFiles();
}

void DbStorage::CloseAll(bool all) {
    if (!DescriptionIsOpen()) return;
    (void)all;
    if (mStorageType != kStorage_RAM) CloseDatabaseObjects(mDatabase, mErrorState->get_Failed());
    for (u16 slot = 0; slot < kSlotTemporary; ++slot) {
        if (mShared[slot] || !mVolumes[slot] || !mVolumes[slot]->get_IsOpen()) continue;
        I_Volume* v = mVolumes[slot].get();
        // What the volume still holds reaches the disk before its file is closed; in the error
        // state nothing is written and the volume drops what it holds (the journal has it).
        if (!v->get_IsReadOnly() && !mErrorState->get_Failed()) {
            try {
                v->Flush();
                SyncVolume(v);
            } catch (...) {
                // Failed with the state entered: the volumes are still closed, then the error goes on.
                if (!mErrorState->get_Failed()) throw;
                IgnoreErrors("closing the volumes after a failed flush", [&] { CloseAll(all); });
                throw;
            }
        }
        v->Close();
    }
    I_Volume* temp = mVolumes[kSlotTemporary].get();
    if (temp && !mShared[kSlotTemporary]) {
        if (temp->get_IsOpen()) temp->Close();
        // Only the file this storage made is deleted; the next open makes a new one.
        if (mTempLocation || mStorageType == kStorage_RAM) temp->ThrowOut();
        if (mStorageType != kStorage_RAM) {
            temp->put_Location(smart_ptr<I_Location>());
            mTempLocation = nullptr;
        }
    }
    // A close that wrote nothing says so.
    mErrorState->Check();
}

void DbStorage::ThrowOut() {
    if (DescriptionIsOpen()) {
        smart_ptr<I_Location> location = mVolumes[kSlotDescription]->get_Location();
        ThrowInternalError(ERR_INTERNAL_EMBFILE_IS_OPENED, __FILE__, "brik::DbStorage::ThrowOut", __LINE__,
                           location ? location->get_Path().c_str() : u"");
    }
    if (!mLocation) throw xDBError(ERR_DB_LOCATION);
    BuildVolumes();
    AssignLocations();
    for (u16 slot = 0; slot <= kSlotTemporary; ++slot) {
        if (mShared[slot] || !mVolumes[slot]) continue;
        mVolumes[slot]->ThrowOut();
    }
    if (mStorageType != kStorage_RAM && mVolumes[kSlotTemporary]) {
        mVolumes[kSlotTemporary]->put_Location(smart_ptr<I_Location>());
        mTempLocation = nullptr;
    }
}

void DbStorage::CompactAll() {
    ForEachOwnPermanent([&](u16, I_Volume* v) { v->Compact(); });
}

void DbStorage::ForwardToVolumes() {
    ForEachOwnPermanent([&](u16, I_Volume* v) { v->Reserved35(); });
}

bool DbStorage::Diagnose(I_OStream* stream, u32 level) {
    DiagnoseSection section(stream, static_cast<i32>(level), static_cast<i32>(level), String(u"DBStorage:"));
    bool ok = true;
    for (u16 s = 0; s < kSlotTemporary; ++s) {
        if (mShared[s] || !mVolumes[s]) continue;
        if (!mVolumes[s]->Diagnose(stream, level)) {
            ok = false;
            if (!stream) break;
        }
    }
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

}  // namespace brik
