// The encryption state of a schema object (interfaces 502 and 554): the encryptor pair in use,
// its own key when it is an encryption root, and the objects that inherit its pair.
#pragma once

#include "Arrays/Array.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Encryptor;
class EncryptionKey;
class Encryptable_Imp;

using ArrayOfEncryptables = ArrayOfPtrs<Encryptable_Imp*>;

struct I_Encryptable : public I_Unknown {
    virtual bool get_IsEncrypted() const = 0;
    virtual bool get_IsStructureEncrypted() const = 0;
    virtual void UseEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    virtual bool RequiresEncryptionKey() const = 0;
    virtual bool CanBeEncrypted() const = 0;
    virtual void Encrypt(smart_ptr<EncryptionKey> key) = 0;
    virtual void Decrypt(smart_ptr<EncryptionKey> key) = 0;
    virtual void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) = 0;
    virtual void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    virtual void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    virtual void EncryptStructure(smart_ptr<EncryptionKey> key) = 0;
    virtual void DecryptStructure(smart_ptr<EncryptionKey> key) = 0;
    virtual void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey,
                                              smart_ptr<EncryptionKey> newKey) = 0;
    virtual void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
    // Both answer the number of children afterwards.
    virtual u32 RegisterChildObject(I_Encryptable* child) = 0;
    virtual u32 UnRegisterChildObject(I_Encryptable* child) = 0;
};

struct I_EncryptableEx : public I_Encryptable {
    virtual bool get_IsEncryptionRoot() const = 0;
    virtual smart_ptr<I_Encryptor> get_Encryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_Decryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_StructureEncryptor() const = 0;
    virtual smart_ptr<I_Encryptor> get_StructureDecryptor() const = 0;
    // Null until a child registers.
    virtual smart_ptr<ArrayOfEncryptables> get_ChildObjects() const = 0;
    virtual void CopyEncryptionFrom(I_EncryptableEx* source) = 0;
    // Guards every access to stored data: fails while a root's key has not been given.
    virtual void CheckEncryptionKey() = 0;
    virtual void EncryptWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
    virtual void EncryptStructureWith(smart_ptr<I_Encryptor> encryptor,
                                      smart_ptr<I_Encryptor> decryptor) = 0;
    virtual bool get_IsKeyReady() const = 0;
};

}  // namespace brik
