// The database's life cycle: create, open, flush, close, delete, with the rollback journal
// guarding every change between two flushes.
#include <exception>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Volume.h"
#include "Locks/GlobalEngineLocker.h"
#include "Registries/DatabaseManager.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Services/Uuid/Uuid.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Structure/Database/Convert/DatabaseUpgradeSteps.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

String NewUuidText() {
    UUID uuid;
    uuid.Generate();
    return uuid.get_String();
}

// The volumes only borrow the journal: they let go of it before it goes.
void DetachJournal(I_DatabaseStorage* storage) {
    for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot) {
        IgnoreErrors("detaching the journal from a volume", [&] {
            if (smart_ptr<I_Volume> v = storage->get_Volume(slot)) v->put_Journal(nullptr);
        });
    }
}

void ReloadVolumes(I_DatabaseStorage* storage) {
    I_Volume* seen[kSlotTemporary] = {};
    for (u16 slot = 0; slot < kSlotTemporary; ++slot) {
        smart_ptr<I_Volume> v = storage->get_Volume(slot);
        bool again = false;
        for (u16 k = 0; k < slot; ++k) again = again || seen[k] == v.get();
        seen[slot] = v.get();
        if (v && !again) v->Reload();
    }
}

}  // namespace

// ---------------------------------------------------------------- system objects

void Database_imp::RegisterBuiltInTypes() {
    if (mStorage && mStorage->get_IsOpen()) return;
    mCounters[0][kTypeCounter] = 1;
    mTypes.items->Clear();
    mTypes.names.Clear();
    static const u32 kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 12};
    for (u32 code : kCodes) {
        smart_ptr<I_Type> type = NewTypeOfCategory(GetNextTypeID(), static_cast<I_Database*>(this), code);
        AddType(type.get());
    }
    mBuiltInTypeCount = 9;
}

// ---------------------------------------------------------------- create

void Database_imp::ResetToNewObject() {
    smart_ptr<I_DatabaseStorage> old = mStorage;
    const u32 storageType = old->get_StorageType();
    const u16 mode = old->get_Mode();
    const u32 segment = old->get_SegmentSize();
    const bool foreign = old->get_IsForeignByteOrder();
    smart_ptr<I_Location> location = old->get_Location();
    I_SchemaStorable_Impl::put_Schema(nullptr);
    put_ItemID(0);
    mSystemTables->Clear();
    mTables.items->Clear();
    mLinks.items->Clear();
    mKeyValues->Clear();
    mViews.items->Clear();
    mTriggers.items->Clear();
    mTypes.items->Clear();
    mProcedures.items->Clear();
    mIndexStyles->Clear();
    mSequences.items->Clear();
    ClearNameMaps();
    mAggregateNames.Clear();
    mIndexes.clear();
    mSystemIndexes.clear();
    mSystemLinks.clear();
    mSystemIndexCount = 0;
    mStore = nullptr;
    mStaticTables.clear();
    mStaticLinks.clear();
    mResultTableCount = 0;
    mLastRecId = 0;
    mIdentsCaseSensitive = false;
    mSwitch2 = true;
    mDiagnoseInParallel = true;
    mRolledBack = false;
    mIsStatic = true;
    mIsStored = false;
    mUUID = String();
    ResetIDCounters();
    // The old storage's volumes go before the new one is made over the same caches.
    mStorage = nullptr;
    old = nullptr;
    mStorage = new DbStorage(static_cast<I_Database*>(this), storageType);
    mStorage->put_Mode(mode);
    mStorage->put_SegmentSize(segment);
    mStorage->put_IsForeignByteOrder(foreign);
    if (location) mStorage->put_Location(location);
    CreateSystemObjects();
}

void Database_imp::StartOwnJournal() {
    if (IsRamDatabase() || mStorage->get_IsReadOnly()) return;
    mJournal = StartJournal(CreateRollbackJournal(mStorage.get(), static_cast<I_Database*>(this), mJournalFolder));
}

void Database_imp::DropJournal() {
    if (!mJournal) return;
    smart_ptr<RollbackJournal> journal = mJournal;
    mJournal = nullptr;
    StopJournal(journal.get());
}

void Database_imp::Create() {
    GlobalEngineLocker lock;
    if (mStorage->get_IsOpen()) {
        smart_ptr<I_Location> location = mStorage->get_Location();
        ThrowInternalError(ERR_INTERNAL_EMBFILE_IS_OPENED, __FILE__, "brik::Database::Create", __LINE__,
                           location ? location->get_Path().c_str() : u"");
    }
    if (mOpenedBefore) ResetToNewObject();
    mUUID = NewUuidText();
    RegisterBuiltInTypes();
    if (!mStorage->get_Location()) throw xDBError(ERR_DB_LOCATION);
    mStorage->Create();
    try {
        // The empty volumes are on disk before the journal guards what follows: a crash from
        // here on rolls back to files that Open refuses, never to half-made ones.
        FlushDatabaseStorage(mStorage.get(), nullptr);
        StartOwnJournal();
        smart_ptr<I_Schema> schema = IsRamDatabase() ? nullptr : get_Schema();
        if (schema) {
            PrepareStore();
            mOpeningSystemTables = true;
            try {
                schema->Create();
            } catch (...) {
                mOpeningSystemTables = false;
                throw;
            }
            mOpeningSystemTables = false;
            mIsStatic = false;
            Store(false, false);
            mIsStored = true;
        }
        for (I_Table* table : *mTables.items) {
            if (!table || !table->get_TableStorage()) continue;
            if (!table->get_TableStorage()->get_IsOpen()) table->get_TableStorage()->Create();
            if (schema && !table->get_IsTemporary())
                if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(table, iid::I_SchemaStorable)) {
                    storable->put_Schema(schema);
                    storable->Store(false, false);
                }
        }
        for (I_Link* link : *mLinks.items)
            if (auto* storage = QueryInterfaceAs<I_Storage>(link, iid::I_Storage))
                if (!storage->get_IsOpen()) storage->Create();
        Flush();
    } catch (...) {
        AbandonFailedOpen();
        throw;
    }
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(static_cast<I_Database*>(this));
    mOpenedBefore = true;
}

// ---------------------------------------------------------------- open

void Database_imp::CheckStructureKey() {
    auto* storage = dynamic_cast<DbStorage*>(mStorage.get());
    if (!storage) return;
    const DatabaseHeader& header = storage->Header();
    if (header.get_IsStructureEncrypted()) {
        if (!mStructureEncryptor || !header.IsStructureKeyCheckEqual(mStructureEncryptor.get()))
            throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    } else if (mStructureEncryptor) {
        throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
}

void Database_imp::OpenDatabase() {
    GlobalEngineLocker lock;
    if (mStorage->get_IsOpen()) return;
    mMonitoredState = 0;
    RegisterBuiltInTypes();
    mStorage->Open();
    // Close emptied the name index; the tables declared meanwhile are in it already.
    mTables.names.Clear();
    for (I_Table* table : *mSystemTables) AddTableName(table);
    for (I_Table* table : *mTables.items) AddTableName(table);
    mIsStatic = false;
    mRolledBack = false;
    try {
        if (!IsRamDatabase() && !mStorage->get_IsReadOnly()) {
            smart_ptr<RollbackJournal> journal =
                CreateRollbackJournal(mStorage.get(), static_cast<I_Database*>(this), mJournalFolder);
            mRolledBack = RestoreFromJournal(journal.get());
            if (mRolledBack) ReloadVolumes(mStorage.get());
            mJournal = StartJournal(journal);
        }
        if (!IsRamDatabase()) {
            CheckStructureKey();
            if (smart_ptr<I_Schema> schema = get_Schema()) {
                PrepareStore();
                mOpeningSystemTables = true;
                try {
                    schema->Open();
                } catch (...) {
                    mOpeningSystemTables = false;
                    throw;
                }
                mOpeningSystemTables = false;
                mIsStored = true;
                UpgradeDatabaseFormat();
            }
            if (mRolledBack && gWarningsMode.get() != 0) {
                const String name = mJournal ? mJournal->get_Name() : String();
                String text("Rollback from journal is SUCCESSFUL.");
                LogWarning(name.getBufferUtf8() ? name.getBufferUtf8() : "", text.c_str());
            }
        }
    } catch (...) {
        AbandonFailedOpen();
        throw;
    }
    mJournalSwitchedOff = false;
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(static_cast<I_Database*>(this));
    mOpenedBefore = true;
    // The kernel runs embedded: DB_StartUp, then DB_LogOn.
    FireOpenTriggers(true);
}

void Database_imp::UpgradeDatabaseFormat() {
    auto* storage = dynamic_cast<DbStorage*>(mStorage.get());
    const u16 version = storage ? storage->Header().get_FormatVersion() : kDatabaseFormatVersion;
    const bool readOnly = mStorage->get_IsReadOnly();
    // Older formats are converted (the schema loaded once on the way); newer ones refused.
    DatabaseUpgradeSteps steps(*this, [this] { LoadSchema(); }, [this] { Flush(); });
    RunFormatUpgrade(version, readOnly, steps);
    if (mUUID.isEmpty()) {
        mUUID = NewUuidText();
        smart_ptr<I_Schema> schema = get_Schema();
        if (schema && !readOnly) {
            schema->PutStringProperty(this, kPropDbID, mUUID, true);
            schema->Flush();
        }
    }
}

// ---------------------------------------------------------------- a failed open

void Database_imp::AbandonFailedOpen() {
    mIsStatic = true;
    mIsStored = false;
    smart_ptr<RollbackJournal> journal = mJournal;
    mJournal = nullptr;
    auto* storage = dynamic_cast<DbStorage*>(mStorage.get());
    // What the open changed is dropped unwritten: the volumes close in the error state.
    DetachJournal(mStorage.get());
    if (smart_ptr<I_Schema> schema = get_Schema()) {
        if (storage) storage->EnterDropState();
        IgnoreErrors("closing the schema of a failed open", [&] { schema->Close(); });
    }
    if (storage) storage->CloseUnwritten();
    else {
        IgnoreErrors("closing the storage of a failed open", [&] { mStorage->Close(); });
    }
    if (!journal) return;
    IgnoreErrors("closing the journal of a failed open", [&] { journal->Close(); });
    // Pages the open let reach the disk come back from the journal; then it goes, so the files
    // are as they were before the open.
    try {
        if (journal->get_File()->get_Exists()) {
            mStorage->Open();
            smart_ptr<RollbackJournal> playback =
                CreateRollbackJournal(mStorage.get(), static_cast<I_Database*>(this), mJournalFolder);
            RestoreFromJournal(playback.get());
            if (storage) storage->CloseUnwritten();
            if (playback->get_File()->get_Exists()) playback->get_File()->ThrowOut();
        }
    } catch (...) {
        // A journal that cannot be played back stays for the next open.
        if (storage) storage->CloseUnwritten();
    }
}

// ---------------------------------------------------------------- flush

void Database_imp::CheckNotFailed() const {
    if (std::shared_ptr<StorageErrorState> state = ErrorStateOf(mStorage.get())) state->Check();
}

void Database_imp::MarkFlushFailed() {
    std::shared_ptr<StorageErrorState> state = ErrorStateOf(mStorage.get());
    if (!state || state->get_Failed()) return;
    smart_ptr<I_Location> location = mStorage->get_Location();
    state->Fail(location ? location->get_Path() : String(u"database"));
}

void Database_imp::Flush() {
    GlobalEngineLocker lock;
    if (!mStorage->get_IsOpen() || mStorage->get_IsReadOnly()) return;
    // After a failed flush nothing more is flushed: a retry could fsync "successfully" over
    // writes the system dropped and empty the journal that still holds them.
    CheckNotFailed();
    try {
        // Full-text state first: it must be inside what the journal reset declares flushed.
        if (!mDestroying)
            for (I_Table* table : *mTables.items)
                if (table) FlushTableFullText(table);
        if (!IsRamDatabase())
            if (smart_ptr<I_Schema> schema = get_Schema()) schema->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    } catch (...) {
        MarkFlushFailed();
        throw;
    }
    mStatistics.Increment(dbstat::kFlush);
}

// ---------------------------------------------------------------- close

void Database_imp::ClearNameMaps() {
    mTables.names.Clear();
    mLinks.names.Clear();
    mViews.names.Clear();
    mTriggers.names.Clear();
    mTypes.names.Clear();
    mProcedures.names.Clear();
    mSequences.names.Clear();
    mKeyValueNames.Clear();
    mAggregateNames.Clear();
}

void Database_imp::Close() {
    GlobalEngineLocker lock;
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(static_cast<I_Database*>(this));
    mFunctionRegistry.clear();
    mAggregateRegistry.clear();
    if (mStorage->get_IsOpen()) {
        std::exception_ptr failure;
        // DB_Shutdown, then DB_LogOff, while the triggers are still there; a failing one does not
        // keep the database open.
        try {
            FireCloseTriggers(true);
        } catch (...) {
            failure = std::current_exception();
        }
        mProcedures.items->Clear();
        mSequences.items->Clear();
        mTriggers.items->Clear();
        mViews.items->Clear();
        try {
            Flush();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!IsRamDatabase())
            if (smart_ptr<I_Schema> schema = get_Schema()) {
                try {
                    schema->Close();
                } catch (...) {
                    if (!failure) failure = std::current_exception();
                }
            }
        mIsStored = false;
        smart_ptr<RollbackJournal> journal = mJournal;
        mJournal = nullptr;
        try {
            // In the error state nothing is written and the journal stays for the reopen.
            CloseJournalled(mStorage.get(), journal.get());
        } catch (...) {
            if (!failure) failure = std::current_exception();
            if (mStorage->get_IsOpen()) {
                if (auto* storage = dynamic_cast<DbStorage*>(mStorage.get())) storage->CloseUnwritten();
            }
        }
        ClearNameMaps();
        mIsStatic = true;
        ForgetDynamicObjects();
        mMonitoredState = 0;
        if (failure) std::rethrow_exception(failure);
    } else {
        DropJournal();
    }
    mMonitoredState = 0;
}

void Database_imp::ForgetDynamicObjects() {
    if (auto* children = get_ChildObjects().get()) children->Clear();
    for (u32 i = mLinks.Count(); i >= 1; --i) {
        I_Link* link = mLinks.At(i);
        if (link && (mDestroying || !mStaticLinks.count(link))) mLinks.items->RemoveItemAt(i - 1);
    }
    for (u32 i = mTables.Count(); i >= 1; --i) {
        I_Table* table = mTables.At(i);
        if (!table || (!mDestroying && mStaticTables.count(table))) continue;
        // Its fields let go of what they hold in other tables (pointer targets), so no cycle keeps
        // the tables alive.
        if (auto* concrete = dynamic_cast<Table*>(table))
            if (const ArrayOfFields* fields = concrete->get_FieldArray())
                for (I_Field* field : *fields)
                    if (auto* imp = dynamic_cast<Field_Imp*>(field)) imp->OnDatabaseDestroy();
        if (!mDestroying) mTables.items->RemoveItemAt(i - 1);
    }
    // The user types of the schema come back with the next load.
    while (mTypes.Count() > mBuiltInTypeCount) mTypes.items->RemoveItemAt(mTypes.Count() - 1);
}

// ---------------------------------------------------------------- delete, rollback test

void Database_imp::ThrowOut() {
    GlobalEngineLocker lock;
    if (mStorage->get_IsOpen()) Close();
    DropJournal();
    smart_ptr<I_Location> location = mStorage->get_Location();
    mStorage->ThrowOut();
    // A journal kept by a failed close goes with the database.
    if (location && !IsRamDatabase()) {
        smart_ptr<RollbackJournal> journal =
            CreateRollbackJournal(mStorage.get(), static_cast<I_Database*>(this), mJournalFolder);
        if (journal->get_File()->get_Exists()) journal->get_File()->ThrowOut();
    }
}

bool Database_imp::CheckRollback() {
    GlobalEngineLocker lock;
    if (mStorage->get_IsOpen() || IsRamDatabase() || !mStorage->get_Location()) return false;
    smart_ptr<RollbackJournal> journal =
        CreateRollbackJournal(mStorage.get(), static_cast<I_Database*>(this), mJournalFolder);
    if (!journal->get_File()->get_Exists()) return false;
    const bool opened = journal->Open();
    const bool answer = opened ? journal->get_HasData() && journal->IsHot() : journal->IsHot();
    if (opened) journal->Close();
    return answer;
}

}  // namespace brik
