// Schema objects for the schema-service tests: links, views and triggers with a name and a
// temporary flag, a client handler with a connection number and dump order, and a scope that
// serves the thread as a given client.
#pragma once

#include "DatabaseTestKit.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Services/Client/ClientContext.h"

namespace brik::dbtest {

class KitLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KitLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    KitLink(const char* name, bool temporary = false, I_Table* one = nullptr, I_Table* two = nullptr)
        : mName(name), mTemporary(temporary), mOne(one), mTwo(two) {}
    const String& get_LinkName() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    u32 get_BranchCount() const override { return 2; }
    smart_ptr<I_Table> get_Table(u32 index) const override { return index == 1 ? mOne : index == 2 ? mTwo : nullptr; }

  private:
    String mName;
    bool mTemporary;
    smart_ptr<I_Table> mOne;
    smart_ptr<I_Table> mTwo;
};

class KitView : public I_View {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KitView)
    BRIK_INTERFACE(I_View, iid::I_View)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit KitView(const char* name, bool temporary = false) : mName(name), mTemporary(temporary) {}
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }

  private:
    String mName;
    bool mTemporary;
};

class KitTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KitTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit KitTrigger(const char* name) : mName(name) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return kOnInsert; }
    u16 get_ActionTime() const override { return kAfter; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnDatabase; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }

  private:
    String mName;
};

class KitClientHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitClientHandler)

  public:
    KitClientHandler(u32 connection, u32 dumpOrder) : mConnection(connection), mDumpOrder(dumpOrder) {}
    u32 get_ClientLanguageID() const override { return 1; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    u32 get_ConnectionNumber() const override { return mConnection; }
    u32 get_DumpSortOrder() const override { return mDumpOrder; }

  private:
    u32 mConnection;
    u32 mDumpOrder;
};

// Serves the thread as the client (with a handler when given) until the scope ends.
class AsClient {
  public:
    explicit AsClient(u64 clientId, I_ClientHandler* handler = nullptr)
        : mId(GetClientContext()->clientId), mHandler(GetClientContext()->clientHandler) {
        GetClientContext()->clientId = clientId;
        GetClientContext()->clientHandler = handler;
    }
    ~AsClient() {
        GetClientContext()->clientId = mId;
        GetClientContext()->clientHandler = mHandler;
    }
    AsClient(const AsClient&) = delete;
    AsClient& operator=(const AsClient&) = delete;

  private:
    u64 mId;
    I_ClientHandler* mHandler;
};

// The code of the xException the action raises; 0 when none.
inline u32 CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

inline std::u16string U(const String& text) {
    const char16_t* p = text.c_str();
    return p ? std::u16string(p) : std::u16string();
}

}  // namespace brik::dbtest
