// The server's handler of one client connection, as the kernel reaches it through the
// calling thread's client context.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Encryptable.h"
#include "Strings/String.h"

namespace brik {

struct I_Location;
class Notification;

struct I_ClientHandler : public I_Unknown {
    // 1 English, 2 Russian.
    virtual u32 get_ClientLanguageID() const = 0;
    // The server's backup folder; null when it has none.
    virtual smart_ptr<I_Location> get_BackupLocation() const = 0;
    // True while the client's notification connection is open.
    virtual bool get_CanTakeNotifications() const = 0;
    virtual void SendNotification(Notification* notification) = 0;
    // The login name of the connection's user.
    virtual String get_Login() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_ClientHandler::get_Login"); }
    // Applies a key the client sent for the kernel object and not yet applied; nothing when none
    // is pending.
    virtual void CheckEncryptionKey(smart_ptr<I_Encryptable> object) {
        (void)object;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_ClientHandler::CheckEncryptionKey");
    }
    // The number of the connection this handler serves; "#" tables are named with it.
    virtual u32 get_ConnectionNumber() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_ClientHandler::get_ConnectionNumber"); }
    // The connection's dump sort order: 0 schema-defined, 1 sorted by name.
    virtual u32 get_DumpSortOrder() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_ClientHandler::get_DumpSortOrder"); }
    // The server's system interface; handed out only on an administrator's connection, else null.
    virtual smart_ptr<I_Unknown> get_ServerInterface() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_ClientHandler::get_ServerInterface");
    }
};

}  // namespace brik
