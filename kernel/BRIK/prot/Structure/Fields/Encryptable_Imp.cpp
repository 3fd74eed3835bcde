#include "Structure/Fields/Encryptable_Imp.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "BlockEncryptor/Encryptor.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Client/ClientContext.h"

namespace brik {

namespace {

void WaitOneSecond() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

std::atomic<Encryptable_Imp::KeyFailureWait> gKeyFailureWait{&WaitOneSecond};

[[noreturn]] void ThrowWrongKey() {
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

// Leaves the engine lock completely for the scope when this thread holds it, and enters it
// again as deep as before: a wait must not stall every other client.
class EngineLockReleaser {
  public:
    EngineLockReleaser() {
        if (!gIsGlobalLockTaken.get()) return;
        Thread_Mutex_Win& lock = GetGlobalEngineLock();
        mDepth = lock.get_Depth();
        gIsGlobalLockTaken.set(false);
        for (i32 i = 0; i < mDepth; ++i) lock.unlock();
    }
    EngineLockReleaser(const EngineLockReleaser&) = delete;
    EngineLockReleaser& operator=(const EngineLockReleaser&) = delete;
    ~EngineLockReleaser() {
        if (mDepth == 0) return;
        Thread_Mutex_Win& lock = GetGlobalEngineLock();
        for (i32 i = 0; i < mDepth; ++i) lock.lock();
        gIsGlobalLockTaken.set(true);
    }

  private:
    i32 mDepth = 0;
};

bool IsKey(const smart_ptr<EncryptionKey>& key) { return key && key->Size() != 0; }

smart_ptr<I_Encryptor> MakeEncryptor(const smart_ptr<EncryptionKey>& key, I_Encryptor::EDirection direction) {
    return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, direction));
}

}  // namespace

void Encryptable_Imp::SetKeyFailureWait(KeyFailureWait wait) {
    gKeyFailureWait.store(wait ? wait : &WaitOneSecond);
}

// ---------------------------------------------------------------------------------------------
// State

bool Encryptable_Imp::get_IsEncrypted() const {
    GlobalEngineLocker lock;
    return mEncryptor && mDecryptor;
}

bool Encryptable_Imp::RequiresEncryptionKey() const {
    GlobalEngineLocker lock;
    return mRoot != 0;
}

bool Encryptable_Imp::get_IsKeyReady() const {
    return RequiresEncryptionKey() ? get_IsEncrypted() : true;
}

bool Encryptable_Imp::HasRootBelow() const {
    if (!mChildren) return false;
    for (Encryptable_Imp* child : *mChildren) {
        {
            GlobalEngineLocker lock;
            if (child->mRoot) return true;
        }
        if (child->HasRootBelow()) return true;
    }
    return false;
}

bool Encryptable_Imp::CanBeEncrypted() const {
    GlobalEngineLocker lock;
    if (get_IsEncrypted()) return mRoot != 0;
    return !HasRootBelow();
}

String Encryptable_Imp::KeyCheckText(I_Encryptor* encryptor) {
    if (!encryptor) return String();
    const char* check = encryptor->get_KeyCheck();
    if (!check) return String();
    return String(check, static_cast<int>(encryptor->get_BlockSize()));
}

void Encryptable_Imp::CompareKeyCheck(const String& stored) const {
    if (stored.isEmpty()) return;
    if (!mEncryptor) ThrowWrongKey();
    const i32 b = static_cast<i32>(mEncryptor->get_BlockSize());
    const String own = KeyCheckText(mEncryptor.get());
    if (stored.length() < b || own.length() < b || String(stored.c_str(), b) != own) ThrowWrongKey();
}

// ---------------------------------------------------------------------------------------------
// Schema record

I_SchemaStorable* Encryptable_Imp::SchemaSide() const {
    return static_cast<I_SchemaStorable*>(QueryInterface(iid::I_SchemaStorable));
}

smart_ptr<I_Schema> Encryptable_Imp::Schema() const {
    I_SchemaStorable* side = SchemaSide();
    return side ? side->get_Schema() : nullptr;
}

void Encryptable_Imp::CheckSchemaWritable() const {
    smart_ptr<I_Schema> schema = Schema();
    if (!schema || !schema->get_IsOpen())
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Encrypt/Decrypt closed database");
    if (schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Encryptable_Imp::StoreEncryptionState() {
    I_SchemaStorable* side = SchemaSide();
    smart_ptr<I_Schema> schema = side ? side->get_Schema() : nullptr;
    if (!schema) return;
    const i32 flagRow = static_cast<i32>(GetEncryptionPropertyID(0));
    const i32 checkRow = static_cast<i32>(GetEncryptionPropertyID(1));
    if (mEncryptor && mDecryptor && mRoot) {
        schema->PutIntProperty(side, flagRow, 1, true);
        schema->PutStringProperty(side, checkRow, KeyCheckText(mEncryptor.get()), true);
    } else {
        schema->PutIntProperty(side, flagRow, 0, true);
        schema->PutStringProperty(side, checkRow, String(), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void Encryptable_Imp::SetKeyEncryptors(const smart_ptr<EncryptionKey>& key) {
    if (IsKey(key)) {
        mEncryptor = MakeEncryptor(key, I_Encryptor::kEncrypt);
        mDecryptor = MakeEncryptor(key, I_Encryptor::kDecrypt);
    } else {
        mEncryptor = nullptr;
        mDecryptor = nullptr;
    }
}

void Encryptable_Imp::ApplyOwnKey(const smart_ptr<EncryptionKey>& key) {
    // Between the halves only the encryptor has changed: that is when owners re-encrypt.
    mRoot = 1;
    mEncryptor = MakeEncryptor(key, I_Encryptor::kEncrypt);
    PropagateEncryptorChange();
    mDecryptor = MakeEncryptor(key, I_Encryptor::kDecrypt);
    PropagateEncryptors();
}

void Encryptable_Imp::DropOwnKey() {
    mRoot = 0;
    mEncryptor = nullptr;
    PropagateEncryptorChange();
    mDecryptor = nullptr;
    PropagateEncryptors();
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    if (!mRoot && key) throw xEncryptionError(ERR_ENCRYPTION_NOT_ROOT_OBJECT);
    SetKeyEncryptors(key);
    try {
        String stored;
        I_SchemaStorable* side = SchemaSide();
        if (smart_ptr<I_Schema> schema = side ? side->get_Schema() : nullptr)
            stored = schema->GetStringProperty(side, static_cast<i32>(GetEncryptionPropertyID(1)), nullptr);
        CompareKeyCheck(stored);
    } catch (...) {
        mEncryptor = nullptr;
        mDecryptor = nullptr;
        throw;
    }
    mCheckPending = 0;
    PropagateEncryptors();
}

void Encryptable_Imp::ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) {
    GlobalEngineLocker lock;
    CheckSchemaWritable();
    const bool hasOld = IsKey(oldKey);
    const bool hasNew = IsKey(newKey);
    if (!hasOld && !hasNew) return;
    if (hasNew) {
        if (get_IsEncrypted()) {
            if (!mRoot) throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
            VerifyEncryptionKey(oldKey);
            DropOwnKey();
        } else {
            if (hasOld) ThrowWrongKey();
            if (HasRootBelow()) throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
        }
        ApplyOwnKey(newKey);
    } else {
        if (!mRoot) throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
        VerifyEncryptionKey(oldKey);
        DropOwnKey();
    }
    mCheckPending = 0;
    StoreEncryptionState();
}

void Encryptable_Imp::VerifyEncryptionKey(smart_ptr<EncryptionKey> key) {
    GlobalEngineLocker lock;
    const bool encrypted = get_IsEncrypted();
    if (!IsKey(key)) {
        if (!encrypted) return;
        {
            EngineLockReleaser released;
            gKeyFailureWait.load()();
        }
        ThrowWrongKey();
    }
    if (!encrypted) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    smart_ptr<I_Encryptor> probe = MakeEncryptor(key, I_Encryptor::kEncrypt);
    const char* check = probe ? probe->get_KeyCheck() : nullptr;
    CompareKeyCheck(check ? String(check) : String());
    if (!check) ThrowWrongKey();
}

void Encryptable_Imp::WaitBeforeKeyRefusal() {
    EngineLockReleaser released;
    gKeyFailureWait.load()();
}

void Encryptable_Imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey>) { GlobalEngineLocker lock; }
void Encryptable_Imp::EncryptStructure(smart_ptr<EncryptionKey>) { GlobalEngineLocker lock; }
void Encryptable_Imp::DecryptStructure(smart_ptr<EncryptionKey>) { GlobalEngineLocker lock; }
void Encryptable_Imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) {
    GlobalEngineLocker lock;
}
void Encryptable_Imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) { GlobalEngineLocker lock; }
void Encryptable_Imp::EncryptStructureWith(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) {
    GlobalEngineLocker lock;
}

void Encryptable_Imp::EncryptWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    GlobalEngineLocker lock;
    CheckSchemaWritable();
    if (!encryptor || !decryptor || get_IsEncrypted()) return;
    if (HasRootBelow()) throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
    mRoot = 1;
    mEncryptor = encryptor;
    PropagateEncryptorChange();
    mDecryptor = decryptor;
    PropagateEncryptors();
    mCheckPending = 0;
    StoreEncryptionState();
}

void Encryptable_Imp::CopyEncryptionFrom(I_EncryptableEx* source) {
    if (!source) return;
    mEncryptor = source->get_Encryptor();
    mRoot = source->get_IsEncryptionRoot() ? 1 : 0;
    if (mEncryptor) {
        PropagateEncryptorChange();
        mDecryptor = source->get_Decryptor();
        PropagateEncryptors();
        StoreEncryptionState();
    } else {
        // A half pair would pass for a key in use wherever only the decryptor is read.
        mDecryptor = nullptr;
    }
}

void Encryptable_Imp::CheckEncryptionKey() {
    ClientContext* context = GetClientContext();
    if (I_ClientHandler* handler = context->clientHandler) {
        if (!RequiresEncryptionKey()) return;
        handler->CheckEncryptionKey(smart_ptr<I_Encryptable>(this));
        // The handler does nothing when the client sent no key: a root still without its pair
        // must not be read or written without its cipher.
        if (!get_IsEncrypted()) ThrowWrongKey();
        return;
    }
    if (!mCheckPending) return;
    if (RequiresEncryptionKey() && !get_IsEncrypted()) ThrowWrongKey();
    mCheckPending = 0;
}

// ---------------------------------------------------------------------------------------------
// Children and propagation

u32 Encryptable_Imp::RegisterChildObject(I_Encryptable* child) {
    GlobalEngineLocker lock;
    if (!mChildren) mChildren = smart_ptr<ArrayOfEncryptables>(new ArrayOfEncryptables(10));
    auto* imp = dynamic_cast<Encryptable_Imp*>(child);
    if (imp && !mChildren->FindItem(imp)) mChildren->AddItem(imp);
    return mChildren->get_Count();
}

u32 Encryptable_Imp::UnRegisterChildObject(I_Encryptable* child) {
    GlobalEngineLocker lock;
    if (!mChildren) return 0;
    if (auto* imp = dynamic_cast<Encryptable_Imp*>(child)) mChildren->RemoveItem(imp);
    return mChildren->get_Count();
}

void Encryptable_Imp::UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = encryptor;
    mDecryptor = decryptor;
    PropagateEncryptors();
}

void Encryptable_Imp::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = encryptor;
    mDecryptor = decryptor;
    PropagateEncryptorChange();
}

void Encryptable_Imp::PropagateEncryptors() {
    if (!mChildren) return;
    for (u32 i = 0; i < mChildren->get_Count(); ++i) (*mChildren)[i]->UseEncryptors(mEncryptor, mDecryptor);
}

void Encryptable_Imp::PropagateEncryptorChange() {
    if (!mChildren) return;
    for (u32 i = 0; i < mChildren->get_Count(); ++i) (*mChildren)[i]->ChangeEncryptors(mEncryptor, mDecryptor);
}

}  // namespace brik
