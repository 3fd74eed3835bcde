#include "Resources/DbFileNames.h"

#include "Resources/ResourceManager.h"

namespace brik {

namespace {
const char16_t* OrNull(const String& s) { return s.isEmpty() ? nullptr : s.c_str(); }
}  // namespace

void SetExtensions(const char16_t* description, const char16_t* mainData, const char16_t* blobsData,
                   const char16_t* indexData) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    rm.put_DescriptionExt(description);
    rm.put_MainDataFileExt(mainData);
    rm.put_BlobsDataFileExt(blobsData);
    rm.put_IndexDataFileExt(indexData);
}

void SetExtensions(const char* description, const char* mainData, const char* blobsData, const char* indexData) {
    String d(description ? description : ""), m(mainData ? mainData : ""), b(blobsData ? blobsData : ""),
        i(indexData ? indexData : "");
    SetExtensions(OrNull(d), OrNull(m), OrNull(b), OrNull(i));
}

void SetDefaultExtensions() {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    rm.put_DescriptionExt(u".zdb");
    rm.put_MainDataFileExt(u".dat");
    rm.put_IndexDataFileExt(u".ind");
    rm.put_BlobsDataFileExt(u".blb");
    rm.put_TmpDataFileExt(u".tmp");
}

// The project extensions are chosen locally: switching the process-wide ones for the call would
// show them to other threads and drop extensions set before.
void MakeDbFileNames(const String& path, String* description, String* mainData, String* blobsData,
                     String* indexData, String* tmpData, String*) {
    ResourceManager& rm = ResourceManager::get_ResourceManager();
    // Extensions not set yet count as their defaults, so no two names can fall together.
    auto extOr = [](const char16_t* ext, const char16_t* fallback) {
        return String((ext && *ext) ? ext : fallback);
    };
    String descExt = extOr(rm.get_DescriptionExt(), u".zdb");
    String mainExt = extOr(rm.get_MainDataFileExt(), u".dat");
    String blobsExt = extOr(rm.get_BlobsDataFileExt(), u".blb");
    String indexExt = extOr(rm.get_IndexDataFileExt(), u".ind");
    String tmpExt = extOr(rm.get_TmpDataFileExt(), u".tmp");

    i32 dot = path.reverseFind(u'.');
    String ext = dot >= 0 ? path.mid(dot) : String();
    if (dot >= 0 && ext.caseCompare(u".zsp", -1, 0) == 0) {
        descExt = u".zsp";
        mainExt = u".dat";
        blobsExt = u".blb";
        indexExt = u".ind";
    }
    bool matched = dot >= 0 && ext.caseCompare(descExt, 0) == 0;
    String base = matched ? path.left(dot) : String(path);

    auto join = [&](const String& e) {
        String s(base);
        s.append(e);
        return s;
    };
    if (description) *description = matched ? join(descExt) : String(path);
    if (mainData) *mainData = join(mainExt);
    if (blobsData) *blobsData = join(blobsExt);
    if (indexData) *indexData = join(indexExt);
    if (tmpData) *tmpData = join(tmpExt);
}

bool HasExtension(const String& name) { return name.reverseFind(u'.') > 0; }

String ExtractFileName(const String& name) {
    i32 dot = name.find(u'.');
    return dot <= 0 ? String(name) : name.left(dot);
}

String ExtractFileExt(const String& name) {
    i32 dot = name.reverseFind(u'.');
    return dot <= 0 ? String() : name.mid(dot + 1);
}

}  // namespace brik
