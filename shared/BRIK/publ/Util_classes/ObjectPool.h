// A pool of reference-counted objects, each lent to one holder at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Base/smart_ptr.h"

namespace brik {

// Entries are {object, in use}. Take lends the first free object or makes a new one; at the size
// limit it waits until an object comes back. The pool keeps one reference to every object and
// releases them when it is destroyed (ReleaseFree: the free ones at once).
template <class T>
class ObjectPool final {
  public:
    using Maker = std::function<T*()>;

    explicit ObjectPool(Maker maker, std::size_t limit = 0xFFFFFFFFu)
        : mMaker(std::move(maker)), mLimit(limit ? limit : 1) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    T* Take() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            for (Entry& entry : mEntries) {
                if (!entry.inUse) {
                    entry.inUse = true;
                    return entry.object.get();
                }
            }
            if (mEntries.size() + mPending < mLimit) break;
            mFreed.wait(lock);
        }
        // The maker runs outside the pool's mutex: making an object may take other locks.
        ++mPending;
        lock.unlock();
        smart_ptr<T> object;
        try {
            object = mMaker();
        } catch (...) {
            lock.lock();
            --mPending;
            lock.unlock();
            mFreed.notify_one();
            throw;
        }
        lock.lock();
        --mPending;
        if (!object) {
            lock.unlock();
            mFreed.notify_one();
            return nullptr;
        }
        mEntries.push_back(Entry{object, true});
        return object.get();
    }

    void GiveBack(T* object) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (Entry& entry : mEntries) {
                if (entry.object.get() == object) {
                    entry.inUse = false;
                    break;
                }
            }
        }
        mFreed.notify_one();
    }

    // Releases the objects that are not lent; lent ones stay until they come back.
    void ReleaseFree() {
        std::vector<Entry> freed;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            std::vector<Entry> kept;
            for (Entry& entry : mEntries) (entry.inUse ? kept : freed).push_back(std::move(entry));
            mEntries.swap(kept);
        }
    }

    std::size_t get_Count() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries.size();
    }
    std::size_t get_InUseCount() const {
        std::lock_guard<std::mutex> lock(mMutex);
        std::size_t n = 0;
        for (const Entry& entry : mEntries) n += entry.inUse ? 1 : 0;
        return n;
    }

  private:
    struct Entry {
        smart_ptr<T> object;
        bool inUse;
    };

    Maker mMaker;
    std::size_t mLimit;
    std::size_t mPending = 0;
    mutable std::mutex mMutex;
    std::condition_variable mFreed;
    std::vector<Entry> mEntries;
};

}  // namespace brik
