// Stand-ins for encrypted schema objects (a database, a table, a field: an encryptable object
// with a schema-storable part and its owner's property rows) and for the server's client handler.
#pragma once

#include <string>
#include <vector>

#include "Interfaces/I_ClientHandler.h"
#include "Records/EncryptionKey.h"
#include "Services/Client/ClientContext.h"
#include "Services/Errors/ErrorTexts.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Fields/Encryptable_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik::test {

inline smart_ptr<EncryptionKey> MakeKey(const char* text) {
    return smart_ptr<EncryptionKey>(
        MakeNewEncryptionKey(reinterpret_cast<const u8*>(text), static_cast<u32>(std::char_traits<char>::length(text))));
}

class EncryptableNode : public Encryptable_Imp, public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(EncryptableNode)
        BRIK_INTERFACE(I_Encryptable, iid::I_Encryptable)
        BRIK_INTERFACE(I_EncryptableEx, iid::I_EncryptableEx)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    enum class Role { Database, Table, Field };

    EncryptableNode(I_SchemaStorable* parent, Role role)
        : I_SchemaStorable_Impl(parent, role == Role::Database ? schema_kind::kDatabase
                                        : role == Role::Table  ? schema_kind::kTable
                                                               : schema_kind::kField),
          mRole(role) {}

    u32 GetEncryptionPropertyID(u32 which) const override {
        static constexpr u32 kRows[3][2] = {{39, 40}, {61, 62}, {91, 92}};
        return which < 2 ? kRows[static_cast<int>(mRole)][which] : 0;
    }
    bool get_IsPersistent() const override { return true; }
    // As owners do: a stored encrypted flag makes the loaded object a root.
    void LoadSchemaItem() override {
        bool found = false;
        const u32 flag = get_Schema()->GetIntProperty(this, static_cast<i32>(GetEncryptionPropertyID(0)), &found);
        if (found && flag != 0) mRoot = 1;
    }

    // Owners' storage work, counted.
    void PropagateEncryptorChange() override {
        ++changes;
        Encryptable_Imp::PropagateEncryptorChange();
    }
    void PropagateEncryptors() override {
        ++uses;
        Encryptable_Imp::PropagateEncryptors();
    }
    bool get_IsCheckPending() const { return mCheckPending != 0; }

    u32 changes = 0;
    u32 uses = 0;

  private:
    Role mRole;
};

// The server's handler: applies the key the client sent for an object, if any.
class FakeClientHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeClientHandler)

  public:
    u32 get_ClientLanguageID() const override { return 1; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    void CheckEncryptionKey(smart_ptr<I_Encryptable> object) override {
        ++calls;
        if (!sentKey) return;
        if (object->RequiresEncryptionKey() && !object->get_IsEncrypted())
            object->UseEncryptionKey(sentKey);
        else
            object->VerifyEncryptionKey(sentKey);
        sentKey = nullptr;
    }

    smart_ptr<EncryptionKey> sentKey;
    u32 calls = 0;
};

// Installs a client handler in the thread's client context for the scope.
class ServingClient {
  public:
    explicit ServingClient(I_ClientHandler* handler) { GetClientContext()->clientHandler = handler; }
    ServingClient(const ServingClient&) = delete;
    ServingClient& operator=(const ServingClient&) = delete;
    ~ServingClient() { GetClientContext()->clientHandler = nullptr; }
};

// The code of the xException fn throws; 0 when it throws none.
template <class Fn>
u32 ErrorCodeOf(Fn&& fn) {
    try {
        fn();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// The English text of an error, as the kernel's formatter makes it.
inline std::string ErrorTextOf(xException& e) {
    const ErrorFormatter saved = gpFormatErrorMessage;
    gpFormatErrorMessage = &FormatErrorMessageU;
    const String text = e.get_ErrorString();
    gpFormatErrorMessage = saved;
    return text.getBufferUtf8();
}

// Collects the warnings written during the scope (warnings are on meanwhile).
class WarningCapture {
  public:
    WarningCapture() : mList(new ArrayOfClasses<String>()) { InitQueryOptions(mList, nullptr, nullptr); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    ~WarningCapture() { InitQueryOptions(nullptr, nullptr, nullptr); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (const String& entry : *mList) out.emplace_back(entry.getBufferUtf8());
        return out;
    }

  private:
    smart_ptr<ArrayOfClasses<String>> mList;
};

}  // namespace brik::test
