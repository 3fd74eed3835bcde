// Notifications, the process's local notification queue and the notification centre.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Serializable.h"
#include "Records/ForeignPlugin.h"
#include "Strings/String.h"

namespace brik {

struct I_ClientHandler;

using ENotificationPriority = u32;

class Notification : public I_Serializable, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Notification)
        BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    Notification() = default;
    Notification(i64 time, u64 sender, String channel, String message, bool isSystem,
                 ENotificationPriority priority);
    ~Notification() override = default;

    // time (8), sender (8), channel, message, system (1), priority (2).
    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    i64 mTime = 0;
    u64 mSender = 0;
    String mChannel;
    String mMessage;
    bool mSystem = false;
    ENotificationPriority mPriority = 0;
};

class NotificationCenter;

class NotificationQueue : public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NotificationQueue)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u64 sMinNQSize = 1000;

    // A capacity below sMinNQSize is raised to it.
    explicit NotificationQueue(u64 capacity);
    ~NotificationQueue() override = default;

    u64 get_Capacity() const { return mCapacity; }
    bool isOpen() const { return mOpen.load(); }
    void Open();
    // Wakes every waiter; they return null. Queued notifications stay for a later Open.
    void Close();
    u64 get_Count() const;

    // The oldest notification, or null when none or closed.
    smart_ptr<Notification> GetNotification();
    // Waits while open and empty; 0 means no limit; the limit applies to each wait.
    smart_ptr<Notification> WaitForNotification(u32 milliseconds);

    // Drops the notification when closed; a full queue loses its oldest one first.
    void AddNotification(smart_ptr<Notification> notification);

  private:
    std::atomic<bool> mOpen{true};
    u64 mCapacity;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<smart_ptr<Notification>> mQueue;
};

smart_ptr<NotificationQueue> GetLocalNotificationQueue();

struct I_NotificationCenter : public I_Unknown {
    virtual std::vector<String> GetChannels() const = 0;
    virtual std::vector<String> GetSystemChannels() const = 0;
    virtual std::vector<String> GetSubscribedChannels() const = 0;
    virtual void Subscribe(const String& channel) = 0;
    virtual void UnSubscribe(const String& channel) = 0;
    virtual void UnSubscribeAll() = 0;
    // The system channels refuse it with xFeatureError 0x0A000.
    virtual void Notify(const String& channel, const String& text,
                        ENotificationPriority priority) = 0;
};

class NotificationCenter : public I_NotificationCenter {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NotificationCenter)
        BRIK_INTERFACE(I_NotificationCenter, iid::I_NotificationCenter)
    BRIK_INTERFACE_TABLE_END()

  public:
    NotificationCenter();
    ~NotificationCenter() override = default;

    std::vector<String> GetChannels() const override;
    std::vector<String> GetSystemChannels() const override;
    std::vector<String> GetSubscribedChannels() const override;
    void Subscribe(const String& channel) override;
    void UnSubscribe(const String& channel) override;
    void UnSubscribeAll() override;
    void Notify(const String& channel, const String& text,
                ENotificationPriority priority) override;

    void NotifySchemaChangesChannel(const String& text);
    void NotifySysErrorsChannel(const String& text);

    bool get_SchemaChangesSubscribed() const { return mSchemaChangesSubscribed; }
    bool get_SysErrorsSubscribed() const { return mSysErrorsSubscribed; }

  private:
    void NotifyEx(const String& channel, const String& text, bool isSystem,
                  ENotificationPriority priority);
    void SetFlag(const String& channel, bool value);
    bool IsLocal(const String& channel) const;

    std::map<String, std::vector<I_ClientHandler*>> mChannelMap;
    std::vector<String> mLocalChannels;
    std::vector<String> mSystemChannels;
    bool mSchemaChangesSubscribed = false;
    bool mSysErrorsSubscribed = false;
};

smart_ptr<NotificationCenter> GetNotificationCenterEx();
smart_ptr<I_NotificationCenter> GetNotificationCenter();

}  // namespace brik
