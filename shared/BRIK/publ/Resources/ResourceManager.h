// Process-wide file extensions of a database's volume files.
#pragma once

#include "Base/Types.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Resources/Singleton.h"

namespace brik {

class ResourceManager : public SingletonEternal<ResourceManager> {
    friend class Singleton<ResourceManager>;

  public:
    // Buffer size in UTF-16 units, the terminating zero included.
    static constexpr u32 mExtSize = 32;

    static ResourceManager& get_ResourceManager() { return GetInstance(); }

    // Each answers the extension's zero-terminated text inside the manager (empty until set).
    // The pointer stays valid; the text changes when the extension is set again.
    const char16_t* get_DescriptionExt();
    const char16_t* get_MainDataFileExt();
    const char16_t* get_IndexDataFileExt();
    const char16_t* get_BlobsDataFileExt();
    const char16_t* get_TmpDataFileExt();

    // Null or empty text stores the default (".zdb", ".dat", ".ind", ".blb", ".tmp"); text
    // without a leading "." gets one; the stored text is cut to 31 units, the dot included.
    void put_DescriptionExt(const char16_t* text);
    void put_MainDataFileExt(const char16_t* text);
    void put_IndexDataFileExt(const char16_t* text);
    void put_BlobsDataFileExt(const char16_t* text);
    void put_TmpDataFileExt(const char16_t* text);

  private:
    enum Ext { kDescription, kMainData, kIndexData, kBlobsData, kTmpData, kExtCount };

    ResourceManager();
    ~ResourceManager() override;

    const char16_t* Get(Ext which);
    void Put(Ext which, const char16_t* text);

    Thread_Mutex_Win mLock;
    char16_t mExt[kExtCount][mExtSize];
};

}  // namespace brik
