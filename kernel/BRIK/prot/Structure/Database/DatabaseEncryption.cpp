// Structure encryption: the schema's two system tables enciphered under a key of their own, the
// key's check text kept in the database header.
#include "BlockEncryptor/Encryptor.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Volume.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/Database/Database.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {

namespace {

// Rewritten in this order: descriptions, then items.
const char16_t* const kStructureTables[] = {u"sysItemDescription", u"sysItem"};

bool IsKey(const smart_ptr<EncryptionKey>& key) { return key && key->Size() != 0; }

smart_ptr<I_Encryptor> MakeStructureEncryptor(const smart_ptr<EncryptionKey>& key, I_Encryptor::EDirection direction) {
    return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, direction));
}

[[noreturn]] void ThrowWrongKey() { throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY); }

}  // namespace

bool Database_imp::get_IsStructureEncrypted() const {
    GlobalEngineLocker lock;
    return mStructureEncryptor && mStructureCheckEncryptor;
}

void Database_imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    if (IsKey(key)) {
        mStructureEncryptor = MakeStructureEncryptor(key, I_Encryptor::kEncrypt);
        mStructureCheckEncryptor = MakeStructureEncryptor(key, I_Encryptor::kDecrypt);
    } else {
        mStructureEncryptor = nullptr;
        mStructureCheckEncryptor = nullptr;
    }
    if (smart_ptr<I_Schema> schema = get_Schema())
        schema->SetDecryptionPair(mStructureEncryptor.get(), mStructureCheckEncryptor.get());
}

void Database_imp::EncryptStructure(smart_ptr<EncryptionKey> key) { ChangeStructureEncryptionKey(nullptr, key); }

void Database_imp::DecryptStructure(smart_ptr<EncryptionKey> key) { ChangeStructureEncryptionKey(key, nullptr); }

void Database_imp::CheckStructureChangeable() const {
    if (!mStorage || !mStorage->get_IsOpen()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Encrypt/Decrypt closed database");
    if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Database_imp::CheckStructureKey(const smart_ptr<EncryptionKey>& key) const {
    smart_ptr<I_Encryptor> probe = MakeStructureEncryptor(key, I_Encryptor::kEncrypt);
    const String given = KeyCheckText(probe.get());
    if (given.isEmpty() || given != KeyCheckText(mStructureEncryptor.get())) ThrowWrongKey();
}

void Database_imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) {
    GlobalEngineLocker lock;
    CheckStructureChangeable();
    const bool hasOld = IsKey(oldKey);
    const bool hasNew = IsKey(newKey);
    if (!hasOld && !hasNew) return;
    const bool encrypted = mStructureEncryptor && mStructureCheckEncryptor;
    // Every refusal comes before the first change.
    if (encrypted && !hasOld) ThrowWrongKey();
    if (encrypted) CheckStructureKey(oldKey);
    if (!hasNew && !encrypted) {
        StoreStructureKeyState();
        return;
    }
    smart_ptr<I_Encryptor> encryptor = hasNew ? MakeStructureEncryptor(newKey, I_Encryptor::kEncrypt) : nullptr;
    smart_ptr<I_Encryptor> decryptor = hasNew ? MakeStructureEncryptor(newKey, I_Encryptor::kDecrypt) : nullptr;
    RewriteStructure(encryptor, decryptor);
}

void Database_imp::EncryptStructureWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    GlobalEngineLocker lock;
    CheckStructureChangeable();
    if (!encryptor || !decryptor || (mStructureEncryptor && mStructureCheckEncryptor)) return;
    RewriteStructure(encryptor, decryptor);
}

void Database_imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    const bool encrypted = mStructureEncryptor && mStructureCheckEncryptor;
    if (!IsKey(key)) {
        if (!encrypted) return;
        WaitBeforeKeyRefusal();
        ThrowWrongKey();
    }
    if (!encrypted) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    smart_ptr<I_Encryptor> probe = MakeStructureEncryptor(key, I_Encryptor::kEncrypt);
    const String own = KeyCheckText(mStructureEncryptor.get());
    const String given = KeyCheckText(probe.get());
    if (own.isEmpty() || given.length() < own.length() || String(given.c_str(), own.length()) != own)
        ThrowWrongKey();
}

void Database_imp::RewriteStructure(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    // What the rewrite changes must be the only unflushed change: dropping it then drops no other.
    FlushForUpkeep();
    smart_ptr<I_Encryptor> oldEncryptor = mStructureEncryptor;
    smart_ptr<I_Encryptor> oldDecryptor = mStructureCheckEncryptor;
    try {
        mStructureEncryptor = encryptor;
        for (const char16_t* name : kStructureTables) {
            I_Table* table = nullptr;
            for (I_Table* t : *mSystemTables)
                if (t && t->get_Name() == String(name)) table = t;
            auto* part = dynamic_cast<Encryptable_Imp*>(table);
            if (!part) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Structure encryption without system tables");
            // Read with the pair in use, written under the new encryptor.
            part->ChangeEncryptors(encryptor, decryptor);
        }
        mStructureCheckEncryptor = decryptor;
        StoreStructureKeyState();
        // The rewritten tables and the header reach the disk in one journalled flush: a header
        // written alone could name a key the tables are not under after a power cut.
        Flush();
    } catch (...) {
        mStructureEncryptor = oldEncryptor;
        mStructureCheckEncryptor = oldDecryptor;
        AbandonStructureRewrite();
        throw;
    }
}

void Database_imp::StoreStructureKeyState() {
    if (auto* storage = dynamic_cast<DbStorage*>(mStorage.get())) {
        if (mStructureEncryptor && mStructureCheckEncryptor) storage->Header().put_StructureEncryption(mStructureEncryptor.get());
        else storage->Header().ClearStructureEncryption();
    }
    if (smart_ptr<I_Schema> schema = get_Schema())
        schema->SetEncryptionPair(mStructureEncryptor.get(), mStructureCheckEncryptor.get());
}

void Database_imp::AbandonStructureRewrite() {
    // Nothing more reaches the files: the close in the storage's error state writes nothing and
    // keeps the journal, which the next open plays back to the last flush (made under the old key).
    if (auto* storage = dynamic_cast<DbStorage*>(mStorage.get())) storage->EnterDropState();
    IgnoreErrors("closing a database after an abandoned rewrite", [&] { Close(); });
}

}  // namespace brik
