#include "Services/Notifications/Notifications.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Services/Client/ClientContext.h"

namespace brik {

// ---- Notification

Notification::Notification(i64 time, u64 sender, String channel, String message, bool isSystem,
                           ENotificationPriority priority)
    : mTime(time),
      mSender(sender),
      mChannel(std::move(channel)),
      mMessage(std::move(message)),
      mSystem(isSystem),
      mPriority(priority) {}

void Notification::To(I_PacketSnd* packet, bool) const {
    packet->put_LLongParam(mTime);
    packet->put_ULLongParam(mSender);
    packet->put_StringParam(mChannel);
    packet->put_StringParam(mMessage);
    packet->put_BoolParam(mSystem);
    packet->put_ShortParam(static_cast<i16>(mPriority));
}

void Notification::From(I_PacketRcv* packet, bool) {
    mTime = packet->get_LLongParam();
    mSender = packet->get_ULLongParam();
    packet->get_StringParam(mChannel);
    packet->get_StringParam(mMessage);
    mSystem = packet->get_BoolParam();
    mPriority = packet->get_UShortParam();
}

// ---- NotificationQueue

NotificationQueue::NotificationQueue(u64 capacity)
    : mCapacity(capacity < sMinNQSize ? sMinNQSize : capacity) {}

void NotificationQueue::Open() { mOpen.exchange(true); }

void NotificationQueue::Close() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen.exchange(false);
    }
    mWake.notify_all();
}

u64 NotificationQueue::get_Count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.size();
}

smart_ptr<Notification> NotificationQueue::GetNotification() {
    if (!isOpen()) return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mQueue.empty()) return nullptr;
    smart_ptr<Notification> front = std::move(mQueue.front());
    mQueue.pop_front();
    return front;
}

smart_ptr<Notification> NotificationQueue::WaitForNotification(u32 milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    while (isOpen()) {
        if (!mQueue.empty()) {
            smart_ptr<Notification> front = std::move(mQueue.front());
            mQueue.pop_front();
            return front;
        }
        // Checked and waited under one lock, so an add between the two cannot be missed.
        if (milliseconds == 0) {
            mWake.wait(lock);
        } else if (mWake.wait_for(lock, std::chrono::milliseconds(milliseconds)) ==
                   std::cv_status::timeout) {
            if (!isOpen() || mQueue.empty()) return nullptr;
        }
    }
    return nullptr;
}

void NotificationQueue::AddNotification(smart_ptr<Notification> notification) {
    if (!isOpen() || !notification) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mQueue.size() >= mCapacity) mQueue.pop_front();
        mQueue.push_back(std::move(notification));
    }
    mWake.notify_one();
}

smart_ptr<NotificationQueue> GetLocalNotificationQueue() {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    static smart_ptr<NotificationQueue> queue;
    if (!queue) queue = new NotificationQueue(NotificationQueue::sMinNQSize);
    return queue;
}

// ---- NotificationCenter

namespace {
const char16_t kSchemaChanges[] = u"schemaChanges";
const char16_t kSysErrors[] = u"sysErrors";
}  // namespace

NotificationCenter::NotificationCenter() {
    mSystemChannels.emplace_back(kSchemaChanges);
    mSystemChannels.emplace_back(kSysErrors);
}

void NotificationCenter::SetFlag(const String& channel, bool value) {
    if (channel == kSchemaChanges) mSchemaChangesSubscribed = value;
    if (channel == kSysErrors) mSysErrorsSubscribed = value;
}

bool NotificationCenter::IsLocal(const String& channel) const {
    return std::find(mLocalChannels.begin(), mLocalChannels.end(), channel) !=
           mLocalChannels.end();
}

std::vector<String> NotificationCenter::GetChannels() const {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    if (!gKernelInServerMode) return mLocalChannels;
    std::vector<String> names;
    for (const auto& entry : mChannelMap) names.push_back(entry.first);
    return names;
}

std::vector<String> NotificationCenter::GetSystemChannels() const {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    return mSystemChannels;
}

std::vector<String> NotificationCenter::GetSubscribedChannels() const {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    if (!gKernelInServerMode) return mLocalChannels;
    std::vector<String> names;
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    if (!handler) return names;
    for (const auto& entry : mChannelMap)
        if (std::find(entry.second.begin(), entry.second.end(), handler) != entry.second.end())
            names.push_back(entry.first);
    return names;
}

void NotificationCenter::Subscribe(const String& channel) {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    if (gKernelInServerMode) {
        I_ClientHandler* handler = GetClientContext()->clientHandler;
        if (handler && handler->get_CanTakeNotifications()) {
            auto& handlers = mChannelMap[channel];
            if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
                handlers.push_back(handler);
        }
    } else if (!IsLocal(channel)) {
        mLocalChannels.push_back(channel);
    }
    SetFlag(channel, true);
}

void NotificationCenter::UnSubscribe(const String& channel) {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    if (gKernelInServerMode) {
        I_ClientHandler* handler = GetClientContext()->clientHandler;
        auto it = mChannelMap.find(channel);
        if (handler && it != mChannelMap.end()) {
            auto& handlers = it->second;
            auto h = std::find(handlers.begin(), handlers.end(), handler);
            if (h != handlers.end()) handlers.erase(h);
            if (handlers.empty()) mChannelMap.erase(it);
        }
        if (mChannelMap.find(channel) == mChannelMap.end()) SetFlag(channel, false);
    } else {
        auto it = std::find(mLocalChannels.begin(), mLocalChannels.end(), channel);
        if (it == mLocalChannels.end()) return;
        mLocalChannels.erase(it);
        SetFlag(channel, false);
    }
}

void NotificationCenter::UnSubscribeAll() {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    if (gKernelInServerMode) {
        for (const String& channel : GetChannels()) UnSubscribe(channel);
    } else {
        mLocalChannels.clear();
        mSchemaChangesSubscribed = false;
        mSysErrorsSubscribed = false;
    }
}

void NotificationCenter::Notify(const String& channel, const String& text,
                                ENotificationPriority priority) {
    GlobalEngineLocker engine;
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    for (const String& system : mSystemChannels)
        if (system == channel)
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Notify into the system channel");
    NotifyEx(channel, text, false, priority);
}

void NotificationCenter::NotifySchemaChangesChannel(const String& text) {
    GlobalEngineLocker engine;
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    NotifyEx(String(kSchemaChanges), text, true, 0);
}

void NotificationCenter::NotifySysErrorsChannel(const String& text) {
    GlobalEngineLocker engine;
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    NotifyEx(String(kSysErrors), text, true, 0);
}

void NotificationCenter::NotifyEx(const String& channel, const String& text, bool isSystem,
                                  ENotificationPriority priority) {
    i64 now = static_cast<i64>(std::time(nullptr));
    if (gKernelInServerMode) {
        auto it = mChannelMap.find(channel);
        if (it == mChannelMap.end()) return;
        u64 userId = GetClientContext()->userId;
        for (I_ClientHandler* handler : it->second) {
            smart_ptr<Notification> n(
                new Notification(now, userId, channel, text, isSystem, priority));
            handler->SendNotification(n.get());
        }
    } else if (IsLocal(channel)) {
        GetLocalNotificationQueue()->AddNotification(
            smart_ptr<Notification>(new Notification(now, 0, channel, text, isSystem, priority)));
    }
}

smart_ptr<NotificationCenter> GetNotificationCenterEx() {
    StLocker<Thread_Mutex_Win> guard(GetNotificationCenterLock());
    static smart_ptr<NotificationCenter> center;
    if (!center) center = new NotificationCenter;
    return center;
}

smart_ptr<I_NotificationCenter> GetNotificationCenter() { return GetNotificationCenterEx(); }

}  // namespace brik
