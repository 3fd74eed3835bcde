// The database's properties: storage facts, the journal switch and folder, the date and time
// format, the last inserted record of each client and the schema stamp.
#include "Exceptions/Exceptions.h"
#include "Files/I_Location.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Client/ClientContext.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Database/Database.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {

namespace {

DbStorage* AsDbStorage(I_DatabaseStorage* storage) { return dynamic_cast<DbStorage*>(storage); }

}  // namespace

// ---------------------------------------------------------------- storage facts

u16 Database_imp::get_SchemaVersion() const {
    GlobalEngineLocker lock;
    DbStorage* storage = AsDbStorage(mStorage.get());
    return storage ? storage->Header().get_SchemaVersion() : 0;
}

void Database_imp::put_SchemaVersion(u16 version) {
    GlobalEngineLocker lock;
    if (DbStorage* storage = AsDbStorage(mStorage.get())) {
        storage->Header().put_SchemaVersion(version);
        storage->Header().MarkDirty();
    }
}

bool Database_imp::get_BigEndian() const {
    GlobalEngineLocker lock;
    return mStorage->get_IsForeignByteOrder();
}

void Database_imp::put_BigEndian(bool bigEndian) {
    GlobalEngineLocker lock;
    mStorage->put_IsForeignByteOrder(bigEndian);
}

bool Database_imp::get_Exists() const {
    GlobalEngineLocker lock;
    return mStorage->get_Exists();
}

bool Database_imp::get_IsReadOnly() const {
    GlobalEngineLocker lock;
    return mStorage->get_IsReadOnly();
}

void Database_imp::put_IsReadOnly(bool readOnly) {
    GlobalEngineLocker lock;
    if (readOnly) {
        // A read-only database keeps no journal: what it held is flushed first.
        Flush();
        DropJournal();
        mStorage->put_IsReadOnly(true);
        return;
    }
    mStorage->put_IsReadOnly(false);
    // Writable again: changes are guarded from here on, unless journalling was switched off.
    if (mStorage->get_IsOpen() && !mJournal && !mJournalSwitchedOff) StartOwnJournal();
}

void Database_imp::put_Location(smart_ptr<I_Location> location) {
    GlobalEngineLocker lock;
    mStorage->put_Location(location);
}

u16 Database_imp::get_Mode() const {
    GlobalEngineLocker lock;
    return mStorage->get_Mode();
}

void Database_imp::put_Mode(u16 mode) {
    GlobalEngineLocker lock;
    mStorage->put_Mode(mode);
}

u32 Database_imp::get_SegmentSize() const {
    GlobalEngineLocker lock;
    return mStorage->get_SegmentSize();
}

void Database_imp::put_SegmentSize(u32 size) {
    GlobalEngineLocker lock;
    mStorage->put_SegmentSize(size);
}

u64 Database_imp::get_Size() const {
    GlobalEngineLocker lock;
    return mStorage->get_Size();
}

// ---------------------------------------------------------------- the journal

bool Database_imp::get_Journaled() const {
    GlobalEngineLocker lock;
    return mJournal != nullptr;
}

void Database_imp::put_Journaled(bool journaled) {
    GlobalEngineLocker lock;
    if (!mStorage->get_IsOpen()) {
        if (gWarningsMode.get() != 0) {
            String text("Db is closed, put_Journaled() call ignored.");
            text += " ";
            text += get_Name();
            LogWarning("put_Journaled()", text.c_str());
        }
        return;
    }
    Flush();
    if (journaled && !mJournal) {
        mJournalSwitchedOff = false;
        StartOwnJournal();
    } else if (!journaled && mJournal) {
        // Kept by choice: from here on a crash can leave the files half-written.
        mJournalSwitchedOff = true;
        DropJournal();
    }
}

smart_ptr<I_Location> Database_imp::get_JournalFolder() const {
    GlobalEngineLocker lock;
    return mJournalFolder;
}

void Database_imp::put_JournalFolder(smart_ptr<I_Location> folder) {
    GlobalEngineLocker lock;
    auto* disk = QueryInterfaceAs<I_Disk_Location>(folder.get(), iid::I_Disk_Location);
    if (!disk || disk->get_IsUndefined() || !disk->get_Exists() || !disk->get_IsDirectory()) {
        const String path = folder ? folder->get_Path() : String();
        throw xOSFileError(ERR_OS_FOLDER_NOT_FOUND, path.isEmpty() ? u"null" : path.c_str());
    }
    mJournalFolder = folder;
}

// ---------------------------------------------------------------- date and time format

u32 Database_imp::get_DateFormat() const {
    GlobalEngineLocker lock;
    return static_cast<u32>(mDateTimeFormat.mDateFormat);
}

void Database_imp::put_DateFormat(u32 format) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mDateFormat = static_cast<i32>(format);
}

char16_t Database_imp::get_DateSep() const {
    GlobalEngineLocker lock;
    return static_cast<char16_t>(mDateTimeFormat.mDateSep);
}

void Database_imp::put_DateSep(char16_t separator) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mDateSep = static_cast<u16>(separator);
}

char16_t Database_imp::get_TimeSep() const {
    GlobalEngineLocker lock;
    return static_cast<char16_t>(mDateTimeFormat.mTimeSep);
}

void Database_imp::put_TimeSep(char16_t separator) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mTimeSep = static_cast<u16>(separator);
}

u16 Database_imp::get_CenturyBound() const {
    GlobalEngineLocker lock;
    return mDateTimeFormat.mCenturyBound;
}

void Database_imp::put_CenturyBound(u16 bound) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mCenturyBound = bound;
}

u32 Database_imp::get_Century1() const {
    GlobalEngineLocker lock;
    return static_cast<u32>(mDateTimeFormat.mCentury1);
}

void Database_imp::put_Century1(u32 century) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mCentury1 = static_cast<i32>(century);
}

u32 Database_imp::get_Century2() const {
    GlobalEngineLocker lock;
    return static_cast<u32>(mDateTimeFormat.mCentury2);
}

void Database_imp::put_Century2(u32 century) {
    GlobalEngineLocker lock;
    mDateTimeFormat.mCentury2 = static_cast<i32>(century);
}

// ---------------------------------------------------------------- last inserted record

void Database_imp::SwitchToCurrentClient() {
    const u64 client = GetClientContext()->clientId;
    if (client == 0 || client == mCurrentClient) return;
    if (mCurrentClient != 0) mLastRecIdByClient[mCurrentClient] = mLastRecId;
    mCurrentClient = client;
    mLastRecId = mLastRecIdByClient[client];
}

u64 Database_imp::get_LastInserted_RecID() {
    GlobalEngineLocker lock;
    SwitchToCurrentClient();
    return mLastRecId;
}

void Database_imp::put_LastInserted_RecID(u64 recId) {
    SwitchToCurrentClient();
    mLastRecId = recId;
    if (mCurrentClient != 0) mLastRecIdByClient[mCurrentClient] = recId;
}

u64 Database_imp::get_SchemaStamp(bool counted) const {
    GlobalEngineLocker lock;
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return 0;
    if (counted) return schema->get_ChangeCount();
    bool found = false;
    const String text = schema->GetStringProperty(const_cast<Database_imp*>(this), kPropDbSchemaChangesCounter, &found);
    if (!found) return 0;
    u64 value = 0;
    for (const char16_t* p = text.c_str(); p && *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + u64(*p - u'0');
    return value;
}

}  // namespace brik
