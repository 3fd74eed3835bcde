// The encryption state of a field, a table or the database: the encryptor pair in use, whether
// the object is an encryption root (a key of its own), whether the key still has to be checked
// at the first access, and the children that inherit the pair.
#pragma once

#include "BlockEncryptor/I_Encryptor.h"
#include "Interfaces/I_Encryptable.h"
#include "Records/EncryptionKey.h"

namespace brik {

struct I_Schema;
struct I_SchemaStorable;

class Encryptable_Imp : public I_EncryptableEx {
  public:
    Encryptable_Imp() = default;
    Encryptable_Imp(const Encryptable_Imp&) = delete;
    Encryptable_Imp& operator=(const Encryptable_Imp&) = delete;
    // The children are not told.
    ~Encryptable_Imp() override = default;

    // I_Encryptable
    bool get_IsEncrypted() const override;
    bool get_IsStructureEncrypted() const override { return false; }
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    bool RequiresEncryptionKey() const override;
    bool CanBeEncrypted() const override;
    void Encrypt(smart_ptr<EncryptionKey> key) override { ChangeEncryptionKey(nullptr, key); }
    void Decrypt(smart_ptr<EncryptionKey> key) override { ChangeEncryptionKey(key, nullptr); }
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // Only the database gives the structure operations a body.
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    void EncryptStructure(smart_ptr<EncryptionKey> key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> key) override;
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey,
                                      smart_ptr<EncryptionKey> newKey) override;
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    u32 RegisterChildObject(I_Encryptable* child) override;
    u32 UnRegisterChildObject(I_Encryptable* child) override;

    // I_EncryptableEx
    bool get_IsEncryptionRoot() const override { return mRoot != 0; }
    smart_ptr<I_Encryptor> get_Encryptor() const override { return mEncryptor; }
    smart_ptr<I_Encryptor> get_Decryptor() const override { return mDecryptor; }
    smart_ptr<I_Encryptor> get_StructureEncryptor() const override { return nullptr; }
    smart_ptr<I_Encryptor> get_StructureDecryptor() const override { return nullptr; }
    smart_ptr<ArrayOfEncryptables> get_ChildObjects() const override { return mChildren; }
    void CopyEncryptionFrom(I_EncryptableEx* source) override;
    void CheckEncryptionKey() override;
    void EncryptWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    void EncryptStructureWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    bool get_IsKeyReady() const override;

    // Tells each child that its data must now be stored under this object's pair; owners add the
    // re-encryption of their own storage.
    virtual void PropagateEncryptorChange();
    // Takes the pair and passes it down as the pair in use.
    virtual void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Takes the pair and passes it down as the pair to store under.
    virtual void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Tells each child that this object's pair is the pair in use; owners add their storage.
    virtual void PropagateEncryptors();
    // The schema property row of the encrypted flag (which 0) or of the key check text (which 1);
    // 0 for anything else.
    virtual u32 GetEncryptionPropertyID(u32 which) const = 0;

    // The wait before a missing key is refused. It runs with the engine lock released; null
    // brings back the one-second wait. For tests.
    using KeyFailureWait = void (*)();
    static void SetKeyFailureWait(KeyFailureWait wait);

  protected:
    // The first B characters of the encryptor's key check text; empty without an encryptor.
    static String KeyCheckText(I_Encryptor* encryptor);
    // Writes the encrypted flag and the key check into the object's schema record.
    void StoreEncryptionState();
    // The wait before a missing key is refused, with the engine lock released.
    static void WaitBeforeKeyRefusal();

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    u8 mRoot = 0;
    u8 mCheckPending = 1;
    smart_ptr<ArrayOfEncryptables> mChildren;

  private:
    I_SchemaStorable* SchemaSide() const;
    smart_ptr<I_Schema> Schema() const;
    // Open and writable, else the errors of a refused change.
    void CheckSchemaWritable() const;
    bool HasRootBelow() const;
    // Builds the pair from the key (none for no key or an empty one).
    void SetKeyEncryptors(const smart_ptr<EncryptionKey>& key);
    void ApplyOwnKey(const smart_ptr<EncryptionKey>& key);
    void DropOwnKey();
    // Throws 0x61502 unless the stored check text matches the pair in use.
    void CompareKeyCheck(const String& stored) const;
};

}  // namespace brik
