#include "Resources/ResourceManager.h"

#include <cstring>

namespace brik {

namespace {
const char16_t* const kDefaults[] = {u".zdb", u".dat", u".ind", u".blb", u".tmp"};
}

ResourceManager::ResourceManager() { std::memset(mExt, 0, sizeof(mExt)); }

ResourceManager::~ResourceManager() = default;

const char16_t* ResourceManager::Get(Ext which) {
    StLocker<Thread_Mutex_Win> guard(mLock);
    return mExt[which];
}

void ResourceManager::Put(Ext which, const char16_t* text) {
    StLocker<Thread_Mutex_Win> guard(mLock);
    if (!text || !*text) text = kDefaults[which];
    char16_t* out = mExt[which];
    u32 n = 0;
    if (*text != u'.') out[n++] = u'.';
    for (; *text && n < mExtSize - 1; ++text) out[n++] = *text;
    std::memset(out + n, 0, sizeof(char16_t) * (mExtSize - n));
}

const char16_t* ResourceManager::get_DescriptionExt() { return Get(kDescription); }
const char16_t* ResourceManager::get_MainDataFileExt() { return Get(kMainData); }
const char16_t* ResourceManager::get_IndexDataFileExt() { return Get(kIndexData); }
const char16_t* ResourceManager::get_BlobsDataFileExt() { return Get(kBlobsData); }
const char16_t* ResourceManager::get_TmpDataFileExt() { return Get(kTmpData); }

void ResourceManager::put_DescriptionExt(const char16_t* text) { Put(kDescription, text); }
void ResourceManager::put_MainDataFileExt(const char16_t* text) { Put(kMainData, text); }
void ResourceManager::put_IndexDataFileExt(const char16_t* text) { Put(kIndexData, text); }
void ResourceManager::put_BlobsDataFileExt(const char16_t* text) { Put(kBlobsData, text); }
void ResourceManager::put_TmpDataFileExt(const char16_t* text) { Put(kTmpData, text); }

}  // namespace brik
